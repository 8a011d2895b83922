// The one fixture for tests that need a battle: arenas drawn as rows of characters, a scripted or
// seeded Random, and a sound callback that records what it was asked to play.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "battle/battle.h"
#include "game/round_random.h"

namespace zemblox::test {

// Random(n) fed from a list; running dry fails the test rather than inventing numbers.
struct ScriptedRandom {
  std::deque<int32_t> values;
  std::vector<int32_t> asked;  // the n of every call, in order

  int32_t operator()(int32_t n) {
    asked.push_back(n);
    if (values.empty()) {
      ADD_FAILURE() << "Random(" << n << ") called with no scripted value left";
      return 0;
    }
    const int32_t v = values.front();
    values.pop_front();
    return v;
  }
};

struct Sounds {
  std::vector<int32_t> played;
};

// A battle whose sounds land in `sounds` and whose Random comes from `random` (both owned by the
// caller and outliving the battle), or from a round generator with a fixed seed when `random`
// is null.
inline Battle MakeBattle(Sounds& sounds, ScriptedRandom* random = nullptr, uint64_t seed = 1) {
  Battle::RandomFn fn;
  if (random) {
    fn = [random](int32_t n) { return (*random)(n); };
  } else {
    fn = [gen = RoundRandom(seed)](int32_t n) mutable { return gen.Below(n); };
  }
  return Battle(std::move(fn), [&sounds](int32_t n) { sounds.played.push_back(n); });
}

// Cell characters: '#' block, 'x' brick, '.' floor, 'b' bomb bonus, 'f' fire bonus, and for
// Paint also 'o' a fresh bomb (power 1, player 1's, not counted in `placed`) and '*' a fire centre
// at flame timer 13, as the first frame after a blast shows it.
inline int32_t CellFromChar(char ch) {
  switch (ch) {
    case '#': return CellBlock;
    case 'x': return CellBrick;
    case 'b': return CellBonusBomb;
    case 'f': return CellBonusFire;
    case '.': return CellEmpty;
    case 'o': return CellBomb;
    case '*': return CellFire;
  }
  ADD_FAILURE() << "unknown arena character '" << ch << "'";
  return CellEmpty;
}

// A round as it stands right after set-up, but with no bricks at all: border, pillars, players
// on their start tiles, nothing ticking or burning, the clock at 5:00 and the first tick over.
inline void OpenRound(Battle& b) {
  b.fieldMax = 18;
  for (int r = 0; r < kGridSize; ++r) {
    for (int c = 0; c < kGridSize; ++c) {
      const bool playfield = r <= 18 && c <= 18;
      const bool border = r == 0 || c == 0 || r == 18 || c == 18;
      b.arena[r][c] = playfield && (border || (r % 2 == 0 && c % 2 == 0)) ? CellBlock : CellEmpty;
      b.bombs[r][c] = BombSlot{-1, 0, 0};
      b.flames[r][c] = FlameSlot{-1, 0, 0};
    }
  }
  for (Player& p : b.players) {
    p = Player{};
    p.power = 2;
    p.capacity = 1;
    p.alive = true;
    p.dying = -1;
  }
  b.players[0].x = b.players[0].y = 24;
  b.players[1].x = b.players[1].y = 280;
  b.battleJustStarted = false;
  b.animTick = 0;
  b.clockMinutes = 5;
  b.clockSeconds = 0;
}

// Paints rows of characters onto the arena with their top-left character at [top][left].
inline void Paint(Battle& b, int top, int left, std::initializer_list<std::string_view> rows) {
  int r = top;
  for (std::string_view row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      const int c = left + static_cast<int>(i);
      b.arena[r][c] = CellFromChar(row[i]);
      if (row[i] == 'o') b.bombs[r][c] = BombSlot{kBombFuse, 1, 1};
      if (row[i] == '*') b.flames[r][c] = FlameSlot{kFlameLife - 1, FlameCentre, BonusNone};
    }
    ++r;
  }
}

// An arena with only what the rows show (up to 19 of up to 19 characters, as for Paint; missing
// cells are floor): no border unless drawn, nothing else ticking or burning, both players dead
// with no death animation, the clock at 5:00, fieldMax 18. For drawing single cells and figures.
inline Battle ArenaFrom(std::initializer_list<std::string_view> rows) {
  Battle b([](int32_t) { return 0; }, nullptr);
  b.fieldMax = 18;
  for (auto& row : b.bombs)
    for (BombSlot& bomb : row) bomb.timer = -1;
  for (auto& row : b.flames)
    for (FlameSlot& flame : row) flame.timer = -1;
  Paint(b, 0, 0, rows);
  for (Player& p : b.players) {
    p.alive = false;
    p.dying = -1;
  }
  b.clockMinutes = 5;
  b.clockSeconds = 0;
  return b;
}

// A ticking bomb as a player would have left it, counted in its owner's `placed`.
inline void PutBomb(Battle& b, int row, int col, int32_t timer, int32_t power, int32_t owner) {
  b.arena[row][col] = CellBomb;
  b.bombs[row][col] = BombSlot{timer, power, owner};
  ++b.players[owner - 1].placed;
}

inline void PutFlame(Battle& b, int row, int col, int32_t timer, int32_t piece, int32_t bonus = 0) {
  b.arena[row][col] = CellFire;
  b.flames[row][col] = FlameSlot{timer, piece, bonus};
}

// One character per cell, flames shown by their piece:
// 'C' centre, '-' horizontal, '>' right end, '<' left end, '|' vertical, '^' upper end,
// 'v' lower end, '%' burning brick, 'o' bomb; otherwise as in CellFromChar.
inline char CellChar(const BattleState& b, int r, int c) {
  switch (b.arena[r][c]) {
    case CellEmpty: return '.';
    case CellBlock: return '#';
    case CellBrick: return 'x';
    case CellBomb: return 'o';
    case CellBonusBomb: return 'b';
    case CellBonusFire: return 'f';
    case CellFire: return "C-><|^v%"[b.flames[r][c].piece & 7];
  }
  return '?';
}

inline std::string RowText(const BattleState& b, int row, int fromCol, int toCol) {
  std::string s;
  for (int c = fromCol; c <= toCol; ++c) s += CellChar(b, row, c);
  return s;
}

// Read top to bottom.
inline std::string ColumnText(const BattleState& b, int col, int fromRow, int toRow) {
  std::string s;
  for (int r = fromRow; r <= toRow; ++r) s += CellChar(b, r, col);
  return s;
}

inline std::string Picture(const BattleState& b, int top, int left, int bottom, int right) {
  std::string s;
  for (int r = top; r <= bottom; ++r) s += RowText(b, r, left, right) + "\n";
  return s;
}

}  // namespace zemblox::test
