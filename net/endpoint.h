// Where to find the other game: what the player types on the join screen or after --join.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zemblox::net {

// The UDP port a host listens on unless told otherwise (unassigned in the IANA registry).
constexpr uint16_t kDefaultPort = 46170;

struct Endpoint {
  std::string host;  // a name, an IPv4 address or an IPv6 address without brackets
  uint16_t port = kDefaultPort;
  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// Accepts "host", "host:port", "[v6]", "[v6]:port" and a bare IPv6 address ("::1"), with a port
// of 1..65535. On failure returns nothing and says why in *error.
std::optional<Endpoint> ParseEndpoint(std::string_view text, std::string* error = nullptr);

// A port alone, as after --host: 1..65535.
std::optional<uint16_t> ParsePort(std::string_view text);

// The text the player would type to reach this endpoint: brackets round an IPv6 address.
std::string FormatEndpoint(const Endpoint& endpoint);

}  // namespace zemblox::net
