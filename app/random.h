// The game's one random generator, seeded once at start-up from a high-resolution clock.
#pragma once

#include <cstdint>

namespace zemblox {

void SeedRandom();
int32_t Random(int32_t n);  // uniform in 0..n-1; 0 when n < 1

}  // namespace zemblox
