/*
 * Tests how replay files are named, listed, created and pruned in a replays folder. The name tests
 * check ReplayFileName and ParseReplayFileName against each other, including which look-alike
 * names are refused and how parsed names are ordered. The ReplayFolderOnDisk fixture gives each
 * test a fresh folder under the gtest temp dir. The disk tests check four things: CreateReplayFile
 * makes the folder, numbers files made in the same second and skips a planted symlink; ListReplays
 * returns only well-formed regular files, newest first; PruneReplays removes only listed replays
 * and spares a given file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "replay/replay_folder.h"
#include "replay/replay_format.h"

namespace zemblox::replay {
namespace {

namespace fs = std::filesystem;

// Builds a broken-down time by hand so that names can be checked without depending on the time
// zone. std::tm counts years from 1900 and months from 0, so Local(2026, 12, ...) gives tm_year
// 126 and tm_mon 11; every other field stays zero.
std::tm Local(int y, int mo, int d, int h, int mi, int s) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return t;
}

TEST(ReplayFolder, NamesByDateAndTime) {
  // The first file of a second has no number, and later ones get an underscore and an unpadded
  // count. Every date and time field is padded to two digits, as 7:05 becoming 07-05.
  EXPECT_EQ(ReplayFileName(Local(2026, 12, 16, 7, 5, 33), 1), "2026-12-16_07-05-33.zrp");
  EXPECT_EQ(ReplayFileName(Local(2026, 1, 2, 23, 59, 0), 2), "2026-01-02_23-59-00_2.zrp");
  EXPECT_EQ(ReplayFileName(Local(2027, 3, 4, 0, 0, 9), 137), "2027-03-04_00-00-09_137.zrp");
}

TEST(ReplayFolder, OnlyOurOwnNamesAreRecognised) {
  const struct {
    const char* name;
    bool ours;
  } cases[] = {
      {"2026-12-16_07-05-33.zrp", true},
      {"2026-12-16_07-05-33_2.zrp", true},
      {"2026-12-16_07-05-33_9999.zrp", true},
      {"2026-12-16_07-05-33_1.zrp", false},  // the first of a second has no number
      {"2026-12-16_07-05-33_02.zrp", false},
      {"2026-12-16_07-05-33_10000.zrp", false},
      {"2026-12-16_07-05-33_.zrp", false},
      {"2026-12-16_07-05-33.zrp.tmp", false},
      {"2026-12-16_07-05-33.ZRP", false},
      {"2026-13-16_07-05-33.zrp", false},
      {"2026-12-16_24-05-33.zrp", false},
      {"2026-12-16 07-05-33.zrp", false},
      {"2026-12-16_07-05-3x.zrp", false},
      {"klava.ini", false},
      {".zrp", false},
      {"../2026-12-16_07-05-33.zrp", false},
  };
  // Each name must parse exactly when it is marked ours; the name is streamed so that a failing
  // case says which one it was.
  for (const auto& c : cases) EXPECT_EQ(ParseReplayFileName(c.name).has_value(), c.ours) << c.name;
  // The number is compared as a number: _9 sorts before _10 even though "10" is less than "9" as
  // text.
  EXPECT_LT(*ParseReplayFileName("2026-12-16_07-05-33_9.zrp"), *ParseReplayFileName("2026-12-16_07-05-33_10.zrp"));
  // The time is compared before the number, so _10 of one second is still older than the
  // unnumbered first file of the next second.
  EXPECT_LT(*ParseReplayFileName("2026-12-16_07-05-33_10.zrp"), *ParseReplayFileName("2026-12-16_07-05-34.zrp"));
}

class ReplayFolderOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of each test's own: CTest runs the cases of this fixture side by side.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and process id keep parallel runs apart. The replays folder sits one level
    // down so that removing its parent clears everything. Removing here also drops leftovers of an
    // earlier crashed run and leaves the replays folder absent, so tests can see it being created.
    dir_ = ::testing::TempDir() + "replay_folder_test_" + test->name() + "_" + std::to_string(::getpid()) + "/replays";
    fs::remove_all(fs::path(dir_).parent_path());
  }
  void TearDown() override { fs::remove_all(fs::path(dir_).parent_path()); }
  // Writes one byte; the stream creates the file only when the folder already exists, so callers
  // make the folder first.
  void Touch(const std::string& name) { std::ofstream(dir_ + "/" + name) << "x"; }
  // ListReplays yields full paths; these are cut to file names in the same order, so tests can
  // compare against expected names directly.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const std::string& p : ListReplays(dir_)) names.push_back(fs::path(p).filename().string());
    return names;
  }
  std::string dir_;
};

TEST_F(ReplayFolderOnDisk, TwoMatchesInOneSecondGetTwoFilesAndTheFolderIsMadeOnTheWay) {
  // A fixed instant is turned into local time with localtime_r, so the expected names hold in
  // whatever time zone the test runs.
  const std::time_t now = 1'797'000'000;
  std::tm local{};
  localtime_r(&now, &local);
  // Both calls fall in the same second and the folder does not exist yet. The first call must
  // create the folder and take the plain name; the second must find that name taken and use _2.
  const NewReplayFile a = CreateReplayFile(dir_, now);
  const NewReplayFile b = CreateReplayFile(dir_, now);
  ASSERT_GE(a.fd, 0);
  ASSERT_GE(b.fd, 0);
  ::close(a.fd);
  ::close(b.fd);
  EXPECT_EQ(fs::path(a.path).filename(), ReplayFileName(local, 1));
  EXPECT_EQ(fs::path(b.path).filename(), ReplayFileName(local, 2));
  EXPECT_TRUE(fs::path(a.path).is_absolute());
  // Newest first means the numbered file of the same second comes before the plain one.
  EXPECT_EQ(ListReplays(dir_), (std::vector<std::string>{b.path, a.path}));
}

TEST_F(ReplayFolderOnDisk, APlantedLinkIsNeverWrittenThrough) {
  const std::time_t now = 1'797'000'000;
  std::tm local{};
  localtime_r(&now, &local);
  fs::create_directories(dir_);
  const std::string victim = dir_ + "/../victim";
  std::ofstream(victim) << "keep";
  // The link takes the first name and points outside the folder. CreateReplayFile must pass over
  // it to _2, and the victim must keep its four bytes "keep".
  fs::create_symlink(victim, dir_ + "/" + ReplayFileName(local, 1));
  const NewReplayFile f = CreateReplayFile(dir_, now);
  ::close(f.fd);
  EXPECT_EQ(fs::path(f.path).filename(), ReplayFileName(local, 2));
  EXPECT_EQ(fs::file_size(victim), 4u);
}

TEST_F(ReplayFolderOnDisk, ListsNewestFirstAndKeepsTheNewestFifty) {
  fs::create_directories(dir_);
  std::vector<std::string> ours;
  // Sixty plain names, all at 10:00:00. The month cycles through 1 to 12 while the day advances
  // every twelve files, so i = 59 gives 2026-12-05 and all sixty names differ.
  for (int i = 0; i < 60; ++i) ours.push_back(ReplayFileName(Local(2026, 1 + i % 12, 1 + i / 12, 10, 0, 0), 1));
  // Two numbered files in one later second; by numeric order _10 is the newest of all, which the
  // check after sorting confirms.
  ours.push_back("2026-12-30_10-00-00_2.zrp");
  ours.push_back("2026-12-30_10-00-00_10.zrp");
  for (const std::string& n : ours) Touch(n);
  // Not ours, though some look close: they are neither listed nor removed.
  const std::vector<std::string> foreign = {"notes.txt", "2000-01-01_00-00-00.zrp.bak", "2000-01-01_00-00-00_01.zrp"};
  for (const std::string& n : foreign) Touch(n);
  // A folder and a symlink, each with a replay's name: neither may be listed, and both must
  // survive pruning.
  fs::create_directory(dir_ + "/2000-01-01_00-00-00.zrp");         // a folder with our kind of name
  fs::create_symlink(dir_ + "/notes.txt", dir_ + "/2000-01-02_00-00-00.zrp");  // a link with one

  std::vector<std::string> expected = ours;
  // Sorting by parsed key, greatest first, gives the order ListReplays must return.
  std::sort(expected.begin(), expected.end(),
            [](const auto& a, const auto& b) { return *ParseReplayFileName(a) > *ParseReplayFileName(b); });
  ASSERT_EQ(Names(), expected);
  EXPECT_EQ(expected.front(), "2026-12-30_10-00-00_10.zrp");

  // The file just made has the oldest name of all (the clock was set back): it stays anyway.
  const std::string spare = "2001-01-01_00-00-00.zrp";
  Touch(spare);
  // The spare has the oldest name but must be kept, so it takes one of the kKeptReplays places.
  // The newest kKeptReplays - 1 stay and are listed before it. The remaining ours.size() + 1 -
  // kKeptReplays files are removed and counted.
  EXPECT_EQ(PruneReplays(dir_, kKeptReplays, dir_ + "/" + spare), ours.size() + 1 - kKeptReplays);
  std::vector<std::string> kept(expected.begin(), expected.begin() + kKeptReplays - 1);
  kept.push_back(spare);
  EXPECT_EQ(Names(), kept);
  for (const std::string& n : foreign) EXPECT_TRUE(fs::exists(dir_ + "/" + n)) << n;
  EXPECT_TRUE(fs::is_directory(dir_ + "/2000-01-01_00-00-00.zrp"));
  EXPECT_TRUE(fs::is_symlink(dir_ + "/2000-01-02_00-00-00.zrp"));
}

// A folder that does not exist lists as empty instead of failing.
TEST_F(ReplayFolderOnDisk, AMissingFolderHasNoReplays) { EXPECT_TRUE(ListReplays(dir_ + "/none").empty()); }

TEST_F(ReplayFolderOnDisk, AFolderThatCannotBeMadeIsAClearError) {
  fs::create_directories(fs::path(dir_).parent_path());
  // A regular file where the folder should be makes creating the folder fail. This must surface as
  // a ReplayError of kind Io whose message names the replays folder.
  std::ofstream(dir_) << "a file where the folder should be";
  try {
    CreateReplayFile(dir_, 1'797'000'000);
    ADD_FAILURE() << "created";
  } catch (const ReplayError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Io);
    EXPECT_NE(std::string(e.what()).find("replays folder"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zemblox::replay
