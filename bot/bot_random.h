// The computer player's own dice: a small generator whose every number follows from its seed,
// so a bot's game is the same on every machine and every build.
#pragma once

#include <cstdint>

namespace zemblox::bot {

// SplitMix64: a 64-bit counter pushed through a fixed mixing function.
class BotRandom {
 public:
  explicit BotRandom(uint64_t seed = 0) : state_(seed) {}

  uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // 0..n-1 from the top 32 bits, scaled by a multiply (n > 0); the bias is below 2^-32 * n.
  int32_t Below(int32_t n) {
    const uint64_t top = Next() >> 32;
    return static_cast<int32_t>((top * static_cast<uint64_t>(n)) >> 32);
  }

  // True with the given chance in thousandths.
  bool PerMille(int32_t chance) { return chance > 0 && Below(1000) < chance; }

 private:
  uint64_t state_;
};

// A seed for the k-th part of something seeded with `seed` (a round, a player, the arena).
inline uint64_t DeriveSeed(uint64_t seed, uint64_t k) {
  BotRandom r(seed ^ (0xD1B54A32D192ED03ull * (k + 1)));
  return r.Next();
}

}  // namespace zemblox::bot
