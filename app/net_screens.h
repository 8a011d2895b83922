// The network match in the window: the second menu picture ("HOST GAME", "JOIN GAME", "Назад")
// reached from the main menu by N, the host's waiting screen, the address the joiner types, and
// the match itself on a timer of its own. Qt glue around NetGame; the main menu and its keys are
// left to the game machine, which sees none of these screens' keys.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <string>

#include "game/net_game.h"
#include "net/endpoint.h"

class QKeyEvent;

namespace zemblox {

class TForm1;
class MatchRecorder;
class NetObserverBridge;
class ShadowMachine;

class NetScreens : public QObject, public NetShell {
  Q_OBJECT

 public:
  // The key that opens the network screens from the main menu; no menu key uses it.
  static constexpr uint16_t kOpenKey = 78;  // N

  explicit NetScreens(TForm1& form);
  ~NetScreens() override;

  // Straight into a match, skipping the menu: as soon as the first menu has been drawn.
  void HostAtStartUp(uint16_t port);
  void JoinAtStartUp(const net::Endpoint& where);

  void Host(uint16_t port);
  void Join(const net::Endpoint& where);

  enum class Mode { Off, Lobby, Address, Match };
  Mode mode() const { return mode_; }
  const NetGame* game() const { return game_.get(); }

  // NetShell
  void DrawHeader(const BattleState& battle) override;
  void DrawFrame(const BattleState& battle) override;
  void DrawRoundBanner(int32_t band) override;
  void DrawPauseBanner(int pausedBy, int localPlayer) override;
  void ShowMessage(const std::string& text) override;
  void Plaing(int32_t n) override;
  void SetTickInterval(double ms) override;
  void Closed() override;

 private:
  bool KeyDown(uint16_t key, bool repeat);
  void KeyUp(uint16_t key);
  bool TypedKey(QKeyEvent& e);
  void MenuFooter();
  void DrawLobby();
  void DrawAddress();
  void DrawLines(const QStringList& lines, int top);
  QStringList Wrap(const QString& text) const;  // lines that fit the window
  void ShowNotice(const QString& text);
  void BackToMenu();
  void Tick();
  // Each network match is recorded into the replays folder like any other.
  void Record(NetGame& game);

  TForm1& form_;
  QTimer* timer_ = nullptr;
  // Declared before the game that tells them, so they outlive it.
  std::unique_ptr<ShadowMachine> shadow_;
  std::unique_ptr<MatchRecorder> recorder_;
  std::unique_ptr<NetObserverBridge> bridge_;
  std::unique_ptr<NetGame> game_;
  std::unique_ptr<NetGame> leaving_;  // the last match, serviced a little longer
  QTimer* lingerTimer_ = nullptr;
  int lingerTicks_ = 0;
  Mode mode_ = Mode::Off;
  int lobbyItem_ = 1;
  QString address_;
  QString addressError_;
  double intervalCarry_ = 0;
  uint16_t waitingPort_ = 0;
  QString joiningTo_;
  QElapsedTimer matchClock_;
  QString notice_;
  QString hostNotice_;  // why the last match ended, shown once with the menu
};

// This machine's addresses as another machine would type them, loopback last.
QStringList LocalAddresses();

}  // namespace zemblox
