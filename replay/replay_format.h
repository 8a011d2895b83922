// A recorded match: the random seed of every round, every control press and release at the tick
// it belongs to, where the round-clock events and pauses fell, and state checksums along the way.
// That is all it takes to play a match again exactly, since the rules read nothing else.
//
// The bytes on disk, all integers little-endian:
//
//   file   := magic(8) formatVersion(u16) block*
//   block  := type(u8) length(varint) payload(length bytes) crc32(u32 over type, length, payload)
//
//   Header     game version (varint length, ASCII), match start (i64, Unix seconds)
//   RoundStart seed (u64), wins of both players (u8 u8), hold flags of both players (u8 u8)
//   Play       events of the round in progress; each is one byte (code << 3 | tick delta 0..6,
//              or 7 and a varint of delta - 7) plus 8 bytes of value for a checksum
//   RoundEnd   end tick (varint), outcome (u8), wins of both players after the round (u8 u8)
//   MatchEnd   reason (u8)
//
//   match := Header (RoundStart Play* RoundEnd)* [RoundStart Play*] [MatchEnd]
//
// A round's ticks count the battle ticks run since its set-up; an event "at tick T" happened
// after the T-th tick and before the next one. A checksum at tick T is taken right after the T-th
// tick (T = 0: right after the set-up), so it comes before every other event of its tick.
//
// The writer hands a Play block to the system at every checksum, and syncs the file at the end
// of each round, so a killed game leaves whole blocks behind: a file that stops between two
// blocks is read as a match cut short, with its finished rounds (and what there is of the last
// one); a file that stops inside a block is truncated and refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "replay/match_rules.h"
#include "replay/replay_types.h"

namespace zemblox::replay {

enum BlockType : uint8_t { BlockHeader = 1, BlockRoundStart = 2, BlockPlay = 3, BlockRoundEnd = 4, BlockMatchEnd = 5 };

// Event codes: presses of player 1's five controls, then player 2's, then the releases the same
// way, then the round clock, pause, resume and checksum.
inline constexpr uint8_t kCodePress = 0, kCodeRelease = 10, kCodeClock = 20, kCodePause = 21, kCodeResume = 22,
                  kCodeChecksum = 23;
inline constexpr uint8_t kSmallDeltaLimit = 7;  // deltas 0..6 fit in the code byte; 7 says a varint follows

// Parses a whole file. Throws ReplayError; anything else escaping is a bug.
// An empty expectedGameVersion accepts any game version.
Replay ParseReplay(std::span<const uint8_t> bytes, std::string_view expectedGameVersion);

// Reads and parses a file; refuses anything but a regular file, and never reads more than the cap.
Replay ReadReplayFile(const std::string& path, std::string_view expectedGameVersion);

// Builds the bytes of a match block by block, checking the order of calls as the reader checks
// the file. Misuse (a tick going back, a player 2, a press while paused, a round inside a round)
// throws std::logic_error: it is a bug of the caller, never of a file.
class ReplayEncoder {
 public:
  // The magic, the format version and the header block.
  explicit ReplayEncoder(const MatchHeader& header);

  void BeginRound(const RoundStart& start);
  void Press(uint32_t tick, int player, Control control);
  void Release(uint32_t tick, int player, Control control);
  void Clock(uint32_t tick);
  void Pause(uint32_t tick);
  void Resume(uint32_t tick);
  // Closes the Play block in progress first, so every block but a round's first begins with one.
  void Checksum(uint32_t tick, uint64_t value);
  void EndRound(const RoundEnd& end);
  void EndMatch(MatchEndReason reason);
  // Closes the Play block in progress, so the round so far can go to the file.
  void FlushPlay() { ClosePlay(); }

  // Bytes of finished blocks not yet taken; the Play block in progress stays behind.
  std::span<const uint8_t> Pending() const { return {out_.data(), out_.size()}; }
  void TakePending() { out_.clear(); }
  bool InRound() const { return rules_.InRound(); }
  bool Ended() const { return rules_.Ended(); }

 private:
  void Input(uint32_t tick, EventKind kind, int player, Control control, uint8_t code);
  void PutEvent(uint32_t tick, uint8_t code);
  void ClosePlay();

  detail::MatchRules rules_;
  std::vector<uint8_t> out_;
  std::vector<uint8_t> play_;  // payload of the Play block in progress
  uint32_t lastTick_ = 0;      // the base of the next tick delta
};

// The whole file of a parsed match, as the encoder would write it.
std::vector<uint8_t> EncodeReplay(const Replay& replay);

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

}  // namespace zemblox::replay
