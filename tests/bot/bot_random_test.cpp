// The bot's dice must give the same numbers on every machine and build: the arena's figures and
// any recorded bot match depend on it.
#include <gtest/gtest.h>

#include <array>

#include "bot/bot_random.h"

namespace zemblox::bot {
namespace {

TEST(BotRandom, IsSplitMix64) {
  BotRandom r(0);
  EXPECT_EQ(r.Next(), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(r.Next(), 0x6E789E6AA1B965F4ull);
  EXPECT_EQ(r.Next(), 0x06C45D188009454Full);
}

TEST(BotRandom, BelowCoversItsRangeEvenly) {
  BotRandom r(42);
  std::array<int, 7> seen{};
  constexpr int kDraws = 70000;
  for (int i = 0; i < kDraws; ++i) {
    const int32_t v = r.Below(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
    ++seen[v];
  }
  for (int count : seen) EXPECT_NEAR(count, kDraws / 7, kDraws / 70);
  BotRandom one(5);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(one.Below(1), 0);
}

}  // namespace
}  // namespace zemblox::bot
