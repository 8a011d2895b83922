// Feeds arbitrary pages to the page rules. Any crash, sanitizer report or broken
// invariant below is a fault in how we cut the page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/update_page.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

// The cut must be a piece of the page, sitting exactly where the markers say.
void CheckCut(std::string_view body, const std::string& cut, std::string_view startMarker,
              std::string_view endMarker) {
  Require(cut.size() <= body.size());
  if (cut.empty()) return;
  const std::ptrdiff_t p = zemblox::MarkerPos(body, startMarker);
  const std::ptrdiff_t q = zemblox::MarkerPos(body, endMarker);
  const auto from = static_cast<std::size_t>(p + static_cast<std::ptrdiff_t>(startMarker.size()) - 1);
  Require(q > 0);
  Require(from + cut.size() == static_cast<std::size_t>(q - 1));
  Require(body.substr(from, cut.size()) == cut);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const zemblox::UpdatePage page = zemblox::ReadUpdatePage(body);

  CheckCut(body, page.version, zemblox::kVersionStart, zemblox::kVersionEnd);
  CheckCut(body, page.link, zemblox::kLinkStart, zemblox::kLinkEnd);
  Require(page.ask == (page.version != zemblox::kRunningVersion));

  if (zemblox::IsWebLink(page.link)) {
    const std::string_view scheme = std::string_view(page.link).substr(0, page.link.find(':'));
    Require(scheme.size() == 4 || scheme.size() == 5);
    Require(page.link.compare(scheme.size(), 3, "://") == 0);
  }
  return 0;
}
