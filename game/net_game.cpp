/*
 * Runs a network match from key events and timer calls. KeyDown and KeyUp build the local control
 * mask and handle Esc, Enter and F10. Timer polls the NetMatch, starts rounds and advances the
 * rolled-back NetBattle with the mask, then redraws. The host starts a round on connecting and
 * after Enter on a banner the peer has acknowledged; the joiner starts one when the host's round
 * start arrives. Confirmed ticks come back through OnConfirmed, which alone decides a round's end,
 * records it and sets the phase. End and Leave both move to Ended: End when the link fails, Leave
 * when the player leaves.
 */
#include "game/net_game.h"

#include <utility>

#include "game/game_machine.h"
#include "game/virtual_keys.h"

namespace zemblox {

// match_ is given *session_ and sim_, which are declared before it and so are already built.
NetGame::NetGame(std::unique_ptr<net::Session> session, NetShell& shell, const KeyBindings& keys)
    : session_(std::move(session)),
      shell_(shell),
      keys_(keys),
      match_(*session_, sim_, kTickMs),
      seeds_(session_->firstSeed()) {}

NetGame::~NetGame() = default;

std::array<uint64_t, net::kMaxPrediction + 1> NetGame::corrections() const {
  // Rounds already played are summed in corrections_; the current round's counts are added from
  // the live rollback.
  std::array<uint64_t, net::kMaxPrediction + 1> sum = corrections_;
  if (const auto* r = match_.rollback())
    for (size_t i = 0; i < sum.size(); ++i) sum[i] += r->Corrections()[i];
  return sum;
}

void NetGame::KeyDown(uint16_t key) {
  // Every binding set is checked, so a control may come from either set.
  for (const KeyBinding& k : keys_) {
    if (key == k.up) mask_ |= NetBattle::Bit(Control::Up);
    if (key == k.down) mask_ |= NetBattle::Bit(Control::Down);
    if (key == k.left) mask_ |= NetBattle::Bit(Control::Left);
    if (key == k.right) mask_ |= NetBattle::Bit(Control::Right);
    if (key == k.bomb) mask_ |= NetBattle::Bit(Control::Bomb);
  }
  switch (key) {
    case VK_ESCAPE:
      // Esc pauses only while playing and only if the match accepts the pause. In Connecting or
      // Ended it leaves; in other phases it does nothing.
      if (phase_ == Phase::Playing && match_.Pause()) {
        pauseDrawn_ = false;
        DrawPause();
      } else if (phase_ == Phase::Connecting || phase_ == Phase::Ended) {
        Leave();
      }
      break;
    case VK_RETURN:
      // Enter resumes a pause first. On a round banner only the host asks for the next round;
      // after the match, it leaves.
      if (match_.Paused()) {
        if (match_.Resume()) pauseDrawn_ = false;
      } else if (phase_ == Phase::RoundOver && session_->hosting()) {
        nextWanted_ = true;
      } else if (phase_ == Phase::MatchOver || phase_ == Phase::Ended) {
        Leave();
      }
      break;
    case VK_F10:
      // As in a match at one keyboard, F10 leaves only where play stands still.
      if (phase_ != Phase::Playing || match_.Paused()) Leave();
      break;
    default:
      break;
  }
}

void NetGame::KeyUp(uint16_t key) {
  // Only the mask changes; the next Timer sends it.
  for (const KeyBinding& k : keys_) {
    if (key == k.up) mask_ &= ~NetBattle::Bit(Control::Up);
    if (key == k.down) mask_ &= ~NetBattle::Bit(Control::Down);
    if (key == k.left) mask_ &= ~NetBattle::Bit(Control::Left);
    if (key == k.right) mask_ &= ~NetBattle::Bit(Control::Right);
    if (key == k.bomb) mask_ &= ~NetBattle::Bit(Control::Bomb);
  }
}

void NetGame::Timer() {
  // Once ended, the match is no longer polled; Linger services the link.
  if (phase_ == Phase::Ended) return;
  net::MatchNotices n = match_.Poll();
  if (n.desync || n.ended) {
    // A session that ends after the last round is the peer going back to its menu.
    if (phase_ == Phase::MatchOver && !n.desync) return;
    End(session_->endMessage());
    return;
  }
  if (session_->state() == net::SessionState::Connected) roundTripMs_ = session_->roundTripMs();
  // Kept until the joiner's current round is final.
  if (n.roundStart) pendingRound_ = n.roundStart;
  if (n.pauseChanged) pauseDrawn_ = false;

  if (phase_ == Phase::Connecting && session_->state() == net::SessionState::Connected) {
    if (session_->hosting()) {
      sim_.NewMatch();
      StartRound(1, seeds_.Next());
    }
  }
  // The joiner follows the host's round starts; a next round waits until this one is final here
  // too, so that both begin it from the same wins.
  if (!session_->hosting() && pendingRound_ && (phase_ == Phase::Connecting || phase_ == Phase::RoundOver)) {
    // The joiner resets wins only for the first round; later rounds keep the confirmed wins.
    if (phase_ == Phase::Connecting) sim_.NewMatch();
    const net::RoundStart rs = *pendingRound_;
    pendingRound_.reset();
    StartRound(rs.round, rs.seed);
  }

  // The match keeps ticking while the banner shows, and the host's next-round check below reads
  // the peer's acknowledgement from it.
  if (phase_ == Phase::Playing || phase_ == Phase::RoundOver) {
    const net::MatchTick t = match_.Tick(
        mask_, n,
        [this](uint32_t, const net::SimEvent& e) {
          if (e.kind == NetBattle::Sound) shell_.Plaing(e.value);
        },
        [this](uint32_t tick, const NetBattle::State& state) { OnConfirmed(tick, state); });
    // A desync can also be found during this Tick.
    if (n.desync) {
      End(session_->endMessage());
      return;
    }
    shell_.SetTickInterval(t.nextIntervalMs);
    if (phase_ == Phase::Playing) {
      // The pause frame is drawn only once the rollback reaches the pause tick; before that,
      // frames still advance.
      if (match_.Paused() && match_.rollback()->Frame() >= match_.PauseTick())
        DrawPause();
      else if (t.advanced || t.resimulated)
        shell_.DrawFrame(sim_.battle());
    }
  }

  // The host moves on only once the peer has acknowledged ticks past the confirmed end and play is
  // not paused, so both start from the same wins.
  if (session_->hosting() && phase_ == Phase::RoundOver && nextWanted_ && !match_.Paused() &&
      match_.rollback()->PeerAcknowledged() > overTick_) {
    StartRound(static_cast<uint16_t>(round_ + 1), seeds_.Next());
  }
}

void NetGame::StartRound(uint16_t round, uint64_t seed) {
  // The finished round's corrections join the totals before the next round starts.
  if (const auto* r = match_.rollback())
    for (size_t i = 0; i < corrections_.size(); ++i) corrections_[i] += r->Corrections()[i];
  // Loading the confirmed end state makes the next round start from the wins it scored, not from a
  // prediction.
  if (lastState_) sim_.Load(*lastState_);
  lastState_.reset();
  sim_.SetUpRound(seed);
  round_ = round;
  if (session_->hosting())
    match_.HostRound(round, seed);
  else
    match_.BeginRound(round);
  phase_ = Phase::Playing;
  nextWanted_ = false;
  pauseDrawn_ = false;
  if (recorder_) {
    const auto& p = sim_.battle().players;
    recorder_->RoundStarted(seed, {p[0].wins, p[1].wins});
  }
  shell_.DrawHeader(sim_.battle());
  shell_.DrawFrame(sim_.battle());
}

void NetGame::OnConfirmed(uint32_t tick, const NetBattle::State& state) {
  // Confirmations arriving after the round ended are ignored, so only the first over state counts.
  if (phase_ != Phase::Playing) return;
  if (recorder_) recorder_->Confirmed(tick, match_.rollback()->ConfirmedInputs(tick), state);
  if (!state.over) return;
  // Only a final state shows the banner: a predicted end may still be corrected away.
  lastState_ = state;
  overTick_ = tick;
  if (recorder_) recorder_->RoundEnded(state);
  shell_.DrawFrame(state.battle);
  shell_.DrawRoundBanner(state.band);
  const auto& p = state.battle.players;
  // kWinsForMatch wins by either player end the match; otherwise the next round waits on the
  // banner.
  if (p[0].wins >= kWinsForMatch || p[1].wins >= kWinsForMatch) {
    phase_ = Phase::MatchOver;
    if (recorder_) recorder_->MatchEnded(true);
  } else {
    phase_ = Phase::RoundOver;
  }
}

void NetGame::DrawPause() {
  const auto* r = match_.rollback();
  if (!r) return;
  const uint32_t at = match_.PauseTick();
  // Settled means the pause tick has been confirmed, so the frame shown there can no longer
  // change.
  const bool settled = r->ConfirmedFrame() >= at;
  // The pause is drawn once, then once more when it settles.
  if (pauseDrawn_ && (pauseSettledDrawn_ || !settled)) return;
  // The last state before the pause tick is drawn; if there is none, the current prediction is.
  const NetBattle::State* s = r->StateBefore(at);
  shell_.DrawFrame(s ? s->battle : sim_.battle());
  shell_.DrawPauseBanner(match_.PausedBy(), LocalPlayer());
  pauseDrawn_ = true;
  pauseSettledDrawn_ = settled;
}

void NetGame::End(const std::string& message) {
  // MatchOver has already reported a won match, so only the round phases report a lost one here.
  const bool recording = phase_ == Phase::Playing || phase_ == Phase::RoundOver;
  phase_ = Phase::Ended;
  message_ = message;
  if (recorder_ && recording) recorder_->MatchEnded(false);
  shell_.ShowMessage(message);
}

void NetGame::Leave() {
  if (recorder_ && (phase_ == Phase::Playing || phase_ == Phase::RoundOver)) recorder_->MatchEnded(false);
  // The goodbye is sent only if the session has not already ended.
  if (session_->state() != net::SessionState::Ended) session_->Leave(net::LeaveReason::Quit);
  phase_ = Phase::Ended;
  shell_.Closed();
}

}  // namespace zemblox
