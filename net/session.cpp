/*
 * Runs one network match's connection over ENet. Host or Join builds the ENet host, Poll services
 * it along with any IPv6 bridge, and Handle routes each event either into the handshake or, once
 * connected, into a fixed ring of received messages that Receive drains oldest first. In the
 * handshake the joiner connects with a magic value and sends Hello. The host checks the version
 * and answers Refuse, or Welcome with a fresh random token and the first seed, after which both
 * sides are Connected. From then on, every message from the opponent must carry that token, and a
 * Leave, a disconnect or too long a silence ends the session.
 */
#include "net/session.h"

#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/random.h>

#include <cstdlib>
#include <mutex>

#include "net/udp_relay.h"

namespace zemblox::net {

namespace {

// Sent with the ENet connect, so that any other ENet program knocking at our port is turned away
// before a word is exchanged.
constexpr enet_uint32 kConnectMagic = 0x5A424C58;
// Reliable messages travel on channel 0 and Inputs on channel 1, matching IsReliable; both hosts
// are created with exactly these two channels.
constexpr enet_uint8 kReliableChannel = 0, kInputChannel = 1;
// Joiners forwarded by the bridge occupy ENet peer slots too, so the host reserves room for them
// beyond its two direct peers.
constexpr std::size_t kMaxPeers = 2 + UdpRelay::kMaxClients;

// call_once makes ENet start at most once however many sessions are created. A failed start is
// remembered, so every later call returns false without retrying, and deinitialisation is
// registered only after a success.
bool InitEnet() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = enet_initialize() == 0;
    if (ok) std::atexit(enet_deinitialize);
  });
  return ok;
}

void Limit(ENetHost* host) {
  // A peer cannot make us hold more than a few of our largest messages.
  host->maximumPacketSize = kMaxPacketSize;
  // 32 packets of 128 bytes, so at most 4096 bytes may wait per peer.
  host->maximumWaitingData = 32 * kMaxPacketSize;
}

// getrandom may fill fewer bytes than asked or return -1, so the loop keeps requesting the rest
// until all 16 bytes are set.
Token RandomToken() {
  Token t{};
  std::size_t got = 0;
  while (got < t.size()) {
    const ssize_t n = getrandom(t.data() + got, t.size() - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  return t;
}

std::string Seconds(uint32_t ms) {
  // Rounds to the nearest second: 5000 ms gives "5 seconds", 1499 ms gives "1 second" and 400 ms
  // gives "0 seconds".
  const uint32_t s = (ms + 500) / 1000;
  return std::to_string(s) + (s == 1 ? " second" : " seconds");
}

}  // namespace

std::string VersionMismatchMessage(std::string_view ours, std::string_view theirs) {
  return "The other game is version \"" + std::string(theirs) + "\", this one is \"" + std::string(ours) +
         "\": both players need the same version.";
}

// Holds the ENet handles so that session.h need not include enet.h. The peer pointers live inside
// the host's own peer table and are gone once the host is destroyed.
struct Session::Impl {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;     // the opponent, once the handshake is done (the host's only peer)
  ENetPeer* pending = nullptr;  // the host's joiner during the handshake
  double pendingSinceMs = 0;
  // When the opponent was last heard from, on our clock. ENet's own lastReceiveTime is no measure
  // of that: it moves only when an acknowledgement arrives and stays 0 until the first one does,
  // which on a link that reorders may well be after the handshake's last message.
  double heardMs = 0;
  // Each Poll compares this with the peer's current value, so any acknowledgement since the last
  // poll counts as hearing the opponent.
  enet_uint32 acknowledgedAt = 0;  // ENet's lastReceiveTime as seen at the last poll
  ~Impl() {
    if (host) enet_host_destroy(host);
  }
};

Session::Session() : impl_(std::make_unique<Impl>()) {}

// Only a connected session sends a goodbye. Leave flushes it before Impl's destructor destroys the
// host.
Session::~Session() {
  if (impl_->host && impl_->peer && state_ == SessionState::Connected) {
    Leave(LeaveReason::Closed);
  }
}

// Milliseconds since construction on the steady clock, so changes to the wall clock never look
// like silence or delay.
double Session::NowMs() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - epoch_).count();
}

std::unique_ptr<Session> Session::Host(uint16_t port, const SessionConfig& config, uint64_t firstSeed,
                                       std::string* error) {
  if (!InitEnet()) {
    if (error) *error = "The network library could not start.";
    return nullptr;
  }
  std::unique_ptr<Session> s(new Session());
  s->config_ = config;
  s->hosting_ = true;
  s->firstSeed_ = firstSeed;
  ENetAddress address{ENET_HOST_ANY, port};
  // Up to kMaxPeers peers, two channels, and 0 for both bandwidth limits, which ENet treats as
  // unlimited.
  s->impl_->host = enet_host_create(&address, kMaxPeers, 2, 0, 0);
  if (!s->impl_->host) {
    if (error) *error = "Cannot listen on UDP port " + std::to_string(port) + " (is it in use?)";
    return nullptr;
  }
  Limit(s->impl_->host);
  // With port 0 the system chooses a port. Reading back the bound one lets port() report it and
  // lets the bridge forward to it.
  ENetAddress bound{};
  enet_socket_get_address(s->impl_->host->socket, &bound);
  s->port_ = bound.port;
  // IPv6 joiners come in through the bridge, which hands their datagrams to our IPv4 port on the
  // loopback interface. No IPv6 on this machine simply means IPv4 only.
  s->bridge_ =
      UdpRelay::Create(SockAddr::Any(AF_INET6, s->port_), SockAddr::Loopback(AF_INET, s->port_), {}, nullptr);
  s->state_ = SessionState::Waiting;
  s->startedMs_ = s->NowMs();
  return s;
}

std::unique_ptr<Session> Session::Join(const Endpoint& where, const SessionConfig& config,
                                       std::string* error) {
  if (!InitEnet()) {
    if (error) *error = "The network library could not start.";
    return nullptr;
  }
  const std::vector<SockAddr> found = Resolve(where, error);
  // Only the first resolved address is tried.
  if (found.empty()) return nullptr;
  const SockAddr& target = found.front();
  std::unique_ptr<Session> s(new Session());
  s->config_ = config;
  // A joiner needs a single peer slot.
  s->impl_->host = enet_host_create(nullptr, 1, 2, 0, 0);
  if (!s->impl_->host) {
    if (error) *error = "Cannot open a UDP socket.";
    return nullptr;
  }
  Limit(s->impl_->host);
  ENetAddress address{};
  if (target.family() == AF_INET) {
    address.host = reinterpret_cast<const sockaddr_in&>(target.storage).sin_addr.s_addr;
    address.port = target.port();
  } else {
    // For a non-IPv4 target, a bridge listens on an ephemeral loopback IPv4 port and forwards to
    // the target, and ENet connects to that loopback port instead.
    s->bridge_ = UdpRelay::Create(SockAddr::Loopback(AF_INET, 0), target, {}, error);
    if (!s->bridge_) return nullptr;
    const SockAddr local = s->bridge_->listening();
    address.host = htonl(INADDR_LOOPBACK);
    address.port = local.port();
  }
  s->port_ = target.port();
  // kConnectMagic travels as the connect data; the host compares it before accepting.
  ENetPeer* peer = enet_host_connect(s->impl_->host, &address, 2, kConnectMagic);
  if (!peer) {
    if (error) *error = "Cannot start connecting to " + target.ToString() + ".";
    return nullptr;
  }
  s->impl_->peer = peer;
  s->state_ = SessionState::Connecting;
  s->startedMs_ = s->NowMs();
  return s;
}

void Session::End(std::string message) {
  // Only the first End keeps its message; later calls do nothing.
  if (state_ == SessionState::Ended) return;
  state_ = SessionState::Ended;
  endMessage_ = std::move(message);
  if (impl_->peer) {
    // disconnect_later lets packets already queued leave before the disconnect, and the flush
    // sends them at once, since Poll may not be called again.
    enet_peer_disconnect_later(impl_->peer, 0);
    enet_host_flush(impl_->host);
  }
}

void Session::Poll() {
  if (!impl_->host) return;
  const double now = NowMs();
  // The bridge is polled before servicing, to hand ENet the IPv6 datagrams already waiting, and
  // again afterwards to carry ENet's replies out.
  if (bridge_) bridge_->Poll(now);
  ENetEvent event;
  // Bounded: a flood is taken a slice per call.
  for (int i = 0; i < 512 && enet_host_service(impl_->host, &event, 0) > 0; ++i) Handle(&event);
  enet_host_flush(impl_->host);
  if (bridge_) bridge_->Poll(now);

  if (state_ == SessionState::Connecting && now - startedMs_ > config_.connectLimitMs) {
    End("No answer from the host within " + Seconds(config_.connectLimitMs) + ".");
  }
  // A host whose joiner connected but sent no Hello within connectLimitMs drops it. The slot is
  // freed for the next joiner while the host keeps Waiting.
  if (state_ == SessionState::Waiting && impl_->pending &&
      now - impl_->pendingSinceMs > config_.connectLimitMs) {
    enet_peer_reset(impl_->pending);
    impl_->pending = nullptr;
  }
  if (state_ == SessionState::Connected && impl_->peer) {
    // An acknowledgement is news too: a peer whose game sends nothing for a while still answers.
    if (impl_->peer->lastReceiveTime != impl_->acknowledgedAt) {
      impl_->acknowledgedAt = impl_->peer->lastReceiveTime;
      Heard();
    }
    // `now` was taken before the datagrams waiting for us were read: a pause of our own (a slow
    // frame, a debugger) is not taken for the peer's silence.
    if (now - impl_->heardMs > config_.silenceLimitMs) {
      End("The other player has been silent for " + Seconds(config_.silenceLimitMs) + ": the match is over.");
    }
  }
}

void Session::Heard() { impl_->heardMs = NowMs(); }

// The event arrives as void* so that the header does not depend on ENet types.
void Session::Handle(void* raw) {
  ENetEvent& e = *static_cast<ENetEvent*>(raw);
  switch (e.type) {
    case ENET_EVENT_TYPE_CONNECT:
      // On the joiner, only the connect of our own peer while Connecting triggers the Hello; any
      // other connect is ignored.
      if (!hosting_) {
        if (e.peer == impl_->peer && state_ == SessionState::Connecting) {
          // Our own silence rule ends the match; ENet's later one is only a backstop.
          enet_peer_timeout(e.peer, 32, config_.silenceLimitMs + 1000, config_.silenceLimitMs + 2000);
          Send(Hello{VersionText(config_.version)});
        }
        return;
      }
      // A reset drops the peer at once without notifying it.
      if (e.data != kConnectMagic) {
        enet_peer_reset(e.peer);
        return;
      }
      if (state_ != SessionState::Waiting || impl_->pending) {
        // One opponent per match: a latecomer hears why and is let go.
        std::array<uint8_t, kMaxPacketSize> buf;
        const std::size_t n = Encode(Refuse{RefuseReason::Busy, VersionText(config_.version)}, buf);
        enet_peer_send(e.peer, kReliableChannel,
                       enet_packet_create(buf.data(), n, ENET_PACKET_FLAG_RELIABLE));
        enet_peer_disconnect_later(e.peer, 0);
        return;
      }
      // The connect is accepted only as pending; it becomes the opponent once its Hello passes the
      // version check.
      enet_peer_timeout(e.peer, 32, config_.silenceLimitMs + 1000, config_.silenceLimitMs + 2000);
      impl_->pending = e.peer;
      impl_->pendingSinceMs = NowMs();
      return;

    case ENET_EVENT_TYPE_DISCONNECT:
      if (e.peer == impl_->pending) impl_->pending = nullptr;
      if (e.peer == impl_->peer) {
        impl_->peer = nullptr;
        End(state_ == SessionState::Connecting ? "The host did not accept the connection."
                                               : "The connection to the other player was lost.");
      }
      return;

    case ENET_EVENT_TYPE_RECEIVE: {
      // Any packet from the opponent counts as hearing it, even one that fails to decode.
      if (e.peer == impl_->peer) Heard();
      const std::optional<Message> m = Decode(std::span<const uint8_t>(e.packet->data, e.packet->dataLength));
      // The packet can be freed straight after Decode, because the decoded message keeps its
      // fields in fixed-size storage of its own.
      enet_packet_destroy(e.packet);
      if (!m) {
        ++dropped_;
        return;
      }
      if (state_ == SessionState::Connected && e.peer == impl_->peer) {
        const Token* t = TokenOf(*m);
        // A message with no token, or with another session's token, is counted as dropped.
        if (!t || *t != token_) {
          ++dropped_;
          return;
        }
        if (const auto* leave = std::get_if<zemblox::net::Leave>(&*m)) {
          impl_->peer = nullptr;  // it has gone; nothing to say goodbye to
          End(leave->reason == LeaveReason::Desync ? "The two games no longer agree: the match is over."
                                                   : "The other player has left the match.");
          return;
        }
        // A full queue drops the new message rather than overwrite one the game has not yet taken.
        if (queueSize_ == queue_.size()) {
          ++dropped_;
          return;
        }
        queue_[(queueHead_ + queueSize_++) % queue_.size()] = *m;
        return;
      }
      // Messages before Connected, or from any other peer, go to the handshake, which drops
      // whatever does not fit it.
      HandleHandshake(e.peer, *m);
      return;
    }
    case ENET_EVENT_TYPE_NONE:
      return;
  }
}

void Session::HandleHandshake(void* rawPeer, const Message& m) {
  ENetPeer* peer = static_cast<ENetPeer*>(rawPeer);
  if (hosting_) {
    const Hello* hello = std::get_if<Hello>(&m);
    if (peer != impl_->pending || !hello) {
      ++dropped_;
      return;
    }
    std::array<uint8_t, kMaxPacketSize> buf;
    // Our version is passed through VersionText, which truncates and replaces as theirs was on
    // decoding, so a version longer than kMaxVersionLength still matches.
    if (hello->version.view() != VersionText(config_.version).view()) {
      notice_ = "A player with version \"" + std::string(hello->version.view()) +
                "\" tried to join; this game is \"" + config_.version + "\".";
      const std::size_t n = Encode(Refuse{RefuseReason::Version, VersionText(config_.version)}, buf);
      enet_peer_send(peer, kReliableChannel, enet_packet_create(buf.data(), n, ENET_PACKET_FLAG_RELIABLE));
      enet_peer_disconnect_later(peer, 0);
      impl_->pending = nullptr;
      return;
    }
    // Each accepted joiner gets a fresh token. Setting acknowledgedAt and calling Heard start the
    // silence clock from this moment.
    token_ = RandomToken();
    impl_->peer = peer;
    impl_->pending = nullptr;
    impl_->acknowledgedAt = peer->lastReceiveTime;
    state_ = SessionState::Connected;
    Heard();
    const std::size_t n = Encode(Welcome{VersionText(config_.version), token_, firstSeed_}, buf);
    enet_peer_send(peer, kReliableChannel, enet_packet_create(buf.data(), n, ENET_PACKET_FLAG_RELIABLE));
    return;
  }
  if (peer != impl_->peer || state_ != SessionState::Connecting) {
    ++dropped_;
    return;
  }
  if (const Refuse* refuse = std::get_if<Refuse>(&m)) {
    End(refuse->reason == RefuseReason::Busy
            ? "The host is already playing with someone else."
            : VersionMismatchMessage(config_.version, refuse->version.view()));
    return;
  }
  if (const Welcome* welcome = std::get_if<Welcome>(&m)) {
    if (welcome->version.view() != VersionText(config_.version).view()) {
      End(VersionMismatchMessage(config_.version, welcome->version.view()));
      return;
    }
    token_ = welcome->token;
    // The joiner adopts the host's seed for the first round.
    firstSeed_ = welcome->seed;
    impl_->acknowledgedAt = peer->lastReceiveTime;
    state_ = SessionState::Connected;
    Heard();
    return;
  }
  ++dropped_;
}

bool Session::Send(Message message) {
  ENetPeer* peer = impl_->peer;
  if (!peer) return false;
  const bool handshake = std::holds_alternative<Hello>(message);
  // Hello is the only message allowed before Connected, since the joiner sends it while still
  // Connecting.
  if (state_ != SessionState::Connected && !handshake) return false;
  std::visit(
      [&](auto& m) {
        // Every message kind with a token field gets the session's token, overwriting whatever the
        // caller put there.
        if constexpr (requires { m.token; }) m.token = token_;
      },
      message);
  std::array<uint8_t, kMaxPacketSize> buf;
  const std::size_t n = Encode(message, buf);
  const bool reliable = IsReliable(message);
  ENetPacket* packet = enet_packet_create(buf.data(), n, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) return false;
  if (enet_peer_send(peer, reliable ? kReliableChannel : kInputChannel, packet) != 0) {
    // enet_peer_send takes ownership only on success, so a refused packet must be destroyed here.
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

std::optional<Message> Session::Receive() {
  if (queueSize_ == 0) return std::nullopt;
  // The message is returned by value, and the slot it leaves is overwritten by a later arrival.
  const Message m = queue_[queueHead_];
  queueHead_ = (queueHead_ + 1) % queue_.size();
  --queueSize_;
  return m;
}

void Session::Leave(LeaveReason reason) {
  if (state_ == SessionState::Connected && impl_->peer) {
    // The Leave is queued and flushed before End, so it leaves ahead of End's disconnect.
    Send(zemblox::net::Leave{{}, reason});
    enet_host_flush(impl_->host);
  }
  End(reason == LeaveReason::Desync ? "The two games no longer agree: the match is over."
                                    : "You left the match.");
  // One more bridge poll passes the just-flushed datagrams on to an IPv6 peer.
  if (bridge_) bridge_->Poll(NowMs());
}

// Each statistic reads 0 while there is no peer or host to ask.
uint32_t Session::roundTripMs() const { return impl_->peer ? impl_->peer->roundTripTime : 0; }
uint32_t Session::roundTripVarianceMs() const { return impl_->peer ? impl_->peer->roundTripTimeVariance : 0; }
uint64_t Session::bytesSent() const { return impl_->host ? impl_->host->totalSentData : 0; }
uint64_t Session::datagramsSent() const { return impl_->host ? impl_->host->totalSentPackets : 0; }
uint64_t Session::bytesReceived() const { return impl_->host ? impl_->host->totalReceivedData : 0; }

}  // namespace zemblox::net
