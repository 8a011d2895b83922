// Plays recorded rounds on a game machine of its own, the way the recorded players drove theirs:
// the round set up from its seed, then the recorded presses, releases, clock events and pauses
// between its ticks. Headless, or showing every picture and sound in a window.
//
// It is the target replay::RoundCursor, PlayRound and PlayMatch expect.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "game/game_machine.h"
#include "replay/replay_types.h"

namespace zemblox {

class MachinePlayback {
 public:
  // show: what draws and sounds the playback; null for none.
  explicit MachinePlayback(GameShell* show = nullptr);
  MachinePlayback(const MachinePlayback&) = delete;
  MachinePlayback& operator=(const MachinePlayback&) = delete;

  GameMachine& machine() { return machine_; }
  const BattleState& battle() const { return machine_.battle(); }

  // While hidden nothing is drawn or played, for running up to the part to be seen. Showing
  // again draws the battle as it stands.
  void SetShown(bool shown);

  // The next round starts from this state rather than from whatever the last round left: for
  // a round taken out of a match, with the state its set-up gave in the game that played it.
  void StartNextRoundFrom(const BattleState& state) { startState_ = state; }

  void StartRound(const replay::RoundStart& start);
  void Tick() { machine_.BattleTick(); }
  void Press(int player, Control control) { machine_.PressControl(player, control); }
  void Release(int player, Control control) { machine_.ReleaseControl(player, control); }
  void Clock() { machine_.ClockTick(); }
  void Pause();
  void Resume();
  uint64_t Checksum() const;
  std::array<int32_t, 2> Wins() const;

 private:
  // Passes pictures and sounds on while shown; the playback itself is the only clock, and
  // nobody's keys are bound here.
  class Shell : public SilentShell {
   public:
    GameShell* show = nullptr;
    bool shown = true;
    void DrawHeader(const BattleState& b) override {
      if (On()) show->DrawHeader(b);
    }
    void DrawFrame(const BattleState& b) override {
      if (On()) show->DrawFrame(b);
    }
    void DrawRoundBanner(int32_t band) override {
      if (On()) show->DrawRoundBanner(band);
    }
    void DrawPauseBanner() override {
      if (On()) show->DrawPauseBanner();
    }
    void Plaing(int32_t n) override {
      if (On()) show->Plaing(n);
    }

   private:
    bool On() const { return show && shown; }
  };

  void Key(uint16_t key);

  Shell shell_;
  uint64_t nextSeed_ = 0;
  GameMachine machine_;
  std::optional<BattleState> startState_;
};

}  // namespace zemblox
