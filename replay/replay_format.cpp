/*
 * Reads and writes the replay file format. A file holds a magic, a two-byte little-endian format
 * version, then blocks; each block is a type byte, a varint payload length, the payload, and a
 * four-byte little-endian CRC-32 over the type, the length and the payload. ParseReplay walks the
 * blocks with Cursor, decodes each payload with Payload, and checks every step against MatchRules
 * before recording it. ReplayEncoder asks the same MatchRules before emitting anything, so the
 * reader and the writer refuse the same matches. Play items pack an event code in a head byte's
 * upper bits and a tick delta in its low three bits; larger deltas spill into a varint.
 */
#include "replay/replay_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zemblox::replay {

namespace {


// ---- little pieces of the encoding ----

void PutFixed(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  // Little-endian, low byte first; bits above the n bytes are dropped.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Seven bits per byte, lowest group first, and a set top bit means another byte follows: 300
// becomes 0xAC 0x02.
void PutVarint(std::vector<uint8_t>& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

// The CRC starts at begin, so it covers only this block's type, length and payload, as the reader
// recomputes it.
void PutBlock(std::vector<uint8_t>& out, BlockType type, std::span<const uint8_t> payload) {
  const size_t begin = out.size();
  out.push_back(type);
  PutVarint(out, payload.size());
  out.insert(out.end(), payload.begin(), payload.end());
  PutFixed(out, Crc32({out.data() + begin, out.size() - begin}), 4);
}

// The reflected table for the standard CRC-32 polynomial, built at compile time.
struct CrcTable {
  std::array<uint32_t, 256> t{};
  constexpr CrcTable() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
  }
};
constexpr CrcTable kCrcTable;

[[noreturn]] void Fail(ErrorKind kind, const std::string& what) { throw ReplayError(kind, what); }

// Reads one file's bytes front to back; every read is bounded by what is really there.
class Cursor {
 public:
  // base is where these bytes start in the whole file, so Offset reports file positions for error
  // messages.
  Cursor(std::span<const uint8_t> bytes, size_t base) : bytes_(bytes), base_(base) {}

  size_t Offset() const { return base_ + pos_; }
  size_t Left() const { return bytes_.size() - pos_; }
  bool AtEnd() const { return pos_ == bytes_.size(); }

  bool U8(uint8_t& v) {
    if (AtEnd()) return false;
    v = bytes_[pos_++];
    return true;
  }
  bool Fixed(uint64_t& v, int n) {
    if (Left() < static_cast<size_t>(n)) return false;
    v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += n;
    return true;
  }
  // false: ran out of bytes; *overlong: more than 64 bits or a padded encoding.
  bool Varint(uint64_t& v, bool* overlong) {
    v = 0;
    *overlong = false;
    // Only bit 0 may be set in the tenth byte (shift 63), and any byte after it is overlong. Bytes
    // keep being consumed up to the terminator, so the cursor ends past the whole number. A final
    // zero byte after the first one is padding: 0x80 0x00 for zero is refused.
    for (int shift = 0;; shift += 7) {
      uint8_t b;
      if (!U8(b)) return false;
      if (shift == 63 && b > 1) *overlong = true;
      if (shift > 63) *overlong = true;
      if (!*overlong) v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) {
        if (b == 0 && shift > 0) *overlong = true;
        return true;
      }
    }
  }
  // Nothing is checked here; ParseReplay and Payload::Take compare against Left() before calling.
  std::span<const uint8_t> Take(size_t n) {
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t base_;
  size_t pos_ = 0;
};

std::string At(const char* what, size_t offset) { return std::string(what) + " at byte " + std::to_string(offset); }

// Payload readers: a payload that runs short or too long is damage the CRC did not catch, which
// only a file made by hand can have.
class Payload {
 public:
  // Short reports the payload's start, not the position of the read that failed.
  Payload(std::span<const uint8_t> bytes, size_t base) : c_(bytes, base), base_(base) {}

  // Short never returns, so any value returned has been read.
  uint8_t U8() {
    uint8_t v;
    if (!c_.U8(v)) Short();
    return v;
  }
  uint64_t Fixed(int n) {
    uint64_t v;
    if (!c_.Fixed(v, n)) Short();
    return v;
  }
  uint64_t Varint() {
    // The offset is taken before reading, so the message names the number's first byte.
    const size_t at = c_.Offset();
    uint64_t v;
    bool overlong;
    if (!c_.Varint(v, &overlong)) Short();
    if (overlong) Fail(ErrorKind::OutOfRange, "replay file holds a malformed number" + AtByte(at));
    return v;
  }
  std::span<const uint8_t> Take(size_t n) {
    if (c_.Left() < n) Short();
    return c_.Take(n);
  }
  bool AtEnd() const { return c_.AtEnd(); }
  size_t Offset() const { return c_.Offset(); }
  // Each block decoder calls this after its fields, so trailing bytes inside a block are refused.
  void ExpectEnd() {
    if (!c_.AtEnd())
      Fail(ErrorKind::OutOfRange, "replay file has a block with stray bytes" + AtByte(c_.Offset()));
  }

 private:
  static std::string AtByte(size_t at) { return " at byte " + std::to_string(at); }
  [[noreturn]] void Short() {
    Fail(ErrorKind::OutOfRange, "replay file has a block shorter than its content" + AtByte(base_));
  }
  Cursor c_;
  size_t base_;
};

}  // namespace

// The inversion before and after lets a previous result passed as crc continue over more bytes:
// Crc32(b, Crc32(a)) equals the CRC of a then b.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc) {
  crc = ~crc;
  for (uint8_t b : bytes) crc = kCrcTable.t[(crc ^ b) & 0xff] ^ (crc >> 8);
  return ~crc;
}

// ---------------------------------------------------------------- reading

Replay ParseReplay(std::span<const uint8_t> bytes, std::string_view expectedGameVersion) {
  // The size cap comes first, before any byte is looked at.
  if (bytes.size() > kMaxFileSize)
    Fail(ErrorKind::TooLarge, "replay file is too large (" + std::to_string(bytes.size()) + " bytes, at most " +
                                  std::to_string(kMaxFileSize) + ")");
  if (bytes.empty()) Fail(ErrorKind::Truncated, "replay file is empty");
  // A file that is a shorter prefix of the magic, such as only its first three bytes, is
  // Truncated; a file whose first byte differs is NotReplay.
  if (bytes.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
    // A file cut inside the magic still shows how it began.
    const size_t n = std::min(bytes.size(), kMagic.size());
    if (n > 0 && n < kMagic.size() && std::equal(bytes.begin(), bytes.begin() + n, kMagic.begin()))
      Fail(ErrorKind::Truncated, "replay file is truncated (" + std::to_string(bytes.size()) + " bytes)");
    Fail(ErrorKind::NotReplay, "not a Zemblox replay file");
  }
  Cursor file(bytes, 0);
  // Cannot run short: the magic matched above.
  file.Take(kMagic.size());
  uint64_t version;
  if (!file.Fixed(version, 2))
    Fail(ErrorKind::Truncated, "replay file is truncated (" + std::to_string(bytes.size()) + " bytes)");
  if (version != kFormatVersion)
    Fail(ErrorKind::FormatVersion, "replay file has format version " + std::to_string(version) +
                                       ", this game reads version " + std::to_string(kFormatVersion));

  Replay replay;
  detail::MatchRules rules;
  bool haveHeader = false;
  // Play deltas are relative to this, and it goes back to 0 at each round start, as the encoder's
  // lastTick_ does.
  uint32_t tick = 0;  // of the last event of the round in progress

  while (!file.AtEnd()) {
    const size_t blockAt = file.Offset();
    const auto truncated = [&] {
      Fail(ErrorKind::Truncated, At("replay file is truncated inside a block", blockAt));
    };
    uint8_t type;
    uint64_t length;
    bool overlong;
    // Cannot fail: the loop runs only while bytes remain.
    file.U8(type);
    if (!file.Varint(length, &overlong)) truncated();
    if (overlong) Fail(ErrorKind::OutOfRange, At("replay file holds a malformed block length", blockAt));
    // Checked before Take, so the payload never reaches past the file.
    if (length > file.Left()) truncated();
    const size_t payloadAt = file.Offset();
    const auto payloadBytes = file.Take(length);
    uint64_t crc;
    if (!file.Fixed(crc, 4)) truncated();
    // The CRC is recomputed from blockAt to the payload's end, the same span PutBlock hashes.
    if (Crc32(bytes.subspan(blockAt, payloadAt + length - blockAt)) != crc)
      Fail(ErrorKind::Damaged, At("replay file is damaged (checksum mismatch in the block", blockAt) + ")");

    Payload p(payloadBytes, payloadAt);
    const auto broken = [&](const char* why, size_t at) {
      Fail(ErrorKind::OutOfRange, "replay file is inconsistent: " + At(why, at));
    };
    // The header must be the first block; any other type before it ends the read.
    if (!haveHeader && type != BlockHeader) broken("first block is not the match header", blockAt);

    switch (type) {
      case BlockHeader: {
        if (haveHeader) broken("second match header", blockAt);
        // The length is bounded by kMaxGameVersionLength before Take, and the text must be
        // printable ASCII, as the encoder's constructor requires.
        const uint64_t n = p.Varint();
        if (n > kMaxGameVersionLength) broken("game version too long", payloadAt);
        const auto text = p.Take(n);
        for (uint8_t ch : text)
          if (ch < 0x20 || ch > 0x7e) broken("game version is not plain text", payloadAt);
        replay.header.gameVersion.assign(text.begin(), text.end());
        replay.header.startTime = static_cast<int64_t>(p.Fixed(8));
        p.ExpectEnd();
        haveHeader = true;
        // An empty expected version skips this check; the fuzz target passes one.
        if (!expectedGameVersion.empty() && replay.header.gameVersion != expectedGameVersion)
          Fail(ErrorKind::GameVersion, "replay was recorded by game version \"" + replay.header.gameVersion +
                                           "\", this is \"" + std::string(expectedGameVersion) + "\"");
        break;
      }
      case BlockRoundStart: {
        RoundStart s;
        s.seed = p.Fixed(8);
        // Braced initializers are evaluated left to right, so the two bytes are read in file
        // order. The whole payload is exactly 12 bytes.
        s.wins = {p.U8(), p.U8()};
        s.holds = {p.U8(), p.U8()};
        p.ExpectEnd();
        if (const char* e = rules.BeginRound(s)) broken(e, blockAt);
        rules.DoBeginRound();
        replay.rounds.push_back(RoundRecord{s, {}, {}, false, {}});
        tick = 0;
        break;
      }
      case BlockPlay: {
        if (!rules.InRound()) broken("play outside a round", blockAt);
        RoundRecord& round = replay.rounds.back();
        // A low field equal to kSmallDeltaLimit means the varint that follows holds the delta
        // minus kSmallDeltaLimit.
        while (!p.AtEnd()) {
          const size_t at = p.Offset();
          const uint8_t head = p.U8();
          const uint8_t code = head >> 3;
          uint64_t delta = head & 7;
          if (delta == kSmallDeltaLimit) {
            delta = p.Varint();
            // Bounding the varint before the addition keeps the 64-bit sum from wrapping; the
            // total tick is checked just below.
            if (delta > kMaxRoundTicks) broken("tick beyond any round's length", at);
            delta += kSmallDeltaLimit;
          }
          if (tick + delta > kMaxRoundTicks) broken("tick beyond any round's length", at);
          const uint32_t t = tick + static_cast<uint32_t>(delta);
          // A checksum item is followed by its eight-byte value.
          if (code == kCodeChecksum) {
            const uint64_t value = p.Fixed(8);
            if (const char* e = rules.Checksum(t)) broken(e, at);
            rules.DoChecksum(t);
            round.checksums.push_back({t, value});
          } else {
            InputEvent ev{t, EventKind::Clock, 0, Control::Up};
            // Codes below kCodeClock are Press or Release, and their index splits into player and
            // control the way the encoder built it from player * kControlCount + control. Ranges
            // are judged by rules.Input.
            if (code < kCodeClock) {
              ev.kind = code < kCodeRelease ? EventKind::Press : EventKind::Release;
              const int index = code % 10;
              ev.player = static_cast<uint8_t>(index / kControlCount);
              ev.control = static_cast<Control>(index % kControlCount);
            } else if (code == kCodePause) {
              ev.kind = EventKind::Pause;
            } else if (code == kCodeResume) {
              ev.kind = EventKind::Resume;
            } else if (code != kCodeClock) {
              broken("unknown event code", at);
            }
            if (const char* e = rules.Input(t, ev.kind, ev.player, static_cast<int>(ev.control))) broken(e, at);
            rules.DoInput(t, ev.kind);
            round.events.push_back(ev);
          }
          // Every item moves the base, so the next delta counts from this tick.
          tick = t;
        }
        break;
      }
      case BlockRoundEnd: {
        RoundEnd e;
        // The end tick is stored whole, not as a delta.
        const uint64_t endTick = p.Varint();
        if (endTick > kMaxRoundTicks) broken("tick beyond any round's length", payloadAt);
        e.tick = static_cast<uint32_t>(endTick);
        // The cast is unchecked here; rules.EndRound refuses values beyond Abandoned.
        e.outcome = static_cast<RoundOutcome>(p.U8());
        e.wins = {p.U8(), p.U8()};
        p.ExpectEnd();
        if (const char* why = rules.EndRound(e)) broken(why, blockAt);
        rules.DoEndRound(e);
        replay.rounds.back().finished = true;
        replay.rounds.back().end = e;
        break;
      }
      case BlockMatchEnd: {
        const auto reason = static_cast<MatchEndReason>(p.U8());
        p.ExpectEnd();
        if (const char* e = rules.EndMatch(reason)) broken(e, blockAt);
        rules.DoEndMatch();
        replay.ended = true;
        replay.endReason = reason;
        // The match end must be the file's last bytes.
        if (!file.AtEnd()) broken("data after the end of the match", file.Offset());
        break;
      }
      default:
        broken("unknown block type", blockAt);
    }
  }
  // Magic and version with no blocks after them count as truncated.
  if (!haveHeader) Fail(ErrorKind::Truncated, "replay file is truncated (no match header)");
  return replay;
}

Replay ReadReplayFile(const std::string& path, std::string_view expectedGameVersion) {
  // Non-blocking, so that a named pipe cannot hold us at open; it is refused just below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) Fail(ErrorKind::Io, "cannot open the replay file: " + std::string(std::strerror(errno)));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) Fail(ErrorKind::Io, "cannot read the replay file: " + std::string(std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) Fail(ErrorKind::NotReplay, "not a Zemblox replay file (not a regular file)");
  // The size is checked from fstat and again while reading, because the file can grow between the
  // two.
  if (static_cast<uint64_t>(st.st_size) > kMaxFileSize)
    Fail(ErrorKind::TooLarge, "replay file is too large (" + std::to_string(st.st_size) + " bytes, at most " +
                                  std::to_string(kMaxFileSize) + ")");
  // The file may grow while we read; one byte past the cap is enough to tell.
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // An interrupted read is retried rather than failed.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(ErrorKind::Io, "cannot read the replay file: " + std::string(std::strerror(errno)));
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    // Stopping one chunk past the cap leaves ParseReplay to report TooLarge.
    if (bytes.size() > kMaxFileSize) break;
  }
  return ParseReplay(bytes, expectedGameVersion);
}

// ---------------------------------------------------------------- writing


ReplayEncoder::ReplayEncoder(const MatchHeader& header) {
  // Throws std::logic_error on the same game-version rules the reader applies, then writes the
  // magic, the version and the header block at once.
  if (header.gameVersion.size() > kMaxGameVersionLength) throw std::logic_error("game version too long");
  for (char ch : header.gameVersion)
    if (ch < 0x20 || ch > 0x7e) throw std::logic_error("game version is not plain text");
  out_.assign(kMagic.begin(), kMagic.end());
  PutFixed(out_, kFormatVersion, 2);
  std::vector<uint8_t> payload;
  PutVarint(payload, header.gameVersion.size());
  payload.insert(payload.end(), header.gameVersion.begin(), header.gameVersion.end());
  PutFixed(payload, static_cast<uint64_t>(header.startTime), 8);
  PutBlock(out_, BlockHeader, payload);
}

void ReplayEncoder::BeginRound(const RoundStart& start) {
  if (const char* e = rules_.BeginRound(start)) throw std::logic_error(e);
  rules_.DoBeginRound();
  // Resetting lastTick_ makes the first delta count from 0, matching the reader.
  lastTick_ = 0;
  std::vector<uint8_t> payload;
  PutFixed(payload, start.seed, 8);
  payload.insert(payload.end(), {start.wins[0], start.wins[1], start.holds[0], start.holds[1]});
  PutBlock(out_, BlockRoundStart, payload);
}

// MatchRules has already required tick ≥ the previous item's tick, so delta cannot wrap. With a
// last tick of 10 and a tick of 12, the delta is 2, which goes in the head byte if it is below
// kSmallDeltaLimit.
void ReplayEncoder::PutEvent(uint32_t tick, uint8_t code) {
  const uint32_t delta = tick - lastTick_;
  lastTick_ = tick;
  if (delta < kSmallDeltaLimit) {
    play_.push_back(static_cast<uint8_t>(code << 3 | delta));
  } else {
    play_.push_back(static_cast<uint8_t>(code << 3 | kSmallDeltaLimit));
    PutVarint(play_, delta - kSmallDeltaLimit);
  }
}

void ReplayEncoder::Input(uint32_t tick, EventKind kind, int player, Control control, uint8_t code) {
  if (const char* e = rules_.Input(tick, kind, player, static_cast<int>(control))) throw std::logic_error(e);
  rules_.DoInput(tick, kind);
  PutEvent(tick, code);
}

void ReplayEncoder::Press(uint32_t tick, int player, Control control) {
  // The code is computed only after rules_.Input has checked player and control ranges.
  Input(tick, EventKind::Press, player, control,
        static_cast<uint8_t>(kCodePress + player * kControlCount + static_cast<int>(control)));
}

void ReplayEncoder::Release(uint32_t tick, int player, Control control) {
  Input(tick, EventKind::Release, player, control,
        static_cast<uint8_t>(kCodeRelease + player * kControlCount + static_cast<int>(control)));
}

void ReplayEncoder::Clock(uint32_t tick) { Input(tick, EventKind::Clock, 0, Control::Up, kCodeClock); }
void ReplayEncoder::Pause(uint32_t tick) { Input(tick, EventKind::Pause, 0, Control::Up, kCodePause); }
void ReplayEncoder::Resume(uint32_t tick) { Input(tick, EventKind::Resume, 0, Control::Up, kCodeResume); }

void ReplayEncoder::Checksum(uint32_t tick, uint64_t value) {
  if (const char* e = rules_.Checksum(tick)) throw std::logic_error(e);
  rules_.DoChecksum(tick);
  // Closing the play block first makes every checksum the first item of a new play block.
  ClosePlay();
  PutEvent(tick, kCodeChecksum);
  PutFixed(play_, value, 8);
}

void ReplayEncoder::ClosePlay() {
  // Nothing is buffered, so no play block is written; a round with no items has none.
  if (play_.empty()) return;
  PutBlock(out_, BlockPlay, play_);
  play_.clear();
}

void ReplayEncoder::EndRound(const RoundEnd& end) {
  // The rules run before ClosePlay, so a refused end leaves the buffered items in place.
  if (const char* e = rules_.EndRound(end)) throw std::logic_error(e);
  rules_.DoEndRound(end);
  ClosePlay();
  std::vector<uint8_t> payload;
  PutVarint(payload, end.tick);
  payload.insert(payload.end(), {static_cast<uint8_t>(end.outcome), end.wins[0], end.wins[1]});
  PutBlock(out_, BlockRoundEnd, payload);
}

void ReplayEncoder::EndMatch(MatchEndReason reason) {
  if (const char* e = rules_.EndMatch(reason)) throw std::logic_error(e);
  rules_.DoEndMatch();
  const uint8_t payload = static_cast<uint8_t>(reason);
  PutBlock(out_, BlockMatchEnd, {&payload, 1});
}

// A Replay that breaks MatchRules makes the encoder throw std::logic_error, which propagates to
// the caller. take appends the encoder's pending bytes and then clears them, once after each round
// and once at the end.
std::vector<uint8_t> EncodeReplay(const Replay& replay) {
  ReplayEncoder enc(replay.header);
  std::vector<uint8_t> bytes;
  const auto take = [&] {
    bytes.insert(bytes.end(), enc.Pending().begin(), enc.Pending().end());
    enc.TakePending();
  };
  for (const RoundRecord& round : replay.rounds) {
    enc.BeginRound(round.start);
    // Checksums and events are kept apart; a checksum goes first among the items of its tick.
    auto sum = round.checksums.begin();
    for (const InputEvent& ev : round.events) {
      for (; sum != round.checksums.end() && sum->tick <= ev.tick; ++sum) enc.Checksum(sum->tick, sum->value);
      switch (ev.kind) {
        case EventKind::Press: enc.Press(ev.tick, ev.player, ev.control); break;
        case EventKind::Release: enc.Release(ev.tick, ev.player, ev.control); break;
        case EventKind::Clock: enc.Clock(ev.tick); break;
        case EventKind::Pause: enc.Pause(ev.tick); break;
        case EventKind::Resume: enc.Resume(ev.tick); break;
      }
    }
    // Checksums later than the round's last event are written after it.
    for (; sum != round.checksums.end(); ++sum) enc.Checksum(sum->tick, sum->value);
    if (round.finished)
      enc.EndRound(round.end);
    else
      enc.FlushPlay();
    take();
  }
  // The match-end block reaches bytes through the final take.
  if (replay.ended) enc.EndMatch(replay.endReason);
  take();
  return bytes;
}


}  // namespace zemblox::replay
