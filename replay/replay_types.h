// The values of a recorded match, shared by the file reader and writer and by playback.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "battle/battle.h"

namespace zemblox::replay {

inline constexpr std::array<uint8_t, 8> kMagic = {0x89, 'Z', 'R', 'P', '\r', '\n', 0x1a, '\n'};
inline constexpr uint16_t kFormatVersion = 1;

// A busy match is under three kilobytes a minute; this leaves room for days of play, while a
// hostile file of one-byte events at the cap makes the reader hold about 230 MB at the worst.
inline constexpr size_t kMaxFileSize = 16u << 20;
// About eight and a half hours of ticks in one round: far past any round the clock allows.
inline constexpr uint32_t kMaxRoundTicks = 1u << 20;
inline constexpr size_t kMaxGameVersionLength = 64;
// How often the game takes a state checksum while it records: 0.9 s of play, so a divergence is
// caught within a second.
inline constexpr uint32_t kChecksumInterval = 30;

enum class ErrorKind {
  TooLarge,
  NotReplay,      // bad magic, or not a regular file
  FormatVersion,  // made by another version of the format
  GameVersion,    // recorded by another version of the game
  Truncated,
  Damaged,     // checksum of a block does not match
  OutOfRange,  // a value no game could have written
  Io,
};

// what() is one line, fit to print after the file's name.
class ReplayError : public std::runtime_error {
 public:
  ReplayError(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

enum class EventKind : uint8_t { Press, Release, Clock, Pause, Resume };

struct InputEvent {
  uint32_t tick;
  EventKind kind;
  uint8_t player;   // Press and Release only: 0 or 1
  Control control;  // Press and Release only
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

struct StateChecksum {
  uint32_t tick;
  uint64_t value;
  friend bool operator==(const StateChecksum&, const StateChecksum&) = default;
};

// A player's six hold flags as one byte, in this bit order.
enum HoldBit : uint8_t {
  HoldUp = 1,
  HoldDown = 2,
  HoldLeft = 4,
  HoldRight = 8,
  HoldBomb = 16,
  HoldVerticalFirst = 32,
};
inline constexpr uint8_t kHoldMask = 63;

enum class RoundOutcome : uint8_t {
  Player1Won = 0,  // the banner bands, as the round outcome returns them
  Player2Won = 1,
  Draw = 2,
  Abandoned = 3,  // left from the pause, or the game was closed mid-round
};

enum class MatchEndReason : uint8_t {
  Won = 0,        // a player reached five wins and the menu came back
  LeftToMenu = 1, // F10 in the pause
  Quit = 2,       // the game was closed
};

inline constexpr int kWinsForMatch = 5;

struct RoundStart {
  uint64_t seed = 0;
  std::array<uint8_t, 2> wins{};   // before the round
  std::array<uint8_t, 2> holds{};  // HoldBit flags as the round was set up
  friend bool operator==(const RoundStart&, const RoundStart&) = default;
};

struct RoundEnd {
  uint32_t tick = 0;
  RoundOutcome outcome = RoundOutcome::Draw;
  std::array<uint8_t, 2> wins{};  // after the round
  friend bool operator==(const RoundEnd&, const RoundEnd&) = default;
};

struct RoundRecord {
  RoundStart start;
  std::vector<InputEvent> events;        // in the order they happened
  std::vector<StateChecksum> checksums;  // ticks strictly rising
  bool finished = false;                 // false only for the last round of a match cut short
  RoundEnd end;                          // meaningful when finished
  friend bool operator==(const RoundRecord&, const RoundRecord&) = default;
};

struct MatchHeader {
  std::string gameVersion;
  int64_t startTime = 0;  // Unix seconds
  friend bool operator==(const MatchHeader&, const MatchHeader&) = default;
};

struct Replay {
  MatchHeader header;
  std::vector<RoundRecord> rounds;
  bool ended = false;  // false: the game stopped without closing the match (killed, crashed)
  MatchEndReason endReason = MatchEndReason::Quit;
  friend bool operator==(const Replay&, const Replay&) = default;
};

}  // namespace zemblox::replay
