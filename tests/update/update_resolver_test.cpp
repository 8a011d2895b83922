// A name lookup that never answers. This executable provides its own getaddrinfo, which
// the dynamically linked libcurl picks up in place of the C library's: one made-up host
// name hangs in it far longer than any limit of the request; every other name goes to
// the real resolver.
#include "update/update_request.h"

#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>

namespace {

constexpr char kStuckHost[] = "stuck-resolver.zemblox.test";
std::atomic<int> stuckLookups{0};

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
  if (node && std::strcmp(node, kStuckHost) == 0) {
    ++stuckLookups;
    // Thirty seconds, then give up: long past the request's limits, short enough that a
    // stray lookup thread cannot outlive a test run by much.
    for (int i = 0; i < 300; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return EAI_AGAIN;
  }
  using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return real ? real(node, service, hints, res) : EAI_FAIL;
}

namespace zemblox {
namespace {

using namespace std::chrono_literals;

TEST(FetchUpdatePageTest, ResolverThatNeverAnswersCostsOnlyTheConnectLimit) {
  const auto start = std::chrono::steady_clock::now();
  const auto body = FetchUpdatePage(UpdatePageUrl(kStuckHost, 80));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::cout << "[ measured ] stuck resolver: " << elapsed.count() << " ms\n";
  RecordProperty("elapsed_ms", static_cast<int>(elapsed.count()));

  ASSERT_GE(stuckLookups.load(), 1) << "the lookup did not go through the stuck resolver";
  EXPECT_FALSE(body.has_value());
  // The lookup counts against the connect limit; without a quick exit curl would sit out
  // the whole thirty seconds in its clean-up.
  EXPECT_LT(elapsed, kUpdateConnectTimeout + 2s);
}

}  // namespace
}  // namespace zemblox
