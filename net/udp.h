// Plain UDP sockets and addresses of both families, non-blocking, for the datagram relay.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/endpoint.h"

namespace zemblox::net {

struct SockAddr {
  sockaddr_storage storage{};
  socklen_t length = 0;

  int family() const { return storage.ss_family; }
  uint16_t port() const;
  bool IsLoopback() const;
  std::string ToString() const;  // "1.2.3.4:5" or "[::1]:5"
  friend bool operator==(const SockAddr& a, const SockAddr& b);

  // A numeric address only: nothing is looked up.
  static std::optional<SockAddr> Numeric(const std::string& host, uint16_t port);
  static SockAddr Any(int family, uint16_t port);
  static SockAddr Loopback(int family, uint16_t port);
};

// Every address a name stands for, IPv4 first. Looking up a name may block for as long as the
// system's resolver takes; numeric addresses return at once.
std::vector<SockAddr> Resolve(const Endpoint& endpoint, std::string* error);

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // An IPv6 socket is bound to IPv6 only, so that an IPv4 socket may share its port number.
  static std::optional<UdpSocket> Bind(const SockAddr& local, std::string* error);

  bool SendTo(std::span<const uint8_t> bytes, const SockAddr& to);
  // One waiting datagram, or nothing when none waits. Datagrams larger than the buffer are dropped.
  std::optional<std::size_t> Receive(std::span<uint8_t> buffer, SockAddr& from);
  SockAddr Local() const;
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace zemblox::net
