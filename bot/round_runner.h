// One round played headlessly, as fast as the machine goes: every tick both steering sources
// decide, then the battle ticks; the round clock's one-second events fall between the ticks
// where 30 ms ticks add up to whole seconds. Kept apart from the bot so that the game machine
// can take its place.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "battle/battle.h"
#include "bot/bot_random.h"
#include "bot/steering.h"

namespace zemblox::bot {

struct RoundResult {
  int32_t band = 2;  // as the round outcome: 0 player 1 won, 1 player 2 won, 2 a draw
  int32_t ticks = 0;
  std::array<bool, 2> died{};
  // Died in fire lit only by the player's own bombs, no bomb of the other player involved.
  std::array<bool, 2> ownBomb{};
};

// Ticks after which the k-th clock event (k = 1, 2, ...) falls: floor(k * 1000 / 30).
constexpr int64_t ClockEventAfterTick(int64_t k) { return k * 1000 / 30; }

class RoundRunner {
 public:
  RoundRunner();
  RoundRunner(const RoundRunner&) = delete;  // the battle's Random points back at this runner
  RoundRunner& operator=(const RoundRunner&) = delete;

  Battle& battle() { return battle_; }

  // A press callback for `who` that goes to this runner's battle.
  Bot::PressFn PressFor(int who);

  // Sets up a round from `seed` and plays it to its outcome. `afterTick`, when given, sees the
  // battle after every tick. A `tickLimit` above 0 cuts the round short there, undecided.
  RoundResult Play(uint64_t seed, const std::array<Steering*, 2>& steering,
                   const std::function<void(const Battle&, int32_t tick)>& afterTick = {},
                   int32_t tickLimit = 0);

 private:
  void NoteFires(const Grid<BombSlot>& before);

  BotRandom random_;
  Battle battle_;
  // Which players' bombs lit each burning tile, one bit per player.
  Grid<uint8_t> fireOwners_{};
};

}  // namespace zemblox::bot
