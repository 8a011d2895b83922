/*
 * Converts each Message variant to a packet and back. A packet is one kind byte followed by the
 * message's fields, with integers in little-endian order and token bytes copied unchanged. Writer
 * appends into a buffer of kMaxPacketSize bytes. Reader consumes bytes, and a short read makes it
 * fail instead of reading past the end. Decode accepts a packet only when a known kind parses it
 * completely with no bytes left over; along the way it checks version characters, enum reasons,
 * player numbers, input counts and masks.
 */
#include "net/protocol.h"

#include <algorithm>

namespace zemblox::net {

namespace {

// These values are the kind bytes on the wire, starting at 1, so reordering the list changes the
// packet format.
enum class Kind : uint8_t { Hello = 1, Welcome, Refuse, Inputs, RoundStart, Pause, Resume, Checksum, Leave };

// Printable means ASCII 0x20 (space) through 0x7e (tilde).
bool IsPrintable(char c) { return c >= 0x20 && c <= 0x7e; }

class Writer {
 public:
  explicit Writer(std::span<uint8_t, kMaxPacketSize> out) : out_(out) {}
  void U8(uint8_t v) { out_[size_++] = v; }
  void U16(uint16_t v) { Le(v, 2); }
  void U32(uint32_t v) { Le(v, 4); }
  void U64(uint64_t v) { Le(v, 8); }
  void Bytes(std::span<const uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), out_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += bytes.size();
  }
  std::size_t size() const { return size_; }

 private:
  // Byte i carries bits 8i to 8i+7; U16(0x1234) writes 0x34 and then 0x12.
  void Le(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out_[size_++] = static_cast<uint8_t>(v >> (8 * i));
  }
  std::span<uint8_t, kMaxPacketSize> out_;
  std::size_t size_ = 0;
};

// Every read checks the bytes left; a short read poisons the reader, and the caller finally asks
// whether everything was read exactly.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> in) : in_(in) {}
  uint8_t U8() { return static_cast<uint8_t>(Le(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Le(4)); }
  uint64_t U64() { return Le(8); }
  bool Bytes(std::span<uint8_t> out) {
    if (!Have(out.size())) return false;
    std::copy_n(in_.begin() + static_cast<std::ptrdiff_t>(pos_), out.size(), out.begin());
    pos_ += out.size();
    return true;
  }
  void Fail() { ok_ = false; }
  // Any failed read, or any unread trailing byte, makes the whole packet invalid.
  bool Done() const { return ok_ && pos_ == in_.size(); }

 private:
  bool Have(std::size_t n) {
    // Once failed, the reader stays failed. pos_ only advances past bytes already checked, so
    // in_.size() - pos_ cannot wrap.
    if (!ok_ || in_.size() - pos_ < n) ok_ = false;
    return ok_;
  }
  uint64_t Le(int n) {
    // A failed read gives 0, and parsing carries on harmlessly until Decode asks Done().
    if (!Have(static_cast<std::size_t>(n))) return 0;
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(in_[pos_++]) << (8 * i);
    return v;
  }
  std::span<const uint8_t> in_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

VersionText::VersionText(std::string_view text) {
  // Text is cut to kMaxVersionLength and non-printable characters become '?', so text built here
  // always passes Codec::Get.
  length_ = std::min(text.size(), kMaxVersionLength);
  for (std::size_t i = 0; i < length_; ++i) chars_[i] = IsPrintable(text[i]) ? text[i] : '?';
}

struct Codec {
  static void Put(Writer& w, const VersionText& v) {
    w.U8(static_cast<uint8_t>(v.length_));
    for (std::size_t i = 0; i < v.length_; ++i) w.U8(static_cast<uint8_t>(v.chars_[i]));
  }
  static void Get(Reader& r, VersionText& v) {
    const uint8_t length = r.U8();
    // The length is checked before any characters are read, so chars_ is never written beyond
    // kMaxVersionLength.
    if (length > kMaxVersionLength) return r.Fail();
    v.length_ = length;
    for (std::size_t i = 0; i < length; ++i) {
      v.chars_[i] = static_cast<char>(r.U8());
      if (!IsPrintable(v.chars_[i])) return r.Fail();
    }
  }
};

namespace {

// A Token goes on the wire as its raw bytes, at its own fixed length.
void Put(Writer& w, const Token& t) { w.Bytes(t); }
void Get(Reader& r, Token& t) { r.Bytes(t); }

void Body(Writer& w, const Hello& m) {
  w.U8(static_cast<uint8_t>(Kind::Hello));
  Codec::Put(w, m.version);
}
void Body(Writer& w, const Welcome& m) {
  w.U8(static_cast<uint8_t>(Kind::Welcome));
  Codec::Put(w, m.version);
  Put(w, m.token);
  w.U64(m.seed);
}
void Body(Writer& w, const Refuse& m) {
  w.U8(static_cast<uint8_t>(Kind::Refuse));
  w.U8(static_cast<uint8_t>(m.reason));
  Codec::Put(w, m.version);
}
void Body(Writer& w, const Inputs& m) {
  w.U8(static_cast<uint8_t>(Kind::Inputs));
  Put(w, m.token);
  w.U16(m.round);
  w.U32(m.ack);
  w.U32(m.now);
  w.U32(m.first);
  // The count is clamped to kMaxInputsPerPacket and each mask is limited to kMaskAll bits,
  // matching the checks in Read.
  const uint8_t count = static_cast<uint8_t>(std::min<std::size_t>(m.count, kMaxInputsPerPacket));
  w.U8(count);
  for (std::size_t i = 0; i < count; ++i) w.U8(m.masks[i] & kMaskAll);
}
void Body(Writer& w, const RoundStart& m) {
  w.U8(static_cast<uint8_t>(Kind::RoundStart));
  Put(w, m.token);
  w.U16(m.round);
  w.U64(m.seed);
}
void Body(Writer& w, const Pause& m) {
  w.U8(static_cast<uint8_t>(Kind::Pause));
  Put(w, m.token);
  w.U8(m.who);
  w.U16(m.round);
  w.U32(m.tick);
}
void Body(Writer& w, const Resume& m) {
  w.U8(static_cast<uint8_t>(Kind::Resume));
  Put(w, m.token);
  w.U8(m.who);
  w.U16(m.round);
  w.U32(m.tick);
}
void Body(Writer& w, const Checksum& m) {
  w.U8(static_cast<uint8_t>(Kind::Checksum));
  Put(w, m.token);
  w.U16(m.round);
  w.U32(m.tick);
  w.U64(m.value);
}
void Body(Writer& w, const Leave& m) {
  w.U8(static_cast<uint8_t>(Kind::Leave));
  Put(w, m.token);
  w.U8(static_cast<uint8_t>(m.reason));
}

std::optional<Message> Read(Reader& r) {
  // A kind byte outside the enum falls out of the switch and gives no message.
  switch (static_cast<Kind>(r.U8())) {
    case Kind::Hello: {
      Hello m;
      Codec::Get(r, m.version);
      return m;
    }
    case Kind::Welcome: {
      Welcome m;
      Codec::Get(r, m.version);
      Get(r, m.token);
      m.seed = r.U64();
      return m;
    }
    case Kind::Refuse: {
      Refuse m;
      const uint8_t reason = r.U8();
      // Only the Version and Busy reasons are accepted; any other byte rejects the packet.
      if (reason != static_cast<uint8_t>(RefuseReason::Version) &&
          reason != static_cast<uint8_t>(RefuseReason::Busy))
        return std::nullopt;
      m.reason = static_cast<RefuseReason>(reason);
      Codec::Get(r, m.version);
      return m;
    }
    case Kind::Inputs: {
      Inputs m;
      Get(r, m.token);
      m.round = r.U16();
      m.ack = r.U32();
      m.now = r.U32();
      m.first = r.U32();
      m.count = r.U8();
      // This check rejects ranges whose tick first + count would pass 32 bits. For example, first
      // = 0xFFFFFFFF with count 1 is rejected, while count 0 allows any first.
      if (m.count > kMaxInputsPerPacket || m.first > UINT32_MAX - m.count) return std::nullopt;
      for (std::size_t i = 0; i < m.count; ++i) {
        m.masks[i] = r.U8();
        // A mask with bits beyond kMaskAll rejects the whole packet.
        if (m.masks[i] > kMaskAll) return std::nullopt;
      }
      return m;
    }
    case Kind::RoundStart: {
      RoundStart m;
      Get(r, m.token);
      m.round = r.U16();
      m.seed = r.U64();
      return m;
    }
    case Kind::Pause: {
      Pause m;
      Get(r, m.token);
      m.who = r.U8();
      m.round = r.U16();
      m.tick = r.U32();
      // who names player 0 or player 1 only.
      if (m.who > 1) return std::nullopt;
      return m;
    }
    case Kind::Resume: {
      Resume m;
      Get(r, m.token);
      m.who = r.U8();
      m.round = r.U16();
      m.tick = r.U32();
      if (m.who > 1) return std::nullopt;
      return m;
    }
    case Kind::Checksum: {
      Checksum m;
      Get(r, m.token);
      m.round = r.U16();
      m.tick = r.U32();
      m.value = r.U64();
      return m;
    }
    case Kind::Leave: {
      Leave m;
      Get(r, m.token);
      const uint8_t reason = r.U8();
      // Leave reasons from Quit through Closed, inclusive, are accepted.
      if (reason < static_cast<uint8_t>(LeaveReason::Quit) ||
          reason > static_cast<uint8_t>(LeaveReason::Closed))
        return std::nullopt;
      m.reason = static_cast<LeaveReason>(reason);
      return m;
    }
  }
  return std::nullopt;
}

}  // namespace

std::size_t Encode(const Message& message, std::span<uint8_t, kMaxPacketSize> out) {
  Writer w(out);
  std::visit([&](const auto& m) { Body(w, m); }, message);
  return w.size();
}

std::optional<Message> Decode(std::span<const uint8_t> bytes) {
  // Empty or oversized input is rejected before anything is read.
  if (bytes.empty() || bytes.size() > kMaxPacketSize) return std::nullopt;
  Reader r(bytes);
  std::optional<Message> m = Read(r);
  // A message that parsed but left bytes over is discarded; for example, a Hello with one extra
  // trailing byte.
  if (!m || !r.Done()) return std::nullopt;
  return m;
}

// This returns a pointer to the message's token for the kinds that carry one, and nullptr for
// Welcome and for kinds without a token field. The pointer refers into the given message.
const Token* TokenOf(const Message& message) {
  return std::visit(
      [](const auto& m) -> const Token* {
        if constexpr (requires { m.token; }) {
          if constexpr (std::is_same_v<std::decay_t<decltype(m)>, Welcome>) return nullptr;
          return &m.token;
        } else {
          return nullptr;
        }
      },
      message);
}

}  // namespace zemblox::net
