/*
 * Drives UdpRelay over real loopback sockets while its clock is set by hand. A client sends
 * numbered datagrams to the relay's listening address, and each Poll(ms) forwards to the server
 * whatever the impairment has made due by that time. The tests check delay, order, loss,
 * reordering and duplicates against that clock, and across IPv4 and IPv6. They also check that a
 * server reply goes back to the client through the relay's upstream socket, while a datagram from
 * a stranger is not passed on.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <set>

#include "net/udp_relay.h"

namespace zemblox::net {
namespace {

// The relay listens in the client's address family and targets the server's bound address, so the
// two families can differ.
struct Rig {
  explicit Rig(const Impairment& imp, int clientFamily = AF_INET, int serverFamily = AF_INET) {
    server = *UdpSocket::Bind(SockAddr::Loopback(serverFamily, 0), nullptr);
    client = *UdpSocket::Bind(SockAddr::Loopback(clientFamily, 0), nullptr);
    std::string error;
    relay = UdpRelay::Create(SockAddr::Loopback(clientFamily, 0), server.Local(), imp, &error);
    EXPECT_TRUE(relay) << error;
  }
  void Send(uint32_t n) {
    // Numbers up to 65535 travel as two little-endian bytes followed by two zero bytes, and
    // Arrived reads them back the same way.
    std::array<uint8_t, 4> b = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), 0, 0};
    client.SendTo(b, relay->listening());
  }
  std::vector<uint32_t> Arrived(UdpSocket& at) {
    std::vector<uint32_t> got;
    std::array<uint8_t, 64> b;
    SockAddr from;
    while (auto n = at.Receive(b, from)) got.push_back(b[0] | b[1] << 8);
    return got;
  }
  UdpSocket server, client;
  std::unique_ptr<UdpRelay> relay;
};

TEST(UdpRelay, HoldsEachDatagramForItsDelayAndKeepsOrderWithoutJitter) {
  Rig rig({50, 0, 0, 0, 1});
  for (uint32_t i = 0; i < 20; ++i) rig.Send(i);
  // The poll at time 0 takes in all 20 datagrams. At 49.9 ms none of them is due yet.
  rig.relay->Poll(0);
  rig.relay->Poll(49.9);
  EXPECT_TRUE(rig.Arrived(rig.server).empty());
  // At 50 ms all 20 are due, and with no jitter they arrive in the order sent.
  rig.relay->Poll(50);
  std::vector<uint32_t> expected(20);
  for (uint32_t i = 0; i < 20; ++i) expected[i] = i;
  EXPECT_EQ(rig.Arrived(rig.server), expected);
}

TEST(UdpRelay, LosesAndReordersAsToldAndAnswersGoBack) {
  struct Case {
    const char* what;
    Impairment imp;
    int clientFamily, serverFamily;
    uint32_t minArrived, maxArrived;
    bool reordered;
  } cases[] = {
      {"plain bridge from IPv6 to IPv4", {}, AF_INET6, AF_INET, 300, 300, false},
      {"a third lost", {10, 0, 0.33, 0, 7}, AF_INET, AF_INET, 150, 250, false},
      {"jitter reorders", {20, 10, 0, 0, 3}, AF_INET, AF_INET6, 300, 300, true},
      {"some held back", {5, 0, 0, 0.2, 5}, AF_INET, AF_INET, 300, 300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.imp, c.clientFamily, c.serverFamily);
    std::vector<uint32_t> got;
    const auto collect = [&] {
      for (uint32_t n : rig.Arrived(rig.server)) got.push_back(n);
    };
    // A few at a time, read as they come, so that no socket buffer overflows.
    for (uint32_t i = 0; i < 300; ++i) {
      rig.Send(i);
      // Relay time is the send index, so polls happen at 49, 99 and so on, up to 299.
      if (i % 50 == 49) {
        rig.relay->Poll(i);
        collect();
      }
    }
    // 300 ms and then 1000 ms are past every delay, jitter and hold-back in these cases, so
    // everything still queued is flushed.
    for (double t : {300.0, 1000.0}) {
      rig.relay->Poll(t);
      collect();
    }
    EXPECT_GE(got.size(), c.minArrived);
    EXPECT_LE(got.size(), c.maxArrived);
    EXPECT_EQ(std::set<uint32_t>(got.begin(), got.end()).size(), got.size()) << "a datagram came twice";
    // This must match both ways: no reordering where none is expected, and some where it is.
    EXPECT_EQ(!std::is_sorted(got.begin(), got.end()), c.reordered);

    // The server answers the address it saw; the answer reaches the client through the relay.
    const std::optional<SockAddr> upstream = rig.relay->UpstreamOf(rig.client.Local());
    ASSERT_TRUE(upstream);
    std::array<uint8_t, 4> reply = {7, 0, 0, 0};
    SockAddr to = SockAddr::Loopback(c.serverFamily, upstream->port());
    rig.server.SendTo(reply, to);
    // A stranger writing to the same relay socket is not passed on.
    UdpSocket stranger = *UdpSocket::Bind(SockAddr::Loopback(c.serverFamily, 0), nullptr);
    std::array<uint8_t, 4> junk = {9, 0, 0, 0};
    stranger.SendTo(junk, to);
    // Two polls, the second well after any delay, let the reply through before the client reads.
    rig.relay->Poll(1001);
    rig.relay->Poll(3000);
    // Only the server's reply, 7, reaches the client; the stranger's 9 is dropped.
    EXPECT_EQ(rig.Arrived(rig.client), std::vector<uint32_t>{7});
  }
}

}  // namespace
}  // namespace zemblox::net
