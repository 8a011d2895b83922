#include "main.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

#include "image_view.h"
#include "random.h"

namespace zemblox {

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      battle(&zemblox::Random, [this](int32_t n) { Plaing(n); }) {
  setWindowTitle(QStringLiteral("Zemblox v.1.2"));
  // A fixed client area and no title-bar buttons: ask the window manager for both.
  setFixedSize(kClientWidth, kClientHeight);
  QFont font(QStringLiteral("Comic Sans MS"));
  font.setPixelSize(11);
  setFont(font);
  setFocusPolicy(Qt::StrongFocus);

  Image1 = new TImage(this);
  Image1->setGeometry(0, 0, kClientWidth, kClientHeight);

  Timer1 = new QTimer(this);
  Timer1->setInterval(30);
  Timer1->setTimerType(Qt::PreciseTimer);  // a coarse timer runs the battle measurably slow
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

  TimerOgr = new QTimer(this);
  TimerOgr->setInterval(1000);
  connect(TimerOgr, &QTimer::timeout, this, &TForm1::TimerOgrTimer);

  TimerMenu = new QTimer(this);
  TimerMenu->setInterval(30);
  connect(TimerMenu, &QTimer::timeout, this, &TForm1::TimerMenuTimer);
  TimerMenu->start();

  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  ownImage_ = std::make_unique<QImage>(kClientWidth, kClientHeight, QImage::Format_RGB32);
  ownImage_->fill(Qt::white);
  windowImage_ = ownImage_.get();
  Image1->setPicture(windowImage_);

  screenState = stMenu;
  menuItem = 1;
}

const QImage& TForm1::windowImage() const { return *windowImage_; }

bool TForm1::event(QEvent* e) {
  // Only the very first activation counts: later ones come from closing our own dialogs or
  // from switching programs, and must not repeat the start-up work.
  if (e->type() == QEvent::WindowActivate && activations_ == 0) {
    ++activations_;
    const bool handled = QWidget::event(e);
    FormActivate();
    return handled;
  }
  return QWidget::event(e);
}

void TForm1::FormActivate() {}

void TForm1::keyPressEvent(QKeyEvent* e) { FormKeyDown(static_cast<uint16_t>(e->key() & 0xFFFF)); }

void TForm1::keyReleaseEvent(QKeyEvent* e) {
  if (e->isAutoRepeat()) return;
  FormKeyUp(static_cast<uint16_t>(e->key() & 0xFFFF));
}

void TForm1::FormKeyDown(uint16_t key) {
  // Every test below is made on its own: a key bound to several things does all of them.
  switch (screenState) {
    case stMenu:
      if (key == VK_DOWN && (menuItem == 1 || menuItem == 2)) {
        ++menuItem;
        Menuha();
      }
      if (key == VK_UP && menuItem > 1) {
        --menuItem;
        Menuha();
      }
      if (key == VK_RETURN) {
        if (menuItem == 1) {
          ReadMini();
          screenState = stBattle;
          battle.players[0].wins = 0;
          battle.players[1].wins = 0;
          StartBattle();
        } else if (menuItem == 2) {
          screenState = stControls;
          ReadMini();
          ShowSetupPanel();
        } else if (menuItem == 3) {
          close();
        }
      }
      break;

    case stBattle:
      for (int i = 0; i < 2; ++i) {
        Player& p = battle.players[i];
        const KeyBinding& k = battle.keys[i];
        if (!p.alive) continue;
        if (key == k.up) {
          p.holdUp = true;
          p.verticalFirst = true;
        }
        if (key == k.down) {
          p.holdDown = true;
          p.verticalFirst = true;
        }
        if (key == k.left) {
          p.holdLeft = true;
          p.verticalFirst = false;
        }
        if (key == k.right) {
          p.holdRight = true;
          p.verticalFirst = false;
        }
        if (key == k.bomb) p.holdBomb = true;
      }
      if (key == VK_ESCAPE) {
        screenState = stPaused;
        Timer1->stop();
        TimerOgr->stop();
        PauseBanner();
      }
      break;

    case stRoundOver:
      if (key == VK_RETURN) {
        if (battle.players[0].wins == 5 || battle.players[1].wins == 5) {
          screenState = stMenu;
          Menuha();
        } else {
          screenState = stBattle;
          StartBattle();
        }
      }
      break;

    case stPaused:
      if (key == VK_RETURN) {
        screenState = stBattle;
        TimerOgr->start();
        Timer1->start();
      }
      if (key == VK_F10) {
        screenState = stMenu;
        menuItem = 1;
        Menuha();
      }
      break;

    default:
      break;
  }
}

void TForm1::FormKeyUp(uint16_t key) {
  // Releases count in every state and for dead players too, so no flag is ever left stuck.
  // Letting go of one axis hands the precedence to the other.
  for (int i = 0; i < 2; ++i) {
    Player& p = battle.players[i];
    const KeyBinding& k = battle.keys[i];
    if (key == k.up) {
      p.holdUp = false;
      p.verticalFirst = false;
    }
    if (key == k.down) {
      p.holdDown = false;
      p.verticalFirst = false;
    }
    if (key == k.left) {
      p.holdLeft = false;
      p.verticalFirst = true;
    }
    if (key == k.right) {
      p.holdRight = false;
      p.verticalFirst = true;
    }
  }
  if (key == battle.keys[0].bomb) battle.players[0].holdBomb = false;
  if (key == battle.keys[1].bomb) battle.players[1].holdBomb = false;
}

void TForm1::Timer1Timer() { battle.Tick(); }

void TForm1::TimerOgrTimer() {
  if (battle.ClockTick()) Timer2Timer();
}

void TForm1::Timer2Timer() {
  Timer1->stop();
  TimerOgr->stop();
  battle.RoundOutcome();
  screenState = stRoundOver;
}

void TForm1::TimerMenuTimer() {
  TimerMenu->stop();
  Menuha();
}

void TForm1::StartBattle() {
  battle.StartBattle();
  TimerOgr->start();
  Timer1->start();
}

void TForm1::Menuha() {}

void TForm1::ReadMini() {}

void TForm1::PauseBanner() {}

void TForm1::ShowSetupPanel() {}

void TForm1::Plaing(int32_t) {}

}  // namespace zemblox
