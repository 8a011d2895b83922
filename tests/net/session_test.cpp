#include "net/session.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "net/udp_relay.h"

namespace zemblox::net {
namespace {

using Clock = std::chrono::steady_clock;
const char* const kVersion = "Zemblox v.1.2";

// Polls until the condition holds or the deadline passes; true when it held.
bool PollUntil(std::initializer_list<Session*> sessions, const std::function<bool()>& done,
               int deadlineMs = 3000, UdpRelay* relay = nullptr) {
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(deadlineMs)) {
    for (Session* s : sessions) s->Poll();
    if (relay) relay->Poll(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::unique_ptr<Session> MakeHost(SessionConfig config = {kVersion}) {
  std::string error;
  auto host = Session::Host(0, config, 0x1234567890ABCDEFull, &error);
  EXPECT_TRUE(host) << error;
  return host;
}

std::unique_ptr<Session> MakeJoin(const std::string& where, SessionConfig config = {kVersion}) {
  std::string error;
  const std::optional<Endpoint> e = ParseEndpoint(where, &error);
  EXPECT_TRUE(e) << error;
  auto s = Session::Join(*e, config, &error);
  EXPECT_TRUE(s) << error;
  return s;
}

bool Connected(const std::unique_ptr<Session>& s) { return s->state() == SessionState::Connected; }

TEST(Session, HandshakeMessagesAndLeavingOverEachAddressForm) {
  for (const char* form : {"127.0.0.1", "localhost", "[::1]"}) {
    SCOPED_TRACE(form);
    auto host = MakeHost();
    if (std::string(form) == "[::1]" && !host->listensOnIpv6()) GTEST_SKIP() << "no IPv6 on this machine";
    auto join = MakeJoin(std::string(form) + ":" + std::to_string(host->port()));
    ASSERT_TRUE(PollUntil({host.get(), join.get()}, [&] { return Connected(host) && Connected(join); }))
        << join->endMessage();
    EXPECT_EQ(join->token(), host->token());
    EXPECT_NE(host->token(), Token{});
    EXPECT_EQ(join->firstSeed(), 0x1234567890ABCDEFull);

    Inputs in;
    in.round = 2;
    in.first = 10;
    in.count = 3;
    in.masks = {1, 17, 31};
    ASSERT_TRUE(join->Send(in));
    ASSERT_TRUE(host->Send(Checksum{{}, 2, 33, 0xDEADBEEFCAFEF00Dull}));
    std::optional<Message> atHost, atJoin;
    ASSERT_TRUE(PollUntil({host.get(), join.get()}, [&] {
      if (!atHost) atHost = host->Receive();
      if (!atJoin) atJoin = join->Receive();
      return atHost && atJoin;
    }));
    in.token = host->token();
    EXPECT_EQ(*atHost, Message{in});
    EXPECT_EQ(*atJoin, (Message{Checksum{host->token(), 2, 33, 0xDEADBEEFCAFEF00Dull}}));

    join->Leave(LeaveReason::Quit);
    EXPECT_EQ(join->state(), SessionState::Ended);
    ASSERT_TRUE(PollUntil({host.get()}, [&] { return host->state() == SessionState::Ended; }));
    EXPECT_EQ(host->endMessage(), "The other player has left the match.");
  }
}

TEST(Session, DifferentVersionsAreRefusedNamingBoth) {
  auto host = MakeHost();
  auto stranger = MakeJoin("127.0.0.1:" + std::to_string(host->port()), {"Zemblox v.9.9"});
  ASSERT_TRUE(
      PollUntil({host.get(), stranger.get()}, [&] { return stranger->state() == SessionState::Ended; }));
  EXPECT_NE(stranger->endMessage().find("Zemblox v.9.9"), std::string::npos) << stranger->endMessage();
  EXPECT_NE(stranger->endMessage().find(kVersion), std::string::npos) << stranger->endMessage();
  EXPECT_NE(host->notice().find("Zemblox v.9.9"), std::string::npos);
  EXPECT_EQ(host->state(), SessionState::Waiting);

  // The host still waits for a proper opponent, and takes only one.
  auto join = MakeJoin("127.0.0.1:" + std::to_string(host->port()));
  ASSERT_TRUE(PollUntil({host.get(), join.get()}, [&] { return Connected(host) && Connected(join); }));
  auto third = MakeJoin("127.0.0.1:" + std::to_string(host->port()));
  ASSERT_TRUE(PollUntil({host.get(), join.get(), third.get()},
                        [&] { return third->state() == SessionState::Ended; }));
  EXPECT_EQ(third->endMessage(), "The host is already playing with someone else.");
  EXPECT_TRUE(Connected(host) && Connected(join));
}

TEST(Session, ASilentPeerEndsTheMatchAndNobodyWaitsForever) {
  SessionConfig quick{kVersion, 400, 400};
  auto host = MakeHost(quick);
  auto join = MakeJoin("127.0.0.1:" + std::to_string(host->port()), quick);
  ASSERT_TRUE(PollUntil({host.get(), join.get()}, [&] { return Connected(host) && Connected(join); }));
  const auto start = Clock::now();
  // The joiner stops answering, as if its game had frozen or its cable were pulled.
  ASSERT_TRUE(PollUntil({host.get()}, [&] { return host->state() == SessionState::Ended; }));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_NE(host->endMessage().find("silent"), std::string::npos) << host->endMessage();

  // Joining a port where nobody answers ends too.
  UdpSocket deaf = *UdpSocket::Bind(SockAddr::Loopback(AF_INET, 0), nullptr);
  auto lost = MakeJoin("127.0.0.1:" + std::to_string(deaf.Local().port()), quick);
  ASSERT_TRUE(PollUntil({lost.get()}, [&] { return lost->state() == SessionState::Ended; }));
  EXPECT_NE(lost->endMessage().find("No answer"), std::string::npos) << lost->endMessage();
}

// A hand-made ENet client that speaks our protocol but can say things a real game never would.
struct RawClient {
  explicit RawClient(uint16_t port) {
    host = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = port;
    peer = enet_host_connect(host, &a, 2, 0x5A424C58);
  }
  ~RawClient() { enet_host_destroy(host); }
  void Raw(const std::vector<uint8_t>& bytes, bool reliable = true) {
    enet_peer_send(peer, reliable ? 0 : 1,
                   enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0));
  }
  void Say(const Message& m) {
    std::array<uint8_t, kMaxPacketSize> b;
    const std::size_t n = Encode(m, b);
    Raw({b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)}, IsReliable(m));
  }
  std::optional<Message> Poll() {
    ENetEvent e;
    std::optional<Message> got;
    while (enet_host_service(host, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        got = Decode(std::span<const uint8_t>(e.packet->data, e.packet->dataLength));
        enet_packet_destroy(e.packet);
      }
    }
    enet_host_flush(host);
    return got;
  }
  ENetHost* host;
  ENetPeer* peer;
  bool connected = false;
};

TEST(Session, PacketsWithoutTheTokenOrMalformedAreDropped) {
  auto host = MakeHost();
  RawClient raw(host->port());
  std::optional<Message> welcome;
  bool said = false;
  ASSERT_TRUE(PollUntil({host.get()}, [&] {
    const std::optional<Message> m = raw.Poll();
    if (raw.connected && !said) {
      raw.Say(Hello{VersionText(kVersion)});
      said = true;
    }
    if (m) welcome = m;
    return welcome.has_value();
  }));
  ASSERT_TRUE(std::holds_alternative<Welcome>(*welcome));
  const Token token = std::get<Welcome>(*welcome).token;
  Token wrong = token;
  wrong[5] ^= 1;

  // Too long: ENet itself refuses it, before our parser would.
  raw.Raw(std::vector<uint8_t>(kMaxPacketSize + 1, 0x08), false);
  raw.Poll();
  raw.Say(Checksum{wrong, 1, 33, 1});     // another session's token
  raw.Say(Checksum{{}, 1, 33, 2});        // no token at all
  raw.Say(Hello{VersionText(kVersion)});  // a second handshake
  raw.Raw({0x08, 1, 2, 3});               // cut short
  raw.Say(Pause{token, 1, 1, 40});        // the one that counts
  std::vector<Message> got;
  ASSERT_TRUE(PollUntil({host.get()},
                        [&] {
                          raw.Poll();
                          while (auto m = host->Receive()) got.push_back(*m);
                          return !got.empty() && host->dropped() >= 4;
                        }))
      << got.size() << " taken, " << host->dropped() << " dropped";
  EXPECT_EQ(got, (std::vector<Message>{Pause{token, 1, 1, 40}}));
  EXPECT_EQ(host->dropped(), 4u);
  EXPECT_TRUE(Connected(host));
}

// A link between one joiner and the host whose datagrams go by a script: each is dropped or
// delivered after the delay the script gives it.
class ScriptedLink {
 public:
  // (towards the host?, the datagram) -> its delay in ms, or nothing to drop it.
  using Script = std::function<std::optional<double>(bool, std::span<const uint8_t>)>;

  ScriptedLink(uint16_t hostPort, Script script)
      : outer_(*UdpSocket::Bind(SockAddr::Loopback(AF_INET, 0), nullptr)),
        inner_(*UdpSocket::Bind(SockAddr::Loopback(AF_INET, 0), nullptr)),
        host_(SockAddr::Loopback(AF_INET, hostPort)),
        script_(std::move(script)) {}
  uint16_t port() const { return outer_.Local().port(); }

  void Poll() {
    const auto now = Clock::now();
    std::array<uint8_t, 2048> buffer;
    SockAddr from;
    while (const auto n = outer_.Receive(buffer, from)) {
      joiner_ = from;
      Take(true, {buffer.data(), *n}, now);
    }
    while (const auto n = inner_.Receive(buffer, from)) Take(false, {buffer.data(), *n}, now);
    for (auto i = held_.begin(); i != held_.end();) {
      if (i->due > now) {
        ++i;
        continue;
      }
      if (i->toHost)
        inner_.SendTo(i->bytes, host_);
      else
        outer_.SendTo(i->bytes, joiner_);
      i = held_.erase(i);
    }
  }

 private:
  struct Held {
    Clock::time_point due;
    bool toHost;
    std::vector<uint8_t> bytes;
  };
  void Take(bool toHost, std::span<const uint8_t> bytes, Clock::time_point now) {
    if (const std::optional<double> delay = script_(toHost, bytes))
      held_.push_back({now + std::chrono::microseconds(static_cast<int64_t>(*delay * 1000)),
                       toHost,
                       {bytes.begin(), bytes.end()}});
  }

  UdpSocket outer_, inner_;
  SockAddr host_, joiner_;
  Script script_;
  std::vector<Held> held_;
};

// The kinds of ENet's commands in a datagram, in their order.
std::vector<int> CommandsIn(std::span<const uint8_t> d) {
  std::vector<int> kinds;
  if (d.size() < 2) return kinds;
  std::size_t at = (d[0] & 0x80) ? 4 : 2;  // the peer id's top bit: a sent time follows
  while (at + 4 <= d.size()) {
    const int kind = d[at] & ENET_PROTOCOL_COMMAND_MASK;
    std::size_t size = enet_protocol_command_size(d[at]);
    if (size == 0) break;
    if (kind == ENET_PROTOCOL_COMMAND_SEND_RELIABLE && at + 6 <= d.size())
      size += static_cast<std::size_t>(d[at + 4] << 8 | d[at + 5]);
    kinds.push_back(kind);
    at += size;
  }
  return kinds;
}

bool Carries(const std::vector<int>& kinds, int kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

TEST(Session, AWelcomeThatOvertakesTheAcknowledgementOfTheHelloStillConnects) {
  // The joiner's first Hello is lost on the way, so the host hears the Hello only when it is sent
  // again, on its own, and acknowledges it in a datagram of its own before the Welcome goes out.
  // That acknowledgement is held back on the way, and the Welcome is then the first thing the
  // joiner hears from the host after the host's answer to its connect. (On a link with 20 ms of
  // jitter this made the joiner end the match at once as "silent for 5 seconds".)
  int hellos = 0, answers = 0, heldBack = 0;
  auto host = MakeHost();
  ScriptedLink link(host->port(), [&](bool toHost, std::span<const uint8_t> d) -> std::optional<double> {
    const std::vector<int> kinds = CommandsIn(d);
    if (toHost && Carries(kinds, ENET_PROTOCOL_COMMAND_SEND_RELIABLE)) {
      // The first Hello is lost; the one sent again comes after the acknowledgement of the
      // host's answer, which goes out on its own.
      if (++hellos == 1) return std::nullopt;
      if (hellos == 2) return 150.0;
    }
    if (!toHost && Carries(kinds, ENET_PROTOCOL_COMMAND_VERIFY_CONNECT) && ++answers == 2) {
      return 100.0;  // the answer sent again comes after the Hello sent again has left
    }
    if (!toHost && kinds == std::vector<int>{ENET_PROTOCOL_COMMAND_ACKNOWLEDGE}) {
      ++heldBack;
      return 90.0;
    }
    return 50.0;
  });
  auto join = MakeJoin("127.0.0.1:" + std::to_string(link.port()));
  const auto start = Clock::now();
  while (!(Connected(host) && Connected(join)) && Clock::now() - start < std::chrono::seconds(5)) {
    host->Poll();
    join->Poll();
    link.Poll();
    ASSERT_NE(join->state(), SessionState::Ended) << join->endMessage();
    ASSERT_NE(host->state(), SessionState::Ended) << host->endMessage();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(Connected(host) && Connected(join));
  EXPECT_GE(hellos, 2);
  EXPECT_EQ(answers, 2);
  EXPECT_GE(heldBack, 1);

  // The match's first messages go both ways, and the link stays up.
  ASSERT_TRUE(host->Send(RoundStart{{}, 1, 77}));
  ASSERT_TRUE(join->Send(Checksum{{}, 1, 0, 5}));
  std::optional<Message> atHost, atJoin;
  ASSERT_TRUE(PollUntil(
      {host.get(), join.get()},
      [&] {
        link.Poll();
        if (!atHost) atHost = host->Receive();
        if (!atJoin) atJoin = join->Receive();
        return atHost && atJoin;
      },
      2000))
      << join->endMessage() << host->endMessage();
  EXPECT_EQ(*atJoin, (Message{RoundStart{host->token(), 1, 77}}));
  EXPECT_EQ(*atHost, (Message{Checksum{host->token(), 1, 0, 5}}));
  EXPECT_TRUE(Connected(host) && Connected(join));
}

TEST(Session, RoundTripIsMeasuredThroughABadLink) {
  // 50 ms each way with 10 ms jitter and 5% loss, between the joiner and an IPv6 host.
  auto host = MakeHost();
  if (!host->listensOnIpv6()) GTEST_SKIP() << "no IPv6 on this machine";
  std::string error;
  auto relay = UdpRelay::Create(SockAddr::Loopback(AF_INET, 0), SockAddr::Loopback(AF_INET6, host->port()),
                                {50, 10, 0.05, 0.02, 11}, &error);
  ASSERT_TRUE(relay) << error;
  auto join = MakeJoin("127.0.0.1:" + std::to_string(relay->listening().port()));
  ASSERT_TRUE(PollUntil(
      {host.get(), join.get()}, [&] { return Connected(host) && Connected(join); }, 5000, relay.get()));
  // A match's worth of traffic: inputs every 30 ms each way, a checksum every second.
  const auto start = Clock::now();
  uint32_t tick = 0;
  const uint64_t sent0 = join->bytesSent(), datagrams0 = join->datagramsSent();
  const uint64_t hostSent0 = host->bytesSent(), hostDatagrams0 = host->datagramsSent();
  PollUntil(
      {host.get(), join.get()},
      [&] {
        const auto due = std::chrono::milliseconds(30 * tick);
        if (Clock::now() - start >= due) {
          Inputs in;
          in.now = tick;
          in.first = tick > 4 ? tick - 4 : 0;
          in.count = static_cast<uint8_t>(tick - in.first + 1);
          join->Send(in);
          host->Send(in);
          if (tick % 33 == 0) {
            join->Send(Checksum{{}, 0, tick, tick});
            host->Send(Checksum{{}, 0, tick, tick});
          }
          ++tick;
        }
        while (host->Receive() || join->Receive()) {
        }
        return false;
      },
      3000, relay.get());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double payload = (join->bytesSent() - sent0) / seconds,
               datagrams = (join->datagramsSent() - datagrams0) / seconds;
  std::printf(
      "round trip %u ms (variance %u ms); joiner sent %.0f bytes/s of UDP payload in %.1f datagrams/s "
      "(%.0f bytes/s with IPv4 and UDP headers) at %.1f ticks/s\n",
      join->roundTripMs(), join->roundTripVarianceMs(), payload, datagrams, payload + 28 * datagrams,
      tick / seconds);
  const double hostPayload = (host->bytesSent() - hostSent0) / seconds;
  const double hostDatagrams = (host->datagramsSent() - hostDatagrams0) / seconds;
  std::printf("host sent %.0f bytes/s of UDP payload in %.1f datagrams/s (%.0f bytes/s with headers)\n",
              hostPayload, hostDatagrams, hostPayload + 28 * hostDatagrams);
  EXPECT_TRUE(Connected(host) && Connected(join));
  EXPECT_GE(join->roundTripMs(), 70u);
  EXPECT_LE(join->roundTripMs(), 250u);
}

}  // namespace
}  // namespace zemblox::net
