// The setup panel and the capture dialog, driven as a player would: mouse on the key buttons,
// keys on the dialog and on the panel's two buttons.
#include "controls/setup_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "controls/oko.h"

namespace zemblox {
namespace {

// Stands in for the main window: the panel's parent, recording every key that reaches it.
class HostWindow : public QWidget {
 public:
  HostWindow() {
    setFixedSize(304, 364);
    setFocusPolicy(Qt::StrongFocus);
    QFont font(QStringLiteral("Comic Sans MS"));
    font.setPixelSize(11);
    setFont(font);
  }
  QStringList keys;

 protected:
  void keyPressEvent(QKeyEvent* e) override { keys << QStringLiteral("press %1").arg(e->key()); }
  void keyReleaseEvent(QKeyEvent* e) override { keys << QStringLiteral("release %1").arg(e->key()); }
};

// Once a modal widget that satisfies isIt is up and active (a player types into it only then),
// runs action on it. Gives up after a deadline and closes whatever modal widget is open, so that
// a failing test cannot hang.
void WhenModal(std::function<bool(QWidget*)> isIt, std::function<void(QWidget*)> action) {
  auto* poll = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [=] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && isIt(w) && QApplication::activeWindow() == w) {
      poll->stop();
      poll->deleteLater();
      action(w);
    } else if (clock->elapsed() > 5000) {
      poll->stop();
      poll->deleteLater();
      ADD_FAILURE() << "the expected modal window never came up";
      if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    }
  });
  poll->start(5);
}

bool IsOko(QWidget* w) { return w == fOko; }
bool IsBox(QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }

void Tap(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
  QTest::keyPress(w, key, mods);
  QTest::keyRelease(w, key, mods);
}

class SetupPanelTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    path_ = tmp_.filePath("klava.ini");
    panel_ = new SetupPanel(keys_, &host_);
    fOko = new TfOko(&host_);
    host_.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
    panel_->ReadMini(path_);  // no file yet: the defaults
    panel_->show();
  }
  void TearDown() override {
    delete fOko;
    fOko = nullptr;
  }

  // Clicks key button n (1..10) and runs onDialog on the capture dialog while it is open.
  void Rebind(int n, std::function<void(QWidget*)> onDialog) {
    WhenModal(IsOko, onDialog);
    QTest::mouseClick(panel_->SpeedButtons[static_cast<size_t>(n - 1)], Qt::LeftButton);
    ASSERT_FALSE(fOko->isVisible());
    // A desktop gives the main window back its activation; offscreen we ask for it.
    host_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
  }

  QTemporaryDir tmp_;
  QString path_;
  KeyBindings keys_{};
  HostWindow host_;
  SetupPanel* panel_ = nullptr;
};

TEST_F(SetupPanelTest, LayoutTextsAndFonts) {
  SetupPanel fresh(keys_, &host_);
  EXPECT_TRUE(fresh.isHidden()) << "the panel is hidden until the menu opens it";
  EXPECT_EQ(fresh.geometry(), QRect(0, 115, 305, 222));
  EXPECT_EQ(fresh.frameStyle(), QFrame::Panel | QFrame::Raised);

  struct Item {
    const char* name;
    QRect rect;  // an empty size: sized to its text
    const char* text;
  };
  const Item items[] = {
      {"Label9", {1, 1, 303, 32}, "Настройте управление"},
      {"Label10", {40, 32, 0, 0}, "Игрок 1"},
      {"Label11", {224, 32, 0, 0}, "Игрок 2"},
      {"Label12", {136, 56, 40, 15}, "Вверх"},
      {"Label13", {136, 80, 40, 15}, "Вниз"},
      {"Label14", {136, 104, 40, 15}, "Влево"},
      {"Label15", {136, 128, 40, 15}, "Вправо"},
      {"Label16", {136, 152, 40, 15}, "Бомба"},
      {"SpeedButton1", {32, 56, 65, 22}, "T"},
      {"SpeedButton5", {32, 152, 65, 22}, "Q"},
      {"SpeedButton6", {208, 56, 65, 22}, "Up"},
      {"SpeedButton9", {208, 128, 65, 22}, "Right"},
      {"SpeedButton10", {208, 152, 65, 22}, "Num +"},
      {"Button1", {176, 184, 121, 25}, "Готово"},
      {"Button2", {16, 184, 121, 25}, "Назад"},
  };
  for (const Item& item : items) {
    auto* w = panel_->findChild<QWidget*>(item.name);
    ASSERT_TRUE(w) << item.name;
    const QRect g = w->geometry();
    if (item.rect.width() > 0)
      EXPECT_EQ(g, item.rect) << item.name;
    else
      EXPECT_TRUE(g.topLeft() == item.rect.topLeft() && g.width() > 20 && g.height() > 8) << item.name;
    const QString text =
        qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : qobject_cast<QPushButton*>(w)->text();
    EXPECT_EQ(text, QString::fromUtf8(item.text)) << item.name;
  }
  EXPECT_EQ(panel_->Label9->font().pixelSize(), 20);
  EXPECT_EQ(panel_->Label9->font().family(), "Comic Sans MS");
  EXPECT_EQ(panel_->Label12->font(), host_.font()) << "the rest inherit the main window's font";
  EXPECT_EQ(panel_->Label12->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  for (QPushButton* b : panel_->SpeedButtons) EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(panel_->Button1->nextInFocusChain(), panel_->Button2);

  EXPECT_EQ(fOko->windowTitle(), "Выбор клавиши");
  EXPECT_EQ(fOko->minimumSize(), QSize(265, 60));
  EXPECT_EQ(fOko->maximumSize(), QSize(265, 60));
  EXPECT_FALSE(fOko->windowFlags() &
               (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint));
  EXPECT_EQ(fOko->Label1->geometry(), QRect(24, 8, 221, 20));
  EXPECT_EQ(fOko->Label1->text(), "Нажмите нужную клавишу");
  EXPECT_EQ(fOko->Label2->geometry(), QRect(32, 32, 204, 20));
  EXPECT_EQ(fOko->Label2->text(), "или Escape для отмены");
  fOko->show();  // the lines are fitted to their font when the dialog shows
  for (QLabel* l : {fOko->Label1, fOko->Label2}) {
    // 16 pixels where the font exists; its stand-in may have to be smaller to fit the line.
    EXPECT_LE(l->font().pixelSize(), 16);
    EXPECT_GE(l->font().pixelSize(), 10);
    EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width()) << "cut off";
    EXPECT_TRUE(l->font().bold());
    EXPECT_EQ(l->font().family(), "MS Sans Serif");
  }
  EXPECT_EQ(fOko->font().pixelSize(), 11);
  fOko->hide();
}

// The pads' line sits where the panel had nothing: inside it, over none of its other widgets,
// its texts whole (a long pad name is cut short, with the whole name on its tool tip).
TEST_F(SetupPanelTest, ThePadsLineCoversNothingAndShowsEachPlayersPad) {
  const QList<QWidget*> ours = {panel_->PadName1, panel_->PadName2, panel_->SwapPads};
  const QRect inside = panel_->contentsRect();
  for (QWidget* w : ours) {
    EXPECT_TRUE(inside.contains(w->geometry())) << w->objectName().toStdString();
    for (QWidget* other : panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (ours.contains(other) || other->isWindow()) continue;
      EXPECT_FALSE(w->geometry().intersects(other->geometry()))
          << w->objectName().toStdString() << " over " << other->objectName().toStdString();
    }
  }
  EXPECT_EQ(panel_->SwapPads->focusPolicy(), Qt::NoFocus);
  EXPECT_LE(panel_->SwapPads->fontMetrics().horizontalAdvance(panel_->SwapPads->text()),
            panel_->SwapPads->width() - 4);

  const QString longName = QStringLiteral("Very Long Wireless Controller Name That Goes On");
  struct Case {
    QString one, two;
    QString shownOne, shownTwo;  // empty: the name cut short
    bool swap;
  };
  const Case cases[] = {
      {"", "", "—", "—", false},
      {"Pad A", "", "Pad A", "—", true},
      {"", "Pad B", "—", "Pad B", true},
      {"Pad A", longName, "Pad A", "", true},
  };
  for (const Case& c : cases) {
    panel_->SetPadNames(c.one, c.two);
    const auto check = [](QLabel* label, const QString& name, const QString& shown) {
      if (!shown.isEmpty()) {
        EXPECT_EQ(label->text(), shown);
      } else {
        EXPECT_NE(label->text(), name);
        EXPECT_TRUE(name.startsWith(label->text().chopped(1))) << label->text().toStdString();
        EXPECT_EQ(label->toolTip(), name);
      }
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    };
    check(panel_->PadName1, c.one, c.shownOne);
    check(panel_->PadName2, c.two, c.shownTwo);
    EXPECT_EQ(panel_->SwapPads->isEnabled(), c.swap) << c.one.toStdString() << "/" << c.two.toStdString();
  }

  // Names that come while the panel is hidden are fitted when it shows again.
  panel_->hide();
  panel_->SetPadNames(longName, QString());
  panel_->show();
  EXPECT_NE(panel_->PadName1->text(), longName);
  EXPECT_TRUE(longName.startsWith(panel_->PadName1->text().chopped(1)))
      << panel_->PadName1->text().toStdString();
  EXPECT_EQ(panel_->PadName2->text(), QStringLiteral("—"));
}

TEST_F(SetupPanelTest, TheTwoButtonsHaveTheKeyboardAndNothingFallsThrough) {
  EXPECT_EQ(QApplication::focusWidget(), panel_->Button1) << "opening focuses Готово";
  QSignalSpy done(panel_->Button1, &QPushButton::clicked);
  QSignalSpy back(panel_->Button2, &QPushButton::clicked);

  struct Move {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    QPushButton* then;
  };
  const Move moves[] = {
      {Qt::Key_Tab, {}, panel_->Button2},
      {Qt::Key_Tab, {}, panel_->Button1},
      {Qt::Key_Backtab, Qt::ShiftModifier, panel_->Button2},
      {Qt::Key_Right, {}, panel_->Button1},
      {Qt::Key_Left, {}, panel_->Button2},
      {Qt::Key_Down, {}, panel_->Button1},
      {Qt::Key_Up, {}, panel_->Button2},
  };
  for (const Move& m : moves) {
    Tap(QApplication::focusWidget(), m.key, m.mods);
    EXPECT_EQ(QApplication::focusWidget(), m.then) << "after key " << m.key;
  }
  // Keys no button answers to: nothing happens, and the main window hears none of them.
  for (Qt::Key k : {Qt::Key_Escape, Qt::Key_F10, Qt::Key_T, Qt::Key_Plus, Qt::Key_Delete})
    Tap(QApplication::focusWidget(), k);
  EXPECT_EQ(done.count() + back.count(), 0);

  Tap(QApplication::focusWidget(), Qt::Key_Return);  // on Назад
  EXPECT_EQ(back.count(), 1);
  Tap(QApplication::focusWidget(), Qt::Key_Tab);
  Tap(QApplication::focusWidget(), Qt::Key_Space);  // on Готово
  EXPECT_EQ(done.count(), 1);
  Tap(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(done.count(), 2);
  EXPECT_EQ(host_.keys, QStringList{});

  panel_->hide();
  EXPECT_EQ(QApplication::focusWidget(), &host_) << "hiding gives the keyboard back";
}

TEST_F(SetupPanelTest, ClicksOnThePanelLeaveTheKeyboardWhereItIs) {
  for (QPushButton* focused : {panel_->Button2, panel_->Button1}) {
    focused->setFocus();
    QTest::mouseClick(panel_, Qt::LeftButton, {}, QPoint(150, 20));  // on the title
    EXPECT_EQ(host_.focusWidget(), focused);
    Rebind(9, [](QWidget* d) { Tap(d, Qt::Key_Escape); });
    EXPECT_EQ(host_.focusWidget(), focused);
  }
}

struct RebindCase {
  const char* what;
  int button;
  Qt::Key key;
  Qt::KeyboardModifiers mods;
  QString caption;  // afterwards
  uint16_t code;
};

TEST_F(SetupPanelTest, RebindingTable) {
  const RebindCase cases[] = {
      {"a letter", 3, Qt::Key_X, {}, "X", 88},
      {"keypad plus is named +", 10, Qt::Key_Plus, Qt::KeypadModifier, "+", 107},
      {"Shift can be bound", 6, Qt::Key_Shift, {}, "Shift", 16},
      {"Ctrl too", 2, Qt::Key_Control, {}, "Ctrl", 17},
      {"Esc cancels", 1, Qt::Key_Escape, {}, "T", 84},
      {"Enter", 7, Qt::Key_Return, {}, "Enter", 13},
      {"the same key twice is fine", 8, Qt::Key_X, {}, "X", 88},
  };
  for (const RebindCase& c : cases) {
    Rebind(c.button, [&](QWidget* dialog) { Tap(dialog, c.key, c.mods); });
    EXPECT_EQ(panel_->SpeedButtons[static_cast<size_t>(c.button - 1)]->text(), c.caption) << c.what;
    EXPECT_EQ(BindingCode(keys_, c.button - 1), c.code) << c.what;
    EXPECT_EQ(QApplication::focusWidget(), panel_->Button1) << c.what << ": key buttons take no focus";
  }
  EXPECT_EQ(BindingCode(keys_, 2), 88);  // the first X stayed where it was bound
  EXPECT_EQ(host_.keys, QStringList{});
}

TEST_F(SetupPanelTest, TheDialogActsOnTheReleaseOnly) {
  bool openWhileHeld = false;
  Rebind(1, [&](QWidget* dialog) {
    for (int i = 0; i < 3; ++i) QTest::keyPress(dialog, Qt::Key_Y);  // held: repeated presses
    QCoreApplication::processEvents();
    openWhileHeld = dialog->isVisible();
    QTest::keyRelease(dialog, Qt::Key_Y);
  });
  EXPECT_TRUE(openWhileHeld);
  EXPECT_EQ(panel_->SpeedButton(1)->text(), "Y");
}

TEST_F(SetupPanelTest, AKeyWithoutANameBringsTheErrorBoxAndTheDialogWaitsOn) {
  for (Qt::Key unnamed : {Qt::Key_F11, Qt::Key_Alt, Qt::Key_F12, Qt::Key_Meta}) {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QAbstractButton*> buttons;
    bool dialogStillOpen = false;
    Rebind(4, [&](QWidget* dialog) {
      WhenModal(IsBox, [&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->buttons();
        // Closed with Enter, as a player would: the box goes on the press, and the release
        // lands on the dialog, which must not take that Enter for the player's choice.
        QTest::keyPress(box, Qt::Key_Return);
        QTest::keyRelease(dialog, Qt::Key_Return);
        QTimer::singleShot(0, [&, dialog] {
          dialogStillOpen = QApplication::activeModalWidget() == dialog && dialog->isVisible();
          Tap(dialog, Qt::Key_Escape);
        });
      });
      Tap(dialog, unnamed);
    });
    EXPECT_EQ(title, "Error") << unnamed;
    EXPECT_EQ(text, "Клавиша не поддерживается!\rВыберите другую!") << unnamed;
    EXPECT_EQ(icon, QMessageBox::Critical) << unnamed;
    ASSERT_EQ(buttons.size(), 1) << unnamed;
    EXPECT_TRUE(dialogStillOpen) << unnamed;
    EXPECT_EQ(panel_->SpeedButton(4)->text(), "H") << unnamed;
    EXPECT_EQ(keys_[0].right, 72) << unnamed;
  }
}

TEST_F(SetupPanelTest, AKeyAlreadyDownWhenTheDialogOpensIsNotAChoice) {
  bool stillOpen = false;
  Rebind(5, [&](QWidget* dialog) {
    QTest::keyRelease(dialog, Qt::Key_B);  // pressed before the click, let go in the dialog
    QCoreApplication::processEvents();
    stillOpen = dialog->isVisible();
    Tap(dialog, Qt::Key_C);
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(panel_->SpeedButton(5)->text(), "C");
}

TEST_F(SetupPanelTest, BackDropsChangesBecauseTheFileIsReadAgainAndDoneSavesThem) {
  QFile f(path_);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[notloc]\nb1up=W\nb1upb=87\n");
  f.close();
  panel_->ReadMini(path_);
  ASSERT_EQ(panel_->SpeedButton(1)->text(), "W");

  // Назад: the change stays in memory, but reopening the panel (or starting a match) reads
  // the file first.
  Rebind(1, [](QWidget* d) { Tap(d, Qt::Key_K); });
  ASSERT_EQ(keys_[0].up, 75);
  panel_->ReadMini(path_);
  EXPECT_EQ(panel_->SpeedButton(1)->text(), "W");
  EXPECT_EQ(keys_[0].up, 87);

  // Готово: written, and what a match reads afterwards.
  Rebind(1, [](QWidget* d) { Tap(d, Qt::Key_K); });
  Rebind(10, [](QWidget* d) { Tap(d, Qt::Key_Plus, Qt::KeypadModifier); });
  panel_->WriteMini(path_);
  KeyBindings matchKeys{};
  KeyCaptions names;
  ReadMini(path_, matchKeys, names);
  EXPECT_EQ(matchKeys[0].up, 75);
  EXPECT_EQ(names[0], "K");
  EXPECT_EQ(matchKeys[1].bomb, 107);
  EXPECT_EQ(names[9], "+");
  EXPECT_EQ(matchKeys[1].up, 38);

  // A refused write reports the full path.
  try {
    panel_->WriteMini(tmp_.filePath("missing/klava.ini"));
    ADD_FAILURE() << "no error";
  } catch (const BindingsWriteError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), "Unable to write to " + tmp_.filePath("missing/klava.ini"));
  }
}

}  // namespace
}  // namespace zemblox
