// Matches played on the machine by scripted players, recorded live into files by the recorder,
// then read back and played on a fresh machine: the battle is the same at every tick.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bot/bot_random.h"
#include "bot/steering.h"
#include "game/machine_playback.h"
#include "game/machine_rounds.h"
#include "game/match_recorder.h"
#include "game/virtual_keys.h"
#include "replay/replay_folder.h"
#include "replay/replay_format.h"
#include "replay/replay_playback.h"
#include "tests/game/recording_shell.h"
#include "tests/game/scripted_players.h"

namespace zemblox {
namespace {

namespace fs = std::filesystem;
using test::RecordingShell;
using test::RoundStates;
using test::ScriptedPlayers;
using test::WithoutKeys;

struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string t = (fs::temp_directory_path() / "zemblox-rec.XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempFolder() { fs::remove_all(path); }
};

// Plays the file on a fresh machine and compares every tick with what the live game went through.
void ExpectSameAtEveryTick(const std::string& file, const std::vector<RoundStates>& live) {
  SCOPED_TRACE(file);
  const replay::Replay match = replay::ReadReplayFile(file, "test 1");
  ASSERT_EQ(match.rounds.size(), live.size());
  MachinePlayback playback;
  for (size_t r = 0; r < live.size(); ++r) {
    replay::RoundCursor cursor(match.rounds[r]);
    auto differs = cursor.Begin(playback);
    for (size_t t = 0;; ++t) {
      ASSERT_FALSE(differs) << "round " << r + 1 << " checksum differs at tick " << differs->tick;
      ASSERT_LT(t, live[r].size()) << "round " << r + 1 << " runs longer than it did";
      ASSERT_EQ(WithoutKeys(playback.battle()), live[r][t]) << "round " << r + 1 << " tick " << t;
      if (cursor.Done()) break;
      differs = cursor.Step(playback);
    }
  }
}

TEST(MatchRecording, EveryMatchPlaysBackTheSameAtEveryTick) {
  TempFolder folder;
  RecordingShell shell;
  GameMachine machine(shell, test::CountingSeeds{});
  int64_t now = 1'800'000'000;
  MatchRecorder recorder(machine, folder.path.string(), "test 1", [&] { return now++; });
  machine.SetObserver(&recorder);
  ScriptedPlayers players(machine, shell.file, 2026);

  // A match played to its fifth win.
  std::vector<RoundStates> won;
  machine.KeyDown(VK_RETURN);
  while (machine.screenState() == stBattle && won.size() < 60) {
    won.push_back(players.PlayRound());
    players.NextRound();
  }
  ASSERT_EQ(machine.screenState(), stMenu);
  const std::string wonFile = recorder.path();

  // One more in the same run, left from the pause in its third round: it must play the same on
  // a fresh machine, whatever the first match left behind.
  std::vector<RoundStates> left;
  machine.KeyDown(VK_RETURN);
  for (int r = 0; r < 3; ++r) {
    left.push_back(players.PlayRound(r == 2 ? 200 : 1 << 30));
    if (r < 2) players.NextRound();
  }
  if (machine.screenState() != stPaused) machine.KeyDown(VK_ESCAPE);
  machine.KeyDown(VK_F10);
  ASSERT_EQ(machine.screenState(), stMenu);
  const std::string leftFile = recorder.path();

  // And one the game is closed in, mid-round.
  std::vector<RoundStates> quit;
  machine.KeyDown(VK_RETURN);
  quit.push_back(players.PlayRound(95));
  recorder.Close();
  const std::string quitFile = recorder.path();

  EXPECT_EQ(recorder.error(), "");
  EXPECT_GE(players.deaths, 5) << "the players should die now and then";
  EXPECT_GE(players.pauses, 5);
  EXPECT_EQ(replay::ListReplays(folder.path.string()),
            (std::vector<std::string>{quitFile, leftFile, wonFile}));

  ExpectSameAtEveryTick(wonFile, won);
  ExpectSameAtEveryTick(leftFile, left);
  ExpectSameAtEveryTick(quitFile, quit);

  const replay::Replay wonMatch = replay::ReadReplayFile(wonFile, "test 1");
  EXPECT_TRUE(wonMatch.ended);
  EXPECT_EQ(wonMatch.endReason, replay::MatchEndReason::Won);
  const replay::Replay leftMatch = replay::ReadReplayFile(leftFile, "test 1");
  EXPECT_EQ(leftMatch.endReason, replay::MatchEndReason::LeftToMenu);
  EXPECT_EQ(leftMatch.rounds.back().end.outcome, replay::RoundOutcome::Abandoned);
  const replay::Replay quitMatch = replay::ReadReplayFile(quitFile, "test 1");
  EXPECT_EQ(quitMatch.endReason, replay::MatchEndReason::Quit);

  // The headless check sums the won match up as the game ended it.
  MachinePlayback again;
  const replay::MatchCheck check = replay::PlayMatch(wonMatch, again);
  ASSERT_FALSE(check.failedRound);
  const BattleState& last = won.back().back();
  EXPECT_EQ(check.wins, (std::array<int32_t, 2>{last.players[0].wins, last.players[1].wins}));
  uint64_t ticks = 0;
  for (const RoundStates& r : won) ticks += r.size() - 1;
  EXPECT_EQ(check.ticks, ticks);
}

// A folder that cannot hold the file costs the recording, never the game.
// The computer presses through the machine like anyone else: a match it plays is recorded with
// its presses and checks out on a machine that knows nothing of bots.
TEST(MatchRecording, AMatchOfTheComputerChecksOutFromItsFile) {
  TempFolder folder;
  MachineRounds rounds;
  int64_t now = 1'800'000'000;
  MatchRecorder recorder(rounds.machine(), folder.path.string(), "test 1", [&] { return now++; });
  rounds.machine().SetObserver(&recorder);
  auto one = bot::MakeSteering(bot::SteeringKind::Hard, 0, 3, rounds.PressFor(0));
  auto two = bot::MakeSteering(bot::SteeringKind::Normal, 1, 4, rounds.PressFor(1));
  std::array<int32_t, 2> wins{};
  int played = 0;
  int presses = 0;
  while (wins[0] < kWinsForMatch && wins[1] < kWinsForMatch && played < 40) {
    rounds.Play(bot::DeriveSeed(17, uint64_t(played)), {one.get(), two.get()});
    ++played;
    wins = {rounds.battle().players[0].wins, rounds.battle().players[1].wins};
    for (const replay::InputEvent& e : recorder.round().events) presses += e.kind == replay::EventKind::Press;
  }
  ASSERT_TRUE(wins[0] == kWinsForMatch || wins[1] == kWinsForMatch);
  rounds.machine().KeyDown(VK_RETURN);  // the banner of the last round: back to the menu
  ASSERT_EQ(rounds.machine().screenState(), stMenu);
  EXPECT_EQ(recorder.error(), "");
  EXPECT_GT(presses, 20 * played);

  const replay::Replay match = replay::ReadReplayFile(recorder.path(), "test 1");
  ASSERT_EQ(match.rounds.size(), size_t(played));
  MachinePlayback playback;
  const replay::MatchCheck check = replay::PlayMatch(match, playback);
  EXPECT_FALSE(check.failedRound) << replay::CheckLine(check);
  EXPECT_EQ(check.wins, wins);
}

TEST(MatchRecording, AFolderThatRefusesTheFileLeavesTheGamePlaying) {
  TempFolder folder;
  const fs::path blocked = folder.path / "not-a-folder";
  {
    std::FILE* f = std::fopen(blocked.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
  }
  RecordingShell shell;
  GameMachine machine(shell, test::CountingSeeds{});
  MatchRecorder recorder(machine, blocked.string(), "test 1");
  machine.SetObserver(&recorder);
  ScriptedPlayers players(machine, shell.file, 5);
  machine.KeyDown(VK_RETURN);
  const RoundStates states = players.PlayRound();
  EXPECT_EQ(machine.screenState(), stRoundOver);
  EXPECT_NE(recorder.error(), "");
  // The round is still kept for the instant replay.
  ASSERT_TRUE(recorder.HasRound());
  EXPECT_EQ(replay::RoundTicks(recorder.round()) + 1, states.size());
}

// Only the newest matches are kept.
TEST(MatchRecording, KeepsTheNewestFifty) {
  TempFolder folder;
  RecordingShell shell;
  GameMachine machine(shell, test::CountingSeeds{});
  int64_t now = 1'800'000'000;
  MatchRecorder recorder(machine, folder.path.string(), "test 1", [&] { return now += 60; });
  machine.SetObserver(&recorder);
  std::vector<std::string> made;
  for (int n = 0; n < 53; ++n) {
    machine.KeyDown(VK_RETURN);
    machine.KeyDown(VK_ESCAPE);
    machine.KeyDown(VK_F10);
    made.push_back(recorder.path());
  }
  const auto kept = replay::ListReplays(folder.path.string());
  ASSERT_EQ(kept.size(), replay::kKeptReplays);
  EXPECT_EQ(kept.front(), made.back());
  EXPECT_EQ(kept.back(), made[3]);
}

}  // namespace
}  // namespace zemblox
