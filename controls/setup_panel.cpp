#include "controls/setup_panel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "controls/oko.h"

namespace zemblox {
namespace {

QLabel* MakeLabel(const QString& text, QWidget* parent, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

QLabel* MakeRowLabel(const QString& text, int y, QWidget* parent, const char* name) {
  QLabel* label = MakeLabel(text, parent, name);
  label->setGeometry(136, y, 40, 15);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return label;
}

}  // namespace

SetupPanel::SetupPanel(KeyBindings& keys, QWidget* parent) : QFrame(parent), keys_(keys) {
  setObjectName(QStringLiteral("Panel1"));
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
  setGeometry(0, 115, 305, 222);

  Label9 = MakeLabel(QStringLiteral("Настройте управление"), this, "Label9");
  Label9->setGeometry(1, 1, 303, 32);
  Label9->setAlignment(Qt::AlignCenter);
  QFont titleFont(QStringLiteral("Comic Sans MS"));
  titleFont.setPixelSize(20);
  Label9->setFont(titleFont);

  Label10 = MakeLabel(QStringLiteral("Игрок 1"), this, "Label10");
  Label10->move(40, 32);
  Label11 = MakeLabel(QStringLiteral("Игрок 2"), this, "Label11");
  Label11->move(224, 32);

  Label12 = MakeRowLabel(QStringLiteral("Вверх"), 56, this, "Label12");
  Label13 = MakeRowLabel(QStringLiteral("Вниз"), 80, this, "Label13");
  Label14 = MakeRowLabel(QStringLiteral("Влево"), 104, this, "Label14");
  Label15 = MakeRowLabel(QStringLiteral("Вправо"), 128, this, "Label15");
  Label16 = MakeRowLabel(QStringLiteral("Бомба"), 152, this, "Label16");

  for (int row = 0; row < 10; ++row) {
    auto* button = new QPushButton(this);
    button->setObjectName(QStringLiteral("SpeedButton%1").arg(row + 1));
    button->setFocusPolicy(Qt::NoFocus);  // used with the mouse; the focus stays on Button1/2
    button->setGeometry(row < 5 ? 32 : 208, 56 + 24 * (row % 5), 65, 22);
    connect(button, &QPushButton::clicked, this, [this, row] { SpeedButtonClick(row); });
    SpeedButtons[static_cast<size_t>(row)] = button;
  }

  Button1 = new QPushButton(QStringLiteral("Готово"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(176, 184, 121, 25);
  Button2 = new QPushButton(QStringLiteral("Назад"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setGeometry(16, 184, 121, 25);
  for (QPushButton* b : {Button1, Button2}) {
    b->setFocusPolicy(Qt::StrongFocus);
    b->setAutoDefault(true);  // Enter presses the focused button
  }
  setTabOrder(Button1, Button2);

  // A click anywhere on the panel, key buttons included, must leave the keyboard where it is.
  // Qt hands a click's focus to the nearest ancestor that takes click focus, which would be the
  // main window; the panel takes it instead and passes it on to the button that has it anyway.
  setFocusPolicy(Qt::ClickFocus);
  setFocusProxy(Button1);
  Button1->installEventFilter(this);
  Button2->installEventFilter(this);

  FitHeadings();
  hide();
}

KeyCaptions SetupPanel::Captions() const {
  KeyCaptions captions;
  for (size_t i = 0; i < captions.size(); ++i) captions[i] = SpeedButtons[i]->text();
  return captions;
}

void SetupPanel::SetCaptions(const KeyCaptions& captions) {
  for (size_t i = 0; i < captions.size(); ++i) SpeedButtons[i]->setText(captions[i]);
}

void SetupPanel::ReadMini(const QString& path) {
  KeyCaptions captions;
  zemblox::ReadMini(path, keys_, captions);
  SetCaptions(captions);
}

void SetupPanel::WriteMini(const QString& path) const {
  zemblox::WriteMini(path, keys_, Captions());
}

void SetupPanel::SpeedButtonClick(int row) {
  QPushButton* button = SpeedButtons[static_cast<size_t>(row)];
  if (!fOko) fOko = new TfOko(window());
  // Esc leaves the binding and the caption as they were.
  if (const auto key = fOko->Capture()) {
    BindingCode(keys_, row) = key->code;
    button->setText(key->name);
  }
}

bool SetupPanel::focusNextPrevChild(bool next) {
  if (!isVisible()) return QFrame::focusNextPrevChild(next);
  // With two stops, forwards and backwards both lead to the other button.
  (Button1->hasFocus() ? Button2 : Button1)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

bool SetupPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && (watched == Button1 || watched == Button2))
    setFocusProxy(static_cast<QWidget*>(watched));
  return QFrame::eventFilter(watched, event);
}

void SetupPanel::keyPressEvent(QKeyEvent* event) { event->accept(); }

void SetupPanel::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

void SetupPanel::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  FitHeadings();
  Button1->setFocus(Qt::OtherFocusReason);
}

void SetupPanel::hideEvent(QHideEvent* event) {
  // Give the keyboard back to the main window itself, not to whatever widget Qt would pick next.
  if (QWidget* w = window(); w != this && isAncestorOf(w->focusWidget()))
    w->setFocus(Qt::OtherFocusReason);
  QFrame::hideEvent(event);
}

void SetupPanel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) FitHeadings();
  QFrame::changeEvent(event);
}

void SetupPanel::FitHeadings() {
  // The two column headings size themselves to their text in the panel's (inherited) font.
  if (!Label10 || !Label11) return;  // a font change may arrive while the panel is being built
  Label10->adjustSize();
  Label11->adjustSize();
}

}  // namespace zemblox
