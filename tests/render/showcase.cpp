// A bare window that shows the screen's window image and draws on command, for checking the
// drawing on a real X server and for taking screenshots. Commands, one a line on stdin:
//   menu <item>        the menu with the frame on line <item>
//   help <item>        the menu drawn outside the menu state
//   wins <p1> <p2>     set the players' scores for the next round
//   battle <ticks>     a new round, then <ticks> battle ticks of 30 ms (the clock running)
//   round <band>       the round banner
//   pause              the pause banner
//   quit
// It answers "ready <window id>" once shown and "done <command>" when a command's drawing is
// on screen.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

#include "render/screen.h"

namespace {

using namespace zemblox;

class View : public QWidget {
 public:
  std::function<void()> onFirstPaint;

  explicit View(const QImage& picture) : picture_(picture) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(Screen::kWindowWidth, Screen::kWindowHeight);
    setWindowTitle(QStringLiteral("zemblox render showcase"));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.drawImage(event->rect().topLeft(), picture_, event->rect());
    if (onFirstPaint) {
      // Answered from the event loop, once this picture has gone out to the server.
      QTimer::singleShot(0, onFirstPaint);
      onFirstPaint = nullptr;
    }
  }

 private:
  const QImage& picture_;
};

void Say(const QString& line) {
  std::fprintf(stdout, "%s\n", qPrintable(line));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Screen screen;
  View view(screen.windowImage());
  screen.SetPresent([&view](const QRegion& r) { view.repaint(r); });

  std::mt19937 gen(12345);
  Battle battle([&gen](int32_t n) { return int32_t(gen() % uint32_t(n)); }, nullptr);
  QTimer tick, clock;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(30);
  clock.setInterval(1000);
  int ticksLeft = 0;
  QString running;

  QObject::connect(&clock, &QTimer::timeout, [&] {
    if (battle.ClockTick()) clock.stop();
  });
  QObject::connect(&tick, &QTimer::timeout, [&] {
    // Keep both players busy: walk, and drop a bomb now and then.
    const int t = ticksLeft;
    battle.players[0].holdRight = (t / 40) % 2 == 0;
    battle.players[0].holdDown = !battle.players[0].holdRight;
    battle.players[1].holdLeft = (t / 30) % 2 == 0;
    battle.players[1].holdUp = !battle.players[1].holdLeft;
    battle.players[0].holdBomb = t % 50 == 0;
    battle.players[1].holdBomb = t % 45 == 0;
    battle.Tick();
    screen.DrawFrame(battle);
    if (--ticksLeft <= 0) {
      tick.stop();
      clock.stop();
      Say("done " + running);
    }
  });

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
    if (n <= 0) {
      app.quit();
      return;
    }
    buffer[n] = '\0';
    for (const QString& line : QString::fromLatin1(buffer).split('\n', Qt::SkipEmptyParts)) {
      const QStringList words = line.split(' ', Qt::SkipEmptyParts);
      const QString command = words.value(0);
      const int arg = words.value(1).toInt();
      if (command == "quit") {
        app.quit();
        return;
      }
      if (command == "menu" || command == "help") {
        screen.Menuha(command == "menu" ? MenuPicture::Menu : MenuPicture::Help, arg);
      } else if (command == "battle") {
        battle.StartBattle();
        // A few bricks gone and bonuses lying about make a busier picture.
        battle.arena[1][5] = CellBonusBomb;
        battle.arena[5][1] = CellBonusFire;
        screen.DrawHeader(battle);
        ticksLeft = std::max(arg, 1);
        running = line;
        clock.start();
        tick.start();
        continue;  // answered when the ticks have run
      } else if (command == "wins") {
        battle.players[0].wins = arg;
        battle.players[1].wins = words.value(2).toInt();
      } else if (command == "round") {
        screen.DrawRoundBanner(arg);
      } else if (command == "pause") {
        screen.DrawPauseBanner();
      } else {
        Say("unknown " + line);
        continue;
      }
      Say("done " + line);
    }
  });

  view.onFirstPaint = [&view] { Say(QStringLiteral("ready 0x%1").arg(view.winId(), 0, 16)); };
  view.show();
  return app.exec();
}
