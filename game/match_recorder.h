// Records every match the machine plays, live: into a file of the replays folder as it goes
// (each finished round synced to disk), and the round in progress in memory, for the instant
// replay of its last seconds. A disk that refuses the file never stops the game: the match
// simply goes unrecorded from there on, and error() says why.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "game/game_machine.h"
#include "replay/replay_types.h"

namespace zemblox {

namespace replay {
class ReplayWriter;
}

class MatchRecorder : public GameObserver {
 public:
  using Clock = std::function<std::time_t()>;

  // folder empty: nothing goes to disk, the current round is still kept.
  MatchRecorder(const GameMachine& machine, std::string folder, std::string gameVersion, Clock clock = {});
  ~MatchRecorder() override;  // as Close()
  MatchRecorder(const MatchRecorder&) = delete;
  MatchRecorder& operator=(const MatchRecorder&) = delete;

  // The game is closing: a round in progress is abandoned, the match ends as quit.
  void Close();

  // The round in progress, or the last one played; empty before the first.
  const replay::RoundRecord& round() const { return round_; }
  bool HasRound() const { return hasRound_; }
  // The battle as that round was set up, before its first tick.
  const BattleState& roundStartState() const { return roundStart_; }

  const std::string& path() const { return path_; }    // of the file being written, or last written
  const std::string& error() const { return error_; }  // why recording stopped, if it did

  void MatchStarted() override;
  void RoundStarted(uint64_t seed) override;
  void ControlPressed(int32_t tick, int player, Control control) override;
  void ControlReleased(int32_t tick, int player, Control control) override;
  void BattleTicked(int32_t tick) override;
  void ClockTicked(int32_t tick) override;
  void Paused(int32_t tick) override;
  void Resumed(int32_t tick) override;
  void RoundEnded(int32_t tick, int32_t band) override;
  void MatchEnded(MatchEnd how) override;

 private:
  void Event(int32_t tick, replay::EventKind kind, int player = 0, Control control = Control::Up);
  void EndMatch(replay::MatchEndReason reason);
  template <typename F>
  void Write(F&& step);

  const GameMachine& machine_;
  std::string folder_, gameVersion_;
  Clock clock_;
  std::unique_ptr<replay::ReplayWriter> writer_;
  std::string path_, error_;
  bool inRound_ = false;
  bool hasRound_ = false;
  replay::RoundRecord round_;
  BattleState roundStart_{};
};

}  // namespace zemblox
