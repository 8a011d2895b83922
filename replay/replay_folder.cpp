/*
 * Manages the replay files of one folder. File names are built from the local time plus a sequence
 * suffix and parsed back into keys that sort chronologically. Files are created exclusively,
 * listed newest first and pruned beyond a count. OurFiles is the single filter that listing and
 * pruning share: only regular files whose names parse exactly, not links. Folder paths are made
 * absolute and normalized first, so every path returned is a full path.
 */
#include "replay/replay_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "replay/replay_types.h"

namespace zemblox::replay {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".zrp";
constexpr int kMaxSequence = 9999;

// An empty string gives 0, so a lo above 0 rejects it. Callers pass at most four digits, so v
// stays small.
bool Digits(std::string_view s, int lo, int hi) {
  int v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  return v >= lo && v <= hi;
}

// If the path cannot be made absolute, the folder string as given is still normalized and used.
std::string AbsoluteFolder(const std::string& folder) {
  std::error_code ec;
  fs::path p = fs::absolute(folder, ec);
  if (ec) p = folder;
  return p.lexically_normal().string();
}

// symlink_status does not follow links, so a link or folder bearing our name is neither listed nor
// removed. An iteration error ends the walk with what was found, so a missing folder yields
// nothing. The descending sort works because the stamps are fixed-width and zero-padded: as
// strings they compare like the times they encode, and ties fall to the integer sequence, so 10
// sorts after 9.
std::vector<std::pair<ReplayNameKey, std::string>> OurFiles(const std::string& folder) {
  std::vector<std::pair<ReplayNameKey, std::string>> found;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto key = ParseReplayFileName(name);
    if (!key) continue;
    std::error_code sec;
    if (!fs::is_regular_file(it->symlink_status(sec)) || sec) continue;
    found.emplace_back(*key, name);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  return found;
}

}  // namespace

// tm_year counts from 1900 and tm_mon from 0, hence the adjustments. Sequence 3 gives the stamp,
// then "_3", then ".zrp".
std::string ReplayFileName(const std::tm& t, int sequence) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d_%02d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  std::string name = buf;
  if (sequence > 1) name += "_" + std::to_string(sequence);
  return name + std::string(kExtension);
}

// A day is only checked to be 1 to 31, not against its month, and 60 seconds is accepted for a
// leap second. A suffix must be "_" plus 2 to 9999 with no leading zero, and "_1" is refused. Each
// key therefore has exactly one name, which ReplayFileName produces. from_chars cannot fail once
// Digits has passed.
std::optional<ReplayNameKey> ParseReplayFileName(std::string_view name) {
  // YYYY-MM-DD_hh-mm-ss[_N].zrp
  if (name.size() < 19 + kExtension.size() || !name.ends_with(kExtension)) return std::nullopt;
  name.remove_suffix(kExtension.size());
  const std::string_view stamp = name.substr(0, 19);
  const auto at = [&](size_t i, char ch) { return stamp[i] == ch; };
  if (!at(4, '-') || !at(7, '-') || !at(10, '_') || !at(13, '-') || !at(16, '-')) return std::nullopt;
  if (!Digits(stamp.substr(0, 4), 1970, 9999) || !Digits(stamp.substr(5, 2), 1, 12) ||
      !Digits(stamp.substr(8, 2), 1, 31) || !Digits(stamp.substr(11, 2), 0, 23) ||
      !Digits(stamp.substr(14, 2), 0, 59) || !Digits(stamp.substr(17, 2), 0, 60))
    return std::nullopt;
  ReplayNameKey key{std::string(stamp), 1};
  std::string_view rest = name.substr(19);
  if (!rest.empty()) {
    if (rest.size() < 2 || rest[0] != '_' || rest[1] == '0') return std::nullopt;
    rest.remove_prefix(1);
    if (rest.size() > 4 || !Digits(rest, 2, kMaxSequence)) return std::nullopt;
    std::from_chars(rest.data(), rest.data() + rest.size(), key.sequence);
  }
  return key;
}

// O_EXCL makes an existing name fail with EEXIST, and the next sequence is then tried. O_NOFOLLOW
// refuses a link at that name. Any other error, or running through all 9999 sequences, throws.
NewReplayFile CreateReplayFile(const std::string& folder, std::time_t now) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw ReplayError(ErrorKind::Io, "cannot create the replays folder: " + ec.message());
  std::tm local{};
  if (!localtime_r(&now, &local)) throw ReplayError(ErrorKind::Io, "cannot tell the local time");
  const std::string base = AbsoluteFolder(folder);
  for (int sequence = 1; sequence <= kMaxSequence; ++sequence) {
    const std::string path = (fs::path(base) / ReplayFileName(local, sequence)).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // The new name must survive a power cut as well as the data written into it later.
      const int dir = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      // If the folder cannot be opened for the fsync, the file is still returned.
      if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
      }
      return {fd, path};
    }
    if (errno != EEXIST) throw ReplayError(ErrorKind::Io, "cannot create a replay file: " + std::string(std::strerror(errno)));
  }
  throw ReplayError(ErrorKind::Io, "cannot create a replay file: too many in one second");
}

std::vector<std::string> ListReplays(const std::string& folder) {
  const std::string base = AbsoluteFolder(folder);
  std::vector<std::string> paths;
  for (const auto& [key, name] : OurFiles(base)) paths.push_back((fs::path(base) / name).string());
  return paths;
}

// Both sides of the spare comparison go through weakly_canonical, so different spellings of one
// path match. rotate moves the spare to index 0 and keeps the rest in order, so with keep of 1 or
// more it is never unlinked. With keep 50 and 53 files, the three oldest are removed. A failed
// unlink is simply not counted.
size_t PruneReplays(const std::string& folder, size_t keep, const std::string& spare) {
  const std::string base = AbsoluteFolder(folder);
  auto files = OurFiles(base);
  // The file just created is the newest whatever its name says.
  if (!spare.empty()) {
    std::error_code ec;
    const fs::path sparePath = fs::weakly_canonical(spare, ec);
    const auto it = std::find_if(files.begin(), files.end(), [&](const auto& f) {
      std::error_code fec;
      return fs::weakly_canonical(fs::path(base) / f.second, fec) == sparePath;
    });
    if (it != files.end()) std::rotate(files.begin(), it, it + 1);
  }
  size_t removed = 0;
  for (size_t i = keep; i < files.size(); ++i) {
    const fs::path path = fs::path(base) / files[i].second;
    // unlink, not remove: it can never take a folder that slipped in under our name.
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace zemblox::replay
