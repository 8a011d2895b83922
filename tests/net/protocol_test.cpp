/*
 * Checks the wire format of every message kind. Each message must encode within kMaxPacketSize and
 * decode back to an equal value. Any truncation, any trailing byte and a set of hand-corrupted
 * fields must make Decode return nothing. Only messages sent after the handshake carry a token,
 * and VersionText cleans the strings it is given. The corrupted cases patch an encoded message at
 * offsets that follow its byte layout: a kind byte first, then the token where there is one.
 */
#include "net/protocol.h"

#include <gtest/gtest.h>

#include <vector>

namespace zemblox::net {
namespace {

// Each byte differs, so a token shifted or partly overwritten would not compare equal.
Token SomeToken() {
  Token t;
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>(0xA0 + i);
  return t;
}

// Encode returns the number of bytes written, and only that prefix of the zeroed buffer is kept.
std::vector<uint8_t> Bytes(const Message& m) {
  std::array<uint8_t, kMaxPacketSize> buf{};
  return {buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(Encode(m, buf))};
}

std::optional<Message> DecodeBytes(const std::vector<uint8_t>& b) { return Decode(b); }

// A packet filled to kMaxInputsPerPacket is the largest Inputs encoding, so the round-trip test
// also checks it against kMaxPacketSize. Masks of i % 32 stay within the five control bits.
Inputs FullInputs() {
  Inputs in;
  in.token = SomeToken();
  in.round = 7;
  in.ack = 0x01020304;
  in.now = 99;
  in.first = 1000;
  in.count = kMaxInputsPerPacket;
  for (std::size_t i = 0; i < kMaxInputsPerPacket; ++i) in.masks[i] = static_cast<uint8_t>(i % 32);
  return in;
}

TEST(Protocol, EveryMessageSurvivesTheRoundTrip) {
  const std::vector<Message> all = {
      Hello{VersionText("Zemblox v.1.2")},
      Welcome{VersionText(std::string(kMaxVersionLength, 'v')), SomeToken(), 0xFEDCBA9876543210ull},
      Refuse{RefuseReason::Version, VersionText("1.3")},
      Refuse{RefuseReason::Busy, VersionText("")},
      FullInputs(),
      Inputs{SomeToken(), 1, 5, 6, 5, 0, {}},
      RoundStart{SomeToken(), 65535, 42},
      Pause{SomeToken(), 1, 3, 0xFFFFFFFF},
      Resume{SomeToken(), 0, 3, 17},
      Checksum{SomeToken(), 2, 330, 0x8000000000000001ull},
      Leave{SomeToken(), LeaveReason::Desync},
  };
  for (const Message& m : all) {
    const std::vector<uint8_t> b = Bytes(m);
    ASSERT_LE(b.size(), kMaxPacketSize);
    const std::optional<Message> back = DecodeBytes(b);
    ASSERT_TRUE(back.has_value()) << "kind " << m.index();
    EXPECT_EQ(*back, m) << "kind " << m.index();
    // Every kind except Inputs is reliable.
    EXPECT_EQ(IsReliable(m), !std::holds_alternative<Inputs>(m));
  }
}

TEST(Protocol, EveryTruncationAndEveryExtraByteIsDropped) {
  for (const Message& m : {Message{FullInputs()}, Message{Welcome{VersionText("x"), SomeToken(), 1}},
                           Message{Checksum{SomeToken(), 1, 2, 3}}, Message{Hello{VersionText("abc")}}}) {
    const std::vector<uint8_t> b = Bytes(m);
    // Every prefix is tried, from the empty one to one byte short.
    for (std::size_t n = 0; n < b.size(); ++n) {
      EXPECT_FALSE(DecodeBytes({b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)}))
          << "kind " << m.index() << " cut to " << n;
    }
    std::vector<uint8_t> longer = b;
    longer.push_back(0);
    EXPECT_FALSE(DecodeBytes(longer)) << "kind " << m.index();
  }
}

TEST(Protocol, MalformedFieldsAreDropped) {
  const std::vector<uint8_t> inputs = Bytes(FullInputs());
  // Offset of the count byte in an encoded Inputs: one kind byte, 16 token bytes, then fields of
  // 2, 4, 4 and 4 bytes. The masks follow, one byte each, so countAt + 1 + 5 is the sixth mask.
  const std::size_t countAt = 1 + 16 + 2 + 4 + 4 + 4;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"unknown kind", {0x00}});
  cases.push_back({"kind past the last", {0x0A, 0, 0}});
  {
    std::vector<uint8_t> b = inputs;
    b[countAt + 1 + 5] = 32;  // a sixth control bit
    cases.push_back({"mask with a bit beyond the five controls", b});
  }
  {
    std::vector<uint8_t> b = inputs;
    // One byte is appended to match the larger count, so the refusal comes from the count itself
    // and not from a length mismatch.
    b[countAt] = kMaxInputsPerPacket + 1;
    b.push_back(0);
    cases.push_back({"more inputs than a packet may hold", b});
  }
  {
    // A first tick of 0xFFFFFFFF with a count of 1 overflows 32 bits.
    std::vector<uint8_t> b = Bytes(Inputs{SomeToken(), 0, 0, 0, 0xFFFFFFFF, 1, {}});
    cases.push_back({"tick numbers running past the end", b});
  }
  {
    std::vector<uint8_t> b = Bytes(Hello{VersionText("abc")});
    // The first character of the version, after the kind byte and the length byte.
    b[2] = 0x07;
    cases.push_back({"control character in the version", b});
  }
  {
    // Hand-built so that both the length byte and the text are one past kMaxVersionLength. Only
    // the length rule can refuse it.
    std::vector<uint8_t> b = {0x01, kMaxVersionLength + 1};
    b.resize(2 + kMaxVersionLength + 1, 'a');
    cases.push_back({"version longer than allowed", b});
  }
  {
    std::vector<uint8_t> b = Bytes(Pause{SomeToken(), 1, 0, 0});
    // The first byte after the kind and the 16-byte token is the player field.
    b[17] = 2;
    cases.push_back({"a third player paused", b});
  }
  {
    std::vector<uint8_t> b = Bytes(Refuse{RefuseReason::Busy, VersionText("1")});
    // The reason byte follows the kind byte directly.
    b[1] = 9;
    cases.push_back({"unknown refusal", b});
  }
  {
    std::vector<uint8_t> b = Bytes(Leave{SomeToken(), LeaveReason::Quit});
    // The reason is the last byte of an encoded Leave.
    b.back() = 0;
    cases.push_back({"unknown leaving reason", b});
  }
  {
    std::vector<uint8_t> b = inputs;
    b.resize(kMaxPacketSize + 1, 0);
    cases.push_back({"oversized datagram", b});
  }
  for (const Case& c : cases) EXPECT_FALSE(DecodeBytes(c.bytes)) << c.what;
}

TEST(Protocol, OnlyMessagesAfterTheHandshakeCarryTheToken) {
  EXPECT_EQ(TokenOf(Hello{}), nullptr);
  EXPECT_EQ(TokenOf(Welcome{VersionText("1"), SomeToken(), 1}), nullptr);
  EXPECT_EQ(TokenOf(Refuse{}), nullptr);
  const Message m = Checksum{SomeToken(), 1, 2, 3};
  ASSERT_NE(TokenOf(m), nullptr);
  EXPECT_EQ(*TokenOf(m), SomeToken());
}

TEST(Protocol, VersionTextKeepsPrintableAsciiOnly) {
  // Each byte outside printable ASCII becomes '?', the newline as well as 0xFF.
  EXPECT_EQ(VersionText("v1\n\xff").view(), "v1??");
  // Longer text is cut to kMaxVersionLength.
  EXPECT_EQ(VersionText(std::string(100, 'z')).view().size(), kMaxVersionLength);
}

}  // namespace
}  // namespace zemblox::net
