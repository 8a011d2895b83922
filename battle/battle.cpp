#include "battle.h"

#include <utility>

namespace zemblox {

Battle::Battle(RandomFn random, SoundFn plaing) : random_(std::move(random)), plaing_(std::move(plaing)) {}

void Battle::Plaing(int32_t n) const {
  // A sound is a courtesy: whatever goes wrong with it, the rules step that asked for it
  // must come out exactly as if it had played.
  if (!plaing_) return;
  try {
    plaing_(n);
  } catch (...) {
  }
}

void Battle::StartBattle() {
  battleJustStarted = true;
  for (Player& p : players) {
    p.frame = 0;
    p.facing = 0;
    p.stepPhase = false;
  }
  players[0].x = 24;
  players[0].y = 24;
  players[1].x = 280;
  players[1].y = 280;
  animTick = 0;
  fieldMax = 18;

  for (int32_t r = 0; r <= fieldMax; ++r)
    for (int32_t c = 0; c <= fieldMax; ++c) arena[r][c] = CellEmpty;

  for (int32_t k = 0; k <= fieldMax; ++k) {
    arena[k][0] = CellBlock;
    arena[k][fieldMax] = CellBlock;
    arena[0][k] = CellBlock;
    arena[fieldMax][k] = CellBlock;
  }

  // 80 bricks on distinct free cells; a draw that hits an occupied cell is simply wasted.
  // Pillars and start corners come afterwards and may swallow some of them.
  int placedBricks = 0;
  while (placedBricks < 80) {
    const int32_t row = Random(19);
    const int32_t col = Random(19);
    if (arena[row][col] == CellEmpty) {
      arena[row][col] = CellBrick;
      ++placedBricks;
    }
  }

  arena[1][1] = CellEmpty;
  arena[1][2] = CellEmpty;
  arena[2][1] = CellEmpty;
  arena[17][17] = CellEmpty;
  arena[16][17] = CellEmpty;
  arena[17][16] = CellEmpty;

  for (int32_t r = 0; r <= fieldMax; ++r) {
    for (int32_t c = 0; c <= fieldMax; ++c) {
      if (r % 2 == 0 && c % 2 == 0) arena[r][c] = CellBlock;
      bombs[r][c].timer = -1;
      flames[r][c].timer = -1;
    }
  }

  for (Player& p : players) {
    p.alive = true;
    p.dying = -1;
    p.power = 2;
    p.capacity = 1;
    p.placed = 0;
  }

  clockMinutes = 5;
  clockSeconds = 0;
}

bool Battle::IsOpenCell(int32_t row, int32_t col) const {
  switch (arena[row][col]) {
    case CellEmpty:
    case CellBonusBomb:
    case CellBonusFire:
      return true;
    case CellFire:
      return flames[row][col].piece != FlameBrick;
    default:
      return false;
  }
}

}  // namespace zemblox
