// Two network matches in one process, joined over the loopback interface, each with a shell that
// records what it was asked to show: the round flow, pause and leaving as both players see them.
#include "game/net_game.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "game/virtual_keys.h"

namespace zemblox {
namespace {

constexpr KeyBindings kKeys{{{84, 71, 70, 72, 81}, {38, 40, 37, 39, 107}}};

struct Shell : NetShell {
  std::vector<int32_t> banners;
  std::vector<int> pauses;  // who paused, at each pause picture
  std::vector<BattleState> frames;
  std::vector<std::string> messages;
  int closed = 0;
  int sounds = 0;
  void DrawHeader(const BattleState&) override {}
  void DrawFrame(const BattleState& b) override { frames.push_back(b); }
  void DrawRoundBanner(int32_t band) override { banners.push_back(band); }
  void DrawPauseBanner(int pausedBy, int) override { pauses.push_back(pausedBy); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void Plaing(int32_t) override { ++sounds; }
  void SetTickInterval(double) override {}
  void Closed() override { ++closed; }
};

class Pair : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto host = net::Session::Host(0, {"test"}, 42, &error);
    ASSERT_TRUE(host) << error;
    const uint16_t port = host->port();
    auto join = net::Session::Join({"127.0.0.1", port}, {"test"}, &error);
    ASSERT_TRUE(join) << error;
    games[0] = std::make_unique<NetGame>(std::move(host), shells[0], kKeys);
    games[1] = std::make_unique<NetGame>(std::move(join), shells[1], kKeys);
  }

  // Both timers, a few milliseconds apart, until done() or about ten seconds.
  bool RunUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
      if (done()) return true;
      for (auto& g : games) g->Timer();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  // For what must not happen: some ticks on both sides, a few round trips of the loopback.
  void RunFor(int iterations) {
    for (int i = 0; i < iterations; ++i) {
      for (auto& g : games) g->Timer();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  bool Both(NetGame::Phase p) const { return games[0]->phase() == p && games[1]->phase() == p; }
  void Press(int side, uint16_t key) {
    games[side]->KeyDown(key);
    games[side]->KeyUp(key);
  }

  Shell shells[2];
  std::unique_ptr<NetGame> games[2];
};

TEST_F(Pair, RoundsEndAliveOnBothSidesAndTheHostStartsTheNext) {
  ASSERT_TRUE(RunUntil([&] { return Both(NetGame::Phase::Playing); }));
  EXPECT_EQ(games[0]->LocalPlayer(), 0);
  EXPECT_EQ(games[1]->LocalPlayer(), 1);
  // Player 1 drops a bomb where it stands and stays: it dies, the clock drops to its last
  // seconds, and the round goes to player 2 on both machines.
  games[0]->KeyDown('Q');
  ASSERT_TRUE(RunUntil([&] { return Both(NetGame::Phase::RoundOver); }));
  games[0]->KeyUp('Q');
  ASSERT_EQ(shells[0].banners, std::vector<int32_t>{BandPlayer2Won});
  ASSERT_EQ(shells[1].banners, std::vector<int32_t>{BandPlayer2Won});
  EXPECT_GT(shells[0].sounds, 0);
  EXPECT_EQ(shells[0].sounds, shells[1].sounds) << "each blast and death heard once on each side";

  // Only the host's Enter goes on.
  Press(1, VK_RETURN);
  RunFor(60);
  EXPECT_TRUE(Both(NetGame::Phase::RoundOver));
  Press(0, VK_RETURN);
  ASSERT_TRUE(RunUntil([&] { return Both(NetGame::Phase::Playing) && games[1]->round() == 2; }));
  for (auto& g : games) {
    EXPECT_EQ(g->round(), 2);
    EXPECT_EQ(g->sim().battle().players[0].wins, 0);
    EXPECT_EQ(g->sim().battle().players[1].wins, 1);
  }
}

TEST_F(Pair, PauseHoldsBothOnOneStateAndOnlyThePauserResumes) {
  ASSERT_TRUE(RunUntil([&] { return Both(NetGame::Phase::Playing); }));
  games[1]->KeyDown(VK_LEFT);  // player 2 walks, so the state moves on every tick
  RunUntil([&] { return games[0]->sim().battle().players[1].x < 270; });
  Press(1, VK_ESCAPE);
  ASSERT_TRUE(RunUntil([&] { return games[0]->Paused() && !shells[0].pauses.empty(); }));
  // Both settle on the same picture: the last frame drawn under the pause is the same state.
  RunFor(60);
  ASSERT_FALSE(shells[0].frames.empty());
  ASSERT_FALSE(shells[1].frames.empty());
  EXPECT_EQ(shells[0].frames.back(), shells[1].frames.back());
  EXPECT_EQ(shells[0].pauses.back(), 1);
  EXPECT_EQ(shells[1].pauses.back(), 1);

  Press(0, VK_RETURN);
  RunFor(60);
  EXPECT_TRUE(games[0]->Paused() && games[1]->Paused()) << "the host resumed the joiner's pause";
  Press(1, VK_RETURN);
  ASSERT_TRUE(RunUntil([&] { return !games[0]->Paused() && !games[1]->Paused(); }));
  games[1]->KeyUp(VK_LEFT);

  // F10 leaves only where play stands still: in the pause, for both.
  Press(0, VK_F10);
  EXPECT_EQ(shells[0].closed, 0);
  Press(0, VK_ESCAPE);
  Press(0, VK_F10);
  EXPECT_EQ(shells[0].closed, 1);
  ASSERT_TRUE(RunUntil([&] { return games[1]->phase() == NetGame::Phase::Ended; }));
  ASSERT_EQ(shells[1].messages.size(), 1u);
  EXPECT_EQ(shells[1].messages[0], "The other player has left the match.");
}

}  // namespace
}  // namespace zemblox
