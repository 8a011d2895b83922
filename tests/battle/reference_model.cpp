/*
 * Plays the battle rules one step at a time on the BattleState it inherits, drawing bricks and
 * bonuses through the injected random function and reporting sounds through the sound callback.
 * StartBattle must run before the first Tick. Each Tick moves the living players by their held
 * keys, scans bombs and then flames, checks each player's tile for bonuses and fire, cuts the
 * clock after a death, and only then places bombs for held bomb keys. bum spreads a blast and
 * recurses into any bomb an arm reaches. ClockTick and RoundOutcome are called on their own to run
 * the round clock and score the round, and the counts fields are only ever written, never read by
 * a rule.
 */
#include "tests/battle/reference_model.h"

#include <utility>

namespace zemblox::reference {

// The random function is only ever called with 19, 5 or 2; the sound callback receives 1 for a
// blast, 2 for a pick-up and 3 for a death.
Model::Model(RandomFn random, SoundFn plaing)
    : random_(std::move(random)), plaing_(std::move(plaing)) {}

// ---------------------------------------------------------------------------------------------
// Keys

void Model::Press(int who, Control control) {
  Player& p = players[who];
  // Only presses check for a dead player; Release has no such check, so a key let go after a death
  // still clears its flag.
  if (!p.alive) return;
  if (control == Control::Up) {
    p.holdUp = true;
    p.verticalFirst = true;
  }
  if (control == Control::Down) {
    p.holdDown = true;
    p.verticalFirst = true;
  }
  if (control == Control::Left) {
    p.holdLeft = true;
    p.verticalFirst = false;
  }
  if (control == Control::Right) {
    p.holdRight = true;
    p.verticalFirst = false;
  }
  if (control == Control::Bomb) p.holdBomb = true;
}

void Model::Release(int who, Control control) {
  Player& p = players[who];
  if (control == Control::Up) {
    p.holdUp = false;
    // Precedence passes to the other axis even when no key of that axis is held, so releasing Up
    // with nothing else held leaves verticalFirst false.
    p.verticalFirst = false;
  }
  if (control == Control::Down) {
    p.holdDown = false;
    p.verticalFirst = false;
  }
  if (control == Control::Left) {
    p.holdLeft = false;
    p.verticalFirst = true;
  }
  if (control == Control::Right) {
    p.holdRight = false;
    p.verticalFirst = true;
  }
  if (control == Control::Bomb) p.holdBomb = false;
}

// ---------------------------------------------------------------------------------------------
// Round set-up

void Model::StartBattle() {
  // bum plays no sound while this is set, and Tick clears it after its scans, so blasts found in a
  // round's first tick are silent.
  battleJustStarted = true;

  // 24 and 280 are the centres of tiles 1 and 17 (16 * 1 + 8 and 16 * 17 + 8), so players[0]
  // starts on [1][1] and players[1] on [17][17], next to the start cells cleared below.
  players[0].x = 24;
  players[0].y = 24;
  players[0].frame = 0;
  players[0].facing = 0;
  players[0].stepPhase = false;
  players[1].x = 280;
  players[1].y = 280;
  players[1].frame = 0;
  players[1].facing = 0;
  players[1].stepPhase = false;

  animTick = 0;
  fieldMax = 18;

  // Only rows and columns 0..fieldMax are reset; cells in rows and columns 19 and 20 keep whatever
  // they held.
  for (int32_t r = 0; r <= fieldMax; ++r) {
    for (int32_t c = 0; c <= fieldMax; ++c) arena[r][c] = CellEmpty;
  }
  for (int32_t k = 0; k <= fieldMax; ++k) {
    arena[k][0] = CellBlock;
    arena[k][fieldMax] = CellBlock;
    arena[0][k] = CellBlock;
    arena[fieldMax][k] = CellBlock;
  }

  int placedBricks = 0;
  // A row is drawn before its column. A draw that lands on the border or on a brick is wasted and
  // repeated, so the loop ends only after 80 bricks have landed on empty cells.
  while (placedBricks < 80) {
    const int32_t row = random_(19);
    const int32_t col = random_(19);
    if (arena[row][col] == CellEmpty) {
      arena[row][col] = CellBrick;
      ++placedBricks;
    }
  }

  // The start cells are cleared and the pillars laid after the bricks, so bricks that landed there
  // are lost. With 64 interior pillars and 6 start cells, at least 10 of the 80 bricks survive.
  arena[1][1] = CellEmpty;
  arena[1][2] = CellEmpty;
  arena[2][1] = CellEmpty;
  arena[17][17] = CellEmpty;
  arena[16][17] = CellEmpty;
  arena[17][16] = CellEmpty;

  for (int32_t r = 0; r <= fieldMax; ++r) {
    for (int32_t c = 0; c <= fieldMax; ++c) {
      if (r % 2 == 0 && c % 2 == 0) arena[r][c] = CellBlock;
      // A timer of -1 marks an empty slot; Tick acts on a slot only when its timer reads 0.
      bombs[r][c].timer = -1;
      flames[r][c].timer = -1;
    }
  }

  // Wins, held keys and verticalFirst are not touched, so they carry over into the new round.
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

// A fire cell counts as open unless it is a burning brick; blocks, bricks, bombs and any code not
// listed here count as closed.
bool Model::IsOpenCell(int32_t row, int32_t col) const {
  const int32_t cell = arena[row][col];
  if (cell == CellEmpty || cell == CellBonusBomb || cell == CellBonusFire) return true;
  if (cell == CellFire) return flames[row][col].piece != FlameBrick;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Movement: each direction written out on its own.

void Model::Animate(Player& p) {
  // Only every second step adds to the frame. Starting from frame 0 with stepPhase false, two
  // steps give frame 1 with stepPhase false again.
  if (p.stepPhase) p.frame += 1;
  p.stepPhase = !p.stepPhase;
}

bool Model::goDown(Player& p) {
  // cm is the tile row of the reference point and cb its column. lo and hi are the columns of the
  // body's edges x - 8 and x + 7, and ahead is the row of the pixel just below the body.
  const int32_t cm = p.y / 16;
  const int32_t cb = p.x / 16;
  const int32_t lo = (p.x - 8) / 16;
  const int32_t hi = (p.x + 7) / 16;
  const int32_t ahead = (p.y + 8) / 16;
  // Facing is set before any check, so a refused move still turns the player (0 down, 1 up, 2
  // left, 3 right).
  p.facing = 0;
  // Both edges fall in column cb only when x == 16 * cb + 8. The step is then taken if ahead is
  // still row cm or the next tile is open. For example, y = 22 gives ahead 1 and moves freely,
  // while y = 24 gives ahead 2, so tile [2][cb] decides.
  if (lo == cb && hi == cb) {
    if (ahead == cm || (ahead == cm + 1 && IsOpenCell(ahead, cb))) {
      p.y += 2;
      Animate(p);
      return true;
    }
    return false;
  }
  // Off centre, the player slides 2 pixels toward the column centre, and only if the tile below is
  // open. x from 16 * cb + 9 to + 14 slides left, and x from 16 * cb + 2 to + 7 slides right. For
  // example, x = 60 in column 3 gives e = 52 and 52 - 48 = 4, so x goes to 58 and then 56. If
  // ahead is still row cm, the move is refused.
  const int32_t e = p.x - 8;
  const int32_t base = 16 * cb;
  const bool nextOpen = ahead == cm + 1 && IsOpenCell(ahead, cb);
  if (nextOpen && e / 16 == cb && e - base < 7) {
    p.x -= 2;
    Animate(p);
    ++counts.cornerSlides;
    return true;
  }
  if (nextOpen && e / 16 < cb && base - e < 7) {
    p.x += 2;
    Animate(p);
    ++counts.cornerSlides;
    return true;
  }
  return false;
}

bool Model::goUp(Player& p) {
  const int32_t cm = p.y / 16;
  const int32_t cb = p.x / 16;
  const int32_t lo = (p.x - 8) / 16;
  const int32_t hi = (p.x + 7) / 16;
  // y - 9 is the pixel just above the top edge y - 8. At y = 24 it lies in row 0, where the border
  // block refuses the step; at y = 26 it lies in row 1 and the step is free.
  const int32_t ahead = (p.y - 9) / 16;
  p.facing = 1;
  if (lo == cb && hi == cb) {
    if (ahead == cm || (ahead == cm - 1 && IsOpenCell(ahead, cb))) {
      p.y -= 2;
      Animate(p);
      return true;
    }
    return false;
  }
  const int32_t e = p.x - 8;
  const int32_t base = 16 * cb;
  const bool nextOpen = ahead == cm - 1 && IsOpenCell(ahead, cb);
  if (nextOpen && e / 16 == cb && e - base < 7) {
    p.x -= 2;
    Animate(p);
    ++counts.cornerSlides;
    return true;
  }
  if (nextOpen && e / 16 < cb && base - e < 7) {
    p.x += 2;
    Animate(p);
    ++counts.cornerSlides;
    return true;
  }
  return false;
}

// This is goUp with rows and columns swapped: cb is the tile row, IsOpenCell takes (cb, ahead),
// and the slide moves y.
bool Model::goLeft(Player& p) {
  const int32_t cm = p.x / 16;
  const int32_t cb = p.y / 16;
  const int32_t lo = (p.y - 8) / 16;
  const int32_t hi = (p.y + 7) / 16;
  const int32_t ahead = (p.x - 9) / 16;
  p.facing = 2;
  if (lo == cb && hi == cb) {
    if (ahead == cm || (ahead == cm - 1 && IsOpenCell(cb, ahead))) {
      p.x -= 2;
      Animate(p);
      return true;
    }
    return false;
  }
  const int32_t e = p.y - 8;
  const int32_t base = 16 * cb;
  const bool nextOpen = ahead == cm - 1 && IsOpenCell(cb, ahead);
  if (nextOpen && e / 16 == cb && e - base < 7) {
    p.y -= 2;
    Animate(p);
    ++counts.cornerSlides;
    return true;
  }
  if (nextOpen && e / 16 < cb && base - e < 7) {
    p.y += 2;
    Animate(p);
    ++counts.cornerSlides;
    return true;
  }
  return false;
}

bool Model::goRight(Player& p) {
  const int32_t cm = p.x / 16;
  const int32_t cb = p.y / 16;
  const int32_t lo = (p.y - 8) / 16;
  const int32_t hi = (p.y + 7) / 16;
  const int32_t ahead = (p.x + 8) / 16;
  p.facing = 3;
  if (lo == cb && hi == cb) {
    if (ahead == cm || (ahead == cm + 1 && IsOpenCell(cb, ahead))) {
      p.x += 2;
      Animate(p);
      return true;
    }
    return false;
  }
  const int32_t e = p.y - 8;
  const int32_t base = 16 * cb;
  const bool nextOpen = ahead == cm + 1 && IsOpenCell(cb, ahead);
  if (nextOpen && e / 16 == cb && e - base < 7) {
    p.y -= 2;
    Animate(p);
    ++counts.cornerSlides;
    return true;
  }
  if (nextOpen && e / 16 < cb && base - e < 7) {
    p.y += 2;
    Animate(p);
    ++counts.cornerSlides;
    return true;
  }
  return false;
}

bool Model::goUp1() { return goUp(players[0]); }
bool Model::goDown1() { return goDown(players[0]); }
bool Model::goLeft1() { return goLeft(players[0]); }
bool Model::goRight1() { return goRight(players[0]); }
bool Model::goUp2() { return goUp(players[1]); }
bool Model::goDown2() { return goDown(players[1]); }
bool Model::goLeft2() { return goLeft(players[1]); }
bool Model::goRight2() { return goRight(players[1]); }

// ---------------------------------------------------------------------------------------------
// Bombs, blasts, bonuses

void Model::PutBomb(int who) {
  // Once either player is dead no bomb can be placed, but bombs already ticking still go off.
  if (!players[1].alive || !players[0].alive) return;
  Player& p = players[who];
  const int32_t row = p.y / 16;
  const int32_t col = p.x / 16;
  // A timer other than -1, including 0, means the slot is taken, so a second player on the same
  // tile is refused.
  if (bombs[row][col].timer != -1) return;
  if (p.placed >= p.capacity) return;
  arena[row][col] = CellBomb;
  // Tick places bombs after its scan, so a bomb set in tick T reaches 0 in tick T + 85 and goes
  // off in tick T + 86.
  bombs[row][col].timer = 85;
  bombs[row][col].power = p.power;
  bombs[row][col].owner = who + 1;
  if (p.placed > 0) ++counts.bombsPlacedAboveOne;
  p.placed += 1;
  ++counts.bombsPlaced;
}

void Model::bombPut1() { PutBomb(0); }
void Model::bombPut2() { PutBomb(1); }

void Model::crBonus(int32_t row, int32_t col) {
  // Only a draw of 0 from random_(5) hides a bonus. A second draw then picks 1 (bomb bonus) or 2
  // (fire bonus), and Tick uncovers it when the brick's flame dies.
  if (random_(5) > 0) {
    flames[row][col].bonus = 0;
  } else if (random_(2) == 0) {
    flames[row][col].bonus = 1;
  } else {
    flames[row][col].bonus = 2;
  }
  ++counts.bonusesHidden[flames[row][col].bonus];
}

void Model::bum(int32_t row, int32_t col) {
  // This is read before the cell catches fire. Only a call that still finds the bomb returns it to
  // its owner.
  const bool isBomb = arena[row][col] == CellBomb;
  if (isBomb && bombs[row][col].owner == 1) players[0].placed -= 1;
  if (isBomb && bombs[row][col].owner == 2) players[1].placed -= 1;

  if (row >= 19 || col >= 19) {
    ++counts.marginBlasts;
  } else if (isBomb) {
    ++counts.blasts;
  } else if (chainedInTick_[row][col] == tickNumber_) {
    ++counts.secondBlastsSameTick;
  } else {
    ++counts.secondBlastsNextTick;
  }

  if (!battleJustStarted) plaing_(1);

  // The power is read from the bomb slot even when the cell no longer holds a bomb.
  const int32_t power = bombs[row][col].power;
  if (power > 2 && row < 19 && col < 19) ++counts.powerAboveTwoBlasts;
  arena[row][col] = CellFire;
  // The same tick's flame scan lowers 14 to 13. A flame set in tick T is cleared in tick T + 14,
  // so it takes part in 14 tile checks.
  flames[row][col].timer = 14;
  flames[row][col].piece = FlameCentre;
  flames[row][col].bonus = 0;

  struct Arm {
    int32_t dRow, dCol, middle, end;
  };
  // Arms spread down, up, right and left in that order. A chained blast runs in full before the
  // next arm starts.
  static constexpr Arm kArms[4] = {
      {+1, 0, FlameVert, FlameEndDown},
      {-1, 0, FlameVert, FlameEndUp},
      {0, +1, FlameHoriz, FlameEndRight},
      {0, -1, FlameHoriz, FlameEndLeft},
  };
  for (const Arm& arm : kArms) {
    for (int32_t i = 1; i <= power; ++i) {
      const int32_t r = row + arm.dRow * i;
      const int32_t c = col + arm.dCol * i;
      const int32_t cell = arena[r][c];
      if (cell == CellBlock) break;
      if (cell == CellFire && flames[r][c].piece == FlameBrick) {
        ++counts.armsStoppedByBurningBrick;
        break;
      }
      // At the arm's last reach, a middle piece of the same axis is kept rather than replaced by
      // an end piece.
      if (i == power && cell == CellFire && flames[r][c].piece == arm.middle) {
        ++counts.armsStoppedOnOwnAxis;
        break;
      }
      if (cell == CellFire && flames[r][c].piece == FlameCentre) {
        ++counts.armsPassedCentre;
        continue;
      }
      // An open cell, including a bonus or another arm's flame, joins this arm and loses its
      // bonus. For example, at power 2 going down, row + 1 gets FlameVert and row + 2 gets
      // FlameEndDown.
      if (IsOpenCell(r, c)) {
        if (cell == CellBonusBomb || cell == CellBonusFire) ++counts.bonusesDestroyed;
        arena[r][c] = CellFire;
        flames[r][c].timer = 14;
        flames[r][c].piece = (i == power) ? arm.end : arm.middle;
        flames[r][c].bonus = 0;
        continue;
      }
      // The burning brick reads as closed to IsOpenCell, so later arms also stop there until its
      // flame dies.
      if (cell == CellBrick) {
        arena[r][c] = CellFire;
        flames[r][c].timer = 14;
        flames[r][c].piece = FlameBrick;
        crBonus(r, c);
        ++counts.bricksBurnt;
        break;
      }
      if (cell == CellBomb) {
        bombs[r][c].timer = 0;
        ++counts.chainedBlasts;
        chainedInTick_[r][c] = tickNumber_;
        bum(r, c);
        break;
      }
      // No rule covers any other code; the playfield never holds one.
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The battle tick

void Model::MoveByKeys(int who) {
  Player& p = players[who];
  // Both keys of the preferred axis are tried, and moved keeps only the last result. Up and Down
  // both moving cancel out with facing 0, while Up moving and Down refused lets the other axis
  // try.
  if (p.verticalFirst) {
    bool moved = false;
    if (p.holdUp) moved = goUp(p);
    if (p.holdDown) moved = goDown(p);
    if (!moved) {
      // Right is tried only when Left is not held, whether or not Left moves.
      if (p.holdLeft) {
        goLeft(p);
      } else if (p.holdRight) {
        goRight(p);
      }
    }
  } else {
    bool moved = false;
    if (p.holdLeft) moved = goLeft(p);
    if (p.holdRight) moved = goRight(p);
    if (!moved) {
      if (p.holdUp) {
        goUp(p);
      } else if (p.holdDown) {
        goDown(p);
      }
    }
  }
}

void Model::TestPlayerCell(int who) {
  Player& p = players[who];
  // Only the tile of the reference point counts, not the tiles the body overlaps.
  const int32_t row = p.y / 16;
  const int32_t col = p.x / 16;
  // A taken bonus leaves the tile empty, so the later checks find no fire there. On a shared tile,
  // players[0] is tested first and takes the bonus.
  if (arena[row][col] == CellBonusBomb) {
    plaing_(2);
    arena[row][col] = CellEmpty;
    p.capacity += 1;
    ++counts.bombBonusesTaken;
  }
  if (arena[row][col] == CellBonusFire) {
    plaing_(2);
    arena[row][col] = CellEmpty;
    p.power += 1;
    ++counts.fireBonusesTaken;
  }
  if (arena[row][col] == CellFire && p.alive) {
    plaing_(3);
    p.alive = false;
    // This same tick lowers dying to 11, and it then counts down to -1 and stays there.
    p.dying = 12;
    ++counts.deaths;
  }
}

void Model::Tick() {
  ++tickNumber_;

  if (players[0].alive) MoveByKeys(0);
  if (players[1].alive) MoveByKeys(1);

  // The scan runs column by column over rows and columns 1..20, margin included. A blast is
  // handled before its timer drops from 0 to -1.
  for (int32_t col = 1; col <= 20; ++col) {
    for (int32_t row = 1; row <= 20; ++row) {
      if (bombs[row][col].timer == 0) bum(row, col);
      if (bombs[row][col].timer >= 0) bombs[row][col].timer -= 1;
    }
  }

  // A flame found at 0 leaves its bonus or an empty tile before TestPlayerCell runs, so the bonus
  // can be taken in the same tick.
  for (int32_t col = 0; col <= 20; ++col) {
    for (int32_t row = 0; row <= 20; ++row) {
      if (flames[row][col].timer == 0) {
        if (flames[row][col].bonus == 1) {
          arena[row][col] = CellBonusBomb;
        } else if (flames[row][col].bonus == 2) {
          arena[row][col] = CellBonusFire;
        } else {
          arena[row][col] = CellEmpty;
        }
        if (flames[row][col].bonus != 0 && row < 19 && col < 19) ++counts.bonusesUncovered;
      }
      if (flames[row][col].timer >= 0) flames[row][col].timer -= 1;
    }
  }

  battleJustStarted = false;

  const bool aliveBefore[2] = {players[0].alive, players[1].alive};
  TestPlayerCell(0);
  TestPlayerCell(1);
  if (aliveBefore[0] && aliveBefore[1] && !players[0].alive && !players[1].alive) {
    ++counts.doubleDeaths;
  }
  const bool someoneDiedNow =
      (aliveBefore[0] && !players[0].alive) || (aliveBefore[1] && !players[1].alive);

  // While either player is dead, any reading of 0:07 or more is cut to 0:04 on every tick, and
  // lower readings keep running. For example, 3:12 becomes 0:04 and 0:06 stays 0:06.
  if (!players[0].alive || !players[1].alive) {
    if (clockMinutes != 0 || clockSeconds >= 7) {
      clockSeconds = 4;
      clockMinutes = 0;
      ++counts.clockCuts;
    } else if (someoneDiedNow) {
      ++counts.deathsWithoutCut;
    }
  }

  // Placing comes after the death checks, so PutBomb refuses bombs in the tick of a death.
  // players[0] places first.
  if (players[0].holdBomb) bombPut1();
  if (players[1].holdBomb) bombPut2();

  animTick = (animTick == 9) ? 0 : animTick + 1;

  // What the frame drawing changes in the model.
  for (Player& p : players) {
    if (p.alive && p.frame == 4) p.frame = 0;
  }
  for (Player& p : players) {
    if (p.dying >= 0) p.dying -= 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Round clock and outcome

bool Model::ClockTick() {
  // Returns true only on the call that rolls 0:00 over to -1:59. From -1:00 on, nothing changes
  // and the result stays false.
  if (clockSeconds > 0) {
    clockSeconds -= 1;
  } else if (clockMinutes >= 0) {
    clockSeconds = 59;
    clockMinutes -= 1;
  }
  return clockMinutes == -1 && clockSeconds == 59;
}

int32_t Model::RoundOutcome() {
  // Both alive or both dead returns 2 and credits no win.
  if (players[0].alive && !players[1].alive) {
    players[0].wins += 1;
    return 0;
  }
  if (players[1].alive && !players[0].alive) {
    players[1].wins += 1;
    return 1;
  }
  return 2;
}

}  // namespace zemblox::reference
