/*
 * Relays datagrams between up to kMaxClients senders on the listening socket and one target. Each
 * sender gets its own upstream socket on a system-chosen port, so a reply arriving on that socket
 * identifies its client. Pass either delivers at once or keeps a copy in held_ with a due time,
 * and Poll sends whatever has fallen due.
 */
#include "net/udp_relay.h"

#include <algorithm>
#include <array>

namespace zemblox::net {

std::unique_ptr<UdpRelay> UdpRelay::Create(const SockAddr& listen, const SockAddr& target,
                                           const Impairment& impairment, std::string* error) {
  std::optional<UdpSocket> s = UdpSocket::Bind(listen, error);
  if (!s) return nullptr;
  return std::unique_ptr<UdpRelay>(new UdpRelay(std::move(*s), target, impairment));
}

UdpRelay::UdpRelay(UdpSocket listen, SockAddr target, Impairment impairment)
    : listen_(std::move(listen)), target_(target), impairment_(impairment), rng_(impairment.seed) {
  // Reserving room for every client up front means push_back in ClientFor never reallocates, so
  // the Client pointer it returns stays valid.
  clients_.reserve(kMaxClients);
  held_.reserve(64);
}

std::optional<SockAddr> UdpRelay::UpstreamOf(const SockAddr& client) const {
  for (const Client& c : clients_)
    if (c.address == client) return c.up.Local();
  return std::nullopt;
}

UdpRelay::Client* UdpRelay::ClientFor(const SockAddr& from, double now) {
  for (Client& c : clients_) {
    if (c.address == from) {
      c.lastHeard = now;
      return &c;
    }
  }
  // A new sender: take a free place, or the one silent longest once it has been quiet for 10 s.
  Client* slot = nullptr;
  if (clients_.size() < kMaxClients) {
    std::optional<UdpSocket> up = UdpSocket::Bind(SockAddr::Any(target_.family(), 0), nullptr);
    if (!up) return nullptr;
    clients_.push_back({from, std::move(*up), now});
    return &clients_.back();
  }
  for (Client& c : clients_)
    if (now - c.lastHeard > 10000 && (!slot || c.lastHeard < slot->lastHeard)) slot = &c;
  if (!slot) return nullptr;
  std::optional<UdpSocket> up = UdpSocket::Bind(SockAddr::Any(target_.family(), 0), nullptr);
  if (!up) return nullptr;
  *slot = Client{from, std::move(*up), now};
  return slot;
}

void UdpRelay::Deliver(const Held& h) {
  Client& c = clients_[h.client];
  if (h.toTarget)
    c.up.SendTo(h.bytes, target_);
  else
    listen_.SendTo(h.bytes, c.address);
  ++forwarded_;
}

void UdpRelay::Pass(std::size_t client, bool toTarget, std::span<const uint8_t> bytes, double now) {
  if (impairment_.none()) {
    // With no impairment, no random numbers are drawn and nothing is kept.
    Deliver({now, 0, client, toTarget, {bytes.begin(), bytes.end()}});
    return;
  }
  std::uniform_real_distribution<double> u(0, 1);
  if (u(rng_) < impairment_.loss || held_.size() >= kMaxHeld) {
    ++dropped_;
    return;
  }
  // The jitter is uniform within plus or minus jitterMs. For example, a delay of 40, a jitter of
  // 10 and a draw of 0.25 give 40 - 5 = 35 ms, and a negative sum is held at zero.
  double due = now + std::max(0.0, impairment_.delayMs + (2 * u(rng_) - 1) * impairment_.jitterMs);
  // A reordered datagram waits a further 1 to 3 times the delay, and at least 10 ms. For example,
  // a delay of 40 and a draw of 0.5 add 80 ms.
  if (u(rng_) < impairment_.reorder) due += std::max(10.0, impairment_.delayMs) * (1 + 2 * u(rng_));
  held_.push_back({due, order_++, client, toTarget, {bytes.begin(), bytes.end()}});
}

void UdpRelay::Poll(double now) {
  std::array<uint8_t, 2048> buffer;
  SockAddr from;
  // Bounded: a flood is read a slice at a time, never forever.
  for (int i = 0; i < 256; ++i) {
    const std::optional<std::size_t> n = listen_.Receive(buffer, from);
    if (!n) break;
    Client* c = ClientFor(from, now);
    if (!c) {
      ++dropped_;
      continue;
    }
    // The pointer's distance from the start is the client's index, which Held stores in place of a
    // pointer.
    Pass(static_cast<std::size_t>(c - clients_.data()), true, {buffer.data(), *n}, now);
  }
  for (std::size_t k = 0; k < clients_.size(); ++k) {
    for (int i = 0; i < 256; ++i) {
      const std::optional<std::size_t> n = clients_[k].up.Receive(buffer, from);
      if (!n) break;
      if (!(from == target_)) {
        ++dropped_;  // only the target may answer through the relay
        continue;
      }
      Pass(k, false, {buffer.data(), *n}, now);
    }
  }
  if (held_.empty()) return;
  // The earliest due time comes first, and order_ keeps arrival order on ties. The due datagrams
  // then form a prefix that is sent and erased in one go.
  std::sort(held_.begin(), held_.end(),
            [](const Held& a, const Held& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
  std::size_t sent = 0;
  while (sent < held_.size() && held_[sent].due <= now) Deliver(held_[sent++]);
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(sent));
}

}  // namespace zemblox::net
