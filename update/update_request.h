// The one HTTP request of the update check: a blocking GET with a bounded wait.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zemblox {

inline constexpr std::string_view kUpdatePagePath = "/ZembloxUpdate/index.html";

// The check runs on the UI thread before the menu is drawn, so every wait is short:
// the connect limit covers the name lookup too, the total limit covers everything.
inline constexpr std::chrono::milliseconds kUpdateConnectTimeout{3000};
inline constexpr std::chrono::milliseconds kUpdateTotalTimeout{5000};
// Our page is a few hundred bytes; anything past this is not our page.
inline constexpr std::size_t kUpdatePageMaxBytes = std::size_t{1} << 20;

// The page's address on host:port (an IPv6 literal gets its brackets).
std::string UpdatePageUrl(std::string_view host, int port);
// The page's address on the update server this build was configured with.
std::string UpdatePageUrl();

// The helper program that makes the request, and where the game finds it: beside its own
// executable, else in ../libexec/zemblox/ from there. Empty when there is none.
inline constexpr const char* kUpdateFetcherName = "zemblox-update-fetch";
std::string UpdateFetcherPath();

// Starts the helper ahead of time, so that its own start-up (it loads libcurl and what that
// brings) runs beside the game's. It only waits: the request is made when FetchUpdatePage asks.
void StartUpdateFetcher();

// GETs url and returns the body byte for byte, or nothing when anything went wrong:
// no answer in time, a refused or broken connection, a status outside 2xx (redirects
// included, they are never followed) or a body larger than kUpdatePageMaxBytes.
// Proxies from the environment are ignored. Never throws.
// The request runs in the helper program (the one started ahead, if any), which is killed if
// it outlives the limits.
std::optional<std::string> FetchUpdatePage(const std::string& url);
// The same with a given helper program.
std::optional<std::string> FetchUpdatePage(const std::string& url, const std::string& fetcher);

}  // namespace zemblox
