#include "game/game_machine.h"

#include <utility>

#include "game/virtual_keys.h"

namespace zemblox {
namespace {

// A player's controls in the order the key handlers test a key against them, each with the
// binding that drives it and the flag it holds.
struct ControlSlot {
  Control control;
  uint16_t KeyBinding::*key;
  bool Player::*held;
};
constexpr ControlSlot kControlSlots[] = {{Control::Up, &KeyBinding::up, &Player::holdUp},
                                         {Control::Down, &KeyBinding::down, &Player::holdDown},
                                         {Control::Left, &KeyBinding::left, &Player::holdLeft},
                                         {Control::Right, &KeyBinding::right, &Player::holdRight},
                                         {Control::Bomb, &KeyBinding::bomb, &Player::holdBomb}};

}  // namespace

GameMachine::GameMachine(GameShell& shell, SeedSource seeds)
    : shell_(shell),
      seeds_(std::move(seeds)),
      battle_([this](int32_t n) { return random_.Below(n); }, [this](int32_t n) { shell_.Plaing(n); }) {}

void GameMachine::KeyDown(uint16_t key, bool autoRepeat) {
  keysDown_.set(key);
  // Enter's repeats do nothing where Enter moves between screens; the cursor keys keep
  // repeating in the menu.
  if (key == VK_RETURN && autoRepeat && (screenState_ == stMenu || screenState_ == stRoundOver)) return;
  switch (screenState_) {
    case stMenu:
      MenuKey(key);
      break;
    case stBattle:
      BattleKey(key);
      break;
    case stRoundOver:
      RoundOverKey(key);
      break;
    case stPaused:
      PausedKey(key);
      break;
    case stControls:
      break;  // the panel's buttons have the keyboard
  }
}

// Every test below is made on its own: a key that matches several does all of them.
void GameMachine::MenuKey(uint16_t key) {
  if (key == VK_DOWN && (menuItem_ == 1 || menuItem_ == 2)) {
    ++menuItem_;
    Menuha();
  }
  if (key == VK_UP && menuItem_ > 1) {
    --menuItem_;
    Menuha();
  }
  if (key == VK_RETURN) {
    if (menuItem_ == 1) {
      battle_.keys = shell_.ReadMini();
      screenState_ = stBattle;
      ResetForMatch();
      battle_.players[0].wins = 0;
      battle_.players[1].wins = 0;
      if (observer_) observer_->MatchStarted();
      StartBattle();
    } else if (menuItem_ == 2) {
      screenState_ = stControls;
      battle_.keys = shell_.ReadMini();
      shell_.ShowSetupPanel();
    } else if (menuItem_ == 3) {
      shell_.Quit();
    }
  }
}

void GameMachine::BattleKey(uint16_t key) {
  // One key bound to several controls, of one player or both, presses every one of them.
  for (int i = 0; i < 2; ++i) {
    for (const ControlSlot& slot : kControlSlots) {
      if (key == battle_.keys[i].*slot.key) PressControl(i, slot.control, InputSource::Keys);
    }
  }
  // A binding on Esc itself first holds, then pauses.
  if (key == VK_ESCAPE) {
    screenState_ = stPaused;
    if (observer_) observer_->Paused(roundTick_);
    shell_.StopTimer(BattleTimer::Tick);
    shell_.StopTimer(BattleTimer::Clock);
    shell_.DrawPauseBanner();
  }
}

void GameMachine::RoundOverKey(uint16_t key) {
  if (key != VK_RETURN) return;
  if (battle_.players[0].wins == kWinsForMatch || battle_.players[1].wins == kWinsForMatch) {
    screenState_ = stMenu;
    if (observer_) observer_->MatchEnded(MatchEnd::Won);
    Menuha();
  } else {
    screenState_ = stBattle;
    StartBattle();
  }
}

void GameMachine::PausedKey(uint16_t key) {
  if (key == VK_RETURN) {
    screenState_ = stBattle;
    if (observer_) observer_->Resumed(roundTick_);
    shell_.StartTimer(BattleTimer::Clock);
    shell_.StartTimer(BattleTimer::Tick);
  }
  if (key == VK_F10) {
    // The round is abandoned where it stands; the wins stay until the next match clears them.
    screenState_ = stMenu;
    menuItem_ = 1;
    if (observer_) observer_->MatchEnded(MatchEnd::LeftToMenu);
    Menuha();
  }
}

// Releases count in every state, so no flag is ever left stuck.
void GameMachine::KeyUp(uint16_t key) {
  keysDown_.reset(key);
  for (int i = 0; i < 2; ++i) {
    for (const ControlSlot& slot : kControlSlots) {
      if (key == battle_.keys[i].*slot.key) ReleaseControl(i, slot.control, InputSource::Keys);
    }
  }
}

void GameMachine::KeyObserved(uint16_t key, bool down) { keysDown_.set(key, down); }

void GameMachine::PressControl(int player, Control control, InputSource source) {
  if (screenState_ != stBattle || !battle_.players[player].alive) return;
  // The computer's player answers to the computer alone: a stray key must not spoil its plans.
  if (pilots_[size_t(player)] && (source == InputSource::Keys || source == InputSource::Pad)) return;
  holders_[size_t(player)][size_t(control)] |= uint8_t(1u << int(source));
  Press(player, control);
}

void GameMachine::ReleaseControl(int player, Control control, InputSource source) {
  uint8_t& holders = holders_[size_t(player)][size_t(control)];
  holders &= uint8_t(~(1u << int(source)));
  // Another source still holds it: letting go here would stop a figure its player still steers.
  if (holders != 0) return;
  Release(player, control);
}

void GameMachine::Press(int player, Control control) {
  if (screenState_ != stBattle || !battle_.players[player].alive) return;
  battle_.PressControl(player, control);
  if (observer_) observer_->ControlPressed(roundTick_, player, control);
}

void GameMachine::Release(int player, Control control) {
  battle_.ReleaseControl(player, control);
  if (observer_) observer_->ControlReleased(roundTick_, player, control);
}

// A hold flag outlives the screens between rounds, as it should for a key still held; but a key
// let go where no handler listened (on the setup panel, say) would leave its player walking.
void GameMachine::ReleaseControlsNoLongerHeld() {
  for (int i = 0; i < 2; ++i) {
    for (const ControlSlot& slot : kControlSlots) {
      const bool held = battle_.players[i].*slot.held;
      uint8_t& holders = holders_[size_t(i)][size_t(slot.control)];
      // The keyboard's hold ends with its key; another source's lasts until that source lets go.
      if (!keysDown_.test(battle_.keys[i].*slot.key)) holders &= uint8_t(~(1u << int(InputSource::Keys)));
      // A player the computer took over keeps nothing a person held for it.
      if (pilots_[size_t(i)]) holders &= uint8_t(1u << int(InputSource::Computer));
      if (held && holders == 0) Release(i, slot.control);
    }
  }
}

void GameMachine::SetPilot(int player, bot::Steering* pilot) {
  bot::Steering*& current = pilots_[size_t(player)];
  if (current == pilot) return;
  current = pilot;
  for (const ControlSlot& slot : kControlSlots) {
    if (holders_[size_t(player)][size_t(slot.control)] & (1u << int(InputSource::Computer)))
      ReleaseControl(player, slot.control, InputSource::Computer);
  }
}

bot::Bot::PressFn GameMachine::PilotPress(int player) {
  return [this, player](Control control, bool pressed) {
    if (pressed)
      PressControl(player, control, InputSource::Computer);
    else
      ReleaseControl(player, control, InputSource::Computer);
  };
}

void GameMachine::BattleTick() {
  // The computer looks at the battle as it stands and presses before the tick, as a person's
  // keys come in between two ticks.
  if (screenState_ == stBattle) {
    for (bot::Steering* pilot : pilots_)
      if (pilot) pilot->Decide(battle_);
  }
  ++roundTick_;
  battle_.Tick();
  if (observer_) observer_->BattleTicked(roundTick_);
  shell_.DrawFrame(battle_);
}

void GameMachine::ClockTick() {
  if (observer_) observer_->ClockTicked(roundTick_);
  if (battle_.ClockTick()) EndRound();
}

void GameMachine::StartUpTick() {
  Menuha();
  shell_.PrepareSounds();
}

void GameMachine::PanelConfirmed() {
  shell_.HideSetupPanel();
  // A refused write still ends in the menu: the panel is gone, and staying in the controls
  // state would leave no key working.
  try {
    shell_.WriteMini(battle_.keys);
  } catch (...) {
    screenState_ = stMenu;
    throw;
  }
  screenState_ = stMenu;
}

void GameMachine::PanelCancelled() {
  screenState_ = stMenu;
  shell_.HideSetupPanel();
}

void GameMachine::StartBattle() {
  ReleaseControlsNoLongerHeld();
  roundSeed_ = seeds_();
  random_ = RoundRandom(roundSeed_);
  roundTick_ = 0;
  battle_.StartBattle();
  for (bot::Steering* pilot : pilots_)
    if (pilot) pilot->NewRound();
  if (observer_) observer_->RoundStarted(roundSeed_);
  shell_.StartTimer(BattleTimer::Clock);
  shell_.StartTimer(BattleTimer::Tick);
  shell_.DrawHeader(battle_);
}

void GameMachine::EndRound() {
  shell_.StopTimer(BattleTimer::Tick);
  shell_.StopTimer(BattleTimer::Clock);
  const int32_t band = battle_.RoundOutcome();
  screenState_ = stRoundOver;
  if (observer_) observer_->RoundEnded(roundTick_, band);
  shell_.DrawRoundBanner(band);
}

// Some values a match leaves behind are never shown nor set up again by the next one (the bomb
// and flame slots of the margin, the power and owner of empty bomb slots). A match starts from
// the state the program starts with, so that it plays the same as in a fresh game: only the
// bindings and the hold flags of keys still held carry over.
void GameMachine::ResetForMatch() {
  BattleState fresh{};
  fresh.keys = battle_.keys;
  for (size_t i = 0; i < fresh.players.size(); ++i) {
    const Player& was = battle_.players[i];
    Player& p = fresh.players[i];
    p.holdUp = was.holdUp;
    p.holdDown = was.holdDown;
    p.holdLeft = was.holdLeft;
    p.holdRight = was.holdRight;
    p.holdBomb = was.holdBomb;
    p.verticalFirst = was.verticalFirst;
  }
  battle_ = fresh;
}

void GameMachine::Menuha() {
  shell_.DrawMenu(screenState_ == stMenu ? MenuPicture::Menu : MenuPicture::Help, menuItem_);
}

}  // namespace zemblox
