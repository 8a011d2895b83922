// The danger map against the rules themselves: every small arena below is also played forward
// by the battle, and the map must have foreseen every tile on fire at every tick. Where no two
// blasts overlap it must also not cry wolf by more than the one tick a chained bomb may linger.
// The safe-way search is checked against arrival times worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/bot/bot_fixture.h"
#include "bot/danger.h"

namespace zemblox::bot::test {
namespace {

using Ranges = std::vector<std::pair<int, int>>;

// One tile's expectation: its row and column, and the runs of ticks the map must report, compared
// exactly with RangesOf of DangerMap::Fire. An empty Ranges demands no fire there at any tick from
// 1 to kHorizon - 1.
struct TileFire {
  int row, col;
  Ranges burns;  // the ticks the map must give, exactly
};

// One drawn arena with its marks, the hand-worked fire of chosen tiles, and whether the one-tick
// overshoot rule is also enforced against the played battle.
struct DangerCase {
  const char* what;
  std::vector<std::string_view> rows;
  std::vector<Mark> marks;
  std::vector<TileFire> expect;
  bool tight;  // no two blasts overlap, so the map may overshoot a burn by one tick at most
};

// In the first case, bomb 'a' with timer 9 and power 3 gives fire from tick 10 through 23,
// fourteen ticks, on its own tile and on tiles up to two away. Tile (3,3) holds the brick and must
// show no open fire, and (3,4) behind it stays clear. In the second case, the chained bomb's tiles
// burn through tick 19, one tick past the first bomb's own tile at 18.
const DangerCase kDanger[] = {
    {"a lone bomb: arms end at the wall, at a brick, and at their reach",
     {"#######",
      "#.....#",
      "#.#.#.#",
      "#a.x..#",
      "#.#.#.#",
      "#.....#",
      "#######"},
     {{'a', Mark::Bomb, 9, 3}},
     {{3, 1, {{10, 23}}}, {3, 2, {{10, 23}}}, {3, 3, {}}, {3, 4, {}}, {1, 1, {{10, 23}}}, {5, 1, {{10, 23}}}, {1, 2, {}}},
     true},
    {"a chain shortens a fuse: the bomb behind goes off with the first",
     {"##########",
      "#a...c...#",
      "##########"},
     {{'a', Mark::Bomb, 4, 4}, {'c', Mark::Bomb, 70, 2}},
     {{1, 7, {{5, 19}}}, {1, 6, {{5, 19}}}, {1, 5, {{5, 19}}}, {1, 8, {}}, {1, 1, {{5, 18}}}},
     true},
    {"a chain set off from behind in the scan: the second blast comes a tick late",
     {"##########",
      "#c...a...#",
      "##########"},
     {{'a', Mark::Bomb, 4, 4}, {'c', Mark::Bomb, 70, 2}},
     {{1, 1, {{5, 19}}}, {1, 8, {{5, 18}}}, {1, 2, {{5, 19}}}},
     false},
    {"a flame about to vanish, and one that has just been lit",
     {"######",
      "#*.+.#",
      "######"},
     {{'*', Mark::Flame, 3}, {'+', Mark::Flame, 13}},
     {{1, 1, {{1, 3}}}, {1, 3, {{1, 13}}}, {1, 2, {}}},
     true},
    {"a brick burnt by an earlier blast no longer stops a later one",
     {"#########",
      "#a.x.c..#",
      "#########"},
     {{'a', Mark::Bomb, 2, 2}, {'c', Mark::Bomb, 40, 3}},
     {{1, 2, {{3, 16}, {41, 54}}}, {1, 3, {{41, 54}}}, {1, 4, {{41, 54}}}, {1, 7, {{41, 54}}}},
     true},
    {"a brick still burning stops a blast",
     {"#########",
      "#a.x.c..#",
      "#########"},
     {{'a', Mark::Bomb, 2, 2}, {'c', Mark::Bomb, 8, 3}},
     {{1, 2, {{3, 16}}}, {1, 3, {}}, {1, 4, {{9, 22}}}},
     true},
    {"a brick that burns out in the very tick of the next blast still stops it",
     {"#########",
      "#a.x.c..#",
      "#########"},
     {{'a', Mark::Bomb, 2, 2}, {'c', Mark::Bomb, 16, 3}},
     {{1, 2, {{3, 16}}}, {1, 3, {}}, {1, 4, {{17, 30}}}},
     true},
    {"a bomb already set off goes off once more in the next tick",
     {"########",
      "#..s...#",
      "########"},
     {{'s', Mark::SecondBlast, 12, 2}},
     {{1, 3, {{1, 14}}}, {1, 5, {{1, 14}}}, {1, 1, {{1, 14}}}, {1, 6, {}}},
     true},
    {"a burning brick that is gone by the time the bomb goes off",
     {"########",
      "#a%....#",
      "########"},
     {{'a', Mark::Bomb, 10, 3}, {'%', Mark::BurningBrick, 5}},
     {{1, 2, {{11, 24}}}, {1, 3, {{11, 24}}}, {1, 4, {{11, 24}}}, {1, 5, {}}},
     true},
};

// Probes each tick from 1 to kHorizon - 1 on its own with AnyIn(t, t) and joins consecutive hits
// into inclusive pairs, so ticks 10 to 23 come out as {{10, 23}}, and two separate burns come out
// as {{3, 16}, {41, 54}}. Tick 0 is never reported.
Ranges RangesOf(const TickSet& s) {
  Ranges out;
  for (int t = 1; t < kHorizon; ++t) {
    if (!s.AnyIn(t, t)) continue;
    // A run is extended only when it ended at the previous tick; any gap starts a new pair.
    if (!out.empty() && out.back().second == t - 1)
      out.back().second = t;
    else
      out.emplace_back(t, t);
  }
  return out;
}

// Each case is checked twice: first the map against the hand-worked ranges, then the map against
// what the battle really lights when it is ticked forward.
TEST(DangerMap, ForeseesEveryFireTheRulesLight) {
  for (const DangerCase& k : kDanger) {
    SCOPED_TRACE(k.what);
    Battle b = QuietBattle();
    Draw(b, k.rows, k.marks);
    DangerMap map;
    // Build takes the player index and a reaction delay, as the later Build(b, 0, 6) shows. It
    // runs before any Tick, because the battle is then played forward in place and the map's
    // answers are read afterwards.
    map.Build(b, 0, 0);

    // The hand-worked check runs before the battle is ticked. Only the listed tiles are compared
    // here.
    for (const TileFire& t : k.expect) {
      EXPECT_EQ(RangesOf(map.Fire(t.row, t.col)), t.burns) << "tile " << t.row << "," << t.col;
    }

    // The battle itself, ticked forward: what burns at each tick's death check.
    std::vector<std::vector<bool>> real(kCells, std::vector<bool>(kHorizon, false));
    // Ticks are counted from 1, so real[cell][t] is the state after the t-th Tick and lines up
    // with the map's tick numbers. real[cell][0] stays false.
    for (int tick = 1; tick < kHorizon; ++tick) {
      b.Tick();
      // Only the drawn rows are scanned, but across every column; columns past a row's drawing are
      // walls and never burn.
      for (size_t r = 0; r < k.rows.size(); ++r)
        for (int c = 0; c < kGridSize; ++c) {
          // Nobody stands in a burning brick: only open fire counts.
          real[CellOf(r, c)][tick] = b.arena[r][c] == CellFire && b.flames[r][c].piece != FlameBrick;
        }
    }
    // Here the comparison stays within each row's drawn width.
    for (size_t r = 0; r < k.rows.size(); ++r) {
      for (int c = 0; c < static_cast<int>(k.rows[r].size()); ++c) {
        const TickSet& fire = map.Fire(r, c);
        for (int tick = 1; tick < kHorizon; ++tick) {
          const bool predicted = fire.AnyIn(tick, tick);
          const bool burnt = real[CellOf(r, c)][tick];
          // Every fire the battle shows must have been foreseen, in every case, tight or not.
          if (burnt) {
            EXPECT_TRUE(predicted) << "unforeseen fire at " << r << "," << c << " tick " << tick;
          }
          // In tight cases a predicted fire that does not happen is allowed only right after a
          // real one, so a prediction may outlast the real burn by one tick. At tick 1 the
          // look-back reads index 0, which is always false, so an early false alarm is reported.
          if (k.tight && predicted && !burnt) {
            EXPECT_TRUE(real[CellOf(r, c)][tick - 1]) << "false alarm at " << r << "," << c << " tick " << tick;
          }
        }
      }
    }
  }
}

// Both bombs have timer 84 and power 1: player 1's at column 1, player 2's at column 5. The
// player's own bomb is always shown, while the other's stays hidden under a delay of 6 but shows
// under a delay of 1. An unseen bomb still makes its own tile impassable.
TEST(DangerMap, TheOtherPlayersFreshBombIsSeenOnlyAfterTheReactionDelay) {
  Battle b = QuietBattle();
  Draw(b, {"#######", "#m...o#", "#######"}, {{'m', Mark::Bomb, 84, 1, 1}, {'o', Mark::Bomb, 84, 1, 2}});
  DangerMap map;
  map.Build(b, 0, 6);  // player 1 is slow to see, but knows its own bomb
  EXPECT_EQ(RangesOf(map.Fire(1, 2)), (Ranges{{85, 98}}));
  EXPECT_TRUE(map.Fire(1, 4).Empty());
  EXPECT_EQ(map.OpenFrom(1, 5), kNever) << "an unseen bomb still blocks the way";
  // Here player 2's view with the same delay mirrors the first: its own bomb shows at column 4,
  // and player 1's bomb is hidden.
  map.Build(b, 1, 6);
  EXPECT_TRUE(map.Fire(1, 2).Empty());
  EXPECT_EQ(RangesOf(map.Fire(1, 4)), (Ranges{{85, 98}}));
  map.Build(b, 0, 1);
  EXPECT_EQ(RangesOf(map.Fire(1, 4)), (Ranges{{85, 98}})) << "one tick old is old enough for a delay of one";
}

// ---- The safe-way search ---------------------------------------------------------------------

struct SearchCase {
  const char* what;
  std::vector<std::string_view> rows;
  // The bomb under A is given apart from these, because Draw leaves A's tile empty.
  std::vector<Mark> marks;
  Mark underA;   // a bomb on player 1's own tile, when its timer is 0 or more
  int offsetX;   // player 1's pixels right of its tile's centre
  int safeRow, safeCol, arrive;  // the nearest tile that stays safe; -1 when there is none
  int8_t first;  // what to hold now to get there
};

// The arrival times fit two pixels per tick. Two tiles right and one down is 48 pixels, so 24
// ticks. The walk from (1,4) to (1,2) is 32 pixels, 16 ticks; starting 4 pixels right of centre
// adds two ticks, giving 18, and starting 6 pixels to the left takes three away, giving 13.
const SearchCase kSearch[] = {
    {"a dead end: every tile within reach of the own bomb",
     {"#######",
      "#A..###",
      "#######"},
     {}, {'A', Mark::Bomb, 85, 3}, 0, -1, -1, -1, kWait},
    {"a side exit just out of the blast line",
     {"#######",
      "#A..###",
      "###.###",
      "###.###",
      "#######"},
     {}, {'A', Mark::Bomb, 85, 2}, 0, 2, 3, 24, kRight},
    {"the only way out goes up: a brick closes the corridor",
     {"#######",
      "#.#####",
      "#.#####",
      "#.#####",
      "#A..x##",
      "#######"},
     {}, {'A', Mark::Bomb, 85, 2}, 0, 1, 1, 24, kUp},
    {"a flame about to vanish: wait for it, then go through",
     {"#######",
      "#A*.###",
      "#######"},
     {{'*', Mark::Flame, 10}}, {'A', Mark::Bomb, 85, 1}, 0, 1, 3, 23, kWait},
    {"the same going left: the step into the tile to the left comes one tick later",
     {"#######",
      "###.*A#",
      "#######"},
     {{'*', Mark::Flame, 10}}, {'A', Mark::Bomb, 85, 1}, 0, 1, 3, 22, kWait},
    {"a flame that outlasts the fuse: no way through",
     {"#######",
      "#A*.###",
      "#######"},
     {{'*', Mark::Flame, 10}}, {'A', Mark::Bomb, 8, 1}, 0, -1, -1, -1, kWait},
    {"a fuse long enough to walk out of the line",
     {"#########",
      "#...A.o.#",
      "#.#######",
      "#########"},
     {{'o', Mark::Bomb, 80, 3, 2}}, {'A', Mark::Bomb, -1, 0}, 0, 1, 2, 16, kLeft},
    {"a chain shortens that fuse: the same walk now ends in fire",
     {"#########",
      "#...A.oq#",
      "#.#######",
      "#########"},
     {{'o', Mark::Bomb, 80, 3, 2}, {'q', Mark::Bomb, 10, 1, 2}}, {'A', Mark::Bomb, -1, 0}, 0, -1, -1, -1, kWait},
    {"off centre: the way back to the centre is counted in 2-pixel steps",
     {"#########",
      "#...A.o.#",
      "#.#######",
      "#########"},
     {{'o', Mark::Bomb, 80, 3, 2}}, {'A', Mark::Bomb, -1, 0}, 4, 1, 2, 18, kLeft},
    {"leaning into the next tile: going on is shorter than going back",
     {"#########",
      "#...A.o.#",
      "#.#######",
      "#########"},
     {{'o', Mark::Bomb, 80, 3, 2}}, {'A', Mark::Bomb, -1, 0}, -6, 1, 2, 13, kLeft},
};

// The tile reported is the first in reach.order that SafeFrom says stays safe from the tick after
// arrival on. Whether that is the nearest rests on the order Search fills.
TEST(SafeWaySearch, FindsTheNearestTileThatStaysSafe) {
  for (const SearchCase& k : kSearch) {
    SCOPED_TRACE(k.what);
    Battle b = QuietBattle();
    Draw(b, k.rows, k.marks);
    Player& me = b.players[0];
    // The tile is taken from the drawn centre before the offset is added, so the bomb goes onto
    // A's drawn tile.
    const int row = me.y / kTileSize, col = me.x / kTileSize;
    // A negative timer in underA means no bomb lies under player 1.
    if (k.underA.timer >= 0) {
      // Draw made A's tile CellEmpty, so the bomb is set by hand here; unlike Draw's Bomb mark,
      // this does not raise the player's placed count.
      b.arena[row][col] = CellBomb;
      b.bombs[row][col] = BombSlot{k.underA.timer, k.underA.power, 1};
    }
    me.x += k.offsetX;
    DangerMap map;
    map.Build(b, 0, 0);
    Reach reach;
    Search(b, map, 0, 400, reach);
    int found = -1;
    for (int i = 0; i < reach.count && found < 0; ++i) {
      const int cell = reach.order[i];
      if (map.SafeFrom(cell / kGridSize, cell % kGridSize, reach.arrive[cell] + 1)) found = cell;
    }
    // A negative safeRow means the search must offer no tile that stays safe.
    if (k.safeRow < 0) {
      EXPECT_EQ(found, -1) << "found " << found / kGridSize << "," << found % kGridSize;
      continue;
    }
    // ASSERT rather than EXPECT, so that arrive and first are never read at index -1.
    ASSERT_EQ(found, CellOf(k.safeRow, k.safeCol)) << "found " << found / kGridSize << "," << found % kGridSize;
    EXPECT_EQ(reach.arrive[found], k.arrive);
    EXPECT_EQ(reach.first[found], k.first);
  }
}

// The same arenas, played: holding what the search says, tick after tick, the player reaches
// the tile it promised, on time, and is alive there when everything has burnt out.
TEST(SafeWaySearch, ItsWaysHoldInTheBattle) {
  for (const SearchCase& k : kSearch) {
    // Cases with no safe tile are left out, because playing them on would only end in death.
    if (k.safeRow < 0) continue;
    SCOPED_TRACE(k.what);
    Battle b = QuietBattle();
    Draw(b, k.rows, k.marks);
    Player& me = b.players[0];
    const int row = me.y / kTileSize, col = me.x / kTileSize;
    if (k.underA.timer >= 0) {
      b.arena[row][col] = CellBomb;
      b.bombs[row][col] = BombSlot{k.underA.timer, k.underA.power, 1};
    }
    me.x += k.offsetX;
    const int goal = CellOf(k.safeRow, k.safeCol);
    int8_t held = kWait;
    // This table is indexed by the search's direction codes, so those codes must run Up, Down,
    // Left, Right from 0 to 3. kWait must be negative, as the held >= 0 and want >= 0 checks rely
    // on.
    constexpr Control kControl[4] = {Control::Up, Control::Down, Control::Left, Control::Right};
    int arrivedAt = -1;
    // The map and the search are rebuilt from the live battle every tick, as a bot would, rather
    // than following the first plan blindly.
    for (int tick = 1; tick < kHorizon; ++tick) {
      DangerMap map;
      map.Build(b, 0, 0);
      Reach reach;
      Search(b, map, 0, 400, reach);
      // Once the search reports arrival 0, the player stands on the goal's centre and stops
      // pressing.
      const int8_t want = reach.arrive[goal] == 0 ? static_cast<int8_t>(kWait) : reach.first[goal];
      // Presses change only when the wanted direction does. The old direction is released before
      // the new one is pressed, so at most one is held.
      if (held != want) {
        if (held >= 0) b.ReleaseControl(0, kControl[held]);
        if (want >= 0) b.PressControl(0, kControl[want]);
        held = want;
      }
      b.Tick();
      // The alive check runs on every tick up to the horizon, so the player must also survive
      // standing on the goal after everything there has burnt out.
      ASSERT_TRUE(me.alive) << "died at tick " << tick;
      // This matches the centre pixel Draw uses, 16 * tile + 8. Only the first tick the player is
      // there is kept.
      if (arrivedAt < 0 && me.x == 16 * k.safeCol + 8 && me.y == 16 * k.safeRow + 8) arrivedAt = tick;
    }
    EXPECT_EQ(arrivedAt, k.arrive);
  }
}

}  // namespace
}  // namespace zemblox::bot::test
