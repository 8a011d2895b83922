/*
 * Turns the machine's observer calls into a replay. Each match gets a new file in the folder
 * through a ReplayWriter, and each round is also kept in memory as a RoundRecord, together with
 * the battle it started from. MatchStarted opens the writer and RoundStarted opens a round with
 * its tick-0 checksum. Events and periodic checksums follow, and RoundEnded or EndMatch closes the
 * round. Every disk step goes through Write, which drops the writer and keeps the error on any
 * failure, so later steps write nothing while the in-memory round keeps growing.
 */
#include "game/match_recorder.h"

#include <exception>
#include <utility>

#include "game/battle_checksum.h"
#include "replay/replay_folder.h"
#include "replay/replay_writer.h"

namespace zemblox {

using namespace replay;

// With no clock given, the wall clock's seconds are used; the same clock names the file and stamps
// its header.
MatchRecorder::MatchRecorder(const GameMachine& machine, std::string folder, std::string gameVersion,
                             Clock clock)
    : machine_(machine),
      folder_(std::move(folder)),
      gameVersion_(std::move(gameVersion)),
      clock_(clock ? std::move(clock) : Clock([] { return std::time(nullptr); })) {}

MatchRecorder::~MatchRecorder() { Close(); }

// The writer stops by itself on a disk error; anything else it throws is a step out of order,
// which must cost the recording, never the game.
template <typename F>
void MatchRecorder::Write(F&& step) {
  // Once the writer is gone, whether by failure or by the match's end, every later step is
  // skipped.
  if (!writer_) return;
  try {
    step(*writer_);
    // A disk failure sets failed() instead of throwing; the writer is dropped so the rest of the
    // match is not attempted.
    if (writer_->failed()) {
      error_ = writer_->error();
      writer_.reset();
    }
  } catch (const std::exception& e) {
    error_ = e.what();
    writer_.reset();
  }
}

void MatchRecorder::MatchStarted() {
  // Closes any match still open as quit. With no writer and no round open, this writes nothing.
  EndMatch(MatchEndReason::Quit);  // a match never closed (cannot happen through the menu)
  // An empty folder means no file, but RoundStarted still keeps each round in memory.
  if (folder_.empty()) return;
  try {
    NewReplayFile file = CreateReplayFile(folder_, clock_());
    path_ = file.path;
    // The last error is cleared only once a new file exists.
    error_.clear();
    writer_ =
        std::make_unique<ReplayWriter>(file.fd, MatchHeader{gameVersion_, static_cast<int64_t>(clock_())});
    // Pruning runs after the new file exists and is given its path. If it throws, the catch below
    // drops this match's writer too.
    PruneReplays(folder_, kKeptReplays, path_);
  } catch (const std::exception& e) {
    error_ = e.what();
    writer_.reset();
  }
}

void MatchRecorder::RoundStarted(uint64_t seed) {
  const BattleState& b = machine_.battle();
  // Replacing round_ makes round() show this round; hasRound_ stays true from the first round on.
  round_ = RoundRecord{};
  round_.start.seed = seed;
  for (size_t i = 0; i < 2; ++i) {
    round_.start.wins[i] = static_cast<uint8_t>(b.players[i].wins);
    round_.start.holds[i] = HoldFlags(b.players[i]);
  }
  // A copy of the battle before its first tick, kept for roundStartState().
  roundStart_ = b;
  inRound_ = hasRound_ = true;
  const uint64_t sum = BattleChecksum(b);
  round_.checksums.push_back({0, sum});
  Write([&](ReplayWriter& w) {
    w.BeginRound(round_.start);
    w.Checksum(0, sum);
  });
}

void MatchRecorder::Event(int32_t tick, EventKind kind, int player, Control control) {
  // Calls outside a round are dropped, such as releases between rounds.
  if (!inRound_) return;
  const auto t = static_cast<uint32_t>(tick);
  round_.events.push_back({t, kind, static_cast<uint8_t>(player), control});
  Write([&](ReplayWriter& w) {
    switch (kind) {
      case EventKind::Press:
        w.Press(t, player, control);
        break;
      case EventKind::Release:
        w.Release(t, player, control);
        break;
      case EventKind::Clock:
        w.Clock(t);
        break;
      case EventKind::Pause:
        w.Pause(t);
        break;
      case EventKind::Resume:
        w.Resume(t);
        break;
    }
  });
}

void MatchRecorder::ControlPressed(int32_t tick, int player, Control c) {
  Event(tick, EventKind::Press, player, c);
}
// Releases between rounds are not events of any round: the next round's hold flags carry them.
void MatchRecorder::ControlReleased(int32_t tick, int player, Control c) {
  Event(tick, EventKind::Release, player, c);
}
void MatchRecorder::ClockTicked(int32_t tick) { Event(tick, EventKind::Clock); }
void MatchRecorder::Paused(int32_t tick) { Event(tick, EventKind::Pause); }
void MatchRecorder::Resumed(int32_t tick) { Event(tick, EventKind::Resume); }

void MatchRecorder::BattleTicked(int32_t tick) {
  // Only ticks that are multiples of kChecksumInterval get a checksum; tick 0 already has one from
  // RoundStarted.
  if (!inRound_ || tick % kChecksumInterval != 0) return;
  const auto t = static_cast<uint32_t>(tick);
  const uint64_t sum = BattleChecksum(machine_.battle());
  round_.checksums.push_back({t, sum});
  Write([&](ReplayWriter& w) { w.Checksum(t, sum); });
}

void MatchRecorder::RoundEnded(int32_t tick, int32_t band) {
  if (!inRound_) return;
  inRound_ = false;
  round_.finished = true;
  round_.end.tick = static_cast<uint32_t>(tick);
  // The banner band is stored as the outcome value unchanged.
  round_.end.outcome = static_cast<RoundOutcome>(band);
  // These are the wins after the machine has counted this round.
  for (size_t i = 0; i < 2; ++i) round_.end.wins[i] = static_cast<uint8_t>(machine_.battle().players[i].wins);
  Write([&](ReplayWriter& w) { w.EndRound(round_.end); });
}

void MatchRecorder::MatchEnded(MatchEnd how) {
  // A won match stays won; any other end is recorded as left to the menu.
  EndMatch(how == MatchEnd::Won ? MatchEndReason::Won : MatchEndReason::LeftToMenu);
}

void MatchRecorder::EndMatch(MatchEndReason reason) {
  if (inRound_) {
    // Abandoned where it stands: the wins are those before the round.
    inRound_ = false;
    // The round's in-memory record keeps finished false; only the file gets this abandoned end.
    RoundEnd end{static_cast<uint32_t>(machine_.roundTick()), RoundOutcome::Abandoned, round_.start.wins};
    Write([&](ReplayWriter& w) { w.EndRound(end); });
  }
  Write([&](ReplayWriter& w) { w.EndMatch(reason); });
  // Dropping the writer ends this file; the next MatchStarted makes a new one.
  writer_.reset();
}

// A second call does nothing, since no round is open and the writer is gone.
void MatchRecorder::Close() { EndMatch(MatchEndReason::Quit); }

}  // namespace zemblox
