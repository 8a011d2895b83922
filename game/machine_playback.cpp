#include "game/machine_playback.h"

#include "game/battle_checksum.h"
#include "game/virtual_keys.h"

namespace zemblox {

MachinePlayback::MachinePlayback(GameShell* show) : machine_(shell_, [this] { return nextSeed_; }) {
  shell_.show = show;
}

void MachinePlayback::SetShown(bool shown) {
  const bool reveal = shown && !shell_.shown;
  shell_.shown = shown;
  if (reveal && machine_.screenState() != stMenu) {
    shell_.DrawHeader(machine_.battle());
    shell_.DrawFrame(machine_.battle());
  }
}

void MachinePlayback::Key(uint16_t key) {
  machine_.KeyDown(key);
  machine_.KeyUp(key);
}

// Gets to the next round the way a player does: Enter on the banner (and again in the menu
// after a match won), or from a round left open, Esc and F10 first.
void MachinePlayback::StartRound(const replay::RoundStart& start) {
  nextSeed_ = start.seed;
  if (machine_.screenState() == stBattle) Key(VK_ESCAPE);
  for (int step = 0; step < 4 && machine_.screenState() != stBattle; ++step) {
    switch (machine_.screenState()) {
      case stPaused:
        Key(VK_F10);
        break;
      case stControls:
        machine_.PanelCancelled();
        break;
      default:
        Key(VK_RETURN);
        break;
    }
  }
  if (startState_) {
    machine_.battle() = *startState_;
    machine_.battle().keys = {};
    startState_.reset();
  }
  for (size_t i = 0; i < 2; ++i) SetHoldFlags(machine_.battle().players[i], start.holds[i]);
}

void MachinePlayback::Pause() { Key(VK_ESCAPE); }
void MachinePlayback::Resume() { Key(VK_RETURN); }

uint64_t MachinePlayback::Checksum() const { return BattleChecksum(machine_.battle()); }

std::array<int32_t, 2> MachinePlayback::Wins() const {
  return {machine_.battle().players[0].wins, machine_.battle().players[1].wins};
}

}  // namespace zemblox
