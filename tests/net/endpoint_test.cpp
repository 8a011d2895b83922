/*
 * Pins down the text forms ParseEndpoint accepts and what host and port it gives for each, the
 * forms it refuses with a non-empty error, that FormatEndpoint writes a parsed endpoint back as
 * its text, and what ParsePort takes alone.
 */
#include "net/endpoint.h"

#include <gtest/gtest.h>

namespace zemblox::net {
namespace {

// Without a port the host gets kDefaultPort; surrounding spaces are dropped; an IPv6 address needs
// brackets only when a port follows, and its zone after % is kept.
TEST(Endpoint, AcceptedForms) {
  struct Case {
    const char* text;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"192.168.1.20", "192.168.1.20", kDefaultPort},   {"192.168.1.20:7000", "192.168.1.20", 7000},
      {"game.example.org:1", "game.example.org", 1},    {"localhost", "localhost", kDefaultPort},
      {"  localhost:65535 ", "localhost", 65535},       {"[::1]:5000", "::1", 5000},
      {"[fe80::1%eth0]", "fe80::1%eth0", kDefaultPort}, {"::1", "::1", kDefaultPort},
      {"2001:db8::7", "2001:db8::7", kDefaultPort},     {"[::ffff:127.0.0.1]:9", "::ffff:127.0.0.1", 9},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<Endpoint> e = ParseEndpoint(c.text, &error);
    ASSERT_TRUE(e.has_value()) << c.text << ": " << error;
    EXPECT_EQ(e->host, c.host) << c.text;
    EXPECT_EQ(e->port, c.port) << c.text;
  }
}

// Refused: empty text, port 0 or above 65535, signs or letters in the port, an unclosed bracket or
// text after it, an IPv4 address in brackets, spaces, underscores or a leading hyphen in a host
// name.
TEST(Endpoint, RefusedFormsSayWhy) {
  for (const char* text : {"", "   ", "host:", "host:0", "host:65536", "host:12a", "host:-1", "host:+5",
                           "[::1", "[::1]5000", "[::1]:", "[nonsense]:80", "[1.2.3.4]:80", "2001:db8::7:80:x",
                           "bad host", "-lead", "a_b", "host:1:2:x"}) {
    std::string error;
    EXPECT_FALSE(ParseEndpoint(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// Parsing the formatted text must give an equal optional again.
TEST(Endpoint, FormatGivesBackWhatParsesTheSame) {
  for (const char* text : {"10.0.0.1:80", "[::1]:46170", "example.org:1234"}) {
    const std::optional<Endpoint> e = ParseEndpoint(text);
    ASSERT_TRUE(e) << text;
    EXPECT_EQ(FormatEndpoint(*e), text);
    EXPECT_EQ(ParseEndpoint(FormatEndpoint(*e)), e);
  }
}

// Only plain digits from 1 to 65535; a leading space fails too.
TEST(Endpoint, PortAlone) {
  EXPECT_EQ(ParsePort("46170"), 46170);
  EXPECT_EQ(ParsePort("1"), 1);
  for (const char* bad : {"", "0", "65536", "123456", "80x", " 80"}) EXPECT_FALSE(ParsePort(bad)) << bad;
}

}  // namespace
}  // namespace zemblox::net
