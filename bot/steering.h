// Whatever steers a player in a headless round: nothing at all, random presses, or a bot.
// Each presses and releases its player's controls through the callback it is given.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "bot/bot.h"

namespace zemblox::bot {

class Steering {
 public:
  virtual ~Steering() = default;
  virtual void Decide(const BattleView& b) = 0;  // once before every battle tick
  virtual void NewRound() {}
};

enum class SteeringKind { Idle, Random, Easy, Normal, Hard };

std::optional<SteeringKind> ParseSteeringKind(std::string_view name);

std::unique_ptr<Steering> MakeSteering(SteeringKind kind, int who, uint64_t seed, Bot::PressFn press);

}  // namespace zemblox::bot
