/*
 * Checks the replay byte format from both sides. Random matches are encoded, parsed, re-encoded,
 * written through ReplayWriter, cut at every length and bit-flipped. Small helpers build files
 * byte by byte so that each rule of the reader can be broken on its own. Every refusal must be a
 * ReplayError whose kind and one-line message say what was wrong, and a hand-made file with
 * nothing wrong shows how event bytes decode into ticks, players and controls. Finally,
 * ReadReplayFile must refuse non-regular and oversized files, and ReplayEncoder must throw
 * std::logic_error on misordered calls.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/replay/random_match.h"
#include "replay/replay_format.h"
#include "replay/replay_writer.h"

namespace zemblox::replay {
namespace {

using Bytes = std::vector<uint8_t>;

// ---- building files by hand, for what the encoder would never write ----

void Varint(Bytes& out, uint64_t v) {
  // Unsigned varint: seven bits per byte, lowest group first, with the high bit set on every byte
  // but the last; 300 gives 0xAC 0x02.
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

// Writes v little-endian in n bytes: Fixed(out, 0x1234, 2) appends 0x34 then 0x12, and any bits
// above n bytes are dropped.
void Fixed(Bytes& out, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A block is its type byte, the payload length as a varint, the payload and a four-byte CRC-32.
// The CRC covers the type and length as well as the payload, which is why begin is taken before
// the type is pushed.
void Block(Bytes& out, uint8_t type, const Bytes& payload) {
  const size_t begin = out.size();
  out.push_back(type);
  Varint(out, payload.size());
  out.insert(out.end(), payload.begin(), payload.end());
  Fixed(out, Crc32({out.data() + begin, out.size() - begin}), 4);
}

// The magic, then the format version as two little-endian bytes; passing another version builds
// the later-format case.
Bytes Start(uint16_t version = kFormatVersion) {
  Bytes out(kMagic.begin(), kMagic.end());
  Fixed(out, version, 2);
  return out;
}

// The game version as a length-prefixed string, then an eight-byte time field.
Bytes HeaderPayload(const std::string& game = "v1") {
  Bytes p;
  Varint(p, game.size());
  p.insert(p.end(), game.begin(), game.end());
  Fixed(p, 1'700'000'000, 8);
  return p;
}

// A fixed eight-byte seed of 0x1234, then the wins and hold flags of both players, one byte each.
Bytes RoundStartPayload(uint8_t winsA = 0, uint8_t winsB = 0, uint8_t holdA = 0, uint8_t holdB = 0) {
  Bytes p;
  Fixed(p, 0x1234, 8);
  p.insert(p.end(), {winsA, winsB, holdA, holdB});
  return p;
}

// The round's end tick as a varint, then the outcome and both players' wins.
Bytes RoundEndPayload(uint64_t tick, uint8_t outcome, uint8_t winsA, uint8_t winsB) {
  Bytes p;
  Varint(p, tick);
  p.insert(p.end(), {outcome, winsA, winsB});
  return p;
}

// The event code fills the upper five bits and the tick delta the lower three, so codes run from 0
// to 31 and a byte holds a delta of 0 to 7. As the hand-made file shows, a delta of 7 is followed
// by a varint that is added to it.
uint8_t Ev(uint8_t code, uint8_t delta) { return static_cast<uint8_t>(code << 3 | delta); }

// A header and an open round, ready for one more block.
Bytes InRound() {
  Bytes f = Start();
  Block(f, BlockHeader, HeaderPayload());
  Block(f, BlockRoundStart, RoundStartPayload());
  return f;
}

// The events go in raw as one play block, so any byte sequence can be tried.
Bytes WithPlay(const Bytes& events) {
  Bytes f = InRound();
  Block(f, BlockPlay, events);
  return f;
}

// A small random match from a fixed seed, with game version "v1" to match what the damaged-file
// test passes as the current version.
Bytes Valid() {
  Replay match = test::MakeRandomMatch(7, {.maxRounds = 3, .maxRoundTicks = 300});
  match.header.gameVersion = "v1";
  return EncodeReplay(match);
}

// ---- the round trip ----

TEST(ReplayFormat, LongRandomMatchesComeBackExactly) {
  // Forty seeds of long matches, with every fourth one cut short before its end of match.
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    const Replay match = test::MakeRandomMatch(seed, {.maxRounds = 12, .maxRoundTicks = 6000, .cutShort = seed % 4 == 0});
    const Bytes bytes = EncodeReplay(match);
    const Replay back = ParseReplay(bytes, "Zemblox v.1.2.");
    ASSERT_EQ(back, match) << "seed " << seed;
    // Re-encoding the parsed match must give the same bytes, so each match has exactly one
    // encoding.
    EXPECT_EQ(EncodeReplay(back), bytes) << "seed " << seed;
  }
}

TEST(ReplayFormat, WriterFileEqualsEncodedBytesAndReadsBack) {
  const Replay match = test::MakeRandomMatch(99, {.maxRounds = 9, .maxRoundTicks = 4000});
  const std::string path = ::testing::TempDir() + "replay_writer_roundtrip.zrp";
  // The file is opened with O_EXCL below, so a leftover from an earlier run would make the open
  // fail.
  std::remove(path.c_str());
  {
    // The writer is scoped so that it is destroyed before the file is read back.
    ReplayWriter w(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644), match.header);
    for (const RoundRecord& round : match.rounds) {
      w.BeginRound(round.start);
      auto sum = round.checksums.begin();
      for (const InputEvent& ev : round.events) {
        // Every checksum whose tick is not after the next event's tick is written first, since a
        // checksum may not follow other events of its own tick. Those left after the last event
        // are written before the round ends.
        for (; sum != round.checksums.end() && sum->tick <= ev.tick; ++sum) w.Checksum(sum->tick, sum->value);
        switch (ev.kind) {
          case EventKind::Press: w.Press(ev.tick, ev.player, ev.control); break;
          case EventKind::Release: w.Release(ev.tick, ev.player, ev.control); break;
          case EventKind::Clock: w.Clock(ev.tick); break;
          case EventKind::Pause: w.Pause(ev.tick); break;
          case EventKind::Resume: w.Resume(ev.tick); break;
        }
      }
      for (; sum != round.checksums.end(); ++sum) w.Checksum(sum->tick, sum->value);
      w.EndRound(round.end);
    }
    w.EndMatch(match.endReason);
    EXPECT_FALSE(w.failed()) << w.error();
  }
  // Reading the written file must give back exactly the match that was fed to the writer.
  EXPECT_EQ(ReadReplayFile(path, "Zemblox v.1.2."), match);
  std::remove(path.c_str());
}

// Cut a file anywhere: between blocks it is a match cut short whose rounds are the original's
// (the last one possibly in part); inside a block it is refused as truncated. Nothing else.
TEST(ReplayFormat, EveryCutIsEitherAShorterMatchOrTruncated) {
  const Replay match = test::MakeRandomMatch(5, {.maxRounds = 4, .maxRoundTicks = 400});
  const Bytes bytes = EncodeReplay(match);
  int shorter = 0;
  // Every length from 0 to one byte short of the whole file; length 0 is the empty file.
  for (size_t len = 0; len < bytes.size(); ++len) {
    try {
      const Replay cut = ParseReplay({bytes.data(), len}, "");
      ++shorter;
      ASSERT_FALSE(cut.ended) << len;
      ASSERT_LE(cut.rounds.size(), match.rounds.size()) << len;
      for (size_t i = 0; i < cut.rounds.size(); ++i) {
        const RoundRecord& a = cut.rounds[i];
        const RoundRecord& b = match.rounds[i];
        ASSERT_EQ(a.start, b.start);
        if (a.finished) {
          ASSERT_EQ(a, b) << len;
        } else {
          // Only the last round may be unfinished, and its events and checksums must be a prefix
          // of the original round's.
          ASSERT_EQ(i + 1, cut.rounds.size()) << len;
          ASSERT_LE(a.events.size(), b.events.size());
          ASSERT_TRUE(std::equal(a.events.begin(), a.events.end(), b.events.begin())) << len;
          ASSERT_TRUE(std::equal(a.checksums.begin(), a.checksums.end(), b.checksums.begin())) << len;
        }
      }
    } catch (const ReplayError& e) {
      ASSERT_EQ(e.kind(), ErrorKind::Truncated) << len << ": " << e.what();
    }
  }
  EXPECT_GT(shorter, 5);  // the block boundaries really were met
}

// Any single flipped bit is refused; none slips through as another match.
TEST(ReplayFormat, EveryFlippedBitIsRefused) {
  // Each flipped copy must be refused, whichever byte the flip lands in: magic, version, block
  // type, length, payload or checksum.
  const Bytes bytes = Valid();
  for (size_t i = 0; i < bytes.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes bad = bytes;
      bad[i] ^= static_cast<uint8_t>(1 << bit);
      EXPECT_THROW(ParseReplay(bad, ""), ReplayError) << "byte " << i << " bit " << bit;
    }
  }
}

// ---- the damaged files ----

struct DamagedCase {
  const char* name;
  // Builds the case's bytes fresh each time it is called.
  std::function<Bytes()> make;
  // The kind that the refusal must carry.
  ErrorKind kind;
  const char* message;  // part of the one-line message
};

// The "block length of eleven bytes" case is ten 0xFF then 0x01, one byte more than any 64-bit
// varint needs. The "tick delta of 70 bits" case is nine 0xFF then 0x7F, 9 × 7 + 7 = 70 bits. The
// four-gigabyte block has length 0xFFFFFFFF with nothing after, so it is refused as truncated. In
// the changed-event case, size - 5 is the last payload byte, just before the four CRC bytes, and
// 0x40 flips a bit of its event code.
std::vector<DamagedCase> DamagedCases() {
  return {
      {"empty", [] { return Bytes{}; }, ErrorKind::Truncated, "replay file is empty"},
      {"cut inside the magic", [] { return Bytes(kMagic.begin(), kMagic.begin() + 5); }, ErrorKind::Truncated,
       "truncated"},
      {"a text file", [] { const std::string s = "[notloc]\nb1up=T\n"; return Bytes(s.begin(), s.end()); },
       ErrorKind::NotReplay, "not a Zemblox replay"},
      {"magic mangled by a text-mode copy",
       [] { Bytes f = Valid(); f.erase(f.begin() + 4); return f; }, ErrorKind::NotReplay, "not a Zemblox replay"},
      {"cut inside the format version", [] { Bytes f = Start(); f.pop_back(); return f; }, ErrorKind::Truncated,
       "truncated"},
      {"only magic and version", [] { return Start(); }, ErrorKind::Truncated, "no match header"},
      {"a later format", [] { Bytes f = Start(2); Block(f, BlockHeader, HeaderPayload()); return f; },
       ErrorKind::FormatVersion, "format version 2, this game reads version 1"},
      {"another game version", [] { Bytes f = Start(); Block(f, BlockHeader, HeaderPayload("v9")); return f; },
       ErrorKind::GameVersion, "recorded by game version \"v9\", this is \"v1\""},
      {"too large", [] { Bytes f = Valid(); f.resize(kMaxFileSize + 1); return f; }, ErrorKind::TooLarge,
       "too large"},
      {"block cut short", [] { Bytes f = Valid(); f.erase(f.end() - 3, f.end()); return f; }, ErrorKind::Truncated,
       "truncated inside a block"},
      {"block claims four gigabytes",
       [] { Bytes f = Start(); f.push_back(BlockHeader); Varint(f, 0xFFFFFFFFull); return f; },
       ErrorKind::Truncated, "truncated inside a block"},
      {"block length of eleven bytes",
       [] { Bytes f = Start(); f.push_back(BlockHeader); f.insert(f.end(), 10, 0xFF); f.push_back(1); return f; },
       ErrorKind::OutOfRange, "malformed block length"},
      {"event changed inside a block",
       [] { Bytes f = WithPlay({Ev(kCodeClock, 1), Ev(kCodeClock, 2)}); f[f.size() - 5] ^= 0x40; return f; },
       ErrorKind::Damaged, "damaged"},
      {"checksum of a block changed", [] { Bytes f = Valid(); f.back() ^= 1; return f; }, ErrorKind::Damaged,
       "checksum mismatch"},
      {"unknown block type", [] { Bytes f = InRound(); Block(f, 9, {}); return f; }, ErrorKind::OutOfRange,
       "unknown block type"},
      {"round before the header", [] { Bytes f = Start(); Block(f, BlockRoundStart, RoundStartPayload()); return f; },
       ErrorKind::OutOfRange, "first block is not the match header"},
      {"two headers", [] { Bytes f = InRound(); Block(f, BlockHeader, HeaderPayload()); return f; },
       ErrorKind::OutOfRange, "second match header"},
      {"game version of control bytes",
       [] { Bytes f = Start(); Block(f, BlockHeader, HeaderPayload("v\n")); return f; }, ErrorKind::OutOfRange,
       "not plain text"},
      {"game version of 65 characters",
       [] { Bytes f = Start(); Block(f, BlockHeader, HeaderPayload(std::string(65, 'v'))); return f; },
       ErrorKind::OutOfRange, "too long"},
      {"header with stray bytes",
       [] { Bytes f = Start(); Bytes p = HeaderPayload(); p.push_back(0); Block(f, BlockHeader, p); return f; },
       ErrorKind::OutOfRange, "stray bytes"},
      {"round start too short",
       [] { Bytes f = Start(); Block(f, BlockHeader, HeaderPayload()); Block(f, BlockRoundStart, {1, 2, 3}); return f; },
       ErrorKind::OutOfRange, "shorter than its content"},
      {"unknown hold flags",
       [] { Bytes f = Start(); Block(f, BlockHeader, HeaderPayload()); Block(f, BlockRoundStart, RoundStartPayload(0, 0, 64)); return f; },
       ErrorKind::OutOfRange, "unknown hold flags"},
      {"first round with wins",
       [] { Bytes f = Start(); Block(f, BlockHeader, HeaderPayload()); Block(f, BlockRoundStart, RoundStartPayload(1, 0)); return f; },
       ErrorKind::OutOfRange, "wins at the start"},
      {"round inside a round", [] { Bytes f = InRound(); Block(f, BlockRoundStart, RoundStartPayload()); return f; },
       ErrorKind::OutOfRange, "round started inside a round"},
      {"play outside a round",
       [] { Bytes f = Start(); Block(f, BlockHeader, HeaderPayload()); Block(f, BlockPlay, {Ev(kCodeClock, 0)}); return f; },
       ErrorKind::OutOfRange, "play outside a round"},
      {"event codes past the last", [] { return WithPlay({Ev(24, 0)}); }, ErrorKind::OutOfRange, "unknown event code"},
      {"event code 31", [] { return WithPlay({Ev(31, 3)}); }, ErrorKind::OutOfRange, "unknown event code"},
      {"tick far past any round", [] { Bytes e{Ev(kCodeClock, 7)}; Varint(e, kMaxRoundTicks); return WithPlay(e); },
       ErrorKind::OutOfRange, "beyond any round's length"},
      {"deltas adding up past any round",
       [] { Bytes e; for (int i = 0; i < 3; ++i) { e.push_back(Ev(kCodeClock, 7)); Varint(e, kMaxRoundTicks / 2); } return WithPlay(e); },
       ErrorKind::OutOfRange, "beyond any round's length"},
      {"tick delta of 70 bits",
       [] { Bytes e{Ev(kCodeClock, 7)}; e.insert(e.end(), 9, 0xFF); e.push_back(0x7F); return WithPlay(e); },
       ErrorKind::OutOfRange, "malformed number"},
      {"checksum cut inside its value", [] { return WithPlay({Ev(kCodeChecksum, 0), 1, 2, 3}); }, ErrorKind::OutOfRange,
       "shorter than its content"},
      {"press during a pause", [] { return WithPlay({Ev(kCodePause, 1), Ev(kCodePress + 2, 0)}); },
       ErrorKind::OutOfRange, "press during a pause"},
      {"ticks during a pause", [] { return WithPlay({Ev(kCodePause, 1), Ev(kCodeRelease, 1)}); },
       ErrorKind::OutOfRange, "ticks ran during a pause"},
      {"clock during a pause", [] { return WithPlay({Ev(kCodePause, 1), Ev(kCodeClock, 0)}); }, ErrorKind::OutOfRange,
       "round clock ran during a pause"},
      {"pause twice", [] { return WithPlay({Ev(kCodePause, 1), Ev(kCodePause, 0)}); }, ErrorKind::OutOfRange,
       "pause during a pause"},
      {"resume without a pause", [] { return WithPlay({Ev(kCodeResume, 1)}); }, ErrorKind::OutOfRange,
       "resume without a pause"},
      {"checksum after an event of its tick",
       [] { return WithPlay({Ev(kCodeClock, 2), Ev(kCodeChecksum, 0), 0, 0, 0, 0, 0, 0, 0, 0}); },
       ErrorKind::OutOfRange, "checksum after other events"},
      {"round ending before its last event",
       [] { Bytes f = WithPlay({Ev(kCodeClock, 5)}); Block(f, BlockRoundEnd, RoundEndPayload(4, 2, 0, 0)); return f; },
       ErrorKind::OutOfRange, "round ends before its last event"},
      {"outcome 4", [] { Bytes f = InRound(); Block(f, BlockRoundEnd, RoundEndPayload(9, 4, 0, 0)); return f; },
       ErrorKind::OutOfRange, "unknown outcome"},
      {"wins not following the outcome",
       [] { Bytes f = InRound(); Block(f, BlockRoundEnd, RoundEndPayload(9, 0, 0, 1)); return f; },
       ErrorKind::OutOfRange, "do not follow from its outcome"},
      {"round won during a pause",
       [] { Bytes f = WithPlay({Ev(kCodePause, 1)}); Block(f, BlockRoundEnd, RoundEndPayload(1, 0, 1, 0)); return f; },
       ErrorKind::OutOfRange, "decided during a pause"},
      {"round after the match was won",
       [] {
         // Five rounds, each won by the first player, carry that player's wins from 0 up to 5; a
         // sixth round start after the fifth win must be refused.
         Bytes f = Start();
         Block(f, BlockHeader, HeaderPayload());
         for (uint8_t w = 0; w < 5; ++w) {
           Block(f, BlockRoundStart, RoundStartPayload(w, 0));
           Block(f, BlockRoundEnd, RoundEndPayload(100, 0, static_cast<uint8_t>(w + 1), 0));
         }
         Block(f, BlockRoundStart, RoundStartPayload(5, 0));
         return f;
       },
       ErrorKind::OutOfRange, "round after the match was won"},
      {"match won without five wins",
       [] { Bytes f = Start(); Block(f, BlockHeader, HeaderPayload()); Block(f, BlockMatchEnd, {0}); return f; },
       ErrorKind::OutOfRange, "match won without five wins"},
      {"match ended inside a round", [] { Bytes f = InRound(); Block(f, BlockMatchEnd, {2}); return f; },
       ErrorKind::OutOfRange, "match ended inside a round"},
      {"unknown end of match",
       [] { Bytes f = Start(); Block(f, BlockHeader, HeaderPayload()); Block(f, BlockMatchEnd, {3}); return f; },
       ErrorKind::OutOfRange, "unknown end of match"},
      {"bytes after the end of the match", [] { Bytes f = Valid(); f.push_back(0); return f; }, ErrorKind::OutOfRange,
       "data after the end of the match"},
  };
}

// Each case is parsed with "v1" as the current game version, which the header of "another game
// version" does not match. Each refusal must carry the case's kind, contain its message text and
// stay on one line.
TEST(ReplayFormat, DamagedFilesAreRefusedWithOneLine) {
  for (const DamagedCase& c : DamagedCases()) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.make();
    try {
      // Reaching this line means the damaged bytes were accepted.
      const Replay r = ParseReplay(bytes, "v1");
      ADD_FAILURE() << "accepted";
    } catch (const ReplayError& e) {
      const std::string what = e.what();
      EXPECT_EQ(e.kind(), c.kind) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
      // The message must hold no newline anywhere.
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

// The hand-made files above are only refused for what each one breaks: the same file with that
// one thing right is read.
TEST(ReplayFormat, HandMadeFilesWithNothingWrongAreRead) {
  // A checksum at tick 0 whose eight bytes read little-endian as 0x0807060504030201 comes first.
  // Next, kCodePress + 7 with delta 6 is player 1 pressing Left at tick 6, and the pause, release
  // and resume add 0 and stay at 6. The clock's delta 7 is followed by the varint 0x80 0x01 = 128,
  // so the clock lands at 6 + 7 + 128 = 141.
  Bytes f = WithPlay({Ev(kCodeChecksum, 0), 1, 2, 3, 4, 5, 6, 7, 8, Ev(kCodePress + 7, 6), Ev(kCodePause, 0),
                      Ev(kCodeRelease + 7, 0), Ev(kCodeResume, 0), Ev(kCodeClock, 7), 0x80, 0x01});
  // The round ends at the clock's tick 141 with outcome 1, which decodes as Player2Won, and the
  // wins 0 to 1 follow from that outcome.
  Block(f, BlockRoundEnd, RoundEndPayload(6 + 7 + 128, 1, 0, 1));
  // The end-of-match byte 2 decodes as MatchEndReason::Quit.
  Block(f, BlockMatchEnd, {2});
  const Replay r = ParseReplay(f, "v1");
  ASSERT_EQ(r.rounds.size(), 1u);
  const RoundRecord& round = r.rounds[0];
  EXPECT_EQ(round.checksums, (std::vector<StateChecksum>{{0, 0x0807060504030201ull}}));
  // Pause, resume and clock events carry no player or control of their own and decode with player
  // 0 and Control::Up.
  EXPECT_EQ(round.events, (std::vector<InputEvent>{{6, EventKind::Press, 1, Control::Left},
                                                   {6, EventKind::Pause, 0, Control::Up},
                                                   {6, EventKind::Release, 1, Control::Left},
                                                   {6, EventKind::Resume, 0, Control::Up},
                                                   {141, EventKind::Clock, 0, Control::Up}}));
  EXPECT_EQ(round.end, (RoundEnd{141, RoundOutcome::Player2Won, {0, 1}}));
  EXPECT_EQ(round.start.seed, 0x1234u);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.endReason, MatchEndReason::Quit);
  EXPECT_EQ(r.header, (MatchHeader{"v1", 1'700'000'000}));
}

// Each path must be refused for what kind of file it is or for its size, without its contents
// being read.
TEST(ReplayFormat, FilesThatAreNotReplaysAreRefusedWithoutReadingThem) {
  const std::string dir = ::testing::TempDir() + "replay_not_files";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string fifo = dir + "/pipe.zrp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = dir + "/huge.zrp";
  {
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // kMaxFileSize + 1 is one byte past the limit, so the size alone must trigger TooLarge.
    ASSERT_EQ(::ftruncate(fd, kMaxFileSize + 1), 0);  // sparse: costs nothing on disk
    ::close(fd);
  }
  const struct {
    std::string path;
    ErrorKind kind;
  } cases[] = {
      {dir, ErrorKind::NotReplay},  // a folder
      {fifo, ErrorKind::NotReplay},  // would block a plain read forever
      {"/dev/zero", ErrorKind::NotReplay},  // would never end
      {huge, ErrorKind::TooLarge},
      {dir + "/missing.zrp", ErrorKind::Io},
  };
  // Each path must throw a ReplayError of its listed kind: NotReplay for the folder, the pipe and
  // /dev/zero, TooLarge for the sparse file, and Io for the missing one.
  for (const auto& c : cases) {
    try {
      ReadReplayFile(c.path, "");
      ADD_FAILURE() << c.path << " accepted";
    } catch (const ReplayError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.path << ": " << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

// Calls the encoder could never turn into a valid file must throw std::logic_error.
TEST(ReplayEncoder, MisuseIsTheCallersBug) {
  const std::vector<std::pair<const char*, std::function<void(ReplayEncoder&)>>> cases = {
      {"event outside a round", [](ReplayEncoder& e) { e.Clock(0); }},
      {"player 2", [](ReplayEncoder& e) { e.BeginRound({}); e.Press(0, 2, Control::Up); }},
      {"control 5", [](ReplayEncoder& e) { e.BeginRound({}); e.Release(0, 0, static_cast<Control>(5)); }},
      {"tick going back", [](ReplayEncoder& e) { e.BeginRound({}); e.Clock(5); e.Clock(4); }},
      {"checksum after an event of its tick", [](ReplayEncoder& e) { e.BeginRound({}); e.Clock(5); e.Checksum(5, 1); }},
      {"press while paused", [](ReplayEncoder& e) { e.BeginRound({}); e.Pause(3); e.Press(3, 0, Control::Bomb); }},
      {"round won with the wins unchanged", [](ReplayEncoder& e) { e.BeginRound({}); e.EndRound({1, RoundOutcome::Player1Won, {0, 0}}); }},
      {"round inside a round", [](ReplayEncoder& e) { e.BeginRound({}); e.BeginRound({}); }},
      {"match ended inside a round", [](ReplayEncoder& e) { e.BeginRound({}); e.EndMatch(MatchEndReason::Quit); }},
  };
  for (const auto& [name, misuse] : cases) {
    // Each case gets a fresh encoder with a valid header, so any throw comes from the misuse
    // alone.
    ReplayEncoder e(MatchHeader{"v1", 0});
    EXPECT_THROW(misuse(e), std::logic_error) << name;
  }
  // The constructor already refuses a game version containing a control character, just as the
  // reader refuses it in a file.
  EXPECT_THROW(ReplayEncoder(MatchHeader{"v\n", 0}), std::logic_error);
}

}  // namespace
}  // namespace zemblox::replay
