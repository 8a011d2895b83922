#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "replay/replay_format.h"
#include "replay/replay_writer.h"

namespace zemblox::replay {
namespace {

// Plays `rounds` rounds of 500 ticks each into the writer (player 1 wins every round), with a
// checksum every 30 ticks, then `extraTicks` of a further round that is never finished.
void Record(ReplayWriter& w, int rounds, uint32_t extraTicks) {
  for (int n = 0; n <= rounds; ++n) {
    const auto wins = static_cast<uint8_t>(n);
    w.BeginRound({static_cast<uint64_t>(n) + 100, {wins, 0}, {}});
    const uint32_t ticks = n < rounds ? 500 : extraTicks;
    for (uint32_t t = 0; t <= ticks; ++t) {
      if (t % 30 == 0) w.Checksum(t, t * 7 + n);
      if (t % 33 == 10) w.Clock(t);
      if (t % 20 == 5) w.Press(t, t % 2, Control::Bomb);
      if (t % 20 == 6) w.Release(t, t % 2, Control::Bomb);
    }
    if (n < rounds) w.EndRound({ticks, RoundOutcome::Player1Won, {static_cast<uint8_t>(wins + 1), 0}});
  }
}

std::string TempPath(const char* name) {
  const std::string path = ::testing::TempDir() + name;
  std::remove(path.c_str());
  return path;
}

// The game may die at any moment without a word: what is on disk is every finished round and
// the round in progress up to its last checksum.
TEST(ReplayWriter, AKilledGameLeavesItsFinishedRoundsAndMostOfTheLast) {
  const std::string path = TempPath("replay_killed.zrp");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplayWriter w(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644), {"v1", 5});
    Record(w, 3, 200);
    ::raise(SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  const Replay r = ReadReplayFile(path, "v1");
  EXPECT_FALSE(r.ended);
  ASSERT_EQ(r.rounds.size(), 4u);
  for (int n = 0; n < 3; ++n) {
    EXPECT_TRUE(r.rounds[n].finished);
    EXPECT_EQ(r.rounds[n].end.wins[0], n + 1);
    EXPECT_EQ(r.rounds[n].checksums.size(), 17u);  // ticks 0, 30, ... 480
  }
  const RoundRecord& last = r.rounds[3];
  EXPECT_FALSE(last.finished);
  // The checksum at 180 opened the block still in the writer's hands; all before it is there.
  ASSERT_FALSE(last.checksums.empty());
  EXPECT_EQ(last.checksums.back().tick, 150u);
  ASSERT_FALSE(last.events.empty());
  EXPECT_EQ(last.events.back().tick, 175u);  // the clock, the last event before tick 180
  std::remove(path.c_str());
}

// Closing without ending the round (the machine was torn down) still hands over all of it.
TEST(ReplayWriter, DestroyedMidRoundKeepsTheWholeRoundSoFar) {
  const std::string path = TempPath("replay_destroyed.zrp");
  {
    ReplayWriter w(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644), {"v1", 5});
    Record(w, 1, 200);
  }
  const Replay r = ReadReplayFile(path, "v1");
  ASSERT_EQ(r.rounds.size(), 2u);
  EXPECT_EQ(r.rounds[1].checksums.back().tick, 180u);
  EXPECT_EQ(r.rounds[1].events.back().tick, 186u);
  std::remove(path.c_str());
}

TEST(ReplayWriter, AFullDiskStopsTheRecordingNotTheGame) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full here";
  ReplayWriter w(fd, {"v1", 5});
  EXPECT_TRUE(w.failed());
  EXPECT_NE(w.error().find("cannot write the replay file"), std::string::npos) << w.error();
  EXPECT_NO_THROW(Record(w, 2, 100));
  EXPECT_NO_THROW(w.EndRound({100, RoundOutcome::Abandoned, {2, 0}}));
  EXPECT_NO_THROW(w.EndMatch(MatchEndReason::Quit));
  EXPECT_TRUE(w.failed());
}

}  // namespace
}  // namespace zemblox::replay
