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

// Shows nothing, plays nothing, keeps no timers and binds no keys: the ground for machines run
// headless, which override only what they need.
class SilentShell : public GameShell {
 public:
  void StartTimer(BattleTimer) override {}
  void StopTimer(BattleTimer) override {}
  void DrawHeader(const BattleState&) override {}
  void DrawFrame(const BattleState&) override {}
  void DrawRoundBanner(int32_t) override {}
  void DrawPauseBanner() override {}
  void DrawMenu(MenuPicture, int32_t) override {}
  void Plaing(int32_t) override {}
  void PrepareSounds() override {}
  KeyBindings ReadMini() override { return {}; }
  void WriteMini(const KeyBindings&) override {}
  void ShowSetupPanel() override {}
  void HideSetupPanel() override {}
  void Quit() override {}
};

// How a match came to its end, as the machine saw it.
enum class MatchEnd { Won, LeftToMenu };

// Watches what drives a round, in the order it happens: enough to play the round again from its
// seed. Ticks are counted from the round's start; the press or release of a control belongs
// between the tick it follows and the next one.
class GameObserver {
 public:
  virtual ~GameObserver() = default;
  // "СТАРТ": the battle is back to its program-start state, the wins at zero.
  virtual void MatchStarted() {}
  // The round is set up: its state is the one its first tick starts from.
  virtual void RoundStarted(uint64_t seed) = 0;
  virtual void ControlPressed(int32_t tick, int player, Control control) = 0;
  virtual void ControlReleased(int32_t tick, int player, Control control) = 0;
  // Right after the battle's tick: its state is the state after `tick` ticks.
  virtual void BattleTicked(int32_t tick) = 0;
  // Right before the battle takes the clock event.
  virtual void ClockTicked(int32_t tick) = 0;
  virtual void Paused(int32_t /*tick*/) {}
  virtual void Resumed(int32_t /*tick*/) {}
  // The clock has decided the round; band is the banner's row, the win already counted.
  virtual void RoundEnded(int32_t /*tick*/, int32_t /*band*/) {}
  // The menu is back: after the winning round's banner, or from the pause (the round in
  // progress abandoned where it stood).
  virtual void MatchEnded(MatchEnd /*how*/) {}
};

}  // namespace zemblox
