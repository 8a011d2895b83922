// The game's own settings file: key=value lines, one setting a line, beside the bindings file
// (which keeps only its own section). Each feature that remembers something adds its keys here.
//
// Reading never fails: a missing file, a line without "=" or a value that cannot be used just
// leaves the setting at its default. Writing keeps every other line of the file as it was and
// replaces the file in one step, so a crash mid-write never leaves half a file behind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zemblox {

class GameSettings {
 public:
  // The settings in the file at path; empty when it cannot be read.
  static GameSettings Load(const std::filesystem::path& path);

  // The value of key (matched exactly, blanks around keys and values dropped), or nothing.
  std::optional<std::string> Get(std::string_view key) const;
  // A whole number between lo and hi, or nothing for a missing or unusable value.
  std::optional<int> GetInt(std::string_view key, int lo, int hi) const;

  // Replaces the key's value in place, or adds it at the end.
  void Set(std::string_view key, std::string_view value);

  // Writes every line to path: a new file beside it, then renamed over it. False when the
  // folder refuses.
  bool Save(const std::filesystem::path& path) const;

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  // Every line as read, comments and lines we do not understand included.
  std::vector<std::string> lines_;
};

// Reads one setting, changes it and writes the file back at once.
bool WriteSetting(const std::filesystem::path& path, std::string_view key, std::string_view value);

}  // namespace zemblox
