// A bad network between two games on this machine, for end-to-end tests:
//   zemblox_netrelay --listen ADDR:PORT --target ADDR:PORT [--delay MS] [--jitter MS] [--loss 0..1]
//                    [--reorder 0..1] [--seed N] [--seconds N]
// Both addresses must be loopback (127.0.0.1 or ::1); port 0 for --listen picks a free one. Prints
// "listening on ADDR:PORT" once ready, then relays until --seconds (default 600) have passed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "net/udp_relay.h"

using namespace zemblox::net;

namespace {

std::optional<SockAddr> LoopbackAddress(const char* text) {
  const std::optional<Endpoint> e = ParseEndpoint(text ? text : "");
  if (!e) return std::nullopt;
  std::optional<SockAddr> a = SockAddr::Numeric(e->host, e->port);
  if (!a || !a->IsLoopback()) return std::nullopt;
  return a;
}

std::optional<SockAddr> ListenAddress(const char* text) {
  // Port 0 is allowed here, which ParseEndpoint refuses: swap it for 1 and back.
  std::string s = text ? text : "";
  const bool any = s.size() > 2 && s.compare(s.size() - 2, 2, ":0") == 0;
  if (any) s.back() = '1';
  std::optional<SockAddr> a = LoopbackAddress(s.c_str());
  if (a && any) *a = SockAddr::Loopback(a->family(), 0);
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<SockAddr> listen, target;
  Impairment imp;
  double seconds = 600;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    const char* v = argv[i + 1];
    if (k == "--listen")
      listen = ListenAddress(v);
    else if (k == "--target")
      target = LoopbackAddress(v);
    else if (k == "--delay")
      imp.delayMs = std::atof(v);
    else if (k == "--jitter")
      imp.jitterMs = std::atof(v);
    else if (k == "--loss")
      imp.loss = std::atof(v);
    else if (k == "--reorder")
      imp.reorder = std::atof(v);
    else if (k == "--seed")
      imp.seed = static_cast<uint32_t>(std::atol(v));
    else if (k == "--seconds")
      seconds = std::atof(v);
    else {
      std::fprintf(stderr, "unknown option %s\n", k.c_str());
      return 2;
    }
  }
  if (!listen || !target) {
    std::fprintf(stderr,
                 "--listen and --target must both be loopback addresses (127.0.0.1:PORT, [::1]:PORT)\n");
    return 2;
  }
  std::string error;
  std::unique_ptr<UdpRelay> relay = UdpRelay::Create(*listen, *target, imp, &error);
  if (!relay) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("listening on %s\n", relay->listening().ToString().c_str());
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const double now =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (now > seconds * 1000) break;
    relay->Poll(now);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("forwarded %llu, dropped %llu\n", static_cast<unsigned long long>(relay->forwarded()),
              static_cast<unsigned long long>(relay->dropped()));
  return 0;
}
