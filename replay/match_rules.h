// What every match must obey, checked alike when a match is written and when it is read.
#pragma once

#include <array>
#include <cstdint>

#include "replay/replay_types.h"

namespace zemblox::replay::detail {

// Each call returns null when the step is allowed, otherwise why not.
class MatchRules {
 public:
  // Every checker is const, and the caller applies the matching Do step only after it returns
  // null, so a refused step leaves the state untouched. A round must carry exactly the wins the
  // last DoEndRound stored (both zero before the first round). Once either player has
  // kWinsForMatch, no further round may start. Hold flags outside kHoldMask are refused.
  const char* BeginRound(const RoundStart& s) const {
    if (ended_) return "round after the end of the match";
    if (inRound_) return "round started inside a round";
    if (s.wins != wins_) return "wins at the start of a round differ from the previous round's end";
    if (wins_[0] >= kWinsForMatch || wins_[1] >= kWinsForMatch) return "round after the match was won";
    if ((s.holds[0] | s.holds[1]) & ~kHoldMask) return "unknown hold flags";
    return nullptr;
  }
  // wins_ is kept because it carries across rounds; everything else here only describes the round
  // in progress.
  void DoBeginRound() {
    inRound_ = true;
    paused_ = false;
    tick_ = 0;
    tickHasItems_ = false;
    haveChecksum_ = false;
  }

  // This is the common test for inputs and checksums. While paused, the tick is pinned to the
  // pause's tick: after a Pause at tick 40, a Resume at 40 passes and anything at 41 is refused.
  const char* Item(uint32_t tick) const {
    if (!inRound_) return "event outside a round";
    if (tick < tick_) return "tick goes backwards";
    if (tick > kMaxRoundTicks) return "tick beyond any round's length";
    if (paused_ && tick != tick_) return "ticks ran during a pause";
    return nullptr;
  }
  // Player and control are checked only for Press and Release; the other kinds carry placeholders.
  // A kind outside the enum falls out of the switch to "unknown event".
  const char* Input(uint32_t tick, EventKind kind, int player, int control) const {
    if (const char* e = Item(tick)) return e;
    if (kind == EventKind::Press || kind == EventKind::Release) {
      if (player != 0 && player != 1) return "player out of range";
      if (control < 0 || control >= kControlCount) return "control out of range";
    }
    switch (kind) {
      case EventKind::Press: return paused_ ? "press during a pause" : nullptr;
      case EventKind::Release: return nullptr;
      case EventKind::Clock: return paused_ ? "round clock ran during a pause" : nullptr;
      case EventKind::Pause: return paused_ ? "pause during a pause" : nullptr;
      case EventKind::Resume: return paused_ ? nullptr : "resume without a pause";
    }
    return "unknown event";
  }
  // Only Pause and Resume change the pause state; every kind moves the tick.
  void DoInput(uint32_t tick, EventKind kind) {
    Advance(tick);
    if (kind == EventKind::Pause) paused_ = true;
    if (kind == EventKind::Resume) paused_ = false;
  }

  // Checksum ticks strictly increase, and a checksum must come first at its tick. A checksum then
  // a press at tick 10 passes, but a press then a checksum at 10 is refused.
  const char* Checksum(uint32_t tick) const {
    if (const char* e = Item(tick)) return e;
    if (haveChecksum_ && tick <= checksumTick_) return "two checksums at one tick";
    if (tick == tick_ && tickHasItems_) return "checksum after other events of its tick";
    return nullptr;
  }
  void DoChecksum(uint32_t tick) {
    Advance(tick);
    haveChecksum_ = true;
    checksumTick_ = tick;
  }

  // While paused, only Abandoned at the pause's tick is accepted. Wins must be the stored wins
  // plus one for the winner: {2,1} with Player2Won must read {2,2}.
  const char* EndRound(const RoundEnd& e) const {
    if (!inRound_) return "round end outside a round";
    if (e.tick < tick_) return "round ends before its last event";
    if (e.tick > kMaxRoundTicks) return "tick beyond any round's length";
    if (static_cast<uint8_t>(e.outcome) > static_cast<uint8_t>(RoundOutcome::Abandoned)) return "unknown outcome";
    if (paused_ && (e.outcome != RoundOutcome::Abandoned || e.tick != tick_))
      return "round decided during a pause";
    std::array<uint8_t, 2> expect = wins_;
    if (e.outcome == RoundOutcome::Player1Won) ++expect[0];
    if (e.outcome == RoundOutcome::Player2Won) ++expect[1];
    if (e.wins != expect) return "wins after the round do not follow from its outcome";
    return nullptr;
  }
  void DoEndRound(const RoundEnd& e) {
    inRound_ = false;
    wins_ = e.wins;
  }

  // Quit is the last reason accepted. Won needs one player at kWinsForMatch.
  const char* EndMatch(MatchEndReason r) const {
    if (ended_) return "match ended twice";
    if (inRound_) return "match ended inside a round";
    if (static_cast<uint8_t>(r) > static_cast<uint8_t>(MatchEndReason::Quit)) return "unknown end of match";
    if (r == MatchEndReason::Won && wins_[0] < kWinsForMatch && wins_[1] < kWinsForMatch)
      return "match won without five wins";
    return nullptr;
  }
  void DoEndMatch() { ended_ = true; }

  bool InRound() const { return inRound_; }
  bool Ended() const { return ended_; }
  uint32_t Tick() const { return tick_; }

 private:
  // tickHasItems_ is cleared when the tick moves and then set, so it means that some item has
  // already been taken at tick_.
  void Advance(uint32_t tick) {
    if (tick != tick_) tickHasItems_ = false;
    tick_ = tick;
    tickHasItems_ = true;
  }

  bool inRound_ = false, ended_ = false, paused_ = false;
  uint32_t tick_ = 0;
  bool tickHasItems_ = false;
  bool haveChecksum_ = false;
  uint32_t checksumTick_ = 0;
  std::array<uint8_t, 2> wins_{};
};

}  // namespace zemblox::replay::detail
