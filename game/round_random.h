// The random numbers of one round, from its 64-bit seed alone.
//
// A replay or a network peer rebuilds a round from its seed and its inputs, possibly in another
// build of the game, so every step here is written out in full rather than left to a standard
// library's distributions, whose output differs between implementations:
//   the generator is SplitMix64: state += 0x9E3779B97F4A7C15, then the output is the state mixed
//   by z = (z ^ z >> 30) * 0xBF58476D1CE4E5B9; z = (z ^ z >> 27) * 0x94D049BB133111EB; z ^ z >> 31;
//   Below(n) draws x until x >= (2^64 - n) mod n and answers x mod n, which is exactly uniform.
#pragma once

#include <cstdint>

namespace zemblox {

class RoundRandom {
 public:
  explicit RoundRandom(uint64_t seed = 0) : state_(seed) {}

  uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // The whole generator, for a state that must compare or hash equal on two machines.
  uint64_t state() const { return state_; }

  // Uniform in 0..n-1; 0 (and nothing drawn) when n < 1.
  int32_t Below(int32_t n) {
    if (n < 1) return 0;
    const uint64_t range = static_cast<uint64_t>(n);
    const uint64_t skip = (0 - range) % range;  // 2^64 mod n: the uneven tail of the 64-bit range
    uint64_t x = Next();
    while (x < skip) x = Next();
    return static_cast<int32_t>(x % range);
  }

 private:
  uint64_t state_;
};

}  // namespace zemblox
