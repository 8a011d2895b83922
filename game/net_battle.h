// The battle of a network match as the rollback core drives it: one value holds everything a tick
// reads or writes (the model, the round's generator, the controls each player holds, the ticks of
// the round), and a tick takes both players' control masks instead of key events.
//
// Two machines agree on a round only if they agree on every tick of it, so nothing here depends on
// time: the round clock runs on ticks too. After tick n of a round there is a clock event when
// (3n) mod 100 < 3, that is after 34, 33 and 33 ticks in turn: exactly one event per 1000 ms of
// 30 ms ticks on average.
#pragma once

#include <array>
#include <cstdint>

#include "battle/battle.h"
#include "game/round_random.h"
#include "net/rollback.h"

namespace zemblox {

class NetBattle {
 public:
  struct State {
    BattleState battle;  // keys are left empty: each machine reads its own
    RoundRandom random = RoundRandom(0);
    std::array<uint8_t, 2> held{};  // the masks the last tick acted on
    uint32_t roundTicks = 0;
    bool over = false;  // the round has been scored; ticks do nothing more
    int32_t band = 0;   // the banner row of a round that is over
  };

  enum EventKind : int32_t { Sound = 1 };

  static bool ClockEventDue(uint32_t roundTicks) { return (3 * roundTicks) % 100 < 3; }
  // A control's bit in a mask.
  static constexpr uint8_t Bit(Control c) { return static_cast<uint8_t>(1u << static_cast<int>(c)); }

  NetBattle();
  NetBattle(const NetBattle&) = delete;
  NetBattle& operator=(const NetBattle&) = delete;

  // A new match: both players' wins back to 0.
  void NewMatch();
  // The next round from its seed; the wins stay. Every control the last tick held is released:
  // the masks of the first tick press again whatever is really held.
  void SetUpRound(uint64_t seed);

  void Save(State& s) const { s = state_; }
  void Load(const State& s) {
    state_ = s;
    battle_ = s.battle;
  }
  // Releases before presses, each in the order up, down, left, right, bomb: a tick knows which
  // controls are down, not in which order they went down within it, so both machines use one order.
  void Step(const net::TickInput& in, net::TickEvents& events);

  // Field by field (the model's structs have padding, whose bytes mean nothing); not the keys.
  static uint64_t Checksum(const State& s);

  const Battle& battle() const { return battle_; }
  const State& state() const { return state_; }

 private:
  void Sync() { state_.battle = battle_.state(); }

  Battle battle_;
  State state_;
  net::TickEvents* events_ = nullptr;
};

}  // namespace zemblox
