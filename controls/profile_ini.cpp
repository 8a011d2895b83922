/*
 * Reads and edits INI text as string views over the bytes, copying only into the final result.
 * LineReader cuts the text into lines, and Find walks them for the first matching section and its
 * first matching key, noting where a missing key would be inserted. FindValue and the readers
 * slice the value out of that key line; WriteValueAfterBom builds a new string around the same
 * positions. A leading UTF-8 byte-order mark is cut off before Find ever sees the text, and
 * WriteValue puts it back in front of the result.
 */
#include "controls/profile_ini.h"

#include <limits>

namespace zemblox::ini {
namespace {

// "\n" is not a blank because LineReader already cuts lines at it; "\r" is, so the "\r" of a
// "\r\n" line trims away.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Only ASCII letters fold, so names in other scripts match only byte for byte.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// One line of the text: [begin, end) without its "\n"; next is where the following line starts.
struct Line {
  // For "a=1\nb" the reader gives {0,3,4} and then {4,5,5}: next equals end only on a last line
  // without "\n".
  size_t begin = 0, end = 0, next = 0;
  bool hasNewline() const { return next > end; }
};

class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool Next(Line& line) {
    // A text ending in "\n" yields no empty line after it, since pos_ then equals the size.
    if (pos_ >= text_.size()) return false;
    line.begin = pos_;
    const size_t nl = text_.find('\n', pos_);
    line.end = nl == std::string_view::npos ? text_.size() : nl;
    line.next = nl == std::string_view::npos ? text_.size() : nl + 1;
    pos_ = line.next;
    return true;
  }
  std::string_view Text(const Line& line) const {
    return text_.substr(line.begin, line.end - line.begin);
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The section name of a trimmed line, or nothing when the line is no section header.
std::optional<std::string_view> SectionName(std::string_view trimmed) {
  if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
  std::string_view rest = trimmed.substr(1);
  // The last "]" closes the name, so "[a]b]" names "a]b"; with no "]" at all, "[ab" names "ab".
  const size_t close = rest.rfind(']');
  if (close != std::string_view::npos) rest = rest.substr(0, close);
  return Trim(rest);
}

struct KeyLine {
  std::string_view name, value;
};

std::optional<KeyLine> SplitKey(std::string_view trimmed) {
  // Only the first "=" splits, so "k=a=b" has the value "a=b".
  const size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(trimmed.substr(0, eq)), Trim(trimmed.substr(eq + 1))};
}

std::string_view Unquote(std::string_view v) {
  // A single quote character, or quotes that do not match such as "\"abc'", is left as it is.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Walks the first section called `section` and stops at its first key called `key`.
struct Lookup {
  bool sectionFound = false;
  bool keyFound = false;
  Line keyLine;              // valid when keyFound
  size_t insertAt = 0;       // just after the section's last non-blank line
  bool insertNeedsBreak = false;  // that line is the last one and has no "\n"
};

// Blank lines are skipped before anything else, so insertAt never moves past them and a new key
// lands right after the section's last non-blank line. Inside the section, lines without "=" still
// move insertAt.
Lookup Find(std::string_view text, std::string_view section, std::string_view key) {
  Lookup result;
  LineReader reader(text);
  Line line;
  bool inside = false;
  while (reader.Next(line)) {
    const std::string_view trimmed = Trim(reader.Text(line));
    if (trimmed.empty()) continue;
    if (const auto name = SectionName(trimmed)) {
      // Any header ends the section, and later sections of the same name are never looked at.
      if (inside) break;  // only the first section of that name counts
      if (SameName(*name, section)) {
        inside = true;
        result.sectionFound = true;
        // Set at the header too, so a key added to an empty section goes right after its header
        // line.
        result.insertAt = line.next;
        result.insertNeedsBreak = !line.hasNewline();
      }
      continue;
    }
    if (!inside) continue;
    result.insertAt = line.next;
    result.insertNeedsBreak = !line.hasNewline();
    const auto kv = SplitKey(trimmed);
    if (kv && SameName(kv->name, key)) {
      result.keyFound = true;
      result.keyLine = line;
      break;
    }
  }
  return result;
}

std::string_view LineBreakOf(std::string_view text) {
  const size_t nl = text.find('\n');
  // Only the first line break decides; text without any "\n" gets "\n".
  if (nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r') return "\r\n";
  return "\n";
}

// limit is checked after every digit, and is at most 2^32 - 1, so v * base + d always fits in 64
// bits. With limit 2^31 - 1, "2147483648" fails at its last digit.
std::optional<uint32_t> ParseDigits(std::string_view digits, uint32_t base, uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : digits) {
    uint32_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<uint32_t>(c - '0');
    } else if (base == 16 && AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f') {
      d = static_cast<uint32_t>(AsciiLower(c) - 'a' + 10);
    } else {
      return std::nullopt;
    }
    v = v * base + d;
    if (v > limit) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

// Some editors put a UTF-8 byte-order mark before the first line. It is no part of the first
// section's name: read past it, and keep it where it is when the file is rewritten.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view BomOf(std::string_view text) {
  return text.starts_with(kUtf8Bom) ? kUtf8Bom : std::string_view{};
}

// Declared here so that WriteValue, outside the unnamed namespace, can call it before its
// definition.
std::string WriteValueAfterBom(std::string_view text, std::string_view section,
                               std::string_view key, std::string_view value);

}  // namespace

std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
  text.remove_prefix(BomOf(text).size());
  const Lookup found = Find(text, section, key);
  if (!found.keyFound) return std::nullopt;
  const std::string_view lineText =
      text.substr(found.keyLine.begin, found.keyLine.end - found.keyLine.begin);
  // Find records a key line only after SplitKey succeeded on it, so the dereference always has a
  // value.
  return std::string(Unquote(SplitKey(Trim(lineText))->value));
}

std::string ReadString(std::string_view text, std::string_view section, std::string_view key,
                       std::string_view fallback) {
  if (auto v = FindValue(text, section, key)) return std::move(*v);
  return std::string(fallback);
}

std::optional<int32_t> ParseInteger(std::string_view value) {
  // "0x..." is the same as "$...": hexadecimal digits and nothing else, no sign.
  if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
    // No sign is taken on this path: "-0x10" goes on to the decimal branch and fails at "x", and
    // "0x" alone is too short and fails as decimal.
    const auto bits = ParseDigits(value.substr(2), 16, std::numeric_limits<uint32_t>::max());
    if (!bits) return std::nullopt;
    return static_cast<int32_t>(*bits);
  }
  bool negative = false;
  if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
    negative = value.front() == '-';
    value.remove_prefix(1);
  }
  std::optional<uint32_t> magnitude;
  if (!value.empty() && value.front() == '$') {
    magnitude = ParseDigits(value.substr(1), 16, std::numeric_limits<uint32_t>::max());
  } else {
    // The negative limit is one higher, so "-2147483648" parses while "2147483648" does not.
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    magnitude = ParseDigits(value, 10, limit);
  }
  // "-1" gives 0xFFFFFFFF, which is -1; "-$FFFFFFFF" gives 0u - 0xFFFFFFFF, which is 1.
  if (!magnitude) return std::nullopt;
  // Two's complement wrap-around, the way a 32-bit register takes "$FFFFFFFF" or "-2147483648".
  const uint32_t bits = negative ? 0u - *magnitude : *magnitude;
  return static_cast<int32_t>(bits);
}

int32_t ReadInteger(std::string_view text, std::string_view section, std::string_view key,
                    int32_t fallback) {
  const auto v = FindValue(text, section, key);
  if (!v) return fallback;
  // A value that is present but not an integer also yields fallback.
  return ParseInteger(*v).value_or(fallback);
}

std::string WriteValue(std::string_view text, std::string_view section, std::string_view key,
                       std::string_view value) {
  const std::string_view bom = BomOf(text);
  text.remove_prefix(bom.size());
  return std::string(bom) + WriteValueAfterBom(text, section, key, value);
}

namespace {

std::string WriteValueAfterBom(std::string_view text, std::string_view section,
                               std::string_view key, std::string_view value) {
  // Done on a copy: the caller's value stays untouched.
  std::string safeValue(value);
  for (char& c : safeValue)
    if (c == '\r' || c == '\n') c = ' ';
  const std::string_view eol = LineBreakOf(text);
  const Lookup found = Find(text, section, key);

  std::string out;
  // A size hint only: room for the text plus one new section line and key line.
  out.reserve(text.size() + section.size() + key.size() + safeValue.size() + 8);
  if (found.keyFound) {
    const Line& line = found.keyLine;
    // old ends before the "\n" and may end in "\r". The line is rebuilt from the trimmed name, so
    // "  Up = \"38\"\r" becomes "Up=40\r": indentation, blanks around "=" and quotes go, the "\r"
    // is put back.
    const std::string_view old = text.substr(line.begin, line.end - line.begin);
    out.append(text.substr(0, line.begin));
    out.append(SplitKey(Trim(old))->name);  // the name keeps the spelling it has in the file
    out += '=';
    out.append(safeValue);
    if (!old.empty() && old.back() == '\r') out += '\r';
    out.append(text.substr(line.end));
  } else if (found.sectionFound) {
    // With a "\n" after the last line, the key goes in as "b=2\n" before any blank lines that
    // follow. When the section's last line ends the text without one, "[s]\nk=1" becomes
    // "[s]\nk=1\nb=2", still with no break at the end.
    out.append(text.substr(0, found.insertAt));
    if (found.insertNeedsBreak) out.append(eol);
    out.append(key);
    out += '=';
    out.append(safeValue);
    if (!found.insertNeedsBreak) out.append(eol);
    out.append(text.substr(found.insertAt));
  } else {
    out.append(text);
    // Empty text gets the section at its very start with no break before it, and "\n" endings.
    if (!text.empty() && text.back() != '\n') out.append(eol);
    out += '[';
    out.append(section);
    out += ']';
    out.append(eol);
    out.append(key);
    out += '=';
    out.append(safeValue);
    out.append(eol);
  }
  return out;
}

}  // namespace

}  // namespace zemblox::ini
