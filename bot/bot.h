// The computer player: reads the battle each tick, as a person watching the screen would, and
// steers one player by pressing and releasing that player's controls. It never writes the model
// and never looks at what a person cannot see (what a burning brick hides, the random draws).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "battle/battle.h"
#include "bot/bot_random.h"
#include "bot/danger.h"

namespace zemblox::bot {

enum class Level { Easy, Normal, Hard };

std::optional<Level> ParseLevel(std::string_view name);
const char* LevelName(Level level);

// What makes one level play better than another.
struct BotOptions {
  int reactionDelay = 0;         // ticks before a freshly placed bomb is taken into account
  int searchTicks = 400;         // how far ahead, in ticks of walking, ways are looked for
  int carelessDropPerMille = 0;  // a bomb dropped without first making sure of a way out
  int blunderPerMille = 0;       // per tick: a few steps in a random direction, looking at nothing
  bool huntsTraps = false;       // drops a bomb where it leaves the opponent no way out
  bool watchesThreats = false;   // keeps a way out should the opponent drop a bomb where it stands
  int roomAfterDrop = 1;         // with the opponent close: safe tiles a drop must leave, not one pocket
  int bonusWeight = 0;           // how many tiles of walking there and back a bonus is worth
};

BotOptions OptionsFor(Level level);

class Bot {
 public:
  using PressFn = std::function<void(Control, bool pressed)>;

  Bot(int who, const BotOptions& options, uint64_t seed, PressFn press);

  // Once before every battle tick.
  void Decide(const BattleView& b);
  // A new round: plans and mistakes of the last one are forgotten. What is held stays held, as
  // it does in the battle itself.
  void NewRound();

  int who() const { return who_; }

 private:
  struct Choice {
    int cell = -1;
    int score = 0;
  };

  void Hold(int8_t dir, bool bomb);
  int BestSafe(const DangerMap& danger, const Reach& reach) const;
  int8_t EscapeMove(const DangerMap& danger, const Reach& reach) const;
  int BombValue(const BattleView& b, int row, int col) const;
  bool TryDrop(const BattleView& b);
  // The bomb the opponent could drop in the next tick, if it can drop one at all.
  std::optional<PlannedBomb> Threat(const BattleView& b) const;
  bool OpponentTrapped(const BattleView& b, const DangerMap& withBomb);

  int who_;
  BotOptions options_;
  BotRandom random_;
  PressFn press_;
  std::array<bool, kControlCount> held_{};

  int64_t ticks_ = 0;
  // Where the opponent was last seen moving, and when: one who stands still for seconds is not
  // about to rush in with a bomb.
  int32_t oppX_ = -1, oppY_ = -1;
  int64_t oppMovedAt_ = 0;
  bool wary_ = false;  // the opponent is close and busy: ways out keep their distance from it
  int blunderDir_ = 0;
  int blunderLeft_ = 0;
  int target_ = -1;
  int bannedCell_ = -1;
  int64_t bannedUntil_ = 0;

  // Working space kept between calls, so that a decision allocates nothing big.
  DangerMap danger_;
  DangerMap trial_;
  Reach reach_;
  Reach trialReach_;
  std::array<int16_t, kCells> dig_;
  // What dig_ was worked out from: it only changes when the arena or the opponent's tile does.
  Grid<int32_t> digArena_{};
  int digFrom_ = -1;
};

}  // namespace zemblox::bot
