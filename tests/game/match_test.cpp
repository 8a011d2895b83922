// Whole matches on the machine alone, with scripted players: no window, no timers, no files.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/game_machine.h"
#include "game/virtual_keys.h"
#include "tests/game/recording_shell.h"

namespace zemblox {
namespace {

using test::RecordingShell;

// Runs the battle timers as the window would: a clock event every 33 ticks, until the round is
// over. Returns false when the round does not end within the clock's five minutes.
bool PlayRoundToItsEnd(GameMachine& machine, const std::function<void(int tick)>& hands = {}) {
  for (int tick = 1; tick <= 301 * 34; ++tick) {
    if (hands) hands(tick);
    machine.BattleTick();
    if (tick % 33 == 0) machine.ClockTick();
    if (machine.screenState() != stBattle) return true;
  }
  return false;
}

// The loser of every round drops a bomb at its feet and stays there; the other player waits.
TEST(Match, FirstToFiveWinsEndsTheMatchForEitherPlayer) {
  for (int winner : {0, 1}) {
    SCOPED_TRACE("winner: player " + std::to_string(winner + 1));
    const int loser = 1 - winner;
    RecordingShell shell;
    GameMachine machine(shell, test::CountingSeeds{});
    const uint16_t loserBomb = shell.file[static_cast<size_t>(loser)].bomb;

    machine.KeyDown(VK_RETURN);  // the first line of the menu
    int rounds = 0;
    while (machine.screenState() == stBattle && rounds < 10) {
      ++rounds;
      shell.Take();
      ASSERT_TRUE(PlayRoundToItsEnd(machine, [&](int tick) {
        if (tick == 1) machine.KeyDown(loserBomb);
        if (tick == 2) machine.KeyUp(loserBomb);
      }));
      ASSERT_EQ(machine.screenState(), stRoundOver);
      EXPECT_EQ(shell.requests.back(),
                "banner " + std::to_string(winner == 0 ? BandPlayer1Won : BandPlayer2Won));
      EXPECT_EQ(machine.battle().players[static_cast<size_t>(winner)].wins, rounds);
      shell.Take();
      machine.KeyDown(VK_RETURN);
    }
    EXPECT_EQ(rounds, kWinsForMatch);
    EXPECT_EQ(machine.screenState(), stMenu);
    EXPECT_EQ(shell.Take(), std::vector<std::string>{"menu 1"});
    EXPECT_EQ(machine.battle().players[static_cast<size_t>(winner)].wins, kWinsForMatch);
    EXPECT_EQ(machine.battle().players[static_cast<size_t>(loser)].wins, 0);
    EXPECT_FALSE(shell.tickRunning || shell.clockRunning);

    // A further Enter starts a new match from nothing.
    machine.KeyDown(VK_RETURN);
    EXPECT_EQ(machine.screenState(), stBattle);
    EXPECT_EQ(machine.battle().players[static_cast<size_t>(winner)].wins, 0);
  }
}

// What an observer of the machine writes down is all that a match is made of: fed back into a
// fresh machine, it plays the same match to the same state.
class Recorder : public GameObserver {
 public:
  struct Entry {
    enum Kind { Round, Press, Release, Tick, Clock } kind;
    int32_t tick;
    int player;
    Control control;
    uint64_t seed;
  };
  std::vector<Entry> log;

  void RoundStarted(uint64_t seed) override { log.push_back({Entry::Round, 0, 0, Control::Up, seed}); }
  void ControlPressed(int32_t tick, int player, Control c) override {
    log.push_back({Entry::Press, tick, player, c, 0});
  }
  void ControlReleased(int32_t tick, int player, Control c) override {
    log.push_back({Entry::Release, tick, player, c, 0});
  }
  void BattleTicked(int32_t tick) override { log.push_back({Entry::Tick, tick, 0, Control::Up, 0}); }
  void ClockTicked(int32_t tick) override { log.push_back({Entry::Clock, tick, 0, Control::Up, 0}); }
};

TEST(Match, ARecordedMatchPlaysAgainFromItsSeedsAndControls) {
  RecordingShell shell;
  std::mt19937 clockSeeds(12345);
  GameMachine live(shell, [&] { return (uint64_t{clockSeeds()} << 32) | clockSeeds(); });
  Recorder recorder;
  live.SetObserver(&recorder);

  // Two players hammering their keys at random, pausing now and then, for three rounds.
  std::mt19937 hands(99);
  const KeyBindings keys = shell.file;
  std::vector<BattleState> endOfRound;
  live.KeyDown(VK_RETURN);
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(PlayRoundToItsEnd(live, [&](int) {
      const KeyBinding& k = keys[hands() % 2];
      const uint16_t all[] = {k.up, k.down, k.left, k.right, k.bomb};
      const uint16_t key = all[hands() % 5];
      hands() % 3 ? live.KeyDown(key) : live.KeyUp(key);
      if (hands() % 500 == 0) {
        live.KeyDown(VK_ESCAPE);
        live.KeyDown(VK_RETURN);
      }
    }));
    endOfRound.push_back(live.battle());
    if (round < 2) live.KeyDown(VK_RETURN);
  }
  ASSERT_GT(recorder.log.size(), 1000u);

  RecordingShell replayShell;
  std::vector<uint64_t> seeds;
  for (const auto& e : recorder.log) {
    if (e.kind == Recorder::Entry::Round) seeds.push_back(e.seed);
  }
  size_t nextSeed = 0;
  GameMachine replay(replayShell, [&] { return seeds.at(nextSeed++); });
  std::vector<BattleState> replayedEnds;
  for (const auto& e : recorder.log) {
    switch (e.kind) {
      case Recorder::Entry::Round:
        if (replay.screenState() == stRoundOver) replayedEnds.push_back(replay.battle());
        replay.KeyDown(VK_RETURN);
        break;
      case Recorder::Entry::Press:
        replay.PressControl(e.player, e.control);
        break;
      case Recorder::Entry::Release:
        replay.ReleaseControl(e.player, e.control);
        break;
      case Recorder::Entry::Tick:
        replay.BattleTick();
        break;
      case Recorder::Entry::Clock:
        replay.ClockTick();
        break;
    }
    // The replay stands where the live match stood when this was written down.
    if (e.kind == Recorder::Entry::Tick) {
      ASSERT_EQ(replay.roundTick(), e.tick);
    }
  }
  replayedEnds.push_back(replay.battle());
  ASSERT_EQ(replayedEnds.size(), endOfRound.size());
  for (size_t i = 0; i < endOfRound.size(); ++i)
    EXPECT_TRUE(replayedEnds[i] == endOfRound[i]) << "round " << i + 1;
  EXPECT_EQ(replayShell.sounds, shell.sounds);
}

}  // namespace
}  // namespace zemblox
