// TForm1: the game's one window. It owns the timers, receives every key, and carries the
// operations that tie the rules, the drawing, the sounds and the settings together.
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "battle.h"

namespace zemblox {

class KeyFilter;
class Screen;
class SetupPanel;
class SoundChannels;
class TImage;

enum : int32_t { stControls = 0, stMenu = 1, stBattle = 2, stRoundOver = 3, stPaused = 4 };

// Windows virtual-key codes the screen states act on.
enum : uint16_t { VK_RETURN = 13, VK_ESCAPE = 27, VK_UP = 38, VK_DOWN = 40, VK_F10 = 121 };

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 304;
  static constexpr int kClientHeight = 364;

  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The model and the screen state live once, here, beside the window.
  Battle battle;
  int32_t screenState = 0;
  int32_t menuItem = 0;

  QTimer* Timer1 = nullptr;     // battle tick, 30 ms
  QTimer* TimerOgr = nullptr;   // round clock, 1 s
  QTimer* TimerMenu = nullptr;  // start-up, once
  TImage* Image1 = nullptr;
  SetupPanel* Panel1 = nullptr;

  void FormCreate();
  void FormActivate();
  void FormKeyDown(uint16_t key);
  void FormKeyUp(uint16_t key);

  void Timer1Timer();
  void TimerOgrTimer();
  void Timer2Timer();
  void TimerMenuTimer();

  void StartBattle();
  void Menuha();
  void ReadMini();
  void WriteMini();
  void Plaing(int32_t n);
  void Button1Click();
  void Button2Click();

  // The picture shown in Image1.
  const QImage& windowImage() const;
  Screen& screen() { return *screen_; }
  SoundChannels& sounds() { return *sounds_; }

  int activationCount() const { return activations_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  void PauseBanner();
  void StartUpActivation();
  void ShowSetupPanel();

  std::unique_ptr<Screen> screen_;
  std::unique_ptr<SoundChannels> sounds_;
  KeyFilter* keyFilter_ = nullptr;
  int activations_ = 0;
  bool startUpActivated_ = false;
  bool menuWaitsForActivation_ = false;
  bool watchingExposure_ = false;
};

}  // namespace zemblox
