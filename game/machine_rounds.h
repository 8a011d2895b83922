// Whole rounds played on a game machine with nobody watching, as fast as the computer goes: the
// machine's two timers run on a clock of their own (a tick every 30 ms and a clock event every
// second of that clock; when both fall due together, the one started first goes first, which is
// the clock, as in the window), and whatever steers the players does so as the machine's pilots.
// For the arena tool and for the computer's tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "battle/battle.h"
#include "bot/steering.h"
#include "game/game_machine.h"

namespace zemblox {

struct RoundResult {
  int32_t band = 2;  // as the round outcome: 0 player 1 won, 1 player 2 won, 2 a draw
  int32_t ticks = 0;
  std::array<bool, 2> died{};
  // Died in fire lit only by the player's own bombs, no bomb of the other player involved.
  std::array<bool, 2> ownBomb{};
};

// Ticks after which the k-th clock event of a round (k = 1, 2, ...) falls: the ticks that have
// fallen due before it, floor((k * 1000 - 1) / 30).
constexpr int64_t ClockEventAfterTick(int64_t k) { return (k * 1000 - 1) / 30; }

class MachineRounds {
 public:
  MachineRounds();
  MachineRounds(const MachineRounds&) = delete;
  MachineRounds& operator=(const MachineRounds&) = delete;

  GameMachine& machine() { return machine_; }
  Battle& battle() { return machine_.battle(); }

  // A press callback for `who`, for steering made for these rounds.
  bot::Bot::PressFn PressFor(int who) { return machine_.PilotPress(who); }

  // Gets to the next round the way a player does (Enter in the menu, Enter on the banner, and
  // again after a match won), sets it up from `seed` with `steering` as the pilots, and plays
  // it to its outcome. `afterTick`, when given, sees the battle after every tick. A `tickLimit`
  // above 0 cuts the round short there, undecided (and left in its pause).
  RoundResult Play(uint64_t seed, const std::array<bot::Steering*, 2>& steering,
                   const std::function<void(const Battle&, int32_t tick)>& afterTick = {},
                   int32_t tickLimit = 0);

 private:
  // Nothing to show, no keys bound: only the two timers, kept as the times they fall due.
  class Shell : public SilentShell {
   public:
    int64_t now = 0;
    int64_t tickDue = -1, clockDue = -1;  // -1: stopped
    void StartTimer(BattleTimer t) override { (t == BattleTimer::Tick ? tickDue : clockDue) = now + Interval(t); }
    void StopTimer(BattleTimer t) override { (t == BattleTimer::Tick ? tickDue : clockDue) = -1; }
    static int64_t Interval(BattleTimer t) { return t == BattleTimer::Tick ? 30 : 1000; }
  };

  void Key(uint16_t key);
  void NoteFires(const Grid<BombSlot>& before);

  Shell shell_;
  uint64_t nextSeed_ = 0;
  GameMachine machine_;
  // Which players' bombs lit each burning tile, one bit per player.
  Grid<uint8_t> fireOwners_{};
};

}  // namespace zemblox
