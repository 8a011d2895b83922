// Where the game keeps its files. A portable copy keeps everything in the data folder beside the
// executable (the build tree is one); an installed game follows the XDG base directories, since
// it usually cannot write beside its executable.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zemblox {

struct GameFolders {
  std::filesystem::path config;  // the bindings and the game's own settings
  std::filesystem::path state;   // what the game records as it is played
  bool portable = false;         // both are the data folder beside the executable

  std::filesystem::path bindingsFile() const { return config / "klava.ini"; }
  std::filesystem::path settingsFile() const { return config / "zemblox.ini"; }
  std::filesystem::path replaysFolder() const { return state / "replays"; }
};

// What the choice depends on, gathered by the caller so that the rule itself stays pure.
struct FolderFacts {
  std::filesystem::path executableDir;
  bool dataFolderExists = false;             // executableDir/data is a directory
  std::optional<std::string> xdgConfigHome;  // unset when the variable is unset
  std::optional<std::string> xdgStateHome;
  std::string home;                          // $HOME, or the account's home when unset
};

GameFolders ChooseGameFolders(const FolderFacts& facts);

// The facts for an executable in executableDir, with the environment read through `variable`
// (nullopt for an unset variable).
using VariableLookup = std::function<std::optional<std::string>(const char* name)>;
FolderFacts GatherFolderFacts(const std::filesystem::path& executableDir,
                              const VariableLookup& variable);

// The facts of this process: /proc/self/exe, the environment, the account.
FolderFacts FolderFactsOfThisProcess();

// The folders of this process, looked up afresh each call (cheap, and a data folder created or
// removed while the game runs is seen at the next read, as the bindings file always was).
GameFolders GameFoldersOfThisProcess();

// Creates the folder a file of an installed game goes into, with its missing parents, private to
// the user. Does nothing for a portable copy: its data folder is the player's to make. Returns
// false when the folder is missing and cannot be made; the write that follows then reports it.
bool PrepareFolderOf(const GameFolders& folders, const std::filesystem::path& file);

}  // namespace zemblox
