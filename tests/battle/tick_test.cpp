// The battle tick: key precedence, the order of its steps, pick-ups and deaths, the clock cut,
// the counters it keeps, and the scans' reach into the margin.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tests/battle/battle_fixture.h"

namespace zemblox::test {
namespace {

constexpr int Centre(int tile) { return 16 * tile + 8; }

struct Keys {
  bool up, down, left, right;
};

struct PrecedenceCase {
  const char* what;
  bool verticalFirst;
  Keys keys;
  int offsetY;  // from the centre of tile [3][3]
  std::vector<std::pair<int, int>> bricks;
  int dx, dy;  // expected change of position
  int facing;
};

const PrecedenceCase kPrecedence[] = {
    {"vertical first: up and down both move, the side key waits", true, {1, 1, 0, 1}, 0, {}, 0, 0, 0},
    {"vertical first: up refused, down moves", true, {1, 1, 0, 1}, 0, {{2, 3}}, 0, 2, 0},
    {"vertical first: both refused, the side key moves", true, {1, 1, 0, 1}, 0, {{2, 3}, {4, 3}}, 2, 0, 3},
    {"vertical first: up moved but down refused, so the side key moves", true, {1, 1, 0, 1}, 2, {{4, 3}}, 2, -2, 3},
    {"vertical first: left wins over right on the other axis", true, {0, 0, 1, 1}, 0, {}, -2, 0, 2},
    {"vertical first: left refused, right is not tried", true, {0, 0, 1, 1}, 0, {{3, 2}}, 0, 0, 2},
    {"horizontal first: left and right both tried", false, {0, 0, 1, 1}, 0, {}, 0, 0, 3},
    {"horizontal first: no side key, up wins over down", false, {1, 1, 0, 0}, 0, {}, 0, -2, 1},
    {"horizontal first: side move blocks the other axis", false, {1, 0, 1, 0}, 0, {}, -2, 0, 2},
    {"horizontal first: side refused, up is tried", false, {1, 0, 1, 0}, 0, {{3, 2}}, 0, -2, 1},
    {"no keys", false, {0, 0, 0, 0}, 0, {}, 0, 0, 0},
};

TEST(TickMovement, HeldKeysFollowTheAxisPrecedence) {
  for (int who = 0; who < 2; ++who) {
    for (const PrecedenceCase& k : kPrecedence) {
      SCOPED_TRACE(testing::Message() << "player " << who + 1 << ": " << k.what);
      Sounds sounds;
      Battle b = MakeBattle(sounds);
      OpenRound(b);
      for (auto [r, c] : k.bricks) b.arena[r][c] = CellBrick;
      Player& p = b.players[who];
      const int x0 = Centre(3), y0 = Centre(3) + k.offsetY;
      p.x = x0;
      p.y = y0;
      p.verticalFirst = k.verticalFirst;
      p.holdUp = k.keys.up;
      p.holdDown = k.keys.down;
      p.holdLeft = k.keys.left;
      p.holdRight = k.keys.right;
      b.Tick();
      EXPECT_EQ(p.x - x0, k.dx);
      EXPECT_EQ(p.y - y0, k.dy);
      EXPECT_EQ(p.facing, k.facing);
    }
  }
}

TEST(TickMovement, DeadPlayersDoNotMoveOrTurn) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  Player& p = b.players[0];
  p.alive = false;
  p.holdDown = p.holdRight = true;
  b.Tick();
  EXPECT_EQ(p.x, 24);
  EXPECT_EQ(p.y, 24);
  EXPECT_EQ(p.facing, 0);
}

// The walk frame rises to 4 in movement and is wrapped to 0 before the frame is drawn, but
// only for a living player.
TEST(TickCounters, WalkFrameWrapsForTheLivingOnly) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  b.players[0].frame = 3;
  b.players[0].stepPhase = true;
  b.players[0].holdRight = true;
  b.players[1].alive = false;
  b.players[1].frame = 4;
  b.clockMinutes = 0;  // keep the clock out of it
  b.Tick();
  EXPECT_EQ(b.players[0].x, 26);
  EXPECT_EQ(b.players[0].frame, 0);
  EXPECT_EQ(b.players[1].frame, 4);
}

TEST(TickCounters, AnimTickCyclesThroughTen) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  std::vector<int32_t> seen;
  for (int i = 0; i < 12; ++i) {
    b.Tick();
    seen.push_back(b.animTick);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}));
}

TEST(TickDeaths, DyingCountsDownTwelveTicksAfterTheDeath) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  PutFlame(b, 1, 1, 5, FlameVert);
  b.Tick();
  EXPECT_FALSE(b.players[0].alive);
  EXPECT_EQ(b.players[0].dying, 11);
  for (int i = 1; i <= 11; ++i) b.Tick();
  EXPECT_EQ(b.players[0].dying, 0);
  b.Tick();
  EXPECT_EQ(b.players[0].dying, -1);
  b.Tick();
  EXPECT_EQ(b.players[0].dying, -1);
  EXPECT_EQ(sounds.played, std::vector<int32_t>{3});  // one death, one sound
}

TEST(TickDeaths, BothPlayersInFlamesDieInTheSameTick) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  PutFlame(b, 1, 1, 5, FlameVert);
  PutFlame(b, 17, 17, 5, FlameCentre);
  b.Tick();
  EXPECT_FALSE(b.players[0].alive);
  EXPECT_FALSE(b.players[1].alive);
  EXPECT_EQ(b.players[0].dying, 11);
  EXPECT_EQ(b.players[1].dying, 11);
  EXPECT_EQ(sounds.played, (std::vector<int32_t>{3, 3}));
}

// Deaths read the tile after both scans, and only the tile of the reference point counts.
TEST(TickDeaths, OnlyALiveFlameOnTheReferenceTileKills) {
  struct Case {
    const char* what;
    int x;            // player 1 on row 3
    int flameCol;
    int32_t timer;    // before the tick
    bool dies;
  };
  const Case cases[] = {
      {"flame on the reference tile", Centre(3), 3, 5, true},
      {"flame in its last drawn tick", Centre(3), 3, 1, true},
      {"flame dying out in this tick", Centre(3), 3, 0, false},
      {"body overlaps the flame, reference point does not", Centre(3) + 6, 4, 5, false},
      {"reference point on the flame, body overlaps floor", Centre(4) - 6, 4, 5, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Sounds sounds;
    Battle b = MakeBattle(sounds);
    OpenRound(b);
    b.players[0].x = k.x;
    b.players[0].y = Centre(3);
    PutFlame(b, 3, k.flameCol, k.timer, FlameHoriz);
    b.Tick();
    EXPECT_EQ(b.players[0].alive, !k.dies);
    EXPECT_EQ(sounds.played, k.dies ? std::vector<int32_t>{3} : std::vector<int32_t>{});
  }
}

TEST(TickPickUps, BonusGoesToTheFirstPlayerOnTheTile) {
  struct Case {
    char bonus;
    int32_t capacity, power;
  };
  for (const Case& k : {Case{'b', 2, 2}, Case{'f', 1, 3}}) {
    SCOPED_TRACE(k.bonus);
    Sounds sounds;
    Battle b = MakeBattle(sounds);
    OpenRound(b);
    Paint(b, 3, 3, {std::string_view(&k.bonus, 1)});
    for (Player& p : b.players) p.x = p.y = Centre(3);
    b.Tick();
    EXPECT_EQ(b.arena[3][3], CellEmpty);
    EXPECT_EQ(b.players[0].capacity, k.capacity);
    EXPECT_EQ(b.players[0].power, k.power);
    EXPECT_EQ(b.players[1].capacity, 1);
    EXPECT_EQ(b.players[1].power, 2);
    EXPECT_EQ(sounds.played, std::vector<int32_t>{2});
  }
}

// A bonus appears when its flame dies in the flame scan, before the pick-up reads the tile.
TEST(TickPickUps, BonusFromADyingFlameIsTakenAtOnce) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  b.players[0].x = b.players[0].y = Centre(3);
  PutFlame(b, 3, 3, 0, FlameBrick, 2);
  b.Tick();
  EXPECT_TRUE(b.players[0].alive);
  EXPECT_EQ(b.players[0].power, 3);
  EXPECT_EQ(b.arena[3][3], CellEmpty);
  EXPECT_EQ(sounds.played, std::vector<int32_t>{2});
}

TEST(TickClock, ADeathCutsTheClockFromSevenSecondsUp) {
  struct Case {
    int32_t min, sec, toMin, toSec;
  };
  const Case cases[] = {{5, 0, 0, 4}, {3, 12, 0, 4}, {1, 0, 0, 4}, {0, 7, 0, 4},
                        {0, 6, 0, 6}, {0, 5, 0, 5}, {0, 4, 0, 4}, {0, 0, 0, 0}};
  for (bool firstDies : {true, false}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << k.min << ":" << k.sec << (firstDies ? " player 1" : " player 2"));
      Sounds sounds;
      Battle b = MakeBattle(sounds);
      OpenRound(b);
      if (firstDies)
        PutFlame(b, 1, 1, 5, FlameVert);
      else
        b.players[1].alive = false;  // died in an earlier tick
      b.clockMinutes = k.min;
      b.clockSeconds = k.sec;
      b.Tick();
      EXPECT_EQ(b.clockMinutes, k.toMin);
      EXPECT_EQ(b.clockSeconds, k.toSec);
    }
  }
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  b.Tick();
  EXPECT_EQ(b.clockMinutes, 5);
  EXPECT_EQ(b.clockSeconds, 0);
}

// A bomb placed in tick 1 counts down through ticks 2..86 and goes off in tick 87.
TEST(TickBombs, FuseIsEightySixTicksAfterThePlacingTick) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  b.players[0].holdBomb = true;
  b.Tick();
  b.players[0].holdBomb = false;
  EXPECT_EQ(b.bombs[1][1].timer, 85);
  b.players[0].x = b.players[0].y = Centre(5);  // out of reach
  for (int tick = 2; tick <= 86; ++tick) b.Tick();
  EXPECT_EQ(b.bombs[1][1].timer, 0);
  EXPECT_EQ(b.arena[1][1], CellBomb);
  EXPECT_TRUE(sounds.played.empty());
  b.Tick();
  EXPECT_EQ(b.bombs[1][1].timer, -1);
  EXPECT_EQ(b.arena[1][1], CellFire);
  EXPECT_EQ(sounds.played, std::vector<int32_t>{1});
  EXPECT_EQ(b.players[0].placed, 0);
}

// The blast gives the bomb back before the placing step, so a player who holds the key gets a
// new bomb down in the very tick the old one goes off.
TEST(TickBombs, ReturnedBombCanBePlacedInTheSameTick) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  PutBomb(b, 1, 5, 1, 2, 1);
  b.players[0].x = b.players[0].y = Centre(5);
  b.players[0].holdBomb = true;
  b.Tick();
  EXPECT_EQ(b.bombs[5][5].timer, -1);  // capacity used up
  EXPECT_EQ(b.bombs[1][5].timer, 0);
  b.Tick();
  EXPECT_EQ(b.bombs[1][5].timer, -1);
  EXPECT_EQ(b.bombs[5][5].timer, 85);
  EXPECT_EQ(b.players[0].placed, 1);
  EXPECT_TRUE(b.players[0].alive);
}

TEST(TickBombs, TwoPlayersOnOneTileOnlyTheFirstPlaces) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  for (Player& p : b.players) {
    p.x = p.y = Centre(5);
    p.holdBomb = true;
  }
  b.Tick();
  EXPECT_EQ(b.bombs[5][5], (BombSlot{85, 2, 1}));
  EXPECT_EQ(b.players[0].placed, 1);
  EXPECT_EQ(b.players[1].placed, 0);
}

// After one death no bombs are placed, but a bomb already ticking can still kill the survivor.
TEST(TickBombs, AfterADeathOldBombsStillGoOffAndNewOnesAreRefused) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  PutBomb(b, 1, 3, 2, 2, 2);
  b.players[1].alive = false;
  b.players[0].holdBomb = true;
  b.Tick();
  EXPECT_EQ(b.bombs[1][1].timer, -1);
  b.Tick();
  b.Tick();
  EXPECT_FALSE(b.players[0].alive);
  EXPECT_EQ(b.bombs[1][1].timer, -1);
  EXPECT_EQ(sounds.played, (std::vector<int32_t>{1, 3}));
}

// The first tick of a round is silent; so, after program start, are the blasts the scan finds
// in the margin, whose timers all start at 0.
TEST(TickFirstRound, MarginBlastsSilentlyOnceAfterProgramStart) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  b.StartBattle();
  const auto playfield = b.arena;
  b.Tick();

  EXPECT_TRUE(sounds.played.empty());
  EXPECT_FALSE(b.battleJustStarted);
  int marginFires = 0;
  for (int r = 0; r < kGridSize; ++r) {
    for (int c = 0; c < kGridSize; ++c) {
      const bool margin = r > 18 || c > 18;
      const bool scanned = r >= 1 && c >= 1;
      if (!margin) {
        EXPECT_EQ(b.arena[r][c], playfield[r][c]) << r << "," << c;
        continue;
      }
      // The bomb scan starts at row and column 1: the four margin slots of row or column 0
      // keep their 0 for ever, harmlessly.
      EXPECT_EQ(b.bombs[r][c].timer, scanned ? -1 : 0) << r << "," << c;
      if (scanned) {
        ++marginFires;
        EXPECT_EQ(b.arena[r][c], CellFire);
        EXPECT_EQ(b.flames[r][c], (FlameSlot{13, FlameCentre, 0}));
      } else {
        EXPECT_EQ(b.arena[r][c], CellEmpty);  // row or column 0: its flame slot died out at once
        EXPECT_EQ(b.flames[r][c].timer, -1);
      }
    }
  }
  EXPECT_EQ(marginFires, 76);

  // The next round finds the margin timers at -1: nothing more goes off there.
  for (int i = 0; i < 20; ++i) b.Tick();
  b.StartBattle();
  PutBomb(b, 9, 9, 0, 2, 1);
  b.Tick();  // silent: the first tick of the round
  b.Tick();
  EXPECT_TRUE(sounds.played.empty());
  for (int r = 0; r < kGridSize; ++r)
    for (int c = 19; c < kGridSize; ++c) EXPECT_EQ(b.arena[r][c], CellEmpty) << r << "," << c;
}

// A sound that fails must leave the tick exactly as if it had played.
TEST(TickSound, ThrowingSoundCallbackChangesNothing) {
  const auto stage = [](Battle& b) {
    OpenRound(b);
    PutBomb(b, 17, 15, 0, 2, 1);  // player 1's bomb reaches player 2
    Paint(b, 1, 1, {"f"});         // player 1 stands on a bonus
    b.players[0].holdRight = true;
    b.players[0].holdBomb = true;
  };
  Sounds sounds;
  Battle quiet = MakeBattle(sounds);
  Battle failing([](int32_t) { return 0; }, [](int32_t) { throw std::runtime_error("no sound device"); });
  stage(quiet);
  stage(failing);
  for (int i = 0; i < 3; ++i) {
    quiet.Tick();
    failing.Tick();
  }
  EXPECT_EQ(sounds.played, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_FALSE(failing.players[1].alive);
  EXPECT_EQ(failing.players[0].power, 3);
  EXPECT_TRUE(quiet.state() == failing.state());
}

}  // namespace
}  // namespace zemblox::test
