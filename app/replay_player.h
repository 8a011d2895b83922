// Shows recorded play in the game's window: a whole match from a file, with keys to pause, step
// one tick, change the speed and leave; or the last seconds of the round just over, at half
// speed, ending on its banner again. The pictures and sounds are the game's own: a machine of
// the player's own plays the recording and draws through the window.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>

#include "game/machine_playback.h"
#include "game/virtual_keys.h"
#include "replay/replay_playback.h"
#include "replay/replay_types.h"

namespace zemblox {

class ReplayPlayer : public QObject {
  Q_OBJECT

 public:
  // The keys of a match being watched.
  static constexpr uint16_t kPauseKey = VK_SPACE;
  static constexpr uint16_t kStepKey = VK_RIGHT;
  static constexpr uint16_t kLeaveKey = VK_ESCAPE;
  // '1' to '4': half, normal, double and quadruple speed.

  // How long each round's banner stays before the next round, in ticks at the speed chosen.
  static constexpr int kBannerTicks = 66;

  explicit ReplayPlayer(GameShell& window, QObject* parent = nullptr);
  ~ReplayPlayer() override;

  void PlayMatch(replay::Replay match);
  // The round's last `lastTicks` ticks at half speed; what comes before runs unseen, from the
  // state the round was set up with.
  void PlayRoundEnd(const replay::RoundRecord& round, const BattleState& setUp, uint32_t lastTicks);

  bool active() const { return mode_ != Mode::Idle; }
  bool watchingMatch() const { return mode_ == Mode::Match; }
  bool paused() const { return paused_; }
  // Speed as a fraction: 1/2, 1/1, 2/1, 4/1.
  int speedIndex() const { return speed_; }
  // The first tick that differed from the recording, if any did.
  const std::optional<replay::Divergence>& divergence() const { return divergence_; }
  size_t roundIndex() const { return round_; }
  // Ticks run in the round shown, and whether it has reached its end.
  uint32_t tick() const { return cursor_ ? cursor_->Tick() : 0; }
  bool roundOver() const { return cursor_ && cursor_->Done(); }
  size_t roundCount() const { return match_.rounds.size(); }

  // A key of the window while playing. Returns false for a key the player has no use for.
  bool KeyDown(uint16_t key);
  // Leaves at once, where it stands.
  void Stop();

  // Runs one step as the timer would (for tests that do not wait for it).
  void Fire();

  // The lines the window shows under the game's picture while playing.
  QString Status() const;

 signals:
  void statusChanged();
  void finished();

 private:
  enum class Mode { Idle, Match, RoundEnd };
  void Advance();
  void SkipToEnd();
  void StartRound(size_t n);
  void ApplySpeed();

  GameShell& window_;
  Mode mode_ = Mode::Idle;
  std::unique_ptr<MachinePlayback> playback_;
  replay::Replay match_;
  size_t round_ = 0;
  std::optional<replay::RoundCursor> cursor_;
  int bannerWait_ = 0;
  int speed_ = 1;
  bool paused_ = false;
  std::optional<replay::Divergence> divergence_;
  QTimer timer_;
};

}  // namespace zemblox
