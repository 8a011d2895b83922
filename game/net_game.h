// A match against a player on another machine, without its window: the session, the rolled-back
// battle, the round flow, pause and leaving, driven by key events and one timer, and asking the
// outside for what it shows and plays.
//
// The host is player 1 and the joiner player 2. Each player steers its own figure with either set
// of bindings, so whoever sits at a machine may use the keys they are used to.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/net_battle.h"
#include "net/net_match.h"
#include "net/session.h"

namespace zemblox {

class NetShell {
 public:
  virtual ~NetShell() = default;
  virtual void DrawHeader(const BattleState& battle) = 0;
  virtual void DrawFrame(const BattleState& battle) = 0;
  virtual void DrawRoundBanner(int32_t band) = 0;
  // The pause strip, saying which player paused (0: player 1) and which one this machine is.
  virtual void DrawPauseBanner(int pausedBy, int localPlayer) = 0;
  // Lines of text over whatever is shown: waiting, or why the match is over.
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void Plaing(int32_t n) = 0;
  // The next timer event comes this many milliseconds after the last.
  virtual void SetTickInterval(double ms) = 0;
  // The match is over and its screens are left: back to the menu.
  virtual void Closed() = 0;
};

// What the match tells whoever records it, in the order the ticks became final. Ticks count from
// a round's start; inputs are the masks both players held in that tick.
class NetRecorder {
 public:
  virtual ~NetRecorder() = default;
  virtual void RoundStarted(uint64_t seed, const std::array<int32_t, 2>& wins) = 0;
  virtual void Confirmed(uint32_t tick, const net::TickInput& inputs, const NetBattle::State& after) = 0;
  virtual void RoundEnded(const NetBattle::State& last) = 0;
  virtual void MatchEnded(bool won) = 0;
};

class NetGame {
 public:
  static constexpr double kTickMs = 30;

  enum class Phase {
    Connecting,  // the host waits for a player, the joiner for the host's answer
    Playing,     // a round runs (possibly paused)
    RoundOver,   // the banner of a confirmed round end is shown
    MatchOver,   // a player has five wins
    Ended,       // the link is gone; the message is shown until a key leaves
  };

  NetGame(std::unique_ptr<net::Session> session, NetShell& shell, const KeyBindings& keys);
  ~NetGame();
  NetGame(const NetGame&) = delete;
  NetGame& operator=(const NetGame&) = delete;

  void SetRecorder(NetRecorder* recorder) { recorder_ = recorder; }

  void KeyDown(uint16_t key);
  void KeyUp(uint16_t key);
  // One event of the game's timer, whatever the phase: the link is serviced in every phase.
  void Timer();
  // After the match: the link alone, so that our goodbye still reaches the peer on a lossy link.
  void Linger() { session_->Poll(); }

  Phase phase() const { return phase_; }
  int LocalPlayer() const { return session_->hosting() ? 0 : 1; }
  bool Paused() const { return match_.Paused(); }
  const net::Session& session() const { return *session_; }
  const NetBattle& sim() const { return sim_; }
  uint16_t round() const { return round_; }
  uint8_t localMask() const { return mask_; }
  const std::string& message() const { return message_; }
  // The latest round trip measured while connected, in milliseconds.
  uint32_t roundTripMs() const { return roundTripMs_; }
  uint32_t inputDelay() const { return match_.rollback() ? match_.rollback()->InputDelay() : 0; }
  // Corrections by depth, summed over the rounds so far (index n: went back n ticks).
  std::array<uint64_t, net::kMaxPrediction + 1> corrections() const;

 private:
  void StartRound(uint16_t round, uint64_t seed);
  void OnConfirmed(uint32_t tick, const NetBattle::State& state);
  void End(const std::string& message);
  void Leave();
  void DrawPause();

  std::unique_ptr<net::Session> session_;
  NetShell& shell_;
  KeyBindings keys_;
  NetBattle sim_;
  net::NetMatch<NetBattle> match_;
  NetRecorder* recorder_ = nullptr;
  Phase phase_ = Phase::Connecting;
  RoundRandom seeds_;  // the host's round seeds
  uint16_t round_ = 0;
  uint8_t mask_ = 0;
  bool nextWanted_ = false;                      // the host has pressed Enter on the banner
  std::optional<net::RoundStart> pendingRound_;  // the joiner's next round, once this one is final
  std::optional<NetBattle::State> lastState_;    // the confirmed state the round ended in
  uint32_t overTick_ = 0;
  bool pauseDrawn_ = false;
  bool pauseSettledDrawn_ = false;
  std::string message_;
  uint32_t roundTripMs_ = 0;
  std::array<uint64_t, net::kMaxPrediction + 1> corrections_{};
};

}  // namespace zemblox
