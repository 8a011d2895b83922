// What two copies of the game say to each other, byte for byte.
// Every message has a fixed largest size and is decoded into fixed-size fields: nothing a peer
// sends can make us allocate, and anything that is not exactly one well-formed message is
// dropped. Numbers travel little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace zemblox::net {

// Larger datagrams are dropped unread; the transport is told to refuse them too.
constexpr std::size_t kMaxPacketSize = 128;
constexpr std::size_t kMaxVersionLength = 32;
// A packet repeats every input the peer has not acknowledged; more than this many unacknowledged
// ticks (2 s) means the link is as good as dead, and the oldest are simply not repeated.
constexpr std::size_t kMaxInputsPerPacket = 64;
// Bits of a player's control mask, one per logical control.
constexpr uint8_t kMaskUp = 1, kMaskDown = 2, kMaskLeft = 4, kMaskRight = 8, kMaskBomb = 16;
constexpr uint8_t kMaskAll = 31;

using Token = std::array<uint8_t, 16>;

// A short printable ASCII text (the game version) kept in place.
class VersionText {
 public:
  VersionText() = default;
  // Keeps at most kMaxVersionLength characters; anything outside printable ASCII becomes '?'.
  explicit VersionText(std::string_view text);
  std::string_view view() const { return {chars_.data(), length_}; }
  friend bool operator==(const VersionText& a, const VersionText& b) { return a.view() == b.view(); }

 private:
  friend struct Codec;
  std::array<char, kMaxVersionLength> chars_{};
  std::size_t length_ = 0;
};

// The joiner's first words.
struct Hello {
  VersionText version;
  friend bool operator==(const Hello&, const Hello&) = default;
};

// The host's answer: the session token every later message must carry, and the first round's seed.
struct Welcome {
  VersionText version;
  Token token{};
  uint64_t seed = 0;
  friend bool operator==(const Welcome&, const Welcome&) = default;
};

enum class RefuseReason : uint8_t { Version = 1, Busy = 2 };

struct Refuse {
  RefuseReason reason = RefuseReason::Version;
  VersionText version;  // the host's
  friend bool operator==(const Refuse&, const Refuse&) = default;
};

// Sent unreliably every tick: masks for ticks first .. first+count-1 of the sender's own player,
// the sender's present tick (for time sync), and `ack`: every tick of ours before it has arrived.
struct Inputs {
  Token token{};
  uint16_t round = 0;
  uint32_t ack = 0;
  uint32_t now = 0;
  uint32_t first = 0;
  uint8_t count = 0;
  std::array<uint8_t, kMaxInputsPerPacket> masks{};
  friend bool operator==(const Inputs&, const Inputs&) = default;
};

struct RoundStart {
  Token token{};
  uint16_t round = 0;
  uint64_t seed = 0;
  friend bool operator==(const RoundStart&, const RoundStart&) = default;
};

struct Pause {
  Token token{};
  uint8_t who = 0;  // 0: the host's player 1, 1: the joiner's player 2
  uint16_t round = 0;
  uint32_t tick = 0;
  friend bool operator==(const Pause&, const Pause&) = default;
};

struct Resume {
  Token token{};
  uint8_t who = 0;
  uint16_t round = 0;
  uint32_t tick = 0;
  friend bool operator==(const Resume&, const Resume&) = default;
};

struct Checksum {
  Token token{};
  uint16_t round = 0;
  uint32_t tick = 0;
  uint64_t value = 0;
  friend bool operator==(const Checksum&, const Checksum&) = default;
};

enum class LeaveReason : uint8_t { Quit = 1, Desync = 2, Closed = 3 };

struct Leave {
  Token token{};
  LeaveReason reason = LeaveReason::Quit;
  friend bool operator==(const Leave&, const Leave&) = default;
};

using Message = std::variant<Hello, Welcome, Refuse, Inputs, RoundStart, Pause, Resume, Checksum, Leave>;

// Writes the message into out and returns its length (never more than kMaxPacketSize).
std::size_t Encode(const Message& message, std::span<uint8_t, kMaxPacketSize> out);

// The one message these bytes hold, or nothing when they are not exactly one valid message.
std::optional<Message> Decode(std::span<const uint8_t> bytes);

// The token a message carries, if it is of a kind that must carry one.
const Token* TokenOf(const Message& message);

// Which channel a message travels on: only inputs go unreliably.
inline bool IsReliable(const Message& message) { return !std::holds_alternative<Inputs>(message); }

}  // namespace zemblox::net
