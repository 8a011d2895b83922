// The round generator must give the same numbers in every build: its outputs are pinned here,
// worked out independently of this code.
#include "game/round_random.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace zemblox {
namespace {

TEST(RoundRandom, KnownOutputs) {
  RoundRandom zero(0);
  EXPECT_EQ(zero.Next(), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(zero.Next(), 0x6E789E6AA1B965F4ull);
  EXPECT_EQ(zero.Next(), 0x06C45D188009454Full);

  struct Case {
    uint64_t seed;
    int32_t n;
    std::vector<int32_t> draws;
  };
  const Case cases[] = {
      {20261216, 19, {0, 10, 17, 14, 4, 2, 3, 6, 13, 13, 14, 7}},
      {20261216, 5, {0, 4, 4, 4, 4, 1, 1, 1, 4, 0, 1, 0}},
      {1, 2, {1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    RoundRandom r(c.seed);
    std::vector<int32_t> got;
    for (size_t i = 0; i < c.draws.size(); ++i) got.push_back(r.Below(c.n));
    EXPECT_EQ(got, c.draws) << "seed " << c.seed << ", n " << c.n;
  }
}

TEST(RoundRandom, BelowStaysInRangeAndDrawsNothingForAnEmptyRange) {
  RoundRandom a(5), b(5);
  EXPECT_EQ(a.Below(0), 0);
  EXPECT_EQ(a.Below(-3), 0);
  EXPECT_EQ(a.Below(1), 0);
  b.Next();  // Below(1) draws, the two empty ranges do not
  EXPECT_EQ(a.Next(), b.Next());

  std::array<int, 19> seen{};
  RoundRandom r(42);
  for (int i = 0; i < 19000; ++i) {
    const int32_t v = r.Below(19);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 19);
    ++seen[static_cast<size_t>(v)];
  }
  // Each value near its 1000; a reduction that favoured some values would stray far further.
  for (int count : seen) EXPECT_NEAR(count, 1000, 150);
}

}  // namespace
}  // namespace zemblox
