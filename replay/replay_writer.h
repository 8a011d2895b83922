// Records a match into its file as it is played. Each block goes to the system as soon as it is
// complete (a Play block every second of play, at each checksum), and the file is synced at the
// end of every round: a killed game keeps every finished round, and all but the last second of
// the round in progress.
//
// A failing disk must not stop the game: after the first write error the writer records nothing
// more, and failed()/error() say why. Misuse by the caller (ticks going back, a player 2, a press
// during a pause) throws std::logic_error, as the encoder does.
#pragma once

#include <cstdint>
#include <string>

#include "replay/replay_format.h"

namespace zemblox::replay {

class ReplayWriter {
 public:
  // Takes over an open, empty file (see CreateReplayFile) and writes the header at once.
  ReplayWriter(int fd, const MatchHeader& header);
  ~ReplayWriter();  // hands over what there is of a round in progress; closes the file
  ReplayWriter(const ReplayWriter&) = delete;
  ReplayWriter& operator=(const ReplayWriter&) = delete;

  void BeginRound(const RoundStart& start);
  void Press(uint32_t tick, int player, Control control) { encoder_.Press(tick, player, control); }
  void Release(uint32_t tick, int player, Control control) { encoder_.Release(tick, player, control); }
  void Clock(uint32_t tick) { encoder_.Clock(tick); }
  void Pause(uint32_t tick) { encoder_.Pause(tick); }
  void Resume(uint32_t tick) { encoder_.Resume(tick); }
  void Checksum(uint32_t tick, uint64_t value);
  void EndRound(const RoundEnd& end);   // and syncs the file
  void EndMatch(MatchEndReason reason);  // syncs and closes the file

  bool InRound() const { return encoder_.InRound(); }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  void WritePending();
  void Sync();
  void Close();

  ReplayEncoder encoder_;
  int fd_;
  std::string error_;
};

}  // namespace zemblox::replay
