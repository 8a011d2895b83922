/*
 * Wraps socket addresses and non-blocking UDP sockets for IPv4 and IPv6. SockAddr holds a raw
 * sockaddr_storage and its length, and reads it by casting to the struct of its family. UdpSocket
 * owns one descriptor, which it moves but never copies and closes when destroyed. Bind opens and
 * binds that descriptor, and SendTo, Receive and Local then use it.
 */
#include "net/udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zemblox::net {

uint16_t SockAddr::port() const {
  // Ports are kept in network byte order. Any family other than these two gives 0.
  if (family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(storage).sin_port);
  if (family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(storage).sin6_port);
  return 0;
}

bool SockAddr::IsLoopback() const {
  if (family() == AF_INET)
    return (ntohl(reinterpret_cast<const sockaddr_in&>(storage).sin_addr.s_addr) >> 24) == 127;
  if (family() == AF_INET6)
    return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6&>(storage).sin6_addr);
  return false;
}

std::string SockAddr::ToString() const {
  char text[INET6_ADDRSTRLEN] = "";
  if (family() == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(storage).sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(port());
  }
  if (family() == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(storage).sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(port());
  }
  return "?";
}

bool operator==(const SockAddr& a, const SockAddr& b) {
  // Only the family, port and address are compared, plus the scope for IPv6. Leftover bytes in the
  // storage therefore never make two equal addresses differ. Two addresses of any other family
  // never compare equal.
  if (a.family() != b.family()) return false;
  if (a.family() == AF_INET) {
    const auto& x = reinterpret_cast<const sockaddr_in&>(a.storage);
    const auto& y = reinterpret_cast<const sockaddr_in&>(b.storage);
    return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
  }
  if (a.family() == AF_INET6) {
    const auto& x = reinterpret_cast<const sockaddr_in6&>(a.storage);
    const auto& y = reinterpret_cast<const sockaddr_in6&>(b.storage);
    return x.sin6_port == y.sin6_port && x.sin6_scope_id == y.sin6_scope_id &&
           std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
  }
  return false;
}

std::optional<SockAddr> SockAddr::Numeric(const std::string& host, uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  // AI_NUMERICHOST makes getaddrinfo refuse a name rather than look it up. Only the first result
  // is taken.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0 || !list)
    return std::nullopt;
  SockAddr a;
  std::memcpy(&a.storage, list->ai_addr, list->ai_addrlen);
  a.length = list->ai_addrlen;
  freeaddrinfo(list);
  return a;
}

SockAddr SockAddr::Any(int family, uint16_t port) {
  SockAddr a;
  if (family == AF_INET6) {
    auto& s = reinterpret_cast<sockaddr_in6&>(a.storage);
    s.sin6_family = AF_INET6;
    s.sin6_addr = in6addr_any;
    s.sin6_port = htons(port);
    a.length = sizeof s;
  } else {
    auto& s = reinterpret_cast<sockaddr_in&>(a.storage);
    s.sin_family = AF_INET;
    s.sin_addr.s_addr = htonl(INADDR_ANY);
    s.sin_port = htons(port);
    a.length = sizeof s;
  }
  return a;
}

SockAddr SockAddr::Loopback(int family, uint16_t port) {
  // This starts from Any, so the family, port and length are already set, and then replaces only
  // the address.
  SockAddr a = Any(family, port);
  if (family == AF_INET6)
    reinterpret_cast<sockaddr_in6&>(a.storage).sin6_addr = in6addr_loopback;
  else
    reinterpret_cast<sockaddr_in&>(a.storage).sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

std::vector<SockAddr> Resolve(const Endpoint& endpoint, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  // AI_ADDRCONFIG leaves out any family the machine has no configured address of its own for.
  hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
  addrinfo* list = nullptr;
  const int rc = getaddrinfo(endpoint.host.c_str(), std::to_string(endpoint.port).c_str(), &hints, &list);
  std::vector<SockAddr> found;
  if (rc != 0) {
    if (error) *error = "Cannot find " + endpoint.host + ": " + gai_strerror(rc);
    return found;
  }
  for (addrinfo* i = list; i; i = i->ai_next) {
    if (i->ai_family != AF_INET && i->ai_family != AF_INET6) continue;
    SockAddr a;
    std::memcpy(&a.storage, i->ai_addr, i->ai_addrlen);
    a.length = i->ai_addrlen;
    // A repeated address is kept only once, at its first place in the list.
    if (std::find(found.begin(), found.end(), a) == found.end()) found.push_back(a);
  }
  freeaddrinfo(list);
  // The partition is stable, so IPv4 comes first while each family keeps the resolver's order.
  std::stable_partition(found.begin(), found.end(), [](const SockAddr& a) { return a.family() == AF_INET; });
  // A name that resolves only to other families leaves found empty with no error from getaddrinfo,
  // so the message is set here.
  if (found.empty() && error) *error = "Cannot find " + endpoint.host + ".";
  return found;
}

UdpSocket::~UdpSocket() {
  if (fd_ >= 0) close(fd_);
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::optional<UdpSocket> UdpSocket::Bind(const SockAddr& local, std::string* error) {
  UdpSocket s;
  // SOCK_NONBLOCK is what lets Receive return at once when nothing is waiting.
  s.fd_ = socket(local.family(), SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s.fd_ < 0) {
    if (error) *error = std::string("Cannot open a UDP socket: ") + std::strerror(errno);
    return std::nullopt;
  }
  if (local.family() == AF_INET6) {
    const int on = 1;
    setsockopt(s.fd_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  }
  if (bind(s.fd_, reinterpret_cast<const sockaddr*>(&local.storage), local.length) != 0) {
    if (error) *error = "Cannot use " + local.ToString() + ": " + std::strerror(errno);
    // Returning here destroys s, which closes the descriptor that was just opened.
    return std::nullopt;
  }
  return s;
}

bool UdpSocket::SendTo(std::span<const uint8_t> bytes, const SockAddr& to) {
  // This is true only when the whole datagram went out. MSG_NOSIGNAL keeps a failed send from
  // raising SIGPIPE.
  return sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to.storage),
                to.length) == static_cast<ssize_t>(bytes.size());
}

std::optional<std::size_t> UdpSocket::Receive(std::span<uint8_t> buffer, SockAddr& from) {
  for (;;) {
    // The length is reset on each pass because recvfrom overwrites it with the sender's real size.
    from.length = sizeof from.storage;
    const ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&from.storage), &from.length);
    if (n < 0) return std::nullopt;  // nothing waiting (or an ICMP error reported late: nothing to read)
    // With MSG_TRUNC, recvfrom returns the datagram's full length even when only part of it fit. A
    // 3000-byte datagram read into a 2048-byte buffer gives 3000, so it is skipped and the loop
    // reads the next one.
    if (static_cast<std::size_t>(n) <= buffer.size()) return static_cast<std::size_t>(n);
  }
}

SockAddr UdpSocket::Local() const {
  SockAddr a;
  a.length = sizeof a.storage;
  // This gives the address actually bound, including the port the system chose when Bind asked for
  // port 0.
  getsockname(fd_, reinterpret_cast<sockaddr*>(&a.storage), &a.length);
  return a;
}

}  // namespace zemblox::net
