// Preloaded into the update helper by the resolver test: one made-up host name hangs in the
// name lookup far longer than any limit of the request; every other name goes to the real
// resolver. A lookup of that name leaves a mark file, so the test knows it went through here.
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
  if (node && std::strcmp(node, "stuck-resolver.zemblox.test") == 0) {
    if (const char* mark = std::getenv("ZEMBLOX_STUCK_MARK")) {
      const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd >= 0) ::close(fd);
    }
    // Thirty seconds, then give up: long past the request's limits, short enough that a
    // stray lookup cannot outlive a test run by much.
    for (int i = 0; i < 300; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return EAI_AGAIN;
  }
  using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return real ? real(node, service, hints, res) : EAI_FAIL;
}
