/*
 * Keeps one Mersenne Twister, reseeded by SeedRandom from clock ticks, and draws uniform integers
 * from it for Random.
 */
#include "random.h"

#include <chrono>
#include <random>

namespace zemblox {
namespace {
std::mt19937& Generator() {
  static std::mt19937 generator;
  return generator;
}
}  // namespace

void SeedRandom() {
  const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  std::seed_seq seed{static_cast<uint32_t>(ticks), static_cast<uint32_t>(static_cast<uint64_t>(ticks) >> 32)};
  Generator().seed(seed);
}

int32_t Random(int32_t n) {
  // A count below 1 has no range 0..n-1, so 0 comes back.
  if (n < 1) return 0;
  std::uniform_int_distribution<int32_t> draw(0, n - 1);
  return draw(Generator());
}

}  // namespace zemblox
