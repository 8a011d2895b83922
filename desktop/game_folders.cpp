/*
 * Decides where the game's settings and recordings live, and makes those folders when a file needs
 * them. Facts about the process (its executable's folder, whether a data folder sits beside it,
 * the XDG variables, the home folder) are gathered first; ChooseGameFolders turns them into paths
 * without touching the disk. PrepareFolderOf then creates a file's folder, but only for an
 * installed game and only inside the two chosen folders.
 */
#include "desktop/game_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace zemblox {
namespace fs = std::filesystem;

namespace {

// A base-directory variable counts only when it holds an absolute path; an empty or relative
// value is ignored, as the XDG rules ask.
fs::path BaseFolder(const std::optional<std::string>& variable, const std::string& home,
                    const char* fallbackUnderHome) {
  if (variable && !variable->empty() && fs::path(*variable).is_absolute()) return *variable;
  return fs::path(home) / fallbackUnderHome;
}

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string HomeOfThisAccount() {
  // When the account lookup fails, including an entry too large for this buffer, "/" is used as
  // the home.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir)
    return found->pw_dir;
  return "/";
}

fs::path WithoutTrailingSlash(const fs::path& path) {
  fs::path p = path.lexically_normal();
  // "/x/" normalizes with an empty last element; dropping it makes "/x/" and "/x" compare equal.
  return p.has_filename() ? p : p.parent_path();
}

bool IsWithin(const fs::path& path, const fs::path& folder) {
  const fs::path p = WithoutTrailingSlash(path), f = WithoutTrailingSlash(folder);
  // Compared element by element, not by characters, so "/a/bc" is not within "/a/b".
  return std::mismatch(f.begin(), f.end(), p.begin(), p.end()).first == f.end();
}

}  // namespace

GameFolders ChooseGameFolders(const FolderFacts& facts) {
  GameFolders folders;
  if (facts.dataFolderExists) {
    folders.config = folders.state = facts.executableDir / "data";
    folders.portable = true;
    return folders;
  }
  folders.config = BaseFolder(facts.xdgConfigHome, facts.home, ".config") / "zemblox";
  folders.state = BaseFolder(facts.xdgStateHome, facts.home, ".local/state") / "zemblox";
  return folders;
}

FolderFacts GatherFolderFacts(const fs::path& executableDir, const VariableLookup& variable) {
  FolderFacts facts;
  facts.executableDir = executableDir;
  std::error_code error;
  // An error while checking counts the same as no data folder.
  facts.dataFolderExists = fs::is_directory(executableDir / "data", error);
  facts.xdgConfigHome = variable("XDG_CONFIG_HOME");
  facts.xdgStateHome = variable("XDG_STATE_HOME");
  const auto home = variable("HOME");
  // An empty HOME is treated like an unset one.
  facts.home = home && !home->empty() ? *home : HomeOfThisAccount();
  return facts;
}

FolderFacts FolderFactsOfThisProcess() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  // When /proc/self/exe cannot be read, the working folder is taken as the executable's folder
  // instead.
  return GatherFolderFacts(error ? fs::current_path(error) : exe.parent_path(), Variable);
}

GameFolders GameFoldersOfThisProcess() { return ChooseGameFolders(FolderFactsOfThisProcess()); }

bool PrepareFolderOf(const GameFolders& folders, const fs::path& file) {
  if (folders.portable) return true;
  const fs::path folder = file.parent_path();
  if (!IsWithin(folder, folders.config) && !IsWithin(folder, folders.state)) return false;
  // Made one level at a time so that every folder we create, the base folders included, is
  // private to the user.
  fs::path made;
  // For an absolute path the first element is "/", whose mkdir fails with EEXIST and is passed
  // over. 0700 applies only to folders made here; existing ones keep their mode.
  for (const fs::path& part : folder.lexically_normal()) {
    made /= part;
    if (part.empty()) continue;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  std::error_code error;
  // EEXIST is also returned for a non-folder of that name, which this final check catches.
  return fs::is_directory(folder, error);
}

}  // namespace zemblox
