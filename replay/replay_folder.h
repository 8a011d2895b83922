// The replays folder: one file per match, named by the local date and time it started
// ("2026-12-16_07-05-33.zrp", then "..._2.zrp" for a second match in the same second), the newest
// kept and the oldest removed. Only files with exactly such names are ever listed or removed, so
// whatever else lives in the folder is left alone.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zemblox::replay {

inline constexpr size_t kKeptReplays = 50;

// sequence 1 gives the plain name; 2 and up add "_<sequence>".
std::string ReplayFileName(const std::tm& local, int sequence);

// Orders our file names from oldest to newest; nothing for any other name.
struct ReplayNameKey {
  std::string stamp;  // "YYYY-MM-DD_hh-mm-ss"
  int sequence = 1;
  auto operator<=>(const ReplayNameKey&) const = default;
};
std::optional<ReplayNameKey> ParseReplayFileName(std::string_view name);

struct NewReplayFile {
  int fd = -1;  // open for writing, empty; the caller hands it to a ReplayWriter
  std::string path;
};
// Creates the folder if needed, then a new file named after `now` in local time, never opening an
// existing file or following a planted link. Throws ReplayError on failure.
NewReplayFile CreateReplayFile(const std::string& folder, std::time_t now);

// Full paths of our files in the folder, newest first. A missing folder has none.
std::vector<std::string> ListReplays(const std::string& folder);

// Removes the oldest of our files beyond `keep`, never `spare` (the file just created, which a
// clock set back could make look old). Best effort: a file that cannot go stays. Returns how
// many were removed.
size_t PruneReplays(const std::string& folder, size_t keep, const std::string& spare);

}  // namespace zemblox::replay
