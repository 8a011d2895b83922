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
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <optional>

#include "replay_types.h"

namespace zemblox::replay {

struct Divergence {
  uint32_t tick;  // the first tick whose state differs from the recording
  uint64_t recorded, actual;
};

template <typename Target>
std::optional<Divergence> PlayRound(const RoundRecord& round, Target& target) {
  target.StartRound(round.start);
  size_t e = 0, c = 0;
  const uint32_t last = round.finished ? round.end.tick
                        : std::max(round.events.empty() ? 0 : round.events.back().tick,
                                   round.checksums.empty() ? 0 : round.checksums.back().tick);
  for (uint32_t tick = 0;; ++tick) {
    if (c < round.checksums.size() && round.checksums[c].tick == tick) {
      const uint64_t actual = target.Checksum();
      if (actual != round.checksums[c].value) return Divergence{tick, round.checksums[c].value, actual};
      ++c;
    }
    for (; e < round.events.size() && round.events[e].tick == tick; ++e) {
      const InputEvent& ev = round.events[e];
      switch (ev.kind) {
        case EventKind::Press: target.Press(ev.player, ev.control); break;
        case EventKind::Release: target.Release(ev.player, ev.control); break;
        case EventKind::Clock: target.Clock(); break;
        case EventKind::Pause: target.Pause(); break;
        case EventKind::Resume: target.Resume(); break;
      }
    }
    if (tick >= last) break;
    target.Tick();
  }
  return std::nullopt;
}

}  // namespace zemblox::replay
