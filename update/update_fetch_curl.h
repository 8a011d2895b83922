// The update page's GET done with libcurl, in the process that calls it. The game itself goes
// through FetchUpdatePage, which runs this in the helper zemblox-update-fetch.
#pragma once

#include <optional>
#include <string>

namespace zemblox {

// Same contract as FetchUpdatePage.
std::optional<std::string> FetchWithCurl(const std::string& url);

}  // namespace zemblox
