// Replays in the window: the instant replay on the banner, and a recorded match watched with its
// keys. The pictures are compared with the ones the live game drew.
#include <gtest/gtest.h>

#include <QImage>

#include "app/main.h"
#include "app/replay_player.h"
#include "controls/oko.h"
#include "game/match_recorder.h"
#include "game/virtual_keys.h"
#include "replay/replay_format.h"
#include "zemblox_version.h"

namespace zemblox {
namespace {

class ReplayWindowTest : public ::testing::Test {
 protected:
  // A round in the window: player 1 drops a bomb at once and stays on it; the timers fire by
  // hand. Returns the banner's picture.
  QImage PlayRound() {
    form.machine().Menuha();  // the menu comes first, as it does at start-up
    form.FormKeyDown(VK_RETURN);
    EXPECT_EQ(form.machine().screenState(), stBattle);
    for (int tick = 1; tick < 3000 && form.machine().screenState() == stBattle; ++tick) {
      if (tick == 3) form.FormKeyDown('Q');
      if (tick == 4) form.FormKeyUp('Q');
      form.Timer1Timer();
      if (tick % 33 == 0) form.TimerOgrTimer();
    }
    EXPECT_EQ(form.machine().screenState(), stRoundOver);
    return form.windowImage().copy();
  }
  int FireUntilDone(int limit) {
    int fired = 0;
    while (player().active() && fired < limit) {
      player().Fire();
      ++fired;
    }
    return fired;
  }
  ReplayPlayer& player() { return form.replayPlayer(); }

  TForm1 form{nullptr, [n = uint64_t{40}]() mutable { return n++; }};
};

TEST_F(ReplayWindowTest, InstantReplayShowsTheLastFiveSecondsAndTheSameBannerAgain) {
  const QImage banner = PlayRound();
  const uint16_t key = form.instantReplayKey();
  EXPECT_TRUE(form.footerText().startsWith(KeyName(key))) << form.footerText().toStdString();
  const uint32_t roundTicks = form.recorder().round().end.tick;
  ASSERT_GT(roundTicks, 167u);

  form.FormKeyDown(key);
  ASSERT_TRUE(player().active());
  EXPECT_NE(form.windowImage(), banner) << "the banner should give way to the arena";
  EXPECT_EQ(player().tick(), roundTicks - 167);
  form.FormKeyDown(VK_RETURN);  // the game waits on its banner meanwhile
  EXPECT_EQ(form.machine().screenState(), stRoundOver);
  EXPECT_EQ(FireUntilDone(1000), 167);
  EXPECT_EQ(form.windowImage(), banner);
  EXPECT_FALSE(player().divergence());

  // Left early, it ends on the same banner too.
  form.FormKeyDown(key);
  for (int i = 0; i < 20; ++i) player().Fire();
  form.FormKeyDown(ReplayPlayer::kLeaveKey);
  EXPECT_FALSE(player().active());
  EXPECT_EQ(form.windowImage(), banner);
  EXPECT_EQ(form.machine().screenState(), stRoundOver);

  // Enter goes on to the next round as ever.
  form.FormKeyDown(VK_RETURN);
  EXPECT_EQ(form.machine().screenState(), stBattle);
  EXPECT_EQ(form.footerText(), "");
}

TEST_F(ReplayWindowTest, AWatchedMatchDrawsWhatTheGameDrewAndObeysItsKeys) {
  const QImage banner = PlayRound();
  form.FormKeyDown(VK_RETURN);
  form.FormKeyDown(VK_ESCAPE);
  form.FormKeyDown(VK_F10);
  ASSERT_EQ(form.machine().screenState(), stMenu);
  const QImage menu = form.windowImage().copy();
  replay::Replay match = replay::ReadReplayFile(form.recorder().path(), kVersion);
  ASSERT_EQ(match.rounds.size(), 2u);

  player().PlayMatch(std::move(match));
  ASSERT_TRUE(player().active());
  EXPECT_NE(form.footerText(), "");
  struct Step {
    uint16_t key;  // 0: a timer event
    uint32_t ticksRun;
    bool paused;
  };
  const Step steps[] = {
      {0, 1, false},
      {'4', 0, false},
      {0, 4, false},
      {'3', 0, false},
      {0, 2, false},
      {'1', 0, false},
      {0, 1, false},
      {ReplayPlayer::kPauseKey, 0, true},
      {0, 0, true},
      {ReplayPlayer::kStepKey, 1, true},
      {ReplayPlayer::kStepKey, 1, true},
      {ReplayPlayer::kPauseKey, 0, false},
      {'2', 0, false},
      {0, 1, false},
      {'Q', 0, false},  // the players' keys do nothing here
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("key " + std::to_string(s.key));
    const uint32_t before = player().tick();
    s.key ? form.FormKeyDown(s.key) : player().Fire();
    EXPECT_EQ(player().tick() - before, s.ticksRun);
    EXPECT_EQ(player().paused(), s.paused);
  }
  // Stepped to the end of the first round: the very banner the game showed.
  while (!player().roundOver()) form.FormKeyDown(ReplayPlayer::kStepKey);
  EXPECT_EQ(form.windowImage(), banner);
  EXPECT_FALSE(player().divergence());

  form.FormKeyDown(ReplayPlayer::kLeaveKey);
  EXPECT_FALSE(player().active());
  EXPECT_EQ(form.windowImage(), menu);
  EXPECT_EQ(form.footerText(), "");
}

}  // namespace
}  // namespace zemblox
