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

  // The pads' line takes only room the panel left empty: the names in the strip under the two
  // buttons, the swap button between the two column headings.
  PadName1 = MakeLabel(QString(), this, "PadName1");
  PadName1->setGeometry(4, 209, 120, 12);
  PadName2 = MakeLabel(QString(), this, "PadName2");
  PadName2->setGeometry(181, 209, 120, 12);
  for (QLabel* name : {PadName1, PadName2}) name->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  SwapPads = new QPushButton(QStringLiteral("Поменять"), this);
  SwapPads->setObjectName(QStringLiteral("SwapPads"));
  SwapPads->setToolTip(QStringLiteral("Поменять пульты игроков местами"));
  SwapPads->setGeometry(112, 34, 81, 20);
  SwapPads->setFocusPolicy(Qt::NoFocus);  // like the key buttons: the focus stays on Button1/2
  SetPadNames(QString(), QString());

  // A click anywhere on the panel, key buttons included, must leave the keyboard where it is.
  // Qt hands a click's focus to the nearest ancestor that takes click focus, which would be the
  // main window; the panel takes it instead and passes it on to the button that has it anyway.
  setFocusPolicy(Qt::ClickFocus);
  setFocusProxy(Button1);
  Button1->installEventFilter(this);
  Button2->installEventFilter(this);

  // The headings are fitted when the panel is first shown: measuring text now would make the
  // whole start-up wait for the fonts (and keep the Cyrillic one loaded in every game).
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

void SetupPanel::SetPadNames(const QString& player1, const QString& player2) {
  padNames_ = {player1, player2};
  PadName1->setToolTip(player1);
  PadName2->setToolTip(player2);
  SwapPads->setEnabled(!player1.isEmpty() || !player2.isEmpty());
  // Fitting a name measures text, which needs the fonts: a hidden panel does it when shown.
  if (isVisible()) FitPadNames();
}

void SetupPanel::FitPadNames() {
  const auto fit = [](QLabel* label, const QString& name) {
    const QString text = name.isEmpty() ? QStringLiteral("—") : name;
    // A long name is cut short rather than spilled under the other player's column.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
  };
  fit(PadName1, padNames_[0]);
  fit(PadName2, padNames_[1]);
}

void SetupPanel::ReadMini(const QString& path) {
  KeyCaptions captions;
  zemblox::ReadMini(path, keys_, captions);
  SetCaptions(captions);
}

void SetupPanel::WriteMini(const QString& path) const { zemblox::WriteMini(path, keys_, Captions()); }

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
  FitPadNames();
  Button1->setFocus(Qt::OtherFocusReason);
}

void SetupPanel::hideEvent(QHideEvent* event) {
  // Give the keyboard back to the main window itself, not to whatever widget Qt would pick next.
  if (QWidget* w = window(); w != this && isAncestorOf(w->focusWidget())) w->setFocus(Qt::OtherFocusReason);
  QFrame::hideEvent(event);
}

void SetupPanel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange && isVisible()) {
    FitHeadings();
    FitPadNames();
  }
  QFrame::changeEvent(event);
}

void SetupPanel::FitHeadings() {
  // The two column headings size themselves to their text in the panel's (inherited) font.
  if (!Label10 || !Label11) return;  // a font change may arrive while the panel is being built
  Label10->adjustSize();
  Label11->adjustSize();
}

}  // namespace zemblox
