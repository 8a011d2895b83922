// The game without its window: the battle, the screen state, the menu line and the flow of a
// match, driven by events and asking the outside for everything it shows or plays.
//
// Every way of steering a player (keys, and later pads, the computer, a replay, a peer) comes in
// through PressControl and ReleaseControl, and every event passes through one entry point here,
// so an observer set with SetObserver sees all that a round is made of.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>

#include "battle/battle.h"
#include "bot/steering.h"
#include "game/game_shell.h"
#include "game/round_random.h"

namespace zemblox {

enum ScreenState : int32_t { stControls = 0, stMenu = 1, stBattle = 2, stRoundOver = 3, stPaused = 4 };

// Where a press or release came from. Each source holds a control on its own: a player on the
// keyboard and on a pad at once keeps walking while either still holds the direction. Only the
// keyboard's holds are checked against the keys really down when a round starts; a replay and a
// network peer press as `Outside`, the computer as `Computer`, and let go when they mean to.
enum class InputSource : int32_t { Keys = 0, Pad = 1, Outside = 2, Computer = 3 };

// A match is won by the first player to win this many rounds.
constexpr int32_t kWinsForMatch = 5;

class GameMachine {
 public:
  // Gives the seed of each new round: the live game takes it from the clock, tests and replays
  // from their own list.
  using SeedSource = std::function<uint64_t()>;

  GameMachine(GameShell& shell, SeedSource seeds);
  GameMachine(const GameMachine&) = delete;
  GameMachine& operator=(const GameMachine&) = delete;

  Battle& battle() { return battle_; }
  const Battle& battle() const { return battle_; }
  ScreenState screenState() const { return screenState_; }
  int32_t menuItem() const { return menuItem_; }
  // The seed the current (or last) round was set up from; 0 before the first round.
  uint64_t roundSeed() const { return roundSeed_; }
  // Battle ticks since the current round was set up.
  int32_t roundTick() const { return roundTick_; }

  // Null to stop watching. The observer must outlive its watch.
  void SetObserver(GameObserver* observer) { observer_ = observer; }

  // ---- The computer -------------------------------------------------------------------------
  // Something that steers a player from inside the machine: asked once before every tick of a
  // running battle (never in a pause or between rounds), told of every round's start, and
  // pressing through PilotPress as InputSource::Computer. While a pilot steers a player, that
  // player's keys and pad are not listened to. Null for nobody; the pilot is not owned and must
  // outlive its turn. A pilot taken off lets go of all it held.
  void SetPilot(int player, bot::Steering* pilot);
  bot::Steering* pilot(int player) const { return pilots_[size_t(player)]; }
  // The press callback a pilot of `player` is made with.
  bot::Bot::PressFn PilotPress(int player);

  // ---- Events -------------------------------------------------------------------------------
  // A key pressed (repeats of a held key come again with autoRepeat set) and released, as
  // Windows virtual-key codes. Enter acts only on a new press in the menu and between rounds: a
  // held Enter must not run through a screen the player has not seen.
  void KeyDown(uint16_t key, bool autoRepeat = false);
  void KeyUp(uint16_t key);
  // A key that went down or up where the game's key handlers do not listen (the setup panel or
  // the capture dialog has the keyboard): only noted, so that a round never starts with a player
  // walking on a key that is no longer held.
  void KeyObserved(uint16_t key, bool down);
  // A player's control, from the keys or from outside them (a pad, the computer, a replay, a
  // peer). Presses count only in a running battle and only for a living player; releases count
  // always, so nothing is ever left held, but a release lets go of the control only once no
  // other source holds it. A control held from outside the keyboard stays held across a round's
  // start until its source lets it go.
  void PressControl(int player, Control control, InputSource source = InputSource::Outside);
  void ReleaseControl(int player, Control control, InputSource source = InputSource::Outside);
  void BattleTick();      // the 30 ms battle timer
  void ClockTick();       // the one-second round clock
  void StartUpTick();     // the one start-up tick: the first menu, then the sounds
  void PanelConfirmed();  // "Готово"
  void PanelCancelled();  // "Назад"

  // ---- Steps --------------------------------------------------------------------------------
  // A new round from a fresh seed: the arena, the clock timer then the tick timer, the header.
  // A control whose key is no longer down is let go first.
  void StartBattle();
  // The clock has run out: both timers stop, the win is counted, the banner shows.
  void EndRound();
  // The whole window: the menu picture (or help, outside the menu) with the frame on menuItem.
  void Menuha();

 private:
  void MenuKey(uint16_t key);
  void BattleKey(uint16_t key);
  void RoundOverKey(uint16_t key);
  void PausedKey(uint16_t key);
  void Press(int player, Control control);
  void Release(int player, Control control);
  void ReleaseControlsNoLongerHeld();
  void ResetForMatch();

  GameShell& shell_;
  SeedSource seeds_;
  RoundRandom random_;
  Battle battle_;
  ScreenState screenState_ = stMenu;
  int32_t menuItem_ = 1;
  uint64_t roundSeed_ = 0;
  int32_t roundTick_ = 0;
  GameObserver* observer_ = nullptr;
  std::bitset<65536> keysDown_;  // by virtual-key code, from every press and release seen
  // Per player and control, one bit per source that pressed it in a round and has not let go.
  std::array<std::array<uint8_t, kControlCount>, 2> holders_{};
  std::array<bot::Steering*, 2> pilots_{};
};

}  // namespace zemblox
