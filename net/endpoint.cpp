/*
 * Turns the text a player types to find the other game into a host and a port, and an endpoint
 * back into such text. ParseEndpoint first trims spaces and tabs, then takes one of three paths: a
 * bracketed IPv6 address with an optional port, a bare IPv6 address (more than one colon, no
 * port), or a name or IPv4 address with an optional port. Every failing branch goes through Fail,
 * which returns nothing and writes the reason only when the caller passed a non-null error. When
 * no port is given, the endpoint keeps kDefaultPort.
 */
#include "net/endpoint.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace zemblox::net {

namespace {

// A link-local address may name its interface after a '%' ("fe80::1%eth0").
bool IsIpv6(const std::string& text) {
  // substr(0, npos) is the whole text, so without a '%' the address is everything.
  const std::size_t percent = text.find('%');
  const std::string address = text.substr(0, percent);
  if (percent != std::string::npos) {
    const std::string zone = text.substr(percent + 1);
    // The zone must be 1 to 15 letters or digits: "eth0" passes, while "" and "eth-0" fail.
    if (zone.empty() || zone.size() > 15 || !std::all_of(zone.begin(), zone.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c));
        }))
      return false;
  }
  in6_addr a;
  // inet_pton sees only the part before the '%', because the zone was checked above.
  return inet_pton(AF_INET6, address.c_str(), &a) == 1;
}

// Host names by the usual rule (letters, digits, hyphens, dots), or dotted IPv4.
bool IsHostName(std::string_view text) {
  if (text.empty() || text.size() > 253 || text.front() == '.' || text.front() == '-') return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  });
}

// The return type lets each failing branch of ParseEndpoint simply return Fail(...).
std::optional<Endpoint> Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return std::nullopt;
}

}  // namespace

std::optional<uint16_t> ParsePort(std::string_view text) {
  // At most five digits keeps the value below 100000, so the loop cannot overflow; "00080" gives
  // 80.
  if (text.empty() || text.size() > 5) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  // Zero and values such as 65536 or 99999 are rejected here.
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

std::optional<Endpoint> ParseEndpoint(std::string_view text, std::string* error) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return Fail(error, "No address given.");

  Endpoint result;
  std::string_view portText;
  // "[::1]:5000" gives close = 4, host "::1", rest ":5000" and port text "5000".
  if (text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return Fail(error, "Missing ] after the IPv6 address.");
    result.host = std::string(text.substr(1, close - 1));
    if (!IsIpv6(result.host)) return Fail(error, "Not an IPv6 address: " + result.host);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return Fail(error, "Expected :port after the ].");
      portText = rest.substr(1);
      if (portText.empty()) return Fail(error, "Missing port after the colon.");
    }
  } else if (std::count(text.begin(), text.end(), ':') > 1) {
    // Several colons without brackets: an IPv6 address alone, which cannot carry a port.
    result.host = std::string(text);
    if (!IsIpv6(result.host))
      return Fail(error, "Not an IPv6 address: " + result.host + " (write [address]:port)");
  } else {
    // "example.org:80" gives host "example.org" and port text "80"; without a colon the whole text
    // is the host.
    const std::size_t colon = text.find(':');
    result.host = std::string(text.substr(0, colon));
    if (colon != std::string_view::npos) {
      portText = text.substr(colon + 1);
      if (portText.empty()) return Fail(error, "Missing port after the colon.");
    }
    // The port text is taken first, so "name:" reports the missing port rather than the host.
    if (!IsHostName(result.host)) return Fail(error, "Not a host name or address: " + result.host);
  }
  // An empty port text here means no port was written, and the default stays.
  if (!portText.empty()) {
    const std::optional<uint16_t> port = ParsePort(portText);
    if (!port) return Fail(error, "Not a port (1-65535): " + std::string(portText));
    result.port = *port;
  }
  return result;
}

std::string FormatEndpoint(const Endpoint& endpoint) {
  // Only IPv6 hosts contain a colon, so a colon alone decides the brackets.
  const bool v6 = endpoint.host.find(':') != std::string::npos;
  return (v6 ? "[" + endpoint.host + "]" : endpoint.host) + ":" + std::to_string(endpoint.port);
}

}  // namespace zemblox::net
