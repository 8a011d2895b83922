#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <QPushButton>

#include "app/image_view.h"
#include "app/main.h"
#include "controls/setup_panel.h"
#include "game/virtual_keys.h"

namespace zemblox {
namespace {

// The window as glue: what the machine asks for becomes timers, widgets and focus. The screens
// and the keys themselves are the machine's, tested on it directly.
class FormTest : public ::testing::Test {
 protected:
  Battle& battle() { return form.machine().battle(); }
  // Puts the window into a running round without going through the menu.
  void InBattle() {
    form.FormKeyDown(VK_RETURN);
    ASSERT_EQ(form.machine().screenState(), stBattle);
  }
  TForm1 form{nullptr, [] { return uint64_t{7}; }};
};

TEST_F(FormTest, WindowAsCreated) {
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Zemblox v.1.2"));
  EXPECT_EQ(form.size(), QSize(304, 364));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
  EXPECT_EQ(form.Image1->geometry(), QRect(0, 0, 304, 364));

  EXPECT_EQ(form.Timer1->interval(), 30);
  EXPECT_EQ(form.Timer1->timerType(), Qt::PreciseTimer);
  EXPECT_EQ(form.TimerOgr->interval(), 1000);
  EXPECT_EQ(form.TimerOgr->timerType(), Qt::PreciseTimer);
  EXPECT_EQ(form.TimerMenu->interval(), 30);
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_FALSE(form.TimerOgr->isActive());
  EXPECT_TRUE(form.TimerMenu->isActive());

  EXPECT_EQ(form.machine().screenState(), stMenu);
  EXPECT_EQ(form.machine().menuItem(), 1);
  EXPECT_EQ(form.windowImage().size(), QSize(304, 364));
}

TEST_F(FormTest, StartUpTimerFiresOnceAndActivationRunsOnce) {
  form.show();
  form.activateWindow();
  QTimer::singleShot(300, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  EXPECT_FALSE(form.TimerMenu->isActive());
  EXPECT_EQ(form.activationCount(), 1);

  // Activating again (a dialog closed, another program left) does not count as start-up.
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(&form, &activate);
  QCoreApplication::sendEvent(&form, &activate);
  EXPECT_EQ(form.activationCount(), 1);
}

TEST_F(FormTest, TheMachinesTimerRequestsRunTheTwoBattleTimers) {
  form.FormKeyDown(VK_RETURN);
  EXPECT_TRUE(form.TimerOgr->isActive());
  EXPECT_TRUE(form.Timer1->isActive());
  form.FormKeyDown(VK_ESCAPE);
  EXPECT_FALSE(form.TimerOgr->isActive());
  EXPECT_FALSE(form.Timer1->isActive());
  form.FormKeyDown(VK_RETURN);
  EXPECT_TRUE(form.Timer1->isActive());
  form.Timer2Timer();
  EXPECT_FALSE(form.TimerOgr->isActive());
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_EQ(form.machine().screenState(), stRoundOver);
}

// The panel takes the keyboard from the window and gives it back on either button; afterwards
// the window's keys act again.
TEST_F(FormTest, ThePanelTakesTheKeyboardAndGivesItBack) {
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  for (QPushButton* leave : {form.Panel1->Button1, form.Panel1->Button2}) {
    form.FormKeyDown(VK_DOWN);
    form.FormKeyDown(VK_RETURN);
    ASSERT_EQ(form.machine().screenState(), stControls);
    EXPECT_TRUE(form.Panel1->isVisible());
    EXPECT_TRUE(form.Panel1->Button1->hasFocus());
    leave->click();
    EXPECT_FALSE(form.Panel1->isVisible());
    EXPECT_EQ(form.machine().screenState(), stMenu);
    EXPECT_TRUE(form.hasFocus());
    QTest::keyClick(&form, Qt::Key_Up);
    EXPECT_EQ(form.machine().menuItem(), 1) << leave->text().toStdString();
  }
}

// A key let go while the panel has the keyboard never reaches the game's handlers, but the window
// still tells the machine: the next match does not start with that player walking.
TEST_F(FormTest, AKeyLetGoOnThePanelDoesNotWalkInTheNextMatch) {
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_Return);
  ASSERT_EQ(form.machine().screenState(), stBattle);
  // Player 1's down key, a letter (G unless the bindings file says otherwise): its Qt key is its code.
  const uint16_t down = battle().keys[0].down;
  ASSERT_TRUE(down >= 'A' && down <= 'Z') << down;
  const auto key = static_cast<Qt::Key>(down);
  QTest::keyPress(&form, key);
  ASSERT_TRUE(battle().players[0].holdDown);
  for (Qt::Key k : {Qt::Key_Escape, Qt::Key_F10, Qt::Key_Down, Qt::Key_Return}) QTest::keyClick(&form, k);
  ASSERT_TRUE(form.Panel1->isVisible());
  QTest::keyRelease(QApplication::focusWidget(), key);
  EXPECT_TRUE(battle().players[0].holdDown) << "the game's own handlers do not hear it on the panel";
  form.Panel1->Button2->click();
  QTest::keyClick(&form, Qt::Key_Up);
  QTest::keyClick(&form, Qt::Key_Return);
  ASSERT_EQ(form.machine().screenState(), stBattle);
  EXPECT_FALSE(battle().players[0].holdDown);
}

// The Enter that opens the panel, held, must not press "Готово" by its repeats; a new press does.
TEST_F(FormTest, AHeldEnterDoesNotPressThePanelsButtons) {
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_Down);
  QTest::keyPress(&form, Qt::Key_Return);
  ASSERT_TRUE(form.Panel1->isVisible());
  QPushButton* focused = form.Panel1->Button1;
  ASSERT_TRUE(focused->hasFocus());
  // Focus on "Назад", so that a press that does get through leaves the bindings file alone.
  QTest::keyClick(focused, Qt::Key_Tab);
  focused = form.Panel1->Button2;
  ASSERT_TRUE(focused->hasFocus());
  for (int i = 0; i < 3; ++i) {
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QApplication::sendEvent(focused, &repeat);
  }
  EXPECT_TRUE(form.Panel1->isVisible());
  EXPECT_EQ(form.machine().screenState(), stControls);
  QTest::keyRelease(focused, Qt::Key_Return);
  QTest::keyClick(focused, Qt::Key_Return);
  EXPECT_FALSE(form.Panel1->isVisible());
  EXPECT_EQ(form.machine().screenState(), stMenu);
}

// The children that point into the window's members (the panel into the bindings, Image1 into
// the picture) must go while the window is still whole, not later with QWidget's own children.
TEST(FormLifetime, ChildrenThatPointIntoTheWindowGoFirst) {
  for (bool panel : {true, false}) {
    auto form = std::make_unique<TForm1>();
    TForm1* whole = form.get();
    form->show();
    form->FormKeyDown(panel ? VK_DOWN : VK_RETURN);
    if (panel) form->FormKeyDown(VK_RETURN);
    form->Timer1Timer();
    // While ~TForm1 runs, the object is still a TForm1; once QWidget's destructor runs, not.
    std::vector<std::string> goneWhileWhole;
    for (QWidget* child : {static_cast<QWidget*>(form->Panel1), static_cast<QWidget*>(form->Image1)}) {
      const std::string name = child == form->Panel1 ? "Panel1" : "Image1";
      QObject::connect(child, &QObject::destroyed, [&goneWhileWhole, whole, name] {
        if (qobject_cast<TForm1*>(static_cast<QObject*>(whole))) goneWhileWhole.push_back(name);
      });
    }
    form.reset();
    EXPECT_EQ(goneWhileWhole, (std::vector<std::string>{"Image1", "Panel1"})) << "panel open " << panel;
  }
}

// Tab is a key like any other for the players: the window must not spend it on moving focus.
TEST_F(FormTest, TabReachesTheGameAsAKey) {
  InBattle();
  battle().keys[0].bomb = VK_TAB;
  form.show();
  QTest::keyPress(&form, Qt::Key_Tab);
  EXPECT_TRUE(battle().players[0].holdBomb);
  QTest::keyRelease(&form, Qt::Key_Tab);
  QTest::qWait(60);  // releases are held back a moment to tell auto-repeat from a real release
  EXPECT_FALSE(battle().players[0].holdBomb);
}

}  // namespace
}  // namespace zemblox
