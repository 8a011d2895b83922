#include "desktop/game_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace zemblox {
namespace fs = std::filesystem;

namespace {

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The key of a "key=value" line, or nothing for comments, blanks and lines without "=".
std::optional<std::pair<std::string_view, std::string_view>> Split(std::string_view line) {
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() == '#' || t.front() == ';' || t.front() == '[') return std::nullopt;
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::pair{Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

// A settings file is a few lines; anything bigger is not ours and is not read whole.
constexpr std::streamsize kMaxFileSize = 64 * 1024;

}  // namespace

GameSettings GameSettings::Load(const fs::path& path) {
  GameSettings settings;
  // Only a plain file of ours is read: a link or a device in its place reads as no settings
  // (and is replaced, not followed, by the next save).
  std::error_code error;
  if (fs::symlink_status(path, error).type() != fs::file_type::regular) return settings;
  std::ifstream in(path, std::ios::binary);
  if (!in) return settings;
  std::string text(static_cast<size_t>(kMaxFileSize) + 1, '\0');
  in.read(text.data(), kMaxFileSize + 1);
  if (in.gcount() > kMaxFileSize) return settings;
  text.resize(static_cast<size_t>(in.gcount()));
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    settings.lines_.push_back(std::move(line));
  }
  return settings;
}

std::optional<std::string> GameSettings::Get(std::string_view key) const {
  // The last line wins, as when a player appends a line by hand.
  std::optional<std::string> found;
  for (const std::string& line : lines_)
    if (const auto kv = Split(line); kv && kv->first == key) found = std::string(kv->second);
  return found;
}

std::optional<int> GameSettings::GetInt(std::string_view key, int lo, int hi) const {
  const auto text = Get(key);
  if (!text || text->empty()) return std::nullopt;
  int value = 0;
  const char* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  if (ec != std::errc() || ptr != end || value < lo || value > hi) return std::nullopt;
  return value;
}

void GameSettings::Set(std::string_view key, std::string_view value) {
  std::string line = std::string(key) + "=" + std::string(value);
  // Every line of this key takes the value, so that no later line overrides it.
  bool replaced = false;
  for (std::string& l : lines_) {
    if (const auto kv = Split(l); kv && kv->first == key) {
      l = line;
      replaced = true;
    }
  }
  if (!replaced) lines_.push_back(std::move(line));
}

bool GameSettings::Save(const fs::path& path) const {
  std::string text;
  for (const std::string& line : lines_) text += line + "\n";
  // Written beside the file and renamed over it: a planted link at the temporary name is not
  // followed (O_EXCL), and readers see the old file or the new one, never a part.
  const fs::path temp = path.string() + ".new";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool written = done == text.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool WriteSetting(const fs::path& path, std::string_view key, std::string_view value) {
  GameSettings settings = GameSettings::Load(path);
  settings.Set(key, value);
  return settings.Save(path);
}

}  // namespace zemblox
