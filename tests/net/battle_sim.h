// The battle rules as the rollback core sees them: the whole model plus the generator's state as
// one value, and each player's control mask turned into presses and releases. A sketch of what the
// game machine will do with its own state and generator; here it shows that the rules keep nothing
// outside the model that a rollback would miss.
#pragma once

#include <array>
#include <cstdint>

#include "battle/battle.h"
#include "net/rollback.h"

namespace zemblox::net::testing {

class BattleSim {
 public:
  struct State {
    zemblox::Grid<int32_t> arena;
    zemblox::Grid<zemblox::BombSlot> bombs;
    zemblox::Grid<zemblox::FlameSlot> flames;
    std::array<zemblox::Player, 2> players;
    bool battleJustStarted;
    int32_t animTick, clockMinutes, clockSeconds;
    uint64_t random;
    std::array<uint8_t, 2> held;
    uint32_t roundTicks;  // ticks since the round was set up: they drive the round clock
  };

  enum EventKind : int32_t { Sound = 1, RoundOver = 2 };

  // The round clock on ticks: an event after tick n of the round when 3n mod 100 < 3, that is
  // after 34, 33 and 33 ticks in turn, 1000 ms on average at 30 ms a tick.
  static bool ClockEventDue(uint32_t roundTicks) { return (3 * roundTicks) % 100 < 3; }

  explicit BattleSim(uint64_t seed = 12345)
      : battle_([this](int32_t n) { return Draw(n); },
                [this](int32_t n) {
                  sounds_->Add({1, n});
                }),
        random_(seed) {
    battle_.StartBattle();
  }
  BattleSim(const BattleSim&) = delete;
  BattleSim& operator=(const BattleSim&) = delete;

  void Save(State& s) const {
    s = State{battle_.arena,
              battle_.bombs,
              battle_.flames,
              battle_.players,
              battle_.battleJustStarted,
              battle_.animTick,
              battle_.clockMinutes,
              battle_.clockSeconds,
              random_,
              held_,
              roundTicks_};
  }
  void Load(const State& s) {
    battle_.arena = s.arena;
    battle_.bombs = s.bombs;
    battle_.flames = s.flames;
    battle_.players = s.players;
    battle_.battleJustStarted = s.battleJustStarted;
    battle_.animTick = s.animTick;
    battle_.clockMinutes = s.clockMinutes;
    battle_.clockSeconds = s.clockSeconds;
    random_ = s.random;
    held_ = s.held;
    roundTicks_ = s.roundTicks;
  }

  // Releases before presses, each in the order up, down, left, right, bomb: a tick knows which
  // controls are down, not in which order they went down within the tick, so both machines must
  // agree on one order.
  void Step(const TickInput& in, TickEvents& events) {
    sounds_ = &events;
    for (int p = 0; p < 2; ++p) {
      const uint8_t changed = held_[p] ^ in[p];
      for (bool press : {false, true}) {
        for (int c = 0; c < zemblox::kControlCount; ++c) {
          if (!(changed & (1 << c)) || ((in[p] >> c) & 1) != press) continue;
          if (press)
            battle_.PressControl(p, static_cast<zemblox::Control>(c));
          else
            battle_.ReleaseControl(p, static_cast<zemblox::Control>(c));
        }
      }
      held_[p] = in[p];
    }
    battle_.Tick();
    // A round that runs out is scored and the next one set up at once, as if both had pressed Enter.
    if (ClockEventDue(++roundTicks_) && battle_.ClockTick()) {
      events.Add({RoundOver, battle_.RoundOutcome()});
      battle_.StartBattle();
      roundTicks_ = 0;
    }
    sounds_ = &scratch_;
  }

  // Field by field: the model's structs have padding, whose bytes mean nothing.
  static uint64_t Checksum(const State& s) {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&](int64_t v) { h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull; };
    for (const auto& row : s.arena)
      for (int32_t v : row) mix(v);
    for (const auto& row : s.bombs)
      for (const auto& b : row) mix(b.timer), mix(b.power), mix(b.owner);
    for (const auto& row : s.flames)
      for (const auto& f : row) mix(f.timer), mix(f.piece), mix(f.bonus);
    for (const auto& p : s.players) {
      for (int64_t v : {p.x, p.y, p.power, p.capacity, p.placed, p.wins, p.frame, p.facing, p.dying}) mix(v);
      for (bool b :
           {p.holdUp, p.holdDown, p.holdLeft, p.holdRight, p.holdBomb, p.verticalFirst, p.alive, p.stepPhase})
        mix(b);
    }
    for (int64_t v :
         {int64_t{s.battleJustStarted}, int64_t{s.animTick}, int64_t{s.clockMinutes}, int64_t{s.clockSeconds},
          static_cast<int64_t>(s.random), int64_t{s.held[0]}, int64_t{s.held[1]}, int64_t{s.roundTicks}})
      mix(v);
    return h;
  }

  const zemblox::Battle& battle() const { return battle_; }

 private:
  int32_t Draw(int32_t n) {
    random_ = random_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int32_t>((random_ >> 33) % static_cast<uint64_t>(n));
  }

  zemblox::Battle battle_;
  uint64_t random_;
  std::array<uint8_t, 2> held_{};
  uint32_t roundTicks_ = 0;
  TickEvents scratch_;
  TickEvents* sounds_ = &scratch_;
};

}  // namespace zemblox::net::testing
