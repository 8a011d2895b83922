#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "image_view.h"
#include "main.h"

namespace zemblox {
namespace {

constexpr uint16_t T = 84, G = 71, F = 70, H = 72, Q = 81;
constexpr uint16_t LEFT = 37, UP = 38, RIGHT = 39, DOWN = 40, NUMPLUS = 107;

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.battle.keys[0] = {T, G, F, H, Q};
    form.battle.keys[1] = {UP, DOWN, LEFT, RIGHT, NUMPLUS};
  }
  // Puts the window into a running round without going through the menu.
  void InBattle() {
    form.StartBattle();
    form.screenState = stBattle;
  }
  TForm1 form;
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

  EXPECT_EQ(form.screenState, stMenu);
  EXPECT_EQ(form.menuItem, 1);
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

TEST_F(FormTest, StartBattleRunsBothBattleTimers) {
  form.StartBattle();
  EXPECT_TRUE(form.TimerOgr->isActive());
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_EQ(form.battle.clockMinutes, 5);
}

TEST_F(FormTest, MenuSelectionStopsAtBothEnds) {
  struct Case {
    int before;
    uint16_t key;
    int after;
  } cases[] = {{1, DOWN, 2}, {2, DOWN, 3}, {3, DOWN, 3}, {3, UP, 2}, {2, UP, 1}, {1, UP, 1}, {2, T, 2}};
  for (const Case& c : cases) {
    form.screenState = stMenu;
    form.menuItem = c.before;
    form.FormKeyDown(c.key);
    EXPECT_EQ(form.menuItem, c.after) << "from line " << c.before << " key " << c.key;
    EXPECT_EQ(form.screenState, stMenu);
  }
}

TEST_F(FormTest, EnterOnTheFirstLineStartsAMatchFromZero) {
  form.battle.players[0].wins = 3;
  form.battle.players[1].wins = 4;
  form.FormKeyDown(VK_RETURN);
  EXPECT_EQ(form.screenState, stBattle);
  EXPECT_EQ(form.battle.players[0].wins, 0);
  EXPECT_EQ(form.battle.players[1].wins, 0);
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_TRUE(form.TimerOgr->isActive());
  EXPECT_TRUE(form.battle.players[0].alive);
}

TEST_F(FormTest, BattleKeysSetHoldFlagsAndPrecedence) {
  InBattle();
  Player& p1 = form.battle.players[0];
  Player& p2 = form.battle.players[1];

  form.FormKeyDown(T);
  EXPECT_TRUE(p1.holdUp);
  EXPECT_TRUE(p1.verticalFirst);
  form.FormKeyDown(F);
  EXPECT_TRUE(p1.holdLeft);
  EXPECT_FALSE(p1.verticalFirst);
  // Letting go of the sideways key hands the precedence back to the held vertical one.
  form.FormKeyUp(F);
  EXPECT_FALSE(p1.holdLeft);
  EXPECT_TRUE(p1.verticalFirst);
  EXPECT_TRUE(p1.holdUp);
  form.FormKeyUp(T);
  EXPECT_FALSE(p1.holdUp);
  EXPECT_FALSE(p1.verticalFirst);

  form.FormKeyDown(NUMPLUS);
  EXPECT_TRUE(p2.holdBomb);
  EXPECT_FALSE(p1.holdBomb);
  form.FormKeyUp(NUMPLUS);
  EXPECT_FALSE(p2.holdBomb);
}

TEST_F(FormTest, OneKeyForTwoDirectionsAndForBothPlayers) {
  form.battle.keys[0].left = T;  // T is player 1's up and left
  form.battle.keys[1].up = T;    // and player 2's up
  InBattle();
  Player& p1 = form.battle.players[0];
  Player& p2 = form.battle.players[1];
  form.FormKeyDown(T);
  EXPECT_TRUE(p1.holdUp);
  EXPECT_TRUE(p1.holdLeft);
  EXPECT_FALSE(p1.verticalFirst);  // left is tested after up
  EXPECT_TRUE(p2.holdUp);
  EXPECT_TRUE(p2.verticalFirst);
  form.FormKeyUp(T);
  EXPECT_FALSE(p1.holdUp);
  EXPECT_FALSE(p1.holdLeft);
  EXPECT_TRUE(p1.verticalFirst);  // left's release comes after up's
  EXPECT_FALSE(p2.holdUp);
  EXPECT_FALSE(p2.verticalFirst);
}

TEST_F(FormTest, DeadPlayersPressNothingButTheirReleasesCount) {
  InBattle();
  Player& p1 = form.battle.players[0];
  p1.holdRight = true;
  p1.alive = false;
  form.FormKeyDown(T);
  EXPECT_FALSE(p1.holdUp);
  form.FormKeyUp(H);
  EXPECT_FALSE(p1.holdRight);
  EXPECT_TRUE(p1.verticalFirst);
}

TEST_F(FormTest, PauseResumeAndLeave) {
  InBattle();
  form.FormKeyDown(VK_ESCAPE);
  EXPECT_EQ(form.screenState, stPaused);
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_FALSE(form.TimerOgr->isActive());

  form.FormKeyDown(VK_ESCAPE);  // Esc in the pause does nothing
  form.FormKeyDown(T);          // nor do the players' keys
  EXPECT_EQ(form.screenState, stPaused);
  EXPECT_FALSE(form.battle.players[0].holdUp);

  form.FormKeyDown(VK_RETURN);
  EXPECT_EQ(form.screenState, stBattle);
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_TRUE(form.TimerOgr->isActive());

  form.FormKeyDown(VK_RETURN);  // Enter and F10 in battle do nothing unless bound
  form.FormKeyDown(VK_F10);
  EXPECT_EQ(form.screenState, stBattle);

  form.battle.players[0].wins = 2;
  form.menuItem = 1;
  form.FormKeyDown(VK_ESCAPE);
  form.FormKeyDown(VK_F10);
  EXPECT_EQ(form.screenState, stMenu);
  EXPECT_EQ(form.menuItem, 1);
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_EQ(form.battle.players[0].wins, 2);  // cleared only by the next match start
}

TEST_F(FormTest, EscBoundAsAPlayerKeyFirstHoldsThenPauses) {
  form.battle.keys[0].up = VK_ESCAPE;
  InBattle();
  form.FormKeyDown(VK_ESCAPE);
  EXPECT_TRUE(form.battle.players[0].holdUp);
  EXPECT_EQ(form.screenState, stPaused);
}

TEST_F(FormTest, RoundOverLeadsToTheNextRoundOrBackToTheMenu) {
  InBattle();
  form.battle.players[0].holdDown = true;  // a key still held when the round ended
  form.Timer2Timer();
  EXPECT_EQ(form.screenState, stRoundOver);
  EXPECT_FALSE(form.Timer1->isActive());

  form.FormKeyDown(T);  // no flags outside the battle
  EXPECT_FALSE(form.battle.players[0].holdUp);

  form.battle.players[1].wins = 4;
  form.FormKeyDown(VK_RETURN);
  EXPECT_EQ(form.screenState, stBattle);
  EXPECT_EQ(form.battle.players[1].wins, 4);
  EXPECT_TRUE(form.battle.players[0].holdDown);  // and so the player walks at once
  EXPECT_TRUE(form.Timer1->isActive());

  form.Timer2Timer();
  form.battle.players[1].wins = 5;
  form.FormKeyDown(VK_RETURN);
  EXPECT_EQ(form.screenState, stMenu);
  EXPECT_EQ(form.menuItem, 1);
  EXPECT_FALSE(form.Timer1->isActive());
}

// Tab is a key like any other for the players: the window must not spend it on moving focus.
TEST_F(FormTest, TabReachesTheGameAsAKey) {
  form.battle.keys[0].bomb = 9;
  InBattle();
  form.show();
  QTest::keyPress(&form, Qt::Key_Tab);
  EXPECT_TRUE(form.battle.players[0].holdBomb);
  QTest::keyRelease(&form, Qt::Key_Tab);
  QTest::qWait(60);  // releases are held back a moment to tell auto-repeat from a real release
  EXPECT_FALSE(form.battle.players[0].holdBomb);
}

TEST_F(FormTest, ControlsStateIgnoresKeys) {
  form.screenState = stControls;
  form.menuItem = 2;
  for (uint16_t key : {uint16_t{VK_RETURN}, uint16_t{VK_ESCAPE}, UP, DOWN, uint16_t{VK_F10}}) form.FormKeyDown(key);
  EXPECT_EQ(form.screenState, stControls);
  EXPECT_EQ(form.menuItem, 2);
}

}  // namespace
}  // namespace zemblox
