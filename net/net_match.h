// A network match seen from the game: one Session and the rollback core of the current round.
// The game calls Poll() and Tick() from its own battle timer, also while paused (the link must
// stay alive and acknowledged), and sets each next timer interval to what Tick() returns.
#pragma once

#include <memory>
#include <optional>

#include "net/checksum_book.h"
#include "net/rollback.h"
#include "net/session.h"
#include "net/time_sync.h"

namespace zemblox::net {

// What the match needs of a simulation beyond rollback: a checksum of a saved state.
template <typename S>
concept MatchSimulation = RollbackSimulation<S> && requires(const typename S::State& st) {
  { S::Checksum(st) } -> std::convertible_to<uint64_t>;
};

struct MatchNotices {
  std::optional<RoundStart> roundStart;  // the joiner sets up this round, then calls BeginRound
  bool pauseChanged = false;             // Paused()/PausedBy() changed
  bool desync = false;                   // the checksums disagreed: the match has ended
  bool ended = false;                    // the session ended: Session::endMessage() says why
};

struct MatchTick {
  bool advanced = false;
  uint32_t resimulated = 0;
  double nextIntervalMs = 0;
};

template <MatchSimulation Sim>
class NetMatch {
 public:
  NetMatch(Session& session, Sim& sim, double tickMs) : session_(session), sim_(sim), tickMs_(tickMs) {}

  int LocalPlayer() const { return session_.hosting() ? 0 : 1; }
  bool InRound() const { return rollback_ != nullptr; }
  const Rollback<Sim>* rollback() const { return rollback_.get(); }
  bool Paused() const { return pausedBy_ >= 0; }
  int PausedBy() const { return pausedBy_; }
  // The tick at which a pause holds both sides: the pauser's next tick. The side that is behind
  // runs up to it; the side that is ahead shows its saved state of that tick, so both show one
  // picture.
  uint32_t PauseTick() const { return pauseTick_; }

  // The host: announce a round whose set-up the game has just made from this seed.
  void HostRound(uint16_t round, uint64_t seed) {
    session_.Send(RoundStart{{}, round, seed});
    BeginRound(round);
  }

  // Both: the simulation now holds the round's first state. The input delay is chosen here, from
  // the round trip measured so far, and holds for the round.
  void BeginRound(uint16_t round) {
    round_ = round;
    const uint32_t delay = InputDelayFor(session_.roundTripMs(), static_cast<uint32_t>(tickMs_));
    rollback_ = std::make_unique<Rollback<Sim>>(sim_, LocalPlayer(), delay, round);
    sync_ = TimeSync{};
    book_ = ChecksumBook{};
  }

  void EndRound() { rollback_.reset(); }

  MatchNotices Poll() {
    MatchNotices n;
    session_.Poll();
    while (std::optional<Message> m = session_.Receive()) {
      if (const auto* in = std::get_if<Inputs>(&*m)) {
        if (rollback_) rollback_->TakeInputs(*in);
      } else if (const auto* rs = std::get_if<RoundStart>(&*m)) {
        if (!session_.hosting()) n.roundStart = *rs;
      } else if (const auto* p = std::get_if<zemblox::net::Pause>(&*m)) {
        // Both pressed Esc at once: the host's pause is the one that stands on both sides.
        if (pausedBy_ < 0 || p->who == 0) {
          pausedBy_ = p->who;
          pauseTick_ = p->tick;
        }
        n.pauseChanged = true;
      } else if (const auto* r = std::get_if<zemblox::net::Resume>(&*m)) {
        if (pausedBy_ == r->who) pausedBy_ = -1;
        n.pauseChanged = true;
      } else if (const auto* c = std::get_if<Checksum>(&*m)) {
        if (c->round == round_ && book_.Theirs(c->tick, c->value) == ChecksumBook::Verdict::Differ) Desync(n);
      }
    }
    if (session_.state() == SessionState::Ended) n.ended = true;
    return n;
  }

  // Esc on this machine. False when already paused.
  bool Pause() {
    if (Paused()) return false;
    pausedBy_ = LocalPlayer();
    pauseTick_ = Frame();
    session_.Send(zemblox::net::Pause{{}, static_cast<uint8_t>(LocalPlayer()), round_, Frame()});
    return true;
  }

  // Enter on this machine: only the player who paused resumes.
  bool Resume() {
    if (pausedBy_ != LocalPlayer()) return false;
    pausedBy_ = -1;
    session_.Send(zemblox::net::Resume{{}, static_cast<uint8_t>(LocalPlayer()), round_, Frame()});
    return true;
  }

  // One battle timer event. While paused nothing runs, but our inputs and acknowledgements still
  // go out, so that the peer is not left guessing.
  template <typename OnEvent, typename OnConfirmed>
  MatchTick Tick(uint8_t localMask, MatchNotices& notices, OnEvent&& onEvent, OnConfirmed&& onConfirmed) {
    MatchTick t;
    t.nextIntervalMs = tickMs_;
    if (!rollback_ || session_.state() != SessionState::Connected) return t;
    const auto confirmed = [&](uint32_t tick, const auto& state) {
      if (ChecksumBook::Due(tick)) {
        const uint64_t value = Sim::Checksum(state);
        session_.Send(Checksum{{}, round_, tick, value});
        if (book_.Ours(tick, value) == ChecksumBook::Verdict::Differ) Desync(notices);
      }
      onConfirmed(tick, state);
    };
    if (!Paused() || rollback_->Frame() < pauseTick_) {
      const AdvanceResult r = rollback_->Advance(localMask, onEvent, confirmed);
      t.advanced = r.advanced;
      t.resimulated = r.resimulated;
    } else {
      t.resimulated = rollback_->Settle(onEvent, confirmed);
    }
    Inputs m;
    rollback_->FillInputs(m);
    session_.Send(m);
    if (rollback_->HeardPeer() && !Paused()) {
      sync_.Observe(rollback_->Frame(), rollback_->PeerFrame(), session_.roundTripMs() / 2.0 / tickMs_);
      t.nextIntervalMs = sync_.TickLength(tickMs_);
    }
    return t;
  }

 private:
  uint32_t Frame() const { return rollback_ ? rollback_->Frame() : 0; }

  void Desync(MatchNotices& n) {
    n.desync = true;
    session_.Leave(LeaveReason::Desync);
  }

  Session& session_;
  Sim& sim_;
  double tickMs_;
  uint16_t round_ = 0;
  int pausedBy_ = -1;
  uint32_t pauseTick_ = 0;
  std::unique_ptr<Rollback<Sim>> rollback_;
  TimeSync sync_;
  ChecksumBook book_;
};

}  // namespace zemblox::net
