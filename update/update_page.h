// Reading the update page: where the markers are and what lies between them.
// Plain C++ on purpose, so the rules can be tested and fuzzed without Qt or a network.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zemblox {

// The version this build is; the page announces the current one.
inline constexpr std::string_view kRunningVersion = "v.1.2";

inline constexpr std::string_view kVersionStart = "[tv]";
inline constexpr std::string_view kVersionEnd = "[tvk]";
inline constexpr std::string_view kLinkStart = "[silk]";
inline constexpr std::string_view kLinkEnd = "[ksilk]";

// Position of the first occurrence of marker in body, counted from 1; 0 when it is absent.
std::ptrdiff_t MarkerPos(std::string_view body, std::string_view marker);

// count bytes of body from the 1-based position start. Empty when count is 0 or less or
// start lies beyond the body; a count running past the end stops at the end.
std::string_view PageSlice(std::string_view body, std::ptrdiff_t start, std::ptrdiff_t count);

struct UpdatePage {
  std::string version;  // bytes after "[tv]" up to "[tvk]", as received
  bool ask = false;     // the announced version is not this build's
  std::string link;     // bytes after "[silk]" up to "[ksilk]", as received
};

// The page's verdict. Positions come from the first occurrence of each marker and feed the
// slices unchecked, so a page with "[tvk]" but no "[tv]" yields the text from position 4:
// pages in the wild were read that way, and we keep reading them the same.
UpdatePage ReadUpdatePage(std::string_view body);

// Only addresses the browser should get: "http://" or "https://" at the very start,
// the scheme in any letter case.
bool IsWebLink(std::string_view link);

}  // namespace zemblox
