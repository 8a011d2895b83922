// Small arenas drawn as text for the computer player's tests, and a battle that plays them on.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "battle/battle.h"
#include "bot/bot_random.h"

namespace zemblox::bot::test {

// What a letter in a drawing stands for, beyond the plain cells.
struct Mark {
  enum Kind { Bomb, Flame, BurningBrick, SecondBlast };
  char ch;
  Kind kind;
  int timer;
  int power = 0;
  int owner = 1;
};

// A battle with a fixed-seed Random and no sounds.
inline Battle QuietBattle(uint64_t seed = 1) {
  auto random = std::make_shared<BotRandom>(seed);
  return Battle([random](int32_t n) { return random->Below(n); }, nullptr);
}

// Draws the rows from the top-left corner; every tile not drawn is a wall. '#' wall, 'x' brick,
// '.' floor, 'b'/'f' bonuses lying open, 'A' and 'B' player 1 and player 2 on the centre of a
// floor tile; any other letter comes from `marks`. Players not drawn stand on a wall far away,
// out of everything's reach.
inline void Draw(Battle& b, const std::vector<std::string_view>& rows, const std::vector<Mark>& marks = {}) {
  for (int r = 0; r < kGridSize; ++r) {
    for (int c = 0; c < kGridSize; ++c) {
      b.arena[r][c] = CellBlock;
      b.bombs[r][c] = BombSlot{-1, 0, 0};
      b.flames[r][c] = FlameSlot{-1, 0, 0};
    }
  }
  b.fieldMax = 18;
  for (int who = 0; who < 2; ++who) {
    Player& p = b.players[who];
    p = Player{};
    p.alive = true;
    p.dying = -1;
    p.power = 2;
    p.capacity = 1;
    p.x = p.y = 16 * (16 + who) + 8;
  }
  b.battleJustStarted = false;
  b.clockMinutes = 5;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const char ch = rows[r][c];
      int32_t& cell = b.arena[r][c];
      switch (ch) {
        case '#': cell = CellBlock; continue;
        case 'x': cell = CellBrick; continue;
        case '.': cell = CellEmpty; continue;
        case 'b': cell = CellBonusBomb; continue;
        case 'f': cell = CellBonusFire; continue;
        case 'A':
        case 'B': {
          cell = CellEmpty;
          Player& p = b.players[ch - 'A'];
          p.x = 16 * static_cast<int>(c) + 8;
          p.y = 16 * static_cast<int>(r) + 8;
          continue;
        }
      }
      bool known = false;
      for (const Mark& m : marks) {
        if (m.ch != ch) continue;
        known = true;
        switch (m.kind) {
          case Mark::Bomb:
            cell = CellBomb;
            b.bombs[r][c] = BombSlot{m.timer, m.power, m.owner};
            ++b.players[m.owner - 1].placed;
            break;
          case Mark::Flame:
            cell = CellFire;
            b.flames[r][c] = FlameSlot{m.timer, FlameHoriz, 0};
            break;
          case Mark::BurningBrick:
            cell = CellFire;
            b.flames[r][c] = FlameSlot{m.timer, FlameBrick, 0};
            break;
          case Mark::SecondBlast:
            cell = CellFire;
            b.flames[r][c] = FlameSlot{m.timer, FlameCentre, 0};
            b.bombs[r][c] = BombSlot{0, m.power, m.owner};
            break;
        }
      }
      if (!known) ADD_FAILURE() << "no mark for '" << ch << "'";
    }
  }
}

}  // namespace zemblox::bot::test
