// One network match's connection: hosting or joining, the handshake, and the messages after it.
// The transport is ENet (its reliable channel 0 and unreliable channel 1). Debian's ENet speaks
// IPv4 only, so IPv6 peers reach it through a datagram bridge (udp_relay.h) on the loopback
// interface. Nothing here runs by itself: the game calls Poll() from its own timer, and Poll()
// never waits.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/endpoint.h"
#include "net/protocol.h"

namespace zemblox::net {

struct SessionConfig {
  std::string version;             // must be the same on both sides
  uint32_t silenceLimitMs = 5000;  // a peer silent this long ends the match
  uint32_t connectLimitMs = 5000;  // how long a join waits for the host's answer
};

enum class SessionState { Waiting, Connecting, Connected, Ended };

class Session {
 public:
  static constexpr std::size_t kQueueLength = 256;  // received messages not yet taken

  // Listens on the port (0: any free one) on IPv4 and, where the machine has it, IPv6.
  static std::unique_ptr<Session> Host(uint16_t port, const SessionConfig& config, uint64_t firstSeed,
                                       std::string* error);
  static std::unique_ptr<Session> Join(const Endpoint& where, const SessionConfig& config,
                                       std::string* error);
  ~Session();  // says goodbye to a connected peer

  void Poll();

  SessionState state() const { return state_; }
  bool hosting() const { return hosting_; }
  // Why the session ended, for the player.
  const std::string& endMessage() const { return endMessage_; }
  // Something the waiting host may show (someone with another version tried to join).
  const std::string& notice() const { return notice_; }
  uint16_t port() const { return port_; }
  bool listensOnIpv6() const { return hosting_ && bridge_ != nullptr; }
  const Token& token() const { return token_; }
  uint64_t firstSeed() const { return firstSeed_; }

  // Sends to the peer once connected; the session's token is filled in. Inputs go unreliably.
  bool Send(Message message);
  // The next message from the peer, oldest first.
  std::optional<Message> Receive();
  // Tell the peer we leave, and end.
  void Leave(LeaveReason reason);

  uint32_t roundTripMs() const;
  uint32_t roundTripVarianceMs() const;
  uint64_t bytesSent() const;
  uint64_t bytesReceived() const;
  uint64_t datagramsSent() const;
  uint64_t dropped() const { return dropped_; }

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

 private:
  struct Impl;
  Session();
  void End(std::string message);
  void Handle(void* event);
  void HandleHandshake(void* peer, const Message& m);
  void Heard();  // the opponent has just been heard from
  double NowMs() const;

  std::unique_ptr<Impl> impl_;
  std::unique_ptr<class UdpRelay> bridge_;
  SessionConfig config_;
  SessionState state_ = SessionState::Ended;
  bool hosting_ = false;
  std::string endMessage_, notice_;
  uint16_t port_ = 0;
  Token token_{};
  uint64_t firstSeed_ = 0;
  double startedMs_ = 0;
  uint64_t dropped_ = 0;
  std::array<Message, kQueueLength> queue_{};
  std::size_t queueHead_ = 0, queueSize_ = 0;
  std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
};

// The messages a player reads when versions differ.
std::string VersionMismatchMessage(std::string_view ours, std::string_view theirs);

}  // namespace zemblox::net
