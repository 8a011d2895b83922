/*
 * Plays recorded rounds through a MachinePlayback that draws into the game window, paced by a
 * precise QTimer. PlayMatch and PlayRoundEnd reset the state and start round 0 on a RoundCursor.
 * Each timer event calls Advance as many times as the chosen Speed says. Advance steps the cursor,
 * then counts down the banner wait before the next round. Only the first divergence the cursor
 * reports is kept. Stop goes back to Idle and emits finished, and statusChanged asks the window to
 * read Status again.
 */
#include "app/replay_player.h"

#include <algorithm>
#include <utility>

namespace zemblox {
namespace {

struct Speed {
  int interval;  // ms between timer events
  int steps;     // ticks per event
  const char* name;
};
// Half speed is every tick at twice the interval; faster speeds run several ticks per event,
// since a timer much below the game's 30 ms is not kept by every system.
constexpr Speed kSpeeds[] = {{60, 1, "×½"}, {30, 1, "×1"}, {30, 2, "×2"}, {30, 4, "×4"}};

}  // namespace

ReplayPlayer::ReplayPlayer(GameShell& window, QObject* parent) : QObject(parent), window_(window) {
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &ReplayPlayer::Fire);
}

ReplayPlayer::~ReplayPlayer() = default;

void ReplayPlayer::PlayMatch(replay::Replay match) {
  Stop();
  match_ = std::move(match);
  mode_ = Mode::Match;
  speed_ = 1;
  paused_ = false;
  divergence_.reset();
  playback_ = std::make_unique<MachinePlayback>(&window_);
  // An empty match has no round to start. It stops at once, and since the mode is already Match,
  // this Stop emits finished.
  if (match_.rounds.empty()) {
    Stop();
    return;
  }
  StartRound(0);
  ApplySpeed();
}

void ReplayPlayer::PlayRoundEnd(const replay::RoundRecord& round, const BattleState& setUp,
                                uint32_t lastTicks) {
  Stop();
  match_ = replay::Replay{};
  match_.rounds.push_back(round);
  mode_ = Mode::RoundEnd;
  // Index 0 of kSpeeds: half speed, one tick every 60 ms.
  speed_ = 0;
  paused_ = false;
  divergence_.reset();
  playback_ = std::make_unique<MachinePlayback>(&window_);
  const uint32_t total = replay::RoundTicks(round);
  // A round of 500 ticks with lastTicks 150 gives 350, so its first 350 ticks run unseen. A round
  // no longer than lastTicks is shown from tick 0.
  const uint32_t from = total > lastTicks ? total - lastTicks : 0;
  playback_->SetShown(from == 0);
  playback_->StartNextRoundFrom(setUp);
  StartRound(0);
  while (cursor_->Tick() < from && !cursor_->Done()) {
    if (auto d = cursor_->Step(*playback_); d && !divergence_) divergence_ = d;
  }
  playback_->SetShown(true);
  ApplySpeed();
}

void ReplayPlayer::StartRound(size_t n) {
  round_ = n;
  bannerWait_ = kBannerTicks;
  cursor_.emplace(match_.rounds[n]);
  // Keeps the earliest divergence, so Status goes on naming the first tick that differed.
  if (auto d = cursor_->Begin(*playback_); d && !divergence_) divergence_ = d;
  emit statusChanged();
}

void ReplayPlayer::ApplySpeed() {
  timer_.setInterval(kSpeeds[speed_].interval);
  if (paused_ || mode_ == Mode::Idle) {
    timer_.stop();
  } else if (!timer_.isActive()) {
    timer_.start();
  }
  emit statusChanged();
}

void ReplayPlayer::Fire() {
  if (paused_) return;
  // Idle is checked between steps because Advance may Stop part way through a batch of two or
  // four.
  for (int i = 0; i < kSpeeds[speed_].steps && mode_ != Mode::Idle; ++i) Advance();
}

void ReplayPlayer::Advance() {
  if (mode_ == Mode::Idle || !cursor_) return;
  if (!cursor_->Done()) {
    if (auto d = cursor_->Step(*playback_); d && !divergence_) {
      divergence_ = d;
      emit statusChanged();
    }
    // The round's end shows its banner, and an instant replay ends right there.
    if (cursor_->Done() && mode_ == Mode::RoundEnd) Stop();
    return;
  }
  // Counts kBannerTicks Advance calls after the round is done, so the banner lasts longer at half
  // speed, before the next round or the end.
  if (--bannerWait_ > 0) return;
  if (round_ + 1 < match_.rounds.size()) {
    StartRound(round_ + 1);
  } else {
    Stop();
  }
}

// Runs the rest of the round unseen but for its last tick, which draws the round's last picture
// and its banner just as the game did.
void ReplayPlayer::SkipToEnd() {
  if (!cursor_ || cursor_->Done()) return;
  const uint32_t last = replay::RoundTicks(match_.rounds[round_]);
  playback_->SetShown(false);
  while (cursor_->Tick() + 1 < last) cursor_->Step(*playback_);
  playback_->SetShown(true);
  cursor_->Step(*playback_);
}

bool ReplayPlayer::KeyDown(uint16_t key) {
  if (mode_ == Mode::Idle) return false;
  if (key == kLeaveKey) {
    // Leaving an instant replay early still runs the round to its end, so the window is left on
    // the round's last picture and banner.
    if (mode_ == Mode::RoundEnd) SkipToEnd();
    Stop();
    return true;
  }
  if (mode_ != Mode::Match) return false;
  if (key == kPauseKey) {
    paused_ = !paused_;
    ApplySpeed();
    return true;
  }
  if (key == kStepKey) {
    if (!paused_) {
      paused_ = true;
      ApplySpeed();
    }
    Advance();
    emit statusChanged();
    return true;
  }
  if (key >= '1' && key <= '4') {
    // '1' gives index 0 (×½) and '4' gives index 3 (×4).
    speed_ = key - '1';
    ApplySpeed();
    return true;
  }
  return false;
}

void ReplayPlayer::Stop() {
  timer_.stop();
  // The timer always stops, but statusChanged and finished are emitted only when leaving Match or
  // RoundEnd, once per playback.
  if (mode_ == Mode::Idle) return;
  mode_ = Mode::Idle;
  cursor_.reset();
  emit statusChanged();
  emit finished();
}

QString ReplayPlayer::Status() const {
  if (mode_ == Mode::Idle) return {};
  QString first;
  if (mode_ == Mode::RoundEnd) {
    first = QStringLiteral("Повтор последних секунд раунда, ") + QString::fromUtf8(kSpeeds[speed_].name);
  } else {
    first = QStringLiteral("Повтор: раунд %1 из %2, %3")
                .arg(round_ + 1)
                .arg(match_.rounds.size())
                .arg(paused_ ? QStringLiteral("пауза") : QString::fromUtf8(kSpeeds[speed_].name));
    if (cursor_ && paused_) first += QStringLiteral(", такт %1").arg(cursor_->Tick());
  }
  if (divergence_) first += QStringLiteral(" — расходится с записью на такте %1").arg(divergence_->tick);
  const QString keys = mode_ == Mode::Match
                           ? QStringLiteral("Пробел пауза  → шаг  1 ×½  2 ×1  3 ×2  4 ×4  Esc выход")
                           : QStringLiteral("Esc прервать");
  return first + QLatin1Char('\n') + keys;
}

}  // namespace zemblox
