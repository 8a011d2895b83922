// libFuzzer target over the settings-file text rules: any bytes at all as the file.
// Build and run it with scripts/fuzz-ini.sh.
//
// Besides "no crash, no hang" it checks what must hold for every file:
//  - reading gives the file's value or the default, never anything else;
//  - an integer that parses prints back to the same integer;
//  - after writing one key, that key reads back as written and no other key of ours moves.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "controls/profile_ini.h"

namespace {

constexpr const char* kKeys[] = {
    "b1up", "b1upb", "b1down", "b1downb", "b1left", "b1leftb", "b1right", "b1rightb", "b1bomb", "b1bombb",
    "b2up", "b2upb", "b2down", "b2downb", "b2left", "b2leftb", "b2right", "b2rightb", "b2bomb", "b2bombb"};

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

std::string_view TrimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// What a written value reads back as: blanks around it go, and so does a pair of quotes.
std::string ReadBackOf(std::string_view v) {
  v = TrimBlanks(v);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zemblox::ini;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  for (const char* key : kKeys) {
    const auto found = FindValue(text, "notloc", key);
    Check(ReadString(text, "notloc", key, "dflt") == (found ? *found : "dflt"), "ReadString");
    const int32_t n = ReadInteger(text, "notloc", key, 4242);
    const auto parsed = found ? ParseInteger(*found) : std::nullopt;
    Check(n == (parsed ? *parsed : 4242), "ReadInteger");
    if (parsed) Check(ParseInteger(std::to_string(*parsed)) == parsed, "integer round trip");
  }

  // One write whose key and value come from the input's last bytes.
  const char* key = kKeys[size % 20];
  static constexpr char kValueChars[] = "AZaz09 +.-=[]'\"\t\r\n;$x";
  std::string value;
  for (size_t i = 0; i < size && i < 12; ++i)
    value += kValueChars[data[size - 1 - i] % (sizeof(kValueChars) - 1)];
  const std::string after = WriteValue(text, "notloc", key, value);

  std::string flattened = value;
  for (char& c : flattened)
    if (c == '\r' || c == '\n') c = ' ';
  Check(FindValue(after, "notloc", key) == ReadBackOf(flattened), "write reads back");
  for (const char* other : kKeys) {
    if (std::string_view(other) == key) continue;
    Check(FindValue(after, "notloc", other) == FindValue(text, "notloc", other), "other keys kept");
  }
  // At most a line break, the section line and the key line are added.
  Check(after.size() <= text.size() + value.size() + 32, "a write adds one key line at most");
  return 0;
}
