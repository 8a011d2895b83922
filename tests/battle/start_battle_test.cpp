// Round set-up: the fixed frame of blocks, the random bricks, the players' start, and what a
// new round keeps from the one before.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tests/battle/battle_fixture.h"

namespace zemblox::test {
namespace {

// These are the cells StartBattle always makes blocks: border rows and columns 0 and 18, and every
// cell with both coordinates even.
bool IsPillarOrBorder(int r, int c) {
  return r == 0 || c == 0 || r == 18 || c == 18 || (r % 2 == 0 && c % 2 == 0);
}

// These are the six cells StartBattle clears beside the two start positions.
bool IsStartCell(int r, int c) {
  static const std::set<std::pair<int, int>> start = {{1, 1}, {1, 2}, {2, 1}, {17, 17}, {16, 17}, {17, 16}};
  return start.count({r, c}) > 0;
}

// Only the 19 by 19 playfield is counted; margin rows and columns 19 and 20 are skipped.
int CountBricks(const Battle& b) {
  int n = 0;
  for (int r = 0; r <= 18; ++r)
    for (int c = 0; c <= 18; ++c) n += b.arena[r][c] == CellBrick;
  return n;
}

// Whatever the draws, at most 64 interior pillars and 6 start cells can take bricks away, so
// between 10 and 80 of the 80 bricks remain.
TEST(StartBattle, LaysOutTheFieldForAnyDraws) {
  for (uint32_t seed : {1u, 2u, 7u, 42u, 1234u, 99999u}) {
    SCOPED_TRACE(seed);
    Sounds sounds;
    Battle b = MakeBattle(sounds, nullptr, seed);
    b.StartBattle();

    EXPECT_EQ(b.fieldMax, 18);
    for (int r = 0; r <= 18; ++r) {
      for (int c = 0; c <= 18; ++c) {
        SCOPED_TRACE(testing::Message() << "cell " << r << "," << c);
        if (IsPillarOrBorder(r, c)) {
          EXPECT_EQ(b.arena[r][c], CellBlock);
        } else if (IsStartCell(r, c)) {
          EXPECT_EQ(b.arena[r][c], CellEmpty);
        } else {
          EXPECT_TRUE(b.arena[r][c] == CellEmpty || b.arena[r][c] == CellBrick);
        }
        EXPECT_EQ(b.bombs[r][c].timer, -1);
        EXPECT_EQ(b.flames[r][c].timer, -1);
      }
    }
    const int bricks = CountBricks(b);
    EXPECT_GE(bricks, 10);
    EXPECT_LE(bricks, 80);

    EXPECT_EQ(b.players[0].x, 24);
    EXPECT_EQ(b.players[0].y, 24);
    EXPECT_EQ(b.players[1].x, 280);
    EXPECT_EQ(b.players[1].y, 280);
    for (const Player& p : b.players) {
      EXPECT_TRUE(p.alive);
      EXPECT_EQ(p.dying, -1);
      EXPECT_EQ(p.power, 2);
      EXPECT_EQ(p.capacity, 1);
      EXPECT_EQ(p.placed, 0);
      EXPECT_EQ(p.frame, 0);
      EXPECT_EQ(p.facing, 0);
      EXPECT_FALSE(p.stepPhase);
    }
    EXPECT_TRUE(b.battleJustStarted);
    EXPECT_EQ(b.animTick, 0);
    EXPECT_EQ(b.clockMinutes, 5);
    EXPECT_EQ(b.clockSeconds, 0);
    // Laying out a round plays no sound.
    EXPECT_TRUE(sounds.played.empty());
  }
}

// Draws come as (row, column) pairs; wasted draws (border, a cell already holding a brick) are
// simply repeated until 80 bricks have landed.
struct BrickScript {
  ScriptedRandom random;
  void Draw(int r, int c) {
    random.values.push_back(r);
    random.values.push_back(c);
  }
};

// 64 bricks land on future pillars and 6 on start cells, three draws are wasted, and 10 more land.
// That makes 80 bricks from 83 draws, and StartBattle then removes the first 70.
TEST(StartBattle, BricksOnPillarsAndStartCellsAreLostDownToTen) {
  BrickScript script;
  std::vector<std::pair<int, int>> survivors;
  for (int r = 2; r <= 16; r += 2)
    for (int c = 2; c <= 16; c += 2) script.Draw(r, c);  // 64 future pillars
  for (auto [r, c] : {std::pair{1, 1}, {1, 2}, {2, 1}, {17, 17}, {16, 17}, {17, 16}}) script.Draw(r, c);
  script.Draw(0, 5);    // border: wasted
  script.Draw(18, 18);  // border: wasted
  script.Draw(2, 2);    // already a brick: wasted
  // Row and column differ in each of these, so a swapped draw order would misplace them.
  for (auto [r, c] : {std::pair{1, 3}, {1, 5}, {3, 7}, {5, 9}, {7, 11}, {9, 13}, {11, 15}, {13, 17}, {15, 1}, {17, 3}}) {
    script.Draw(r, c);
    survivors.push_back({r, c});
  }

  Sounds sounds;
  Battle b = MakeBattle(sounds, &script.random);
  b.StartBattle();

  EXPECT_TRUE(script.random.values.empty());
  // This is 83 pairs of draws, each asked with argument 19.
  EXPECT_EQ(script.random.asked, std::vector<int32_t>(2 * 83, 19));
  EXPECT_EQ(CountBricks(b), 10);
  for (auto [r, c] : survivors) EXPECT_EQ(b.arena[r][c], CellBrick) << r << "," << c;
  // A swapped draw order would have put the first survivor's brick here.
  EXPECT_EQ(b.arena[3][1], CellEmpty);  // the transpose of the first survivor
}

// The odd rows 3 to 15 hold no pillars or start cells. Rows 3, 5, 7 and 9 give 68 cells and row
// 11, columns 1 to 12, gives the last 12, so all 80 bricks stay.
TEST(StartBattle, EightyDrawsOffPillarsAndStartCellsAllStay) {
  BrickScript script;
  std::set<std::pair<int, int>> drawn;
  for (int r = 3; r <= 15 && drawn.size() < 80; r += 2)
    for (int c = 1; c <= 17 && drawn.size() < 80; ++c) {
      script.Draw(r, c);
      drawn.insert({r, c});
    }
  Sounds sounds;
  Battle b = MakeBattle(sounds, &script.random);
  b.StartBattle();
  EXPECT_EQ(CountBricks(b), 80);
  for (int r = 0; r <= 18; ++r) {
    for (int c = 0; c <= 18; ++c) {
      if (IsPillarOrBorder(r, c)) continue;
      // Every cell that is not a block holds a brick exactly when it was drawn.
      EXPECT_EQ(b.arena[r][c] == CellBrick, drawn.count({r, c}) == 1) << r << "," << c;
    }
  }
}

// StartBattle resets each player's round values, the playfield's timers, the clock and animTick.
// It keeps wins, held keys and key precedence, and leaves rows and columns 19 and 20 as they were.
TEST(StartBattle, NewRoundKeepsScoresAndHeldKeysButNotLeftovers) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  b.StartBattle();
  // The end of a round: player 2 dead, a bonus-fed player 1 with a bomb still ticking, flames
  // burning, keys held.
  b.players[0].wins = 3;
  b.players[1].wins = 4;
  b.players[0].holdRight = true;
  b.players[0].verticalFirst = true;
  b.players[1].holdDown = true;
  b.players[0].power = 5;
  b.players[0].capacity = 3;
  b.players[0].x = 26;
  b.players[0].frame = 3;
  b.players[0].facing = 3;
  b.players[0].stepPhase = true;
  b.players[1].alive = false;
  b.players[1].dying = 4;
  b.arena[1][2] = CellEmpty;
  PutBomb(b, 1, 2, 40, 5, 1);
  PutFlame(b, 3, 1, 9, FlameVert);
  b.clockMinutes = 0;
  b.clockSeconds = 2;
  b.animTick = 7;
  // The margin is nobody's business.
  b.arena[19][5] = CellBrick;
  b.bombs[20][20] = BombSlot{-1, 3, 2};
  b.flames[19][3] = FlameSlot{6, 2, 1};

  b.StartBattle();

  EXPECT_EQ(b.players[0].wins, 3);
  EXPECT_EQ(b.players[1].wins, 4);
  EXPECT_TRUE(b.players[0].holdRight);
  EXPECT_TRUE(b.players[0].verticalFirst);
  EXPECT_TRUE(b.players[1].holdDown);
  EXPECT_EQ(b.players[0].power, 2);
  EXPECT_EQ(b.players[0].capacity, 1);
  EXPECT_EQ(b.players[0].placed, 0);
  EXPECT_EQ(b.players[0].x, 24);
  EXPECT_EQ(b.players[0].frame, 0);
  EXPECT_EQ(b.players[0].facing, 0);
  EXPECT_FALSE(b.players[0].stepPhase);
  EXPECT_TRUE(b.players[1].alive);
  EXPECT_EQ(b.players[1].dying, -1);
  EXPECT_EQ(b.bombs[1][2].timer, -1);
  EXPECT_EQ(b.flames[3][1].timer, -1);
  EXPECT_EQ(b.clockMinutes, 5);
  EXPECT_EQ(b.clockSeconds, 0);
  EXPECT_EQ(b.animTick, 0);
  EXPECT_EQ(b.arena[19][5], CellBrick);
  EXPECT_EQ(b.bombs[20][20], (BombSlot{-1, 3, 2}));
  EXPECT_EQ(b.flames[19][3], (FlameSlot{6, 2, 1}));

  // The old bomb is gone for good: nothing goes off over a whole fuse.
  for (int i = 0; i < 90; ++i) b.Tick();
  EXPECT_TRUE(sounds.played.empty());
  EXPECT_EQ(b.players[0].placed, 0);
  EXPECT_TRUE(b.players[0].alive);
  EXPECT_TRUE(b.players[1].alive);
}

TEST(IsOpenCell, FollowsTheCellCodeAndTheFlamePiece) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  struct Case {
    int32_t cell;
    int32_t piece;
    bool open;
  };
  const Case cases[] = {
      {CellEmpty, 0, true},           {CellBonusBomb, 0, true},      {CellBonusFire, 0, true},
      {CellBlock, 0, false},          {CellBrick, 0, false},         {CellBomb, 0, false},
      {CellFire, FlameCentre, true},  {CellFire, FlameHoriz, true},  {CellFire, FlameEndRight, true},
      {CellFire, FlameEndLeft, true}, {CellFire, FlameVert, true},   {CellFire, FlameEndUp, true},
      {CellFire, FlameEndDown, true}, {CellFire, FlameBrick, false}, {57, 0, false},
  };
  // The flame piece is written for every case but matters only on a fire cell; code 57, which no
  // rule knows, reads as closed.
  for (const Case& k : cases) {
    b.arena[5][7] = k.cell;
    b.flames[5][7].piece = k.piece;
    EXPECT_EQ(b.IsOpenCell(5, 7), k.open) << "cell " << k.cell << " piece " << k.piece;
  }
}

}  // namespace
}  // namespace zemblox::test
