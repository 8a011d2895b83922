// TForm1: the game's one window. Qt glue only: it turns key, timer and button events into events
// of the game machine, and the machine's requests into timers, drawing, sounds and the panel.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "game/computer_choice.h"
#include "game/game_machine.h"

class QLabel;

namespace zemblox {

class ComputerBar;
class GamePads;
class PadWatch;
class KeyFilter;
class MatchRecorder;
class ReplayPlayer;
class Screen;
class SetupPanel;
class SoundChannels;
class TImage;
class WindowZoom;

class TForm1 : public QWidget, public GameShell {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 304;
  static constexpr int kClientHeight = 364;

  // seeds: where each round's seed comes from; by default the clock at start-up.
  // replayFile: a recorded match to show once the menu is up, instead of waiting for a player.
  explicit TForm1(QWidget* parent = nullptr, GameMachine::SeedSource seeds = {}, QString replayFile = {});
  ~TForm1() override;

  QTimer* Timer1 = nullptr;     // battle tick, 30 ms
  QTimer* TimerOgr = nullptr;   // round clock, 1 s
  QTimer* TimerMenu = nullptr;  // start-up, once
  QTimer* TimerPads = nullptr;  // the pads outside a round, where Timer1 does not poll them
  TImage* Image1 = nullptr;
  SetupPanel* Panel1 = nullptr;
  ComputerBar* Computer = nullptr;  // over the panel: who the computer plays, and how well

  GameMachine& machine() { return machine_; }
  // The window's size on screen: zoom and full screen.
  WindowZoom& zoom() { return *zoom_; }

  // The computer's player and level for the matches started from the menu from now on (also
  // the one the setup panel shows). Only outside a match.
  void SetComputer(const ComputerChoice& choice);
  const ComputerChoice& computer() const { return computer_; }

  // The window's events, each handed on to the machine.
  void FormCreate();
  // Once the window has been asked to show: the work the first picture needs, done while the
  // display maps the window rather than before.
  void PrepareWhileMapping();
  void FormActivate();
  void FormKeyDown(uint16_t key, bool autoRepeat = false);
  void FormKeyUp(uint16_t key);
  void Timer1Timer();
  void TimerOgrTimer();
  void Timer2Timer();
  void TimerMenuTimer();
  void TimerPadsTimer();
  void PacePads();
  void StartBattle();
  void Menuha();
  void Button1Click();
  void Button2Click();

  // What the machine asks of the window.
  void StartTimer(BattleTimer timer) override;
  void StopTimer(BattleTimer timer) override;
  void DrawHeader(const BattleState& battle) override;
  void DrawFrame(const BattleState& battle) override;
  void DrawRoundBanner(int32_t band) override;
  void DrawPauseBanner() override;
  void DrawMenu(MenuPicture picture, int32_t menuItem) override;
  void Plaing(int32_t n) override;
  void PrepareSounds() override;
  KeyBindings ReadMini() override;
  void WriteMini(const KeyBindings& keys) override;  // shows a refused write to the player
  void ShowSetupPanel() override;
  void HideSetupPanel() override;
  void Quit() override;

  // The picture shown in Image1.
  const QImage& windowImage() const;

  int activationCount() const { return activations_; }

  // Screens beside the machine's own (the network match) hook in here. keyTaker sees every key
  // press before the machine and keeps it by answering true; releases reach the machine always.
  // textTaker sees the raw key event first, for screens where the player types.
  std::function<bool(uint16_t key, bool autoRepeat)> keyTaker;
  std::function<void(uint16_t key)> keyReleased;
  std::function<bool(QKeyEvent& e)> textTaker;
  std::function<void()> afterStartUp;          // the first menu has been drawn
  std::function<void(MenuPicture)> afterMenu;  // a menu picture has been drawn
  Screen& screen() { return *screen_; }
  MatchRecorder& recorder() { return *recorder_; }
  ReplayPlayer& replayPlayer() { return *player_; }
  // The key that shows the end of the round again on its banner: the first of a few that is
  // bound to neither player.
  uint16_t instantReplayKey() const;
  // The lines under the game's picture while a recorded match is watched; empty otherwise.
  QString footerText() const;
  // The one line over the picture's bottom strip in the game itself: the instant replay's key on
  // the round-over banner, and the instant replay's own keys; empty when none is shown.
  QString stripHint() const;
  GamePads& pads() { return *pads_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  QTimer* TimerOf(BattleTimer timer) const;
  void StartUpActivation();
  // Every key the window's widgets receive, after auto-repeat has been told apart: to the game's
  // key handlers, or, while the setup panel has the keyboard, only to the machine's note of
  // which keys are down.
  void KeyGoesDown(uint16_t key, bool repeat);
  void KeyGoesUp(uint16_t key);
  bool WatchKeys(QObject* watched, QEvent* e);
  void PlayReplayFile();
  void UpdateFooter();
  void ReplayFinished();
  void PadsChanged();

  std::unique_ptr<Screen> screen_;
  std::unique_ptr<SoundChannels> sounds_;
  GameMachine machine_;
  std::unique_ptr<MatchRecorder> recorder_;  // after the machine it watches, so it goes first
  ReplayPlayer* player_ = nullptr;
  QLabel* footer_ = nullptr;
  QString replayFile_;
  KeyFilter* keyFilter_ = nullptr;
  WindowZoom* zoom_ = nullptr;
  int activations_ = 0;
  bool startUpActivated_ = false;
  bool menuWaitsForActivation_ = false;
  bool watchingExposure_ = false;
  bool lastPressRepeated_ = false;
  std::unique_ptr<GamePads> pads_;  // after the machine, which it steers
  PadWatch* padWatch_ = nullptr;
  ComputerChoice computer_;
  std::unique_ptr<bot::Steering> computerPilot_;  // steers computer_.player; the machine points at it
};

}  // namespace zemblox
