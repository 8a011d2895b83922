// What the computer player knows of the arena's future: when each tile will burn, from the
// bombs lying and the flames on the ground, and where it can get to without burning.
//
// Times are counted in battle ticks from now: tick 1 is the next tick. A tile "burns at tick t"
// when it is fire at the moment of that tick where a player standing on it dies (after the
// movement, the fuses and the flames of tick t).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "battle/battle.h"

namespace zemblox::bot {

// All the bot ever reads; it never writes the model.
using BattleView = Battle;

// A bomb placed now is gone with its flames by tick 101; anything later is beyond knowing.
constexpr int kHorizon = 128;
constexpr int kNever = 1 << 14;
constexpr int kCells = kGridSize * kGridSize;
constexpr int CellOf(int row, int col) { return row * kGridSize + col; }

enum Dir : int8_t { kWait = -1, kUp = 0, kDown, kLeft, kRight };
constexpr int kDirRow[4] = {-1, 1, 0, 0};
constexpr int kDirCol[4] = {0, 0, -1, 1};

// One bit per tick from 1 to kHorizon - 1.
class TickSet {
 public:
  void AddRange(int from, int to);
  bool AnyIn(int from, int to) const;
  int FirstFrom(int from) const;  // the first tick >= from in the set, kNever when none
  int Last() const;               // -1 when empty
  bool Empty() const { return (w_[0] | w_[1]) == 0; }

 private:
  uint64_t w_[2] = {0, 0};
};

// A bomb that may be placed in the next tick: the bot's own, or one the opponent could drop.
struct PlannedBomb {
  int row, col, power;
};

class DangerMap {
 public:
  // The other player's bombs placed fewer than `reactionDelay` ticks ago are not seen yet: their
  // tiles block the way, but their blasts are not expected. `who` (0 or 1) always knows its own. Chains follow the rules: a blast that reaches a
  // bomb sets it off at once, and bricks burnt earlier no longer stop a later blast.
  void Build(const BattleView& b, int who, int reactionDelay, std::span<const PlannedBomb> planned = {});

  const TickSet& Fire(int row, int col) const { return fire_[CellOf(row, col)]; }
  bool BurnsDuring(int row, int col, int from, int to) const { return fire_[CellOf(row, col)].AnyIn(from, to); }
  // No fire on the tile from tick `from` on, as far as anything now lying can tell.
  bool SafeFrom(int row, int col, int from) const { return fire_[CellOf(row, col)].FirstFrom(from) == kNever; }
  // The first tick whose movement may step onto the tile; kNever for walls, bricks no known
  // blast reaches, and bombs not yet seen.
  int OpenFrom(int row, int col) const { return openFrom_[CellOf(row, col)]; }
  // The tick a brick catches fire, or the tick a bomb goes off; kNever when nothing known does it.
  int BrickBurnsAt(int row, int col) const { return brickBurns_[CellOf(row, col)]; }
  int BombExplodesAt(int row, int col) const { return bombAt_[CellOf(row, col)]; }

 private:
  std::array<TickSet, kCells> fire_;
  std::array<int16_t, kCells> openFrom_;
  std::array<int16_t, kCells> brickBurns_;
  std::array<int16_t, kCells> bombAt_;
};

// Earliest arrival at the centre of every tile the player can reach without standing on fire,
// waiting where waiting helps (for a flame ahead to die out).
struct Reach {
  std::array<int16_t, kCells> arrive;  // tick of arrival at the tile's centre, kNever if unreached
  std::array<int8_t, kCells> first;    // what to hold now to follow the way there (a Dir)
  std::array<int16_t, kCells> order;   // tiles in order of arrival
  int count = 0;
  int row = 0, col = 0;  // the tile the player stands on
};

// `maxTick` bounds how far ahead the search looks (a level's search depth); `standStill` ticks
// pass before the player starts to move, as for someone who has yet to react.
void Search(const BattleView& b, const DangerMap& danger, int who, int maxTick, Reach& out, int standStill = 0);

// Steps to the player at (row, col) for someone digging through bricks: a brick costs as much
// as three open tiles, a bomb two; walls cannot be passed.
void DigDistance(const BattleView& b, int row, int col, std::array<int16_t, kCells>& out);

}  // namespace zemblox::bot
