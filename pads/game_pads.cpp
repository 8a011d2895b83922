#include "pads/game_pads.h"

#include <utility>

#include "game/virtual_keys.h"

namespace zemblox {

GamePads::GamePads(GameMachine& machine, PadHub::Options options, std::function<void()> padsChanged)
    : machine_(machine),
      padsChanged_(std::move(padsChanged)),
      seen_(machine.screenState()),
      alive_{machine.battle().players[0].alive, machine.battle().players[1].alive},
      hub_([this](const PadEvent& event) { Take(event); }, std::move(options)) {}

void GamePads::Poll() {
  Settle();  // whatever the keys or the timers did since the last poll comes first
  hub_.Poll();
  Settle();
}

void GamePads::Take(const PadEvent& event) {
  switch (event.kind) {
    case PadEvent::Kind::Press:
      machine_.PressControl(event.player, event.control, InputSource::Pad);
      break;
    case PadEvent::Kind::Release:
      machine_.ReleaseControl(event.player, event.control, InputSource::Pad);
      break;
    case PadEvent::Kind::Action:
      Act(event.action);
      Settle();
      break;
    case PadEvent::Kind::PadsChanged:
      if (padsChanged_) padsChanged_();
      break;
  }
}

void GamePads::Act(PadAction action) {
  switch (machine_.screenState()) {
    case stMenu:
      if (action == PadAction::MenuUp) Tap(VK_UP);
      if (action == PadAction::MenuDown) Tap(VK_DOWN);
      if (action == PadAction::Confirm) Tap(VK_RETURN);
      break;
    case stBattle:
      if (action == PadAction::Pause) Tap(VK_ESCAPE);
      break;
    case stPaused:
      if (action == PadAction::Pause) Tap(VK_RETURN);
      break;
    case stRoundOver:
      if (action == PadAction::Confirm || action == PadAction::Pause) Tap(VK_RETURN);
      break;
    case stControls:
      break;  // the panel is worked with the mouse and the keyboard
  }
}

// A whole key stroke, down and up: the machine sees exactly what a quick press on the keyboard
// gives, so no key is ever left down on its account.
void GamePads::Tap(uint16_t key) {
  machine_.KeyDown(key, false);
  machine_.KeyUp(key);
}

void GamePads::Settle() {
  const ScreenState now = machine_.screenState();
  // Presses outside a round count for nothing, so a direction held into the round is pressed anew.
  if (now == stBattle && seen_ != stBattle) hub_.RepressHeld();
  seen_ = now;
  for (int p = 0; p < 2; ++p) {
    const bool alive = machine_.battle().players[size_t(p)].alive;
    if (alive_[size_t(p)] && !alive) hub_.Rumble(p);
    alive_[size_t(p)] = alive;
  }
}

}  // namespace zemblox
