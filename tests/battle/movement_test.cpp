// Moving one player by one 2-pixel step: which tile is looked at, corner slides, facing and the
// walk frame. Every case runs for both players' operations.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/battle/battle_fixture.h"

namespace zemblox::test {
namespace {

enum Dir { Down, Up, Left, Right };
using MoveOp = bool (Battle::*)();
constexpr std::array<std::array<MoveOp, 4>, 2> kOps = {{
    {&Battle::goDown1, &Battle::goUp1, &Battle::goLeft1, &Battle::goRight1},
    {&Battle::goDown2, &Battle::goUp2, &Battle::goLeft2, &Battle::goRight2},
}};

constexpr int Centre(int tile) { return 16 * tile + 8; }

struct Tile {
  int row, col;
  int32_t cell;
  int32_t piece = 0;
};

struct MoveCase {
  const char* what;
  int x, y;
  Dir dir;
  std::vector<Tile> tiles;  // changes to an open arena (border and pillars only)
  bool moved;
  int toX, toY;
};

const MoveCase kCases[] = {
    {"start tile, up into the border", 24, 24, Up, {}, false, 24, 24},
    {"start tile, left into the border", 24, 24, Left, {}, false, 24, 24},
    {"start tile, down into the free tile", 24, 24, Down, {}, true, 24, 26},
    {"start tile, right into the free tile", 24, 24, Right, {}, true, 26, 24},
    // Going up, the tile above is tested while y mod 16 is 0..8 and not at all below that.
    {"up from a centre tests the tile above", 24, 40, Up, {{1, 1, CellBrick}}, false, 24, 40},
    {"up at the top pixel of a tile still tests", 24, 32, Up, {{1, 1, CellBrick}}, false, 24, 32},
    {"up past the tile edge tests nothing", 24, 30, Up, {}, true, 24, 28},
    {"up inside the tile up to its centre", 24, 26, Up, {}, true, 24, 24},
    // Going down, the tile below is tested while y mod 16 is 8..15.
    {"down from a centre tests the tile below", 24, 56, Down, {{4, 1, CellBrick}}, false, 24, 56},
    {"down at the bottom pixel of a tile still tests", 24, 46, Down, {{3, 1, CellBrick}}, false, 24, 46},
    {"down past the tile edge tests nothing", 24, 48, Down, {{4, 1, CellBrick}}, true, 24, 50},
    {"right two pixels short of the tile edge tests", 62, 56, Right, {{3, 4, CellBrick}}, false, 62, 56},
    {"left past the tile edge tests nothing", 62, 56, Left, {{3, 2, CellBrick}}, true, 60, 56},
    // Corner slides toward the own tile's centre, at d = x mod 16 - 8 of +-2, +-4, +-6.
    {"slide at d=+2", Centre(3) + 2, Centre(3), Up, {}, true, Centre(3), Centre(3)},
    {"slide at d=+4", Centre(3) + 4, Centre(3), Up, {}, true, Centre(3) + 2, Centre(3)},
    {"slide at d=+6", Centre(3) + 6, Centre(3), Up, {}, true, Centre(3) + 4, Centre(3)},
    {"slide at d=-2", Centre(3) - 2, Centre(3), Up, {}, true, Centre(3), Centre(3)},
    {"slide at d=-4", Centre(3) - 4, Centre(3), Down, {}, true, Centre(3) - 2, Centre(3)},
    {"slide at d=-6", Centre(3) - 6, Centre(3), Down, {}, true, Centre(3) - 4, Centre(3)},
    {"slide across a horizontal move, d=+4", Centre(3), Centre(3) + 4, Right, {}, true, Centre(3), Centre(3) + 2},
    {"slide across a horizontal move, d=-4", Centre(3), Centre(3) - 4, Left, {}, true, Centre(3), Centre(3) - 2},
    {"no slide at d=+7", Centre(3) + 7, Centre(3), Up, {}, false, Centre(3) + 7, Centre(3)},
    {"no slide at d=-7", Centre(3) - 7, Centre(3), Up, {}, false, Centre(3) - 7, Centre(3)},
    {"no turn on a tile boundary (d=-8)", 48, Centre(3), Up, {}, false, 48, Centre(3)},
    {"no turn on a tile boundary, moving right", Centre(3), 80, Right, {}, false, Centre(3), 80},
    {"no slide toward a closed tile", Centre(3) + 4, Centre(3), Up, {{2, 3, CellBrick}}, false, Centre(3) + 4,
     Centre(3)},
    // Only the tile beyond the own tile counts, never the one beyond the overlapped neighbour.
    {"own way blocked, neighbour's way open", Centre(4) + 6, Centre(3), Up, {}, false, Centre(4) + 6, Centre(3)},
    {"own way open, neighbour's way blocked", Centre(3) + 6, Centre(3), Up, {}, true, Centre(3) + 4, Centre(3)},
    // What the tile ahead holds.
    {"into a bomb bonus", Centre(3), Centre(3), Right, {{3, 4, CellBonusBomb}}, true, Centre(3) + 2, Centre(3)},
    {"into a fire bonus", Centre(3), Centre(3), Right, {{3, 4, CellBonusFire}}, true, Centre(3) + 2, Centre(3)},
    {"into a flame", Centre(3), Centre(3), Right, {{3, 4, CellFire, FlameHoriz}}, true, Centre(3) + 2, Centre(3)},
    {"into a blast centre", Centre(3), Centre(3), Right, {{3, 4, CellFire, FlameCentre}}, true, Centre(3) + 2,
     Centre(3)},
    {"into a burning brick", Centre(3), Centre(3), Right, {{3, 4, CellFire, FlameBrick}}, false, Centre(3), Centre(3)},
    {"into a brick", Centre(3), Centre(3), Right, {{3, 4, CellBrick}}, false, Centre(3), Centre(3)},
    {"into a block", Centre(3), Centre(3), Right, {{3, 4, CellBlock}}, false, Centre(3), Centre(3)},
    {"into a bomb", Centre(3), Centre(3), Right, {{3, 4, CellBomb}}, false, Centre(3), Centre(3)},
    {"off the own bomb", Centre(3), Centre(3), Right, {{3, 3, CellBomb}}, true, Centre(3) + 2, Centre(3)},
    {"back onto the own bomb before leaving its tile", Centre(3) + 6, Centre(3), Left, {{3, 3, CellBomb}}, true,
     Centre(3) + 4, Centre(3)},
    {"back onto the own bomb after leaving its tile", 64, Centre(3), Left, {{3, 3, CellBomb}}, false, 64, Centre(3)},
};

TEST(Movement, OneCallFromAGivenPosition) {
  const int facingOf[] = {0, 1, 2, 3};
  for (int who = 0; who < 2; ++who) {
    for (const MoveCase& k : kCases) {
      SCOPED_TRACE(testing::Message() << "player " << who + 1 << ": " << k.what);
      Sounds sounds;
      Battle b = MakeBattle(sounds);
      OpenRound(b);
      for (const Tile& t : k.tiles) {
        b.arena[t.row][t.col] = t.cell;
        b.flames[t.row][t.col].piece = t.piece;
      }
      Player& p = b.players[who];
      p.x = k.x;
      p.y = k.y;
      p.facing = 1 - k.dir % 2;  // something other than the expected facing
      const Battle before = b;

      EXPECT_EQ((b.*kOps[who][k.dir])(), k.moved);
      EXPECT_EQ(p.x, k.toX);
      EXPECT_EQ(p.y, k.toY);
      EXPECT_EQ(p.facing, facingOf[k.dir]);
      EXPECT_EQ(p.stepPhase, k.moved);
      EXPECT_EQ(p.frame, 0);
      // Nothing else in the model changes, least of all the other player.
      EXPECT_EQ(b.arena, before.arena);
      EXPECT_EQ(b.players[1 - who], before.players[1 - who]);
    }
  }
}

// Walking round a corner: from a position 4 pixels right of the column, holding up slides
// twice, then climbs; the slides count as moves for the walk animation.
TEST(Movement, CornerSlideThenClimb) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  Player& p = b.players[0];
  p.x = Centre(3) + 4;
  p.y = Centre(3);
  std::vector<std::pair<int, int>> path;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(b.goUp1());
    path.push_back({p.x, p.y});
  }
  const std::vector<std::pair<int, int>> expected = {
      {Centre(3) + 2, Centre(3)}, {Centre(3), Centre(3)}, {Centre(3), Centre(3) - 2}, {Centre(3), Centre(3) - 4}};
  EXPECT_EQ(path, expected);
  EXPECT_EQ(p.frame, 2);
  EXPECT_FALSE(p.stepPhase);
}

// The walk frame advances on every second successful move, whatever the direction; refused
// moves only turn the player.
TEST(Movement, WalkFrameCountsMovesAcrossDirections) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  Player& p = b.players[0];
  struct Step {
    MoveOp op;
    bool moved;
    int frame;
    bool phase;
    int facing;
  };
  const Step steps[] = {
      {&Battle::goDown1, true, 0, true, 0},    {&Battle::goDown1, true, 1, false, 0},
      {&Battle::goLeft1, false, 1, false, 2},  {&Battle::goUp1, true, 1, true, 1},
      {&Battle::goUp1, true, 2, false, 1},     {&Battle::goUp1, false, 2, false, 1},
      {&Battle::goRight1, true, 2, true, 3},   {&Battle::goRight1, true, 3, false, 3},
      {&Battle::goRight1, true, 3, true, 3},   {&Battle::goRight1, true, 4, false, 3},
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    EXPECT_EQ((b.*s.op)(), s.moved);
    EXPECT_EQ(p.frame, s.frame);
    EXPECT_EQ(p.stepPhase, s.phase);
    EXPECT_EQ(p.facing, s.facing);
  }
}

// Both keys of one axis held: up tests the tile above and steps, down steps back within the own
// tile without testing the (closed) tile below.
TEST(Movement, UpThenDownFromACentreCancelsOut) {
  Sounds sounds;
  Battle b = MakeBattle(sounds);
  OpenRound(b);
  Paint(b, 3, 1, {"x"});
  Player& p = b.players[0];
  p.y = Centre(2);
  p.frame = 1;
  EXPECT_TRUE(b.goUp1());
  EXPECT_TRUE(b.goDown1());
  EXPECT_EQ(p.x, 24);
  EXPECT_EQ(p.y, Centre(2));
  EXPECT_EQ(p.frame, 2);
  EXPECT_FALSE(p.stepPhase);
  EXPECT_EQ(p.facing, 0);
}

}  // namespace
}  // namespace zemblox::test
