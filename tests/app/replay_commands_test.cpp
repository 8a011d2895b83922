// The headless replay check as the command line runs it: what it prints where, and its status,
// for a good recording, one the rules no longer agree with, and files it must refuse.
#include "app/replay_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "replay/replay_format.h"
#include "zemblox_version.h"

namespace zemblox {
namespace {

namespace fs = std::filesystem;

const std::string kFixture = std::string(ZEMBLOX_FIXTURES) + "/left_in_third_round.zrp";

struct Output {
  int status;
  std::string out, err;
};

// Reads back everything written to a tmpfile: it rewinds to the start first, then reads byte by
// byte to EOF, and closes the stream itself, so each FILE handed to it is used only once.
std::string Drain(std::FILE* f) {
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  std::fclose(f);
  return s;
}

// Fresh temporary streams stand in for stdout and stderr, so the test sees exactly what the
// command printed to each, together with its return status.
Output Check(const std::string& file) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = CheckReplayCommand(file, out, err);
  return {status, Drain(out), Drain(err)};
}

class ReplayCheckCommand : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "zemblox-check.XXXXXX").string();
    // mkdtemp replaces the six X's in the buffer with a unique suffix and creates the directory;
    // t.data() gives it the writable buffer it edits in place.
    dir = mkdtemp(t.data());
  }
  // Removes the directory with every file Write put in it.
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(ReplayCheckCommand, AGoodRecordingSumsUpOnOneLine) {
  const Output o = Check(kFixture);
  EXPECT_EQ(o.status, 0);
  // The fixture has three rounds with two wins for player 1 and 894 ticks in all.
  EXPECT_EQ(o.out, "rounds 3 wins 2:0 ticks 894\n");
  EXPECT_EQ(o.err, "");
}

TEST_F(ReplayCheckCommand, ARecordingTheRulesDisagreeWithNamesTheRoundAndTick) {
  replay::Replay match = replay::ReadReplayFile(kFixture, kVersion);
  ASSERT_GE(match.rounds[1].checksums.size(), 3u);
  const uint32_t tick = match.rounds[1].checksums[2].tick;
  // Flipping the lowest bit of the second round's third stored checksum makes that round disagree
  // with the replay exactly at that checksum's tick; the message counts rounds from 1, hence
  // "round 2".
  match.rounds[1].checksums[2].value ^= 1;
  const Output o = Check(Write("changed.zrp", replay::EncodeReplay(match)));
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "round 2 differs from the recording at tick " + std::to_string(tick) + "\n");
}

TEST_F(ReplayCheckCommand, FilesItCannotPlayGetOneLineAndStatus1) {
  std::ifstream in(kFixture, std::ios::binary);
  const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  replay::Replay other = replay::ReadReplayFile(kFixture, kVersion);
  other.header.gameVersion = "0.9";
  std::vector<uint8_t> flipped = good;
  flipped[flipped.size() / 2] ^= 0x40;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"cut.zrp", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2) + 3)},
      {"flipped.zrp", flipped},
      {"other-version.zrp", replay::EncodeReplay(other)},
      {"text.zrp", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'}},
      {"empty.zrp", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    const Output o = Check(path);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    // Each refusal is a single stderr line that starts with the program name and the path, with
    // nothing on stdout.
    EXPECT_TRUE(o.err.starts_with("zemblox: " + path + ": ")) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
  // A path that does not exist is refused the same way: status 1 and one line on stderr.
  const Output missing = Check((dir / "none.zrp").string());
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
}

}  // namespace
}  // namespace zemblox
