#include "app/net_screens.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/image_view.h"
#include "app/main.h"
#include "desktop/game_folders.h"
#include "game/match_recorder.h"
#include "game/net_observer.h"
#include "game/virtual_keys.h"
#include "render/screen.h"
#include "zemblox_version.h"

namespace zemblox {
namespace {

// The window's text lines on the second menu picture start below its three lines.
constexpr int kTextTop = 214;
constexpr int kLineStep = 15;
constexpr int kMenuBandBottom = 256;  // the figures of the menu picture start below

net::SessionConfig Config() {
  net::SessionConfig c;
  c.version = kVersion;
  // Two players who start both games at once: the host may still be busy starting up (its update
  // check comes first) when the join begins. Esc gives up sooner.
  c.connectLimitMs = 15000;
  return c;
}

uint64_t ClockSeed() {
  return static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

}  // namespace

QStringList LocalAddresses() {
  QStringList found, loopback;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || !(a->ifa_flags & IFF_UP)) continue;
    const int family = a->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    char text[NI_MAXHOST];
    const socklen_t size = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    if (getnameinfo(a->ifa_addr, size, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) continue;
    QString address = QString::fromLatin1(text);
    if (address.startsWith(QStringLiteral("fe80"))) continue;  // link-local: needs a scope to be typed
    if (family == AF_INET6) address = QLatin1Char('[') + address + QLatin1Char(']');
    ((a->ifa_flags & IFF_LOOPBACK) ? loopback : found).append(address);
  }
  freeifaddrs(list);
  found.removeDuplicates();
  loopback.removeDuplicates();
  return found + loopback;
}

NetScreens::NetScreens(TForm1& form) : QObject(&form), form_(form) {
  timer_ = new QTimer(this);
  timer_->setTimerType(Qt::PreciseTimer);
  timer_->setInterval(static_cast<int>(NetGame::kTickMs));
  connect(timer_, &QTimer::timeout, this, &NetScreens::Tick);
  // A match that has just ended keeps its link a second and a half longer: a goodbye lost on
  // the way is sent again, and the peer hears why the match ended instead of only silence.
  lingerTimer_ = new QTimer(this);
  lingerTimer_->setInterval(static_cast<int>(NetGame::kTickMs));
  connect(lingerTimer_, &QTimer::timeout, this, [this] {
    if (leaving_ && ++lingerTicks_ < 50) {
      leaving_->Linger();
      return;
    }
    lingerTimer_->stop();
    leaving_.reset();
  });
  form_.keyTaker = [this](uint16_t key, bool repeat) { return KeyDown(key, repeat); };
  form_.keyReleased = [this](uint16_t key) { KeyUp(key); };
  form_.textTaker = [this](QKeyEvent& e) { return TypedKey(e); };
  form_.afterMenu = [this](MenuPicture picture) {
    if (picture == MenuPicture::Menu && mode_ == Mode::Off) MenuFooter();
  };
}

NetScreens::~NetScreens() {
  form_.keyTaker = nullptr;
  form_.keyReleased = nullptr;
  form_.textTaker = nullptr;
  form_.afterMenu = nullptr;
  form_.afterStartUp = nullptr;
}

void NetScreens::HostAtStartUp(uint16_t port) {
  form_.afterStartUp = [this, port] {
    NetScreens* self = this;  // clearing the hook destroys this very closure
    self->form_.afterStartUp = nullptr;
    self->Host(port);
  };
}

void NetScreens::JoinAtStartUp(const net::Endpoint& where) {
  form_.afterStartUp = [this, where] {
    NetScreens* self = this;  // clearing the hook destroys this very closure
    const net::Endpoint target = where;
    self->form_.afterStartUp = nullptr;
    self->Join(target);
  };
}

// The footer names the key under the menu's three lines, in the strip the picture leaves empty.
// The band between the menu's last line and the figures is empty in the picture.
void NetScreens::MenuFooter() {
  QStringList lines;
  if (!notice_.isEmpty()) {
    lines = Wrap(notice_);
    notice_.clear();  // until the next key redraws the menu
  }
  lines.append(QStringLiteral("N: HOST GAME / JOIN GAME"));
  DrawLines(lines, kMenuBandBottom - kLineStep * static_cast<int>(lines.size()));
}

QStringList NetScreens::Wrap(const QString& text) const {
  const QFontMetrics metrics(form_.screen().font());
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QString line;
    for (const QString& word : paragraph.split(QLatin1Char(' '))) {
      const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (!line.isEmpty() && metrics.horizontalAdvance(longer) > Screen::kWindowWidth - 16) {
        lines.append(line);
        line = word;
      } else {
        line = longer;
      }
    }
    lines.append(line);
  }
  return lines;
}

void NetScreens::DrawLines(const QStringList& lines, int top) {
  const QFontMetrics metrics(form_.screen().font());
  int y = top;
  for (const QString& line : lines) {
    const int x = std::max(0, (Screen::kWindowWidth - metrics.horizontalAdvance(line)) / 2 - 2);
    form_.Image1->Present(form_.screen().DrawText(x, y, line));
    y += kLineStep;
  }
}

void NetScreens::DrawLobby() { form_.screen().Menuha(MenuPicture::Help, lobbyItem_); }

void NetScreens::DrawAddress() {
  form_.screen().Menuha(MenuPicture::Help, 2);
  QStringList lines{QStringLiteral("Address of the host:"),
                    QStringLiteral("host or host:port, default port %1").arg(net::kDefaultPort),
                    QStringLiteral(" %1_ ").arg(address_), QStringLiteral("Enter: join    Esc: back")};
  if (!addressError_.isEmpty()) lines.append(addressError_);
  DrawLines(lines, kTextTop);
}

// Back to the menu, which says why: the match is over for both, and the menu keys work at once.
void NetScreens::ShowNotice(const QString& text) {
  std::fprintf(stderr, "zemblox: network match over: %s\n", text.toUtf8().constData());
  notice_ = text;
  BackToMenu();
}

void NetScreens::BackToMenu() {
  if (mode_ == Mode::Match && game_) {
    // What the link carried and how often a guess was wrong, for whoever started us from a console.
    const net::Session& s = game_->session();
    const auto depth = game_->corrections();
    std::string corrections;
    for (size_t n = 1; n < depth.size(); ++n) corrections += " " + std::to_string(depth[n]);
    std::fprintf(stderr,
                 "zemblox: network match: %.1f s, sent %llu bytes, received %llu bytes, round trip %u ms, "
                 "corrections by depth 1..%zu:%s\n",
                 matchClock_.isValid() ? matchClock_.elapsed() / 1000.0 : 0.0,
                 static_cast<unsigned long long>(s.bytesSent()),
                 static_cast<unsigned long long>(s.bytesReceived()), game_->roundTripMs(), depth.size() - 1,
                 corrections.c_str());
  }
  timer_->stop();
  mode_ = Mode::Off;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (mode_ == Mode::Match || !game_) return;
        leaving_ = std::move(game_);
        lingerTicks_ = 0;
        lingerTimer_->start();
      },
      Qt::QueuedConnection);
  form_.Menuha();
}

void NetScreens::Host(uint16_t port) {
  game_.reset();  // the last match's socket goes before a new one takes the port
  leaving_.reset();
  bridge_.reset();
  recorder_.reset();
  std::string error;
  std::unique_ptr<net::Session> session = net::Session::Host(port, Config(), ClockSeed(), &error);
  if (!session) {
    ShowNotice(QString::fromStdString(error));
    return;
  }
  waitingPort_ = session->port();
  std::fprintf(stderr, "zemblox: hosting a network match on UDP port %u\n", static_cast<unsigned>(waitingPort_));
  hostNotice_.clear();
  game_ = std::make_unique<NetGame>(std::move(session), *this, form_.ReadMini());
  Record(*game_);
  mode_ = Mode::Match;
  form_.screen().Menuha(MenuPicture::Help, 1);
  QStringList lines{QStringLiteral("Waiting for the other player"),
                    QStringLiteral("UDP port %1 on:").arg(waitingPort_)};
  const QStringList addresses = LocalAddresses();
  for (int i = 0; i < addresses.size() && i < 3; ++i) lines.append(addresses[i]);
  lines += {QStringLiteral("The port must be reachable from the other"),
            QStringLiteral("machine: over the internet, forward it"),
            QStringLiteral("on the router to this machine.  Esc: cancel")};
  DrawLines(lines, kTextTop - 4);
  intervalCarry_ = 0;
  timer_->setInterval(static_cast<int>(NetGame::kTickMs));
  timer_->start();
}

void NetScreens::Join(const net::Endpoint& where) {
  game_.reset();
  leaving_.reset();
  bridge_.reset();
  recorder_.reset();
  std::string error;
  std::unique_ptr<net::Session> session = net::Session::Join(where, Config(), &error);
  if (!session) {
    ShowNotice(QString::fromStdString(error));
    return;
  }
  form_.screen().Menuha(MenuPicture::Help, 2);
  game_ = std::make_unique<NetGame>(std::move(session), *this, form_.ReadMini());
  Record(*game_);
  mode_ = Mode::Match;
  joiningTo_ = QString::fromStdString(net::FormatEndpoint(where));
  DrawLines({QStringLiteral("Joining %1").arg(joiningTo_), QStringLiteral("Esc: cancel")}, kTextTop);
  intervalCarry_ = 0;
  timer_->setInterval(static_cast<int>(NetGame::kTickMs));
  timer_->start();
}

// Keys that change screens act on a new press only, never on the repeats of a held one.
bool NetScreens::KeyDown(uint16_t key, bool repeat) {
  const bool changesScreens = key == VK_RETURN || key == VK_ESCAPE || key == VK_F10 || key == kOpenKey;
  if (repeat && changesScreens && mode_ != Mode::Off) return true;
  switch (mode_) {
    case Mode::Off:
      if (key != kOpenKey || repeat || form_.machine().screenState() != stMenu) return false;
      mode_ = Mode::Lobby;
      lobbyItem_ = 1;
      DrawLobby();
      return true;
    case Mode::Lobby:
      if (key == VK_DOWN && lobbyItem_ < 3) {
        ++lobbyItem_;
        DrawLobby();
      } else if (key == VK_UP && lobbyItem_ > 1) {
        --lobbyItem_;
        DrawLobby();
      } else if (key == VK_ESCAPE || (key == VK_RETURN && lobbyItem_ == 3)) {
        BackToMenu();
      } else if (key == VK_RETURN && lobbyItem_ == 1) {
        Host(net::kDefaultPort);
      } else if (key == VK_RETURN && lobbyItem_ == 2) {
        mode_ = Mode::Address;
        addressError_.clear();
        DrawAddress();
      }
      return true;
    case Mode::Address:
      return true;  // typed keys came through TypedKey
    case Mode::Match:
      if (game_) game_->KeyDown(key);
      return true;
  }
  return false;
}

void NetScreens::KeyUp(uint16_t key) {
  if (mode_ == Mode::Match && game_) game_->KeyUp(key);
}

bool NetScreens::TypedKey(QKeyEvent& e) {
  if (mode_ != Mode::Address) return false;
  if (e.isAutoRepeat() && e.key() != Qt::Key_Backspace) return true;
  switch (e.key()) {
    case Qt::Key_Escape:
      mode_ = Mode::Lobby;
      DrawLobby();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      std::string why;
      const std::optional<net::Endpoint> where = net::ParseEndpoint(address_.toStdString(), &why);
      if (!where) {
        addressError_ = QString::fromStdString(why);
        DrawAddress();
        return true;
      }
      Join(*where);
      return true;
    }
    case Qt::Key_Backspace:
      address_.chop(1);
      addressError_.clear();
      DrawAddress();
      return true;
    default:
      break;
  }
  // Names, IPv4 and IPv6 addresses, brackets and the port: nothing else belongs in an address.
  for (const QChar c : e.text()) {
    if (address_.size() >= 64) break;
    if (c.isLetterOrNumber() || QStringLiteral(".:-_[]%").contains(c)) address_.append(c);
  }
  DrawAddress();
  return true;
}

void NetScreens::Record(NetGame& game) {
  bridge_.reset();
  recorder_.reset();  // a last match still open is closed as quit
  shadow_ = std::make_unique<ShadowMachine>();
  recorder_ = std::make_unique<MatchRecorder>(shadow_->machine(),
                                              GameFoldersOfThisProcess().replaysFolder().string(), kVersion);
  shadow_->machine().SetObserver(recorder_.get());
  bridge_ = std::make_unique<NetObserverBridge>(*shadow_, [this](bool won) {
    shadow_->MatchEnded(won);
    if (!recorder_->error().empty())
      std::fprintf(stderr, "zemblox: the match was not recorded: %s\n", recorder_->error().c_str());
    else if (!recorder_->path().empty())
      std::fprintf(stderr, "zemblox: match recorded in %s\n", recorder_->path().c_str());
  });
  game.SetRecorder(bridge_.get());
}

void NetScreens::Tick() {
  if (!game_) return;
  game_->Timer();
  // Someone who could not join (another version, say): the waiting host hears of it.
  if (game_ && game_->phase() == NetGame::Phase::Connecting && game_->session().hosting()) {
    const QString notice = QString::fromStdString(game_->session().notice());
    if (notice != hostNotice_) {
      hostNotice_ = notice;
      DrawLines(Wrap(notice), Screen::kArenaTop + 2);
    }
  }
}

void NetScreens::DrawHeader(const BattleState& battle) {
  if (game_ && game_->round() == 1) matchClock_.start();
  if (game_)
    std::fprintf(stderr, "zemblox: network round %u, you are player %d, input delay %u ticks\n",
                 static_cast<unsigned>(game_->round()), game_->LocalPlayer() + 1, game_->inputDelay());
  form_.screen().DrawHeader(battle);
}
void NetScreens::DrawFrame(const BattleState& battle) { form_.screen().DrawFrame(battle); }
void NetScreens::DrawRoundBanner(int32_t band) { form_.screen().DrawRoundBanner(band); }

// The same words on both machines, so that both show one picture: who paused, and that only
// that player goes on.
void NetScreens::DrawPauseBanner(int pausedBy, int /*localPlayer*/) {
  form_.screen().DrawPauseBanner();
  DrawLines({QStringLiteral("PAUSED BY PLAYER %1").arg(pausedBy + 1),
             QStringLiteral("Enter by player %1 goes on, F10 leaves").arg(pausedBy + 1)},
            Screen::kArenaTop + 200);
}

void NetScreens::ShowMessage(const std::string& text) { ShowNotice(QString::fromStdString(text)); }

void NetScreens::Plaing(int32_t n) { form_.Plaing(n); }

// QTimer counts whole milliseconds: the fractions are carried to the next interval, so a
// stretched tick of 30.9 ms is 30.9 ms on average and not 31.
void NetScreens::SetTickInterval(double ms) {
  const double wanted = ms + intervalCarry_;
  const int whole = static_cast<int>(std::floor(wanted));
  intervalCarry_ = wanted - whole;
  timer_->setInterval(std::max(1, whole));
}

// The game is inside one of its own calls: BackToMenu lets it go once that call has returned.
void NetScreens::Closed() { BackToMenu(); }

}  // namespace zemblox
