/*
 * Tests reading and writing a plain key=value settings file in a scratch folder made fresh for
 * each test. Put writes raw bytes and Read returns them, so each test can state the file's whole
 * text. The tests cover whole numbers read within a range, a write that changes every line of one
 * key and appends a missing one, a planted link that is replaced and not followed, and folders
 * that refuse writes.
 */
#include "desktop/game_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace zemblox {
namespace {
namespace fs = std::filesystem;

class GameSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zemblox-settings.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    file = dir / "zemblox.ini";
  }
  void TearDown() override { fs::remove_all(dir); }
  // Binary mode keeps "\r\n" as written, so the parser sees the carriage return.
  void Put(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  std::string Read() const {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir, file;
};

TEST_F(GameSettingsTest, ReadsWholeNumbersAndRefusesTheRest) {
  // " zoom = 3 " shows spaces around key and value are dropped; big, neg and frac are each refused
  // as whole numbers in 1..1000.
  Put("# the game's own settings\r\n zoom = 3 \nbad "
      "line\nempty=\nbig=99999999999\nneg=-1\nfrac=2.5\nlate=1\nlate=4\n");
  const GameSettings s = GameSettings::Load(file);
  EXPECT_EQ(s.GetInt("zoom", 1, 1000), 3);
  EXPECT_EQ(s.GetInt("late", 1, 1000), 4);  // the last line of a key wins
  for (const char* key : {"empty", "big", "neg", "frac", "missing", "bad line"})
    EXPECT_EQ(s.GetInt(key, 1, 1000), std::nullopt) << key;
  // An empty value is still a present key: Get gives "" while GetInt refuses it.
  EXPECT_EQ(s.Get("empty"), "");
  EXPECT_EQ(GameSettings::Load(dir / "none.ini").Get("zoom"), std::nullopt);
}

TEST_F(GameSettingsTest, WritingChangesOneKeyAndKeepsEveryOtherLine) {
  Put("# kept\nbot=hard\nzoom=2\n[odd section]\nzoom = 5\n");
  ASSERT_TRUE(WriteSetting(file, "zoom", "3"));
  // Both zoom lines change, the one under the bracketed line too, so that line is kept as plain
  // text and not as a section.
  EXPECT_EQ(Read(), "# kept\nbot=hard\nzoom=3\n[odd section]\nzoom=3\n");
  ASSERT_TRUE(WriteSetting(file, "pad", "on"));
  EXPECT_EQ(Read(), "# kept\nbot=hard\nzoom=3\n[odd section]\nzoom=3\npad=on\n");
  EXPECT_FALSE(fs::exists(file.string() + ".new"));
}

TEST_F(GameSettingsTest, NewFileIsPrivateAndAPlantedLinkIsReplacedNotFollowed) {
  const fs::path target = dir / "elsewhere";
  std::ofstream(target) << "untouched\n";
  // Both names point at target, so a write that followed either link would change its text.
  fs::create_symlink(target, file.string() + ".new");
  fs::create_symlink(target, file);
  ASSERT_TRUE(WriteSetting(file, "zoom", "2"));
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(Read(), "zoom=2\n");
  std::ifstream in(target);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "untouched");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(GameSettingsTest, AFolderThatRefusesFailsWithoutAFile) {
  EXPECT_FALSE(WriteSetting(dir / "missing" / "zemblox.ini", "zoom", "2"));
  // Root bypasses permission bits, so a read-only folder cannot refuse it.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  ::chmod(dir.c_str(), 0500);
  EXPECT_FALSE(WriteSetting(file, "zoom", "2"));
  ::chmod(dir.c_str(), 0700);
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace zemblox
