/*
 * Pulls the version and link out of the update page and checks a link's scheme. ReadUpdatePage
 * takes each marker's 1-based position from MarkerPos and hands PageSlice a start just past the
 * opening marker and a count up to the closing one.
 */
#include "update/update_page.h"

#include <algorithm>

namespace zemblox {

std::ptrdiff_t MarkerPos(std::string_view body, std::string_view marker) {
  const std::size_t at = body.find(marker);
  return at == std::string_view::npos ? 0 : static_cast<std::ptrdiff_t>(at) + 1;
}

std::string_view PageSlice(std::string_view body, std::ptrdiff_t start, std::ptrdiff_t count) {
  const auto size = static_cast<std::ptrdiff_t>(body.size());
  if (count <= 0 || start > size) return {};
  // The markers put start at 4 or later; a smaller one would still mean "from the first byte".
  start = std::max<std::ptrdiff_t>(start, 1);
  // From a 1-based start, size - start + 1 bytes remain: a 10-byte body read from position 8 keeps
  // at most 3.
  count = std::min(count, size - start + 1);
  return body.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

UpdatePage ReadUpdatePage(std::string_view body) {
  UpdatePage page;
  const std::ptrdiff_t p = MarkerPos(body, kVersionStart);
  const std::ptrdiff_t q = MarkerPos(body, kVersionEnd);
  const auto versionStartLen = static_cast<std::ptrdiff_t>(kVersionStart.size());
  // For "[tv]v.1.3[tvk]": p is 1, q is 10, start is 5, count is 10 - 1 - 4 = 5, giving "v.1.3". A
  // closing marker before the opening one makes count negative and the version empty.
  page.version = std::string(PageSlice(body, p + versionStartLen, q - p - versionStartLen));
  page.ask = page.version != kRunningVersion;

  const std::ptrdiff_t s = MarkerPos(body, kLinkStart);
  const std::ptrdiff_t k = MarkerPos(body, kLinkEnd);
  const auto linkStartLen = static_cast<std::ptrdiff_t>(kLinkStart.size());
  page.link = std::string(PageSlice(body, s + linkStartLen, k - s - linkStartLen));
  return page;
}

namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    // Only ASCII capitals are folded, so prefix must be given in lowercase.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsWebLink(std::string_view link) {
  return StartsWithIgnoringCase(link, "http://") || StartsWithIgnoringCase(link, "https://");
}

}  // namespace zemblox
