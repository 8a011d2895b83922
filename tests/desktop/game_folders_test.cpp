#include "desktop/game_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

namespace zemblox {
namespace {
namespace fs = std::filesystem;

// A scratch folder for one executable: <tmp>/bin holds the "executable", data/ beside it or not.

class ScratchTree {
 public:
  ScratchTree() {
    char pattern[] = "/tmp/zemblox-folders.XXXXXX";
    root_ = ::mkdtemp(pattern);
    fs::create_directories(bin());
  }
  ~ScratchTree() {
    std::error_code ignored;
    fs::permissions(bin() / "data", fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }
  fs::path root() const { return root_; }
  fs::path bin() const { return root_ / "bin"; }

 private:
  fs::path root_;
};

enum class Data { Absent, Present, ReadOnly, PlainFile };

struct ChoiceCase {
  const char* name;
  Data data;
  std::map<std::string, std::string> env;  // HOME is the scratch root unless given
  const char* bindings;                    // expected, relative to the scratch root
  const char* replays;
};

// Test names say which case failed; the parameter needs no byte dump.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class BindingsLocation : public testing::TestWithParam<ChoiceCase> {};

TEST_P(BindingsLocation, FollowsTheDataFolderThenTheXdgFolders) {
  const ChoiceCase& c = GetParam();
  ScratchTree tree;
  if (c.data == Data::PlainFile) {
    std::FILE* f = std::fopen((tree.bin() / "data").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  } else if (c.data != Data::Absent) {
    fs::create_directory(tree.bin() / "data");
    // Read-only or not, the folder marks a portable copy: a write there fails and says where.
    if (c.data == Data::ReadOnly) ::chmod((tree.bin() / "data").c_str(), 0555);
  }
  std::map<std::string, std::string> env = c.env;
  for (auto& [name, value] : env)
    if (value.starts_with("@")) value = (tree.root() / value.substr(1)).string();
  if (!env.count("HOME")) env["HOME"] = tree.root().string();

  const GameFolders folders = ChooseGameFolders(GatherFolderFacts(
      tree.bin(), [&](const char* name) -> std::optional<std::string> {
        const auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
      }));
  EXPECT_EQ(folders.bindingsFile(), tree.root() / c.bindings);
  EXPECT_EQ(folders.replaysFolder(), tree.root() / c.replays);
  EXPECT_EQ(folders.portable, c.data == Data::Present || c.data == Data::ReadOnly);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BindingsLocation,
    testing::Values(
        ChoiceCase{"DataFolder", Data::Present, {}, "bin/data/klava.ini", "bin/data/replays"},
        ChoiceCase{"DataFolderWinsOverXdg", Data::Present,
                   {{"XDG_CONFIG_HOME", "@cfg"}, {"XDG_STATE_HOME", "@st"}},
                   "bin/data/klava.ini", "bin/data/replays"},
        ChoiceCase{"ReadOnlyDataFolder", Data::ReadOnly, {{"XDG_CONFIG_HOME", "@cfg"}},
                   "bin/data/klava.ini", "bin/data/replays"},
        ChoiceCase{"DataIsAFileNotAFolder", Data::PlainFile, {},
                   ".config/zemblox/klava.ini", ".local/state/zemblox/replays"},
        ChoiceCase{"XdgUnset", Data::Absent, {},
                   ".config/zemblox/klava.ini", ".local/state/zemblox/replays"},
        ChoiceCase{"XdgSet", Data::Absent,
                   {{"XDG_CONFIG_HOME", "@cfg"}, {"XDG_STATE_HOME", "@st"}},
                   "cfg/zemblox/klava.ini", "st/zemblox/replays"},
        ChoiceCase{"XdgEmptyMeansUnset", Data::Absent,
                   {{"XDG_CONFIG_HOME", ""}, {"XDG_STATE_HOME", ""}},
                   ".config/zemblox/klava.ini", ".local/state/zemblox/replays"},
        ChoiceCase{"XdgRelativeIsIgnored", Data::Absent,
                   {{"XDG_CONFIG_HOME", "cfg"}, {"XDG_STATE_HOME", "./st"}},
                   ".config/zemblox/klava.ini", ".local/state/zemblox/replays"},
        ChoiceCase{"HomeElsewhere", Data::Absent, {{"HOME", "@home/u"}},
                   "home/u/.config/zemblox/klava.ini", "home/u/.local/state/zemblox/replays"}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// The first save of an installed game makes its folder, and the base folders above it, private
// to the user; a portable copy's data folder is never made by the game.
TEST(PrepareFolderOf, MakesMissingInstalledFoldersPrivateAndLeavesPortableOnesAlone) {
  ScratchTree tree;
  GameFolders installed;
  installed.config = tree.root() / "xdg/config/zemblox";
  installed.state = tree.root() / "xdg/state/zemblox";
  ::umask(022);
  ASSERT_TRUE(PrepareFolderOf(installed, installed.bindingsFile()));
  for (const fs::path& made : {tree.root() / "xdg", tree.root() / "xdg/config", installed.config}) {
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
  ASSERT_TRUE(PrepareFolderOf(installed, installed.replaysFolder() / "a.rep"));
  EXPECT_TRUE(fs::is_directory(installed.replaysFolder()));
  // A file that is not one of the game's own gets no folder made for it.
  EXPECT_FALSE(PrepareFolderOf(installed, tree.root() / "elsewhere/klava.ini"));
  EXPECT_FALSE(fs::exists(tree.root() / "elsewhere"));
  EXPECT_FALSE(PrepareFolderOf(installed, tree.root() / "xdg/config/zemblox-other/klava.ini"));

  GameFolders portable;
  portable.config = portable.state = tree.bin() / "data";
  portable.portable = true;
  EXPECT_TRUE(PrepareFolderOf(portable, portable.bindingsFile()));
  EXPECT_FALSE(fs::exists(tree.bin() / "data"));
}

}  // namespace
}  // namespace zemblox
