// Passes datagrams between the machines that send to its listening address and one target,
// optionally late, out of order or not at all. With no impairment it is the bridge that carries
// the game's IPv4-only transport over IPv6; with impairment it is the bad network of the tests.
// Serviced by Poll() from the owner's timer or loop; it never waits.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "net/udp.h"

namespace zemblox::net {

struct Impairment {
  double delayMs = 0;   // one way, each direction
  double jitterMs = 0;  // each datagram is delayed by delayMs plus or minus up to this
  double loss = 0;      // share of datagrams dropped, 0..1
  double reorder = 0;   // share of datagrams held back a further 1..3 times the delay (at least 10 ms)
  uint32_t seed = 1;
  bool none() const { return delayMs == 0 && jitterMs == 0 && loss == 0 && reorder == 0; }
};

class UdpRelay {
 public:
  static constexpr std::size_t kMaxClients = 4;
  static constexpr std::size_t kMaxHeld = 2048;  // datagrams waiting out their delay

  static std::unique_ptr<UdpRelay> Create(const SockAddr& listen, const SockAddr& target,
                                          const Impairment& impairment, std::string* error);

  // Reads what has arrived and sends what is due. nowMs: any steadily rising clock in milliseconds.
  void Poll(double nowMs);
  SockAddr listening() const { return listen_.Local(); }
  // The address the target sees for a client (the relay's socket for it), if that client is known.
  std::optional<SockAddr> UpstreamOf(const SockAddr& client) const;
  uint64_t forwarded() const { return forwarded_; }
  uint64_t dropped() const { return dropped_; }

 private:
  struct Client {
    SockAddr address;
    UdpSocket up;
    double lastHeard = 0;
  };
  struct Held {
    double due;
    uint64_t order;
    std::size_t client;
    bool toTarget;
    std::vector<uint8_t> bytes;
  };

  UdpRelay(UdpSocket listen, SockAddr target, Impairment impairment);
  Client* ClientFor(const SockAddr& from, double now);
  void Pass(std::size_t client, bool toTarget, std::span<const uint8_t> bytes, double now);
  void Deliver(const Held& h);

  UdpSocket listen_;
  SockAddr target_;
  Impairment impairment_;
  std::mt19937 rng_;
  std::vector<Client> clients_;
  std::vector<Held> held_;
  uint64_t order_ = 0, forwarded_ = 0, dropped_ = 0;
};

}  // namespace zemblox::net
