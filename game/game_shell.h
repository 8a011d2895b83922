// What the game machine asks of whatever shows the game: a window, a test's recorder, or nothing
// at all for a headless run. Every request is a plain order with no answer the rules depend on,
// except the bindings read from the file.
#pragma once

#include <cstdint>

#include "battle/battle.h"
#include "render/menu_picture.h"

namespace zemblox {

// The two timers of a battle: the 30 ms tick (Timer1) and the one-second round clock (TimerOgr).
enum class BattleTimer { Tick, Clock };

class GameShell {
 public:
  virtual ~GameShell() = default;

  // Starting a timer restarts its interval; stopping it drops the interval in progress.
  virtual void StartTimer(BattleTimer timer) = 0;
  virtual void StopTimer(BattleTimer timer) = 0;

  virtual void DrawHeader(const BattleState& battle) = 0;
  virtual void DrawFrame(const BattleState& battle) = 0;
  virtual void DrawRoundBanner(int32_t band) = 0;
  virtual void DrawPauseBanner() = 0;
  virtual void DrawMenu(MenuPicture picture, int32_t menuItem) = 0;

  // Sound effect n (SoundBlast, SoundBonus, SoundDeath).
  virtual void Plaing(int32_t n) = 0;
  // Once, with the first menu: the sounds are made ready to play.
  virtual void PrepareSounds() = 0;

  // Both players' bindings from the bindings file (the shell keeps the names to show).
  virtual KeyBindings ReadMini() = 0;
  // All ten bindings to the file. A refused write may throw; the machine finishes its own step
  // first and lets the error through.
  virtual void WriteMini(const KeyBindings& keys) = 0;

  // The control setup panel, which takes the keyboard while it is shown.
  virtual void ShowSetupPanel() = 0;
  virtual void HideSetupPanel() = 0;

  // Ends the game.
  virtual void Quit() = 0;
};

// Watches what drives a round, in the order it happens: enough to play the round again from its
// seed. Ticks are counted from the round's start; the press or release of a control belongs
// between the tick it follows and the next one.
class GameObserver {
 public:
  virtual ~GameObserver() = default;
  virtual void RoundStarted(uint64_t seed) = 0;
  virtual void ControlPressed(int32_t tick, int player, Control control) = 0;
  virtual void ControlReleased(int32_t tick, int player, Control control) = 0;
  virtual void BattleTicked(int32_t tick) = 0;
  virtual void ClockTicked(int32_t tick) = 0;
};

}  // namespace zemblox
