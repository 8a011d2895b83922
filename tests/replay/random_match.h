// Matches made up from a seeded generator, valid by construction: busy input, pauses with
// releases inside them, long quiet stretches, every outcome, and a match that ends in each way.
#pragma once

#include <cstdint>
#include <random>

#include "replay/replay_types.h"

namespace zemblox::replay::test {

// Both limits must be positive, because below takes its argument modulo: rounds fall in
// 1..maxRounds and round lengths in 1..maxRoundTicks.
struct RandomMatchShape {
  int maxRounds = 12;
  uint32_t maxRoundTicks = 3000;
  bool cutShort = false;  // the last round stops mid-way and the match never ends
};

inline Replay MakeRandomMatch(uint64_t seed, RandomMatchShape shape = {}) {
  std::mt19937_64 gen(seed);
  // chance(30) is true when a draw mod 100 falls below 30, about three times in ten.
  const auto chance = [&](int percent) { return static_cast<int>(gen() % 100) < percent; };
  const auto below = [&](uint64_t n) { return gen() % n; };

  Replay r;
  r.header.gameVersion = "Zemblox v.1.2.";
  r.header.startTime = static_cast<int64_t>(1'700'000'000 + below(100'000'000));
  std::array<uint8_t, 2> wins{};
  // The loop can stop before this count once a player reaches kWinsForMatch.
  const int rounds = 1 + static_cast<int>(below(shape.maxRounds));
  for (int n = 0; n < rounds && wins[0] < kWinsForMatch && wins[1] < kWinsForMatch; ++n) {
    RoundRecord round;
    round.start.seed = gen();
    round.start.wins = wins;
    // Any six-bit value, so each round starts with a random set of keys held.
    round.start.holds = {static_cast<uint8_t>(below(64)), static_cast<uint8_t>(below(64))};
    const uint32_t length = 1 + static_cast<uint32_t>(below(shape.maxRoundTicks));
    uint32_t tick = 0;
    while (tick < length) {
      // Each burst opens with a checksum whose value is a random draw. Its tick rises strictly
      // from burst to burst.
      round.checksums.push_back({tick, gen()});
      const int busy = static_cast<int>(below(4));  // some seconds are quiet, some frantic
      // A burst lasts 1 to 33 ticks and never runs past length. busy is 0 to 3 tries per tick,
      // each one kept 30% of the time.
      const uint32_t until = std::min(length, tick + 1 + static_cast<uint32_t>(below(33)));
      for (; tick < until; ++tick) {
        for (int k = 0; k < busy; ++k) {
          if (!chance(30)) continue;
          const auto player = static_cast<uint8_t>(below(2));
          const auto control = static_cast<Control>(below(kControlCount));
          round.events.push_back({tick, chance(50) ? EventKind::Press : EventKind::Release, player, control});
        }
        if (chance(3)) round.events.push_back({tick, EventKind::Clock, 0, Control::Up});
        if (chance(1)) {
          round.events.push_back({tick, EventKind::Pause, 0, Control::Up});
          // Releases follow the pause on the same tick, each further one with an even chance, and
          // the resume closes them.
          while (chance(50))
            round.events.push_back({tick, EventKind::Release, static_cast<uint8_t>(below(2)),
                                    static_cast<Control>(below(kControlCount))});
          round.events.push_back({tick, EventKind::Resume, 0, Control::Up});
        }
      }
      // The jump can pass length: a round of length 100 at tick 40 with a jump of 30000 ends at
      // tick 30040.
      if (chance(2)) tick += static_cast<uint32_t>(below(chance(50) ? 200 : 40000));  // a long quiet stretch
    }
    const bool last = n + 1 == rounds;
    // This applies only if the last planned round is reached. A match won earlier ends normally
    // even with cutShort.
    if (shape.cutShort && last) {
      r.rounds.push_back(std::move(round));
      return r;
    }
    round.finished = true;
    round.end.tick = tick;
    // Only the two win outcomes add to the score; the other two leave wins unchanged.
    round.end.outcome = static_cast<RoundOutcome>(below(4));
    if (round.end.outcome == RoundOutcome::Player1Won) ++wins[0];
    if (round.end.outcome == RoundOutcome::Player2Won) ++wins[1];
    round.end.wins = wins;
    r.rounds.push_back(std::move(round));
  }
  r.ended = true;
  // Without a winner within the drawn number of rounds, the match ends by quitting or leaving to
  // the menu, with equal chance.
  r.endReason = (wins[0] == kWinsForMatch || wins[1] == kWinsForMatch) ? MatchEndReason::Won
                : chance(50)                                           ? MatchEndReason::Quit
                                                                       : MatchEndReason::LeftToMenu;
  return r;
}

}  // namespace zemblox::replay::test
