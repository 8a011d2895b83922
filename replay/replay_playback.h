// Plays a recorded round into anything that can run one: the game machine, headless or in the
// window, or a test's own battle. This is the one statement of how the recorded items line up
// with the ticks, so recording and playback cannot drift apart:
//
//   set the round up from its RoundStart; then, with T = 0:
//     the checksum recorded at T (if any) is compared with the state after T ticks;
//     the events recorded at T are applied in their order;
//     the round is over when T reaches its end tick (or its last item, for a round cut short);
//     otherwise one battle tick runs and T becomes T + 1.
//
// The target provides:
//   void StartRound(const RoundStart&);  // set-up from the seed, then the recorded hold flags
//   void Tick();                         // one battle tick
//   void Press(int player, Control); void Release(int player, Control);
//   void Clock();                        // one round-clock event (may decide the round)
//   void Pause(); void Resume();
//   uint64_t Checksum();                 // of the state as it stands
// and, for a whole match, std::array<int32_t, 2> Wins() (both players' wins as they stand).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "replay/replay_types.h"

namespace zemblox::replay {

struct Divergence {
  uint32_t tick;  // the first tick whose state differs from the recording
  uint64_t recorded, actual;
};

// How many ticks the round ran: to its end, or to its last item when it was cut short.
inline uint32_t RoundTicks(const RoundRecord& round) {
  if (round.finished) return round.end.tick;
  return std::max(round.events.empty() ? 0 : round.events.back().tick,
                  round.checksums.empty() ? 0 : round.checksums.back().tick);
}

// Walks one round tick by tick, for a window that shows each tick as its timer fires (at any
// speed, or one step at a time): Begin sets the round up, each Step runs one tick; both then
// check the tick's checksum and apply its events. A divergence stops nothing by itself.
class RoundCursor {
 public:
  explicit RoundCursor(const RoundRecord& round) : round_(&round), last_(RoundTicks(round)) {}

  template <typename Target>
  std::optional<Divergence> Begin(Target& target) {
    target.StartRound(round_->start);
    tick_ = 0;
    event_ = checksum_ = 0;
    return Items(target);
  }
  template <typename Target>
  std::optional<Divergence> Step(Target& target) {
    target.Tick();
    ++tick_;
    return Items(target);
  }
  bool Done() const { return tick_ >= last_; }
  uint32_t Tick() const { return tick_; }  // ticks run so far

 private:
  template <typename Target>
  std::optional<Divergence> Items(Target& target) {
    std::optional<Divergence> differs;
    const auto& sums = round_->checksums;
    if (checksum_ < sums.size() && sums[checksum_].tick == tick_) {
      const uint64_t actual = target.Checksum();
      if (actual != sums[checksum_].value) differs = Divergence{tick_, sums[checksum_].value, actual};
      ++checksum_;
    }
    const auto& events = round_->events;
    for (; event_ < events.size() && events[event_].tick == tick_; ++event_) {
      const InputEvent& ev = events[event_];
      switch (ev.kind) {
        case EventKind::Press: target.Press(ev.player, ev.control); break;
        case EventKind::Release: target.Release(ev.player, ev.control); break;
        case EventKind::Clock: target.Clock(); break;
        case EventKind::Pause: target.Pause(); break;
        case EventKind::Resume: target.Resume(); break;
      }
    }
    return differs;
  }

  const RoundRecord* round_;
  uint32_t last_;
  uint32_t tick_ = 0;
  size_t event_ = 0, checksum_ = 0;
};

// Plays a round through to its end, headless, and stops at the first tick that differs.
template <typename Target>
std::optional<Divergence> PlayRound(const RoundRecord& round, Target& target) {
  RoundCursor cursor(round);
  for (auto differs = cursor.Begin(target);; differs = cursor.Step(target)) {
    if (differs) return differs;
    if (cursor.Done()) return std::nullopt;
  }
}

struct MatchCheck {
  size_t rounds = 0;                 // played, including a last round cut short
  std::array<int32_t, 2> wins{};     // as the playback left them
  uint64_t ticks = 0;                // battle ticks run over all rounds
  std::optional<size_t> failedRound;  // 0-based; with the first tick that differs:
  Divergence divergence{};           // recorded and actual are the checksums, or both players'
                                     // wins (A * 256 + B) when a round ended otherwise
};

// Plays a whole match into one target, round after round as the game played them, and stops at
// the first round that differs from the recording.
template <typename Target>
MatchCheck PlayMatch(const Replay& replay, Target& target) {
  MatchCheck check;
  for (size_t n = 0; n < replay.rounds.size(); ++n) {
    const RoundRecord& round = replay.rounds[n];
    ++check.rounds;
    const auto differs = PlayRound(round, target);
    check.wins = target.Wins();
    if (differs) {
      check.failedRound = n;
      check.divergence = *differs;
      check.ticks += differs->tick;
      return check;
    }
    check.ticks += RoundTicks(round);
    if (round.finished && (check.wins[0] != round.end.wins[0] || check.wins[1] != round.end.wins[1])) {
      check.failedRound = n;
      check.divergence = {round.end.tick, uint64_t{round.end.wins[0]} * 256 + round.end.wins[1],
                          uint64_t(check.wins[0]) * 256 + uint64_t(check.wins[1])};
      return check;
    }
  }
  return check;
}

// The one line a headless check prints.
inline std::string CheckLine(const MatchCheck& c) {
  if (c.failedRound)
    return "round " + std::to_string(*c.failedRound + 1) + " differs from the recording at tick " +
           std::to_string(c.divergence.tick);
  return "rounds " + std::to_string(c.rounds) + " wins " + std::to_string(c.wins[0]) + ":" +
         std::to_string(c.wins[1]) + " ticks " + std::to_string(c.ticks);
}

}  // namespace zemblox::replay
