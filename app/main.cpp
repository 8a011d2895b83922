#include "main.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QWindow>

#include "bindings_file.h"
#include "error_trap.h"
#include "image_view.h"
#include "key_codes.h"
#include "prov_update.h"
#include "random.h"
#include "screen.h"
#include "setup_panel.h"
#include "sound.h"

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
  TimerOgr->setTimerType(Qt::PreciseTimer);  // a coarse one may drift by up to 5% a second
  connect(TimerOgr, &QTimer::timeout, this, &TForm1::TimerOgrTimer);

  TimerMenu = new QTimer(this);
  TimerMenu->setInterval(30);
  connect(TimerMenu, &QTimer::timeout, this, &TForm1::TimerMenuTimer);
  TimerMenu->start();

  Panel1 = new SetupPanel(battle.keys, this);
  Panel1->setAutoFillBackground(true);  // it lies over the menu picture, not beside it
  Panel1->hide();
  connect(Panel1->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Panel1->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);

  // Keys arrive through the filter that turns X11's auto-repeat back into one long press.
  keyFilter_ = new KeyFilter(this);
  connect(keyFilter_, &KeyFilter::keyDown, this, [this](uint16_t vk, bool) { FormKeyDown(vk); });
  connect(keyFilter_, &KeyFilter::keyUp, this, &TForm1::FormKeyUp);

  sounds_ = std::make_unique<SoundChannels>();

  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  screen_ = std::make_unique<Screen>();
  screen_->SetPresent([this](const QRegion& changed) { Image1->Present(changed); });
  Image1->setPicture(&screen_->windowImage());

  screenState = stMenu;
  menuItem = 1;
}

const QImage& TForm1::windowImage() const { return screen_->windowImage(); }

bool TForm1::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && !startUpActivated_) {
    const bool handled = QWidget::event(e);
    StartUpActivation();
    return handled;
  }
  return QWidget::event(e);
}

void TForm1::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (QWindow* window = windowHandle(); window && !watchingExposure_) {
    window->installEventFilter(this);
    watchingExposure_ = true;
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
  // The first time the window is really on screen counts as the start-up activation, also
  // under window managers that never hand the keyboard to a newly started program. Queued,
  // so that the white picture is painted by the exposure first.
  if (watched == windowHandle() && e->type() == QEvent::Expose && !startUpActivated_ &&
      windowHandle()->isExposed()) {
    QMetaObject::invokeMethod(this, &TForm1::StartUpActivation, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, e);
}

void TForm1::StartUpActivation() {
  // Only the very first activation counts: later ones come from closing our own dialogs or
  // from switching programs, and must not repeat the start-up work.
  if (startUpActivated_) return;
  startUpActivated_ = true;
  ++activations_;
  // The check may keep the event loop waiting for seconds: the player sees the white window
  // meanwhile, not a hole in the desktop.
  repaint();
  // A start-up timer that came too early is due again now; it fires as soon as events flow,
  // which is behind the update question if one is asked.
  if (menuWaitsForActivation_) {
    menuWaitsForActivation_ = false;
    QTimer::singleShot(0, this, &TForm1::TimerMenuTimer);
  }
  FormActivate();
}

void TForm1::FormActivate() { ProvUpdate(this); }

void TForm1::keyPressEvent(QKeyEvent* e) { keyFilter_->press(*e); }

void TForm1::keyReleaseEvent(QKeyEvent* e) { keyFilter_->release(*e); }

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
      // Every test is made on its own: a key bound to several controls presses all of them.
      for (int i = 0; i < 2; ++i) {
        const KeyBinding& k = battle.keys[i];
        if (key == k.up) battle.PressControl(i, Control::Up);
        if (key == k.down) battle.PressControl(i, Control::Down);
        if (key == k.left) battle.PressControl(i, Control::Left);
        if (key == k.right) battle.PressControl(i, Control::Right);
        if (key == k.bomb) battle.PressControl(i, Control::Bomb);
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
    const KeyBinding& k = battle.keys[i];
    if (key == k.up) battle.ReleaseControl(i, Control::Up);
    if (key == k.down) battle.ReleaseControl(i, Control::Down);
    if (key == k.left) battle.ReleaseControl(i, Control::Left);
    if (key == k.right) battle.ReleaseControl(i, Control::Right);
    if (key == k.bomb) battle.ReleaseControl(i, Control::Bomb);
  }
}

void TForm1::Timer1Timer() {
  battle.Tick();
  screen_->DrawFrame(battle);
}

void TForm1::TimerOgrTimer() {
  if (battle.ClockTick()) Timer2Timer();
}

void TForm1::Timer2Timer() {
  Timer1->stop();
  TimerOgr->stop();
  const int32_t band = battle.RoundOutcome();
  screenState = stRoundOver;
  screen_->DrawRoundBanner(band);
}

void TForm1::TimerMenuTimer() {
  TimerMenu->stop();
  // The menu comes after the start-up activation and its update check, however long the
  // window takes to reach the screen.
  if (!startUpActivated_) {
    menuWaitsForActivation_ = true;
    return;
  }
  Menuha();
  // The clock's font is looked up once the menu is on screen, long before a round needs it.
  QTimer::singleShot(0, this, [this] { screen_->WarmUpText(); });
  // A failure here escapes to the error box; the menu is already drawn and stays usable.
  sounds_->Prepare();
}

void TForm1::StartBattle() {
  battle.StartBattle();
  TimerOgr->start();
  Timer1->start();
  screen_->DrawHeader(battle);
}

void TForm1::Menuha() { screen_->Menuha(screenState, menuItem); }

void TForm1::ReadMini() { Panel1->ReadMini(BindingsFilePath()); }

void TForm1::WriteMini() { Panel1->WriteMini(BindingsFilePath()); }

void TForm1::PauseBanner() { screen_->DrawPauseBanner(); }

void TForm1::ShowSetupPanel() {
  Panel1->show();
  Panel1->Button1->setFocus();
}

void TForm1::Button1Click() {
  Panel1->hide();
  setFocus();
  // A refused write is shown, and the way back to the menu is completed all the same: the
  // panel is already gone, and staying in the controls state would leave no key working.
  try {
    WriteMini();
  } catch (const std::exception& e) {
    GameApplication::ShowError(QString::fromUtf8(e.what()));
  }
  screenState = stMenu;
}

void TForm1::Button2Click() {
  screenState = stMenu;
  Panel1->hide();
  setFocus();
}

void TForm1::Plaing(int32_t n) { sounds_->Plaing(n); }

}  // namespace zemblox
