/*
 * Turns a steering kind into something that presses one player's controls before each tick:
 * nothing, random key mashing, or a Bot of a level. ParseSteeringKind maps a name to a kind, and
 * MakeSteering builds the matching object with the seed and press callback.
 */
#include "bot/steering.h"

#include <array>
#include <utility>

namespace zemblox::bot {

namespace {

class IdleSteering final : public Steering {
 public:
  void Decide(const BattleView&) override {}
};

// Wanders like someone mashing keys: a new direction (or none) now and then, a bomb now and then.
class RandomSteering final : public Steering {
 public:
  RandomSteering(uint64_t seed, Bot::PressFn press) : random_(seed), press_(std::move(press)) {}

  void Decide(const BattleView&) override {
    // A bomb press lasts one Decide call and is released at the start of the next, before anything
    // new is pressed.
    if (bombHeld_) {
      press_(Control::Bomb, false);
      bombHeld_ = false;
    }
    // About one tick in ten picks a new direction; Below(5) - 1 gives -1 to 3, where -1 means
    // stand still, and the old direction is released first, so at most one is held.
    if (random_.Below(10) == 0) {
      const int dir = random_.Below(5) - 1;  // -1: stand still
      if (dir_ >= 0) press_(kControls[dir_], false);
      dir_ = dir;
      if (dir_ >= 0) press_(kControls[dir_], true);
    }
    if (random_.Below(60) == 0) {
      press_(Control::Bomb, true);
      bombHeld_ = true;
    }
  }

 private:
  static constexpr std::array<Control, 4> kControls = {Control::Up, Control::Down, Control::Left, Control::Right};
  BotRandom random_;
  Bot::PressFn press_;
  int dir_ = -1;
  bool bombHeld_ = false;
};

class BotSteering final : public Steering {
 public:
  BotSteering(int who, Level level, uint64_t seed, Bot::PressFn press)
      : bot_(who, OptionsFor(level), seed, std::move(press)) {}
  void Decide(const BattleView& b) override { bot_.Decide(b); }
  void NewRound() override { bot_.NewRound(); }

 private:
  Bot bot_;
};

}  // namespace

// Names must match exactly, in lowercase; anything else gives nullopt.
std::optional<SteeringKind> ParseSteeringKind(std::string_view name) {
  if (name == "idle") return SteeringKind::Idle;
  if (name == "random") return SteeringKind::Random;
  if (name == "easy") return SteeringKind::Easy;
  if (name == "normal") return SteeringKind::Normal;
  if (name == "hard") return SteeringKind::Hard;
  return std::nullopt;
}

std::unique_ptr<Steering> MakeSteering(SteeringKind kind, int who, uint64_t seed, Bot::PressFn press) {
  switch (kind) {
    case SteeringKind::Idle: return std::make_unique<IdleSteering>();
    case SteeringKind::Random: return std::make_unique<RandomSteering>(seed, std::move(press));
    case SteeringKind::Easy: return std::make_unique<BotSteering>(who, Level::Easy, seed, std::move(press));
    case SteeringKind::Normal: return std::make_unique<BotSteering>(who, Level::Normal, seed, std::move(press));
    case SteeringKind::Hard: return std::make_unique<BotSteering>(who, Level::Hard, seed, std::move(press));
  }
  // Reached only for a value outside the enum.
  return nullptr;
}

}  // namespace zemblox::bot
