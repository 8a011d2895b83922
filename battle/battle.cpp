#include "battle/battle.h"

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
    p.facing = FacingDown;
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

// ---- Movement -------------------------------------------------------------------------------

// One 2-pixel move. Only the tile beyond the player's own tile is ever looked at, so a player
// is never trapped by the bomb it stands on and cannot squeeze past a corner it only overlaps.
bool Battle::Go(Player& p, Heading heading) {
  const bool vertical = heading == Heading::Down || heading == Heading::Up;
  const int32_t s = (heading == Heading::Down || heading == Heading::Right) ? 1 : -1;
  int32_t& m = vertical ? p.y : p.x;  // along the direction of travel
  int32_t& b = vertical ? p.x : p.y;  // across it

  const int32_t cm = m / kTileSize;
  const int32_t cb = b / kTileSize;
  const int32_t lo = (b - 8) / kTileSize;
  const int32_t hi = (b + 7) / kTileSize;
  // The first pixel line beyond the leading edge of the body square.
  const int32_t ahead = s > 0 ? (m + 8) / kTileSize : (m - 9) / kTileSize;
  const int32_t testRow = vertical ? ahead : cb;
  const int32_t testCol = vertical ? cb : ahead;

  switch (heading) {
    case Heading::Down: p.facing = FacingDown; break;
    case Heading::Up: p.facing = FacingUp; break;
    case Heading::Left: p.facing = FacingLeft; break;
    case Heading::Right: p.facing = FacingRight; break;
  }

  // The walk frame moves on every second move, whichever way the player goes.
  const auto animate = [&p] {
    if (p.stepPhase) ++p.frame;
    p.stepPhase = !p.stepPhase;
  };

  if (lo == cb && hi == cb) {
    if (ahead == cm || (ahead == cm + s && IsOpenCell(testRow, testCol))) {
      m += 2 * s;
      animate();
      return true;
    }
    return false;
  }

  // Off-centre across the way: nudge toward the centre of the own tile when the way ahead of
  // it is open, so that turning into a side corridor does not need pixel-perfect timing.
  const bool open = ahead == cm + s && IsOpenCell(testRow, testCol);
  const int32_t e = b - 8;
  const int32_t base = kTileSize * cb;
  if (open && e / kTileSize == cb && e - base < 7) {
    b -= 2;
    animate();
    return true;
  }
  if (open && e / kTileSize < cb && base - e < 7) {
    b += 2;
    animate();
    return true;
  }
  return false;
}

bool Battle::goUp1() { return Go(players[0], Heading::Up); }
bool Battle::goDown1() { return Go(players[0], Heading::Down); }
bool Battle::goLeft1() { return Go(players[0], Heading::Left); }
bool Battle::goRight1() { return Go(players[0], Heading::Right); }
bool Battle::goUp2() { return Go(players[1], Heading::Up); }
bool Battle::goDown2() { return Go(players[1], Heading::Down); }
bool Battle::goLeft2() { return Go(players[1], Heading::Left); }
bool Battle::goRight2() { return Go(players[1], Heading::Right); }

// The axis with precedence is tried first (both of its keys, the second result counting); the
// other axis gets one try, and only when the first did not move the player.
void Battle::MovePlayer(int who) {
  Player& p = players[who];
  if (!p.alive) return;
  bool moved = false;
  if (p.verticalFirst) {
    if (p.holdUp) moved = Go(p, Heading::Up);
    if (p.holdDown) moved = Go(p, Heading::Down);
    if (!moved) {
      if (p.holdLeft)
        Go(p, Heading::Left);
      else if (p.holdRight)
        Go(p, Heading::Right);
    }
  } else {
    if (p.holdLeft) moved = Go(p, Heading::Left);
    if (p.holdRight) moved = Go(p, Heading::Right);
    if (!moved) {
      if (p.holdUp)
        Go(p, Heading::Up);
      else if (p.holdDown)
        Go(p, Heading::Down);
    }
  }
}

// ---- Bombs and blasts -----------------------------------------------------------------------

// Once anybody has died the round is decided by the bombs already lying: nobody adds more.
void Battle::BombPut(int who) {
  if (!players[1].alive || !players[0].alive) return;
  Player& p = players[who];
  const int32_t row = p.y / kTileSize;
  const int32_t col = p.x / kTileSize;
  if (bombs[row][col].timer != -1) return;
  if (p.placed >= p.capacity) return;
  arena[row][col] = CellBomb;
  bombs[row][col] = BombSlot{kBombFuse, p.power, who + 1};
  ++p.placed;
}

void Battle::bombPut1() { BombPut(0); }
void Battle::bombPut2() { BombPut(1); }

// A bomb set off by another blast keeps its timer at 0 and goes off a second time when the scan
// reaches its slot; only the first time is it still a bomb, so its owner gets it back once.
void Battle::bum(int32_t row, int32_t col) {
  if (arena[row][col] == CellBomb) {
    if (bombs[row][col].owner == 1) --players[0].placed;
    if (bombs[row][col].owner == 2) --players[1].placed;
  }
  if (!battleJustStarted) Plaing(SoundBlast);

  const int32_t power = bombs[row][col].power;
  arena[row][col] = CellFire;
  flames[row][col] = FlameSlot{kFlameLife, FlameCentre, 0};

  BlastArm(row, col, power, 1, 0);   // down
  BlastArm(row, col, power, -1, 0);  // up
  BlastArm(row, col, power, 0, 1);   // right
  BlastArm(row, col, power, 0, -1);  // left
}

void Battle::BlastArm(int32_t row, int32_t col, int32_t power, int32_t dRow, int32_t dCol) {
  const int32_t middle = dRow != 0 ? FlameVert : FlameHoriz;
  const int32_t end = dRow > 0   ? FlameEndDown
                      : dRow < 0 ? FlameEndUp
                      : dCol > 0 ? FlameEndRight
                                 : FlameEndLeft;
  for (int32_t i = 1; i <= power; ++i) {
    const int32_t r = row + dRow * i;
    const int32_t c = col + dCol * i;
    // The border ring ends every arm in a real round; this only keeps a hand-built model
    // without one from writing outside the grids.
    if (r < 0 || r >= kGridSize || c < 0 || c >= kGridSize) return;
    int32_t& cell = arena[r][c];
    FlameSlot& flame = flames[r][c];

    if (cell == CellBlock) return;
    if (cell == CellFire && flame.piece == FlameBrick) return;  // still burning: not renewed
    // Two arms in one line read as one flame: no end cap on a tile that already carries the
    // middle piece of this axis.
    if (i == power && cell == CellFire && flame.piece == middle) return;
    if (cell == CellFire && flame.piece == FlameCentre) continue;
    if (IsOpenCell(r, c)) {
      cell = CellFire;
      flame = FlameSlot{kFlameLife, i == power ? end : middle, 0};
      continue;
    }
    if (cell == CellBrick) {
      cell = CellFire;
      flame.timer = kFlameLife;
      flame.piece = FlameBrick;
      crBonus(r, c);
      return;
    }
    if (cell == CellBomb) {
      // The chained blast runs to its end right here, before this arm and the remaining arms
      // of this blast go on; they see everything it wrote.
      bombs[r][c].timer = 0;
      bum(r, c);
    }
    return;
  }
}

// A burnt brick hides nothing four times in five, otherwise an extra bomb or a longer flame.
void Battle::crBonus(int32_t row, int32_t col) {
  if (Random(5) > 0) {
    flames[row][col].bonus = BonusNone;
    return;
  }
  flames[row][col].bonus = Random(2) == 0 ? BonusExtraBomb : BonusLongerFlame;
}

// ---- The tick -------------------------------------------------------------------------------

void Battle::CheckPlayerCell(int who) {
  Player& p = players[who];
  int32_t& cell = arena[p.y / kTileSize][p.x / kTileSize];
  if (cell == CellBonusBomb) {
    Plaing(SoundBonus);
    cell = CellEmpty;
    ++p.capacity;
  }
  if (cell == CellBonusFire) {
    Plaing(SoundBonus);
    cell = CellEmpty;
    ++p.power;
  }
  if (cell == CellFire && p.alive) {
    Plaing(SoundDeath);
    p.alive = false;
    p.dying = kDeathFrames;
  }
}

void Battle::Tick() {
  MovePlayer(0);
  MovePlayer(1);

  // Both scans run over the whole grid, margin included. Column by column, top to bottom: the
  // order decides whether a chained bomb's second blast comes in this tick or the next.
  for (int32_t col = 1; col < kGridSize; ++col) {
    for (int32_t row = 1; row < kGridSize; ++row) {
      if (bombs[row][col].timer == 0) bum(row, col);
      if (bombs[row][col].timer >= 0) --bombs[row][col].timer;
    }
  }

  for (int32_t col = 0; col < kGridSize; ++col) {
    for (int32_t row = 0; row < kGridSize; ++row) {
      FlameSlot& flame = flames[row][col];
      if (flame.timer == 0) {
        arena[row][col] = flame.bonus == BonusExtraBomb     ? CellBonusBomb
                          : flame.bonus == BonusLongerFlame ? CellBonusFire
                                                            : CellEmpty;
      }
      if (flame.timer >= 0) --flame.timer;
    }
  }

  battleJustStarted = false;

  CheckPlayerCell(0);
  CheckPlayerCell(1);

  // After a death the round only runs a few seconds more.
  if ((!players[0].alive || !players[1].alive) && (clockMinutes != 0 || clockSeconds >= 7)) {
    clockSeconds = 4;
    clockMinutes = 0;
  }

  if (players[0].holdBomb) bombPut1();
  if (players[1].holdBomb) bombPut2();

  animTick = animTick == 9 ? 0 : animTick + 1;

  // These two belong to the drawing of the frame, which only reads the model; they happen here
  // so that the model alone carries the whole tick.
  for (Player& p : players) {
    if (p.alive && p.frame == 4) p.frame = 0;
  }
  for (Player& p : players) {
    if (p.dying >= 0) --p.dying;
  }
}

// ---- Round clock and outcome ----------------------------------------------------------------

bool Battle::ClockTick() {
  if (clockSeconds > 0) {
    --clockSeconds;
  } else if (clockMinutes >= 0) {
    clockSeconds = 59;
    --clockMinutes;
  }
  return clockMinutes == -1 && clockSeconds == 59;
}

// Only the one player still alive when the clock runs out wins the round.
int32_t Battle::RoundOutcome() {
  const bool oneAlive = players[0].alive;
  const bool twoAlive = players[1].alive;
  if (oneAlive && !twoAlive) {
    ++players[0].wins;
    return BandPlayer1Won;
  }
  if (twoAlive && !oneAlive) {
    ++players[1].wins;
    return BandPlayer2Won;
  }
  return BandDraw;
}

void Battle::PressControl(int who, Control c) {
  Player& p = players[who];
  if (!p.alive) return;
  switch (c) {
    case Control::Up: p.holdUp = true; p.verticalFirst = true; break;
    case Control::Down: p.holdDown = true; p.verticalFirst = true; break;
    case Control::Left: p.holdLeft = true; p.verticalFirst = false; break;
    case Control::Right: p.holdRight = true; p.verticalFirst = false; break;
    case Control::Bomb: p.holdBomb = true; break;
  }
}

void Battle::ReleaseControl(int who, Control c) {
  Player& p = players[who];
  switch (c) {
    case Control::Up: p.holdUp = false; p.verticalFirst = false; break;
    case Control::Down: p.holdDown = false; p.verticalFirst = false; break;
    case Control::Left: p.holdLeft = false; p.verticalFirst = true; break;
    case Control::Right: p.holdRight = false; p.verticalFirst = true; break;
    case Control::Bomb: p.holdBomb = false; break;
  }
}

}  // namespace zemblox
