// The round clock and the outcome of a round.
#include <gtest/gtest.h>

#include <vector>

#include "tests/battle/battle_fixture.h"

namespace zemblox::test {
namespace {

TEST(ClockTick, RoundWithoutDeathsLastsThreeHundredAndOneEvents) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  b.StartBattle();
  struct Shown {
    int event, min, sec;
  };
  const Shown marks[] = {{1, 4, 59}, {59, 4, 1}, {60, 4, 0}, {61, 3, 59}, {240, 1, 0}, {299, 0, 1}, {300, 0, 0}};
  size_t next = 0;
  for (int event = 1; event <= 300; ++event) {
    ASSERT_FALSE(b.ClockTick()) << "event " << event;
    if (next < std::size(marks) && marks[next].event == event) {
      EXPECT_EQ(b.clockMinutes, marks[next].min) << "event " << event;
      EXPECT_EQ(b.clockSeconds, marks[next].sec) << "event " << event;
      ++next;
    }
  }
  EXPECT_EQ(next, std::size(marks));
  EXPECT_TRUE(b.ClockTick());
  EXPECT_EQ(b.clockMinutes, -1);
  EXPECT_EQ(b.clockSeconds, 59);
}

TEST(ClockTick, CutClockEndsTheRoundOnTheFifthEvent) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  b.StartBattle();
  b.clockMinutes = 0;
  b.clockSeconds = 4;
  for (int event = 1; event <= 4; ++event) EXPECT_FALSE(b.ClockTick()) << event;
  EXPECT_TRUE(b.ClockTick());
}

TEST(RoundOutcome, OnlyTheOnePlayerAliveWins) {
  struct Case {
    bool oneAlive, twoAlive;
    int32_t band, oneWins, twoWins;
  };
  const Case cases[] = {
      {true, false, 0, 3, 1},
      {false, true, 1, 2, 2},
      {true, true, 2, 2, 1},
      {false, false, 2, 2, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.oneAlive << k.twoAlive);
    Sounds sounds;
    Battle b = MakeBattle(sounds);
    b.StartBattle();
    b.players[0].wins = 2;
    b.players[1].wins = 1;
    b.players[0].alive = k.oneAlive;
    b.players[1].alive = k.twoAlive;
    EXPECT_EQ(b.RoundOutcome(), k.band);
    EXPECT_EQ(b.players[0].wins, k.oneWins);
    EXPECT_EQ(b.players[1].wins, k.twoWins);
  }
}

// Whole rounds driven the way the window drives them: ticks every 30 ms and a clock event
// every 33 ticks or so.
class RoundTest : public testing::Test {
 protected:
  void SetUp() override { OpenRound(b); }

  // Runs ticks and clock events until the clock says the round is over; returns the band.
  int32_t PlayOut() {
    for (int tick = 1; tick <= 20000; ++tick) {
      b.Tick();
      if (tick % 33 == 0 && b.ClockTick()) return b.RoundOutcome();
    }
    ADD_FAILURE() << "round never ended";
    return -1;
  }

  Sounds sounds;
  Battle b = MakeBattle(sounds);
};

TEST_F(RoundTest, DeathAtThreeTwelveGivesTheWinFiveEventsLater) {
  b.players[0].wins = 4;
  b.clockMinutes = 3;
  b.clockSeconds = 12;
  PutFlame(b, 17, 17, 3, FlameCentre);
  b.Tick();
  EXPECT_FALSE(b.players[1].alive);
  EXPECT_EQ(b.clockMinutes, 0);
  EXPECT_EQ(b.clockSeconds, 4);
  for (int event = 1; event <= 4; ++event) ASSERT_FALSE(b.ClockTick());
  ASSERT_TRUE(b.ClockTick());
  EXPECT_EQ(b.RoundOutcome(), 0);
  EXPECT_EQ(b.players[0].wins, 5);
  EXPECT_EQ(b.players[1].wins, 0);
}

// Player 2 walks into its own bomb's blast; player 1's bomb, ticking since before, then catches
// player 1 within the four seconds left: nobody wins.
TEST_F(RoundTest, SurvivorCaughtBeforeTheClockRunsOutMakesADraw) {
  PutBomb(b, 17, 15, 0, 2, 2);  // reaches player 2 at once
  PutBomb(b, 1, 3, 60, 2, 1);   // reaches player 1 in 61 ticks, under two seconds
  EXPECT_EQ(PlayOut(), 2);
  EXPECT_FALSE(b.players[0].alive);
  EXPECT_FALSE(b.players[1].alive);
  EXPECT_EQ(b.players[0].wins, 0);
  EXPECT_EQ(b.players[1].wins, 0);
}

TEST_F(RoundTest, QuietRoundIsADrawAfterFiveMinutes) {
  int ticks = 0;
  for (;;) {
    b.Tick();
    ++ticks;
    if (ticks % 33 == 0 && b.ClockTick()) break;
    ASSERT_LT(ticks, 20000);
  }
  EXPECT_EQ(ticks, 301 * 33);
  EXPECT_EQ(b.RoundOutcome(), 2);
}

}  // namespace
}  // namespace zemblox::test
