#include "app/main.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>
#include <chrono>

#include "app/computer_bar.h"
#include "app/error_trap.h"
#include "app/image_view.h"
#include "app/pad_watch.h"
#include "app/replay_player.h"
#include "app/window_zoom.h"
#include "audio/sound.h"
#include "controls/bindings_file.h"
#include "controls/key_codes.h"
#include "controls/oko.h"
#include "controls/setup_panel.h"
#include "desktop/game_folders.h"
#include "desktop/game_settings.h"
#include "game/match_recorder.h"
#include "game/round_random.h"
#include "game/virtual_keys.h"
#include "pads/game_pads.h"
#include "render/screen.h"
#include "replay/replay_format.h"
#include "update/prov_update.h"
#include "zemblox_version.h"

namespace zemblox {
namespace {

// The live game's round seeds: one generator, seeded once from the clock at start-up.
GameMachine::SeedSource ClockSeeds() {
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  return [generator = RoundRandom(static_cast<uint64_t>(now))]() mutable { return generator.Next(); };
}

// A watched match's keys go under the game's picture, never over it: the window grows by this
// much while they are shown. The game itself keeps its fixed size and uses the bottom strip.
constexpr int kFooterHeight = 30;
// How much of a round the instant replay shows, in ticks: five seconds.
constexpr uint32_t kInstantReplayTicks = 167;

}  // namespace

TForm1::TForm1(QWidget* parent, GameMachine::SeedSource seeds, QString replayFile)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      machine_(*this, seeds ? std::move(seeds) : ClockSeeds()),
      replayFile_(std::move(replayFile)) {
  setWindowTitle(QString::fromUtf8(kWindowCaption));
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

  Panel1 = new SetupPanel(machine_.battle().keys, this);
  Panel1->setAutoFillBackground(true);  // it lies over the menu picture, not beside it
  Panel1->hide();
  connect(Panel1->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Panel1->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);

  Computer = new ComputerBar(this, Panel1);
  Computer->setGeometry(ComputerBar::kPictureRect);

  zoom_ = new WindowZoom(this, Image1, Panel1, Panel1->geometry());
  zoom_->AddOverlay(Computer, ComputerBar::kPictureRect);
  zoom_->SetRememberZoom(&RememberZoom);

  // Outside a round the pads are looked at seldom, so a game left in its menu stays asleep.
  TimerPads = new QTimer(this);
  TimerPads->setTimerType(Qt::CoarseTimer);
  connect(TimerPads, &QTimer::timeout, this, &TForm1::TimerPadsTimer);
  // SDL is opened once the menu is on screen (see TimerMenuTimer), not before the window shows.
  pads_ = std::make_unique<GamePads>(
      machine_,
      PadHub::Options{.mappingsFolder = GameFoldersOfThisProcess().config.string(), .startLater = true},
      [this] { PadsChanged(); });
  connect(Panel1->SwapPads, &QPushButton::clicked, this, [this] { pads_->hub().SwapPlayers(); });
  // Pads that can say when they have news wake the game themselves outside a round.
  padWatch_ = new PadWatch(
      pads_->hub(), [this] { TimerPadsTimer(); }, this);
  PadsChanged();

  // Keys arrive through the filter that turns X11's auto-repeat back into one long press.
  keyFilter_ = new KeyFilter(this);
  connect(keyFilter_, &KeyFilter::keyDown, this, &TForm1::KeyGoesDown);
  connect(keyFilter_, &KeyFilter::keyUp, this, &TForm1::KeyGoesUp);
  // The panel's buttons have the keyboard while it is shown; their keys are watched too.
  Panel1->Button1->installEventFilter(this);
  Panel1->Button2->installEventFilter(this);

  sounds_ = std::make_unique<SoundChannels>();

  // Every match goes to the replays folder as it is played.
  recorder_ = std::make_unique<MatchRecorder>(machine_, GameFoldersOfThisProcess().replaysFolder().string(),
                                              kVersion);
  machine_.SetObserver(recorder_.get());
  player_ = new ReplayPlayer(*this, this);
  connect(player_, &ReplayPlayer::statusChanged, this, &TForm1::UpdateFooter);
  connect(player_, &ReplayPlayer::finished, this, &TForm1::ReplayFinished);
  footer_ = new QLabel(this);
  footer_->setGeometry(0, kClientHeight, kClientWidth, kFooterHeight);
  footer_->hide();
  zoom_->SetFooter(footer_, kFooterHeight);

  FormCreate();
}

// The panel holds the machine's bindings and Image1 the screen's picture: both go before the
// members they point into, not afterwards with the rest of the children.
TForm1::~TForm1() {
  machine_.SetPilot(0, nullptr);
  machine_.SetPilot(1, nullptr);
  const QObjectList children = this->children();
  for (QObject* child : children) delete child;
}

void TForm1::FormCreate() {
  screen_ = std::make_unique<Screen>();
  screen_->SetPresent([this](const QRegion& changed) { Image1->Present(changed); });
  screen_->SetFooterNotes(QStringLiteral("Ctrl +/-  масштаб"), QStringLiteral("F11  весь экран"));
  Image1->setPicture(&screen_->windowImage());
}

void TForm1::PrepareWhileMapping() { screen_->ReadPicturesNow(); }

const QImage& TForm1::windowImage() const { return screen_->windowImage(); }

bool TForm1::event(QEvent* e) {
  // Pads count only while the window is in front; a modal dialog of ours takes it away too.
  if (pads_ && (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate)) {
    pads_->hub().SetWindowActive(e->type() == QEvent::WindowActivate);
    PacePads();
  }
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
  if (WatchKeys(watched, e)) return true;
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

void TForm1::keyPressEvent(QKeyEvent* e) {
  if (textTaker && textTaker(*e)) return;
  // The zoom keys act beside the game's own handling, which ignores them where they act.
  zoom_->KeyPressed(*e, VirtualKey(*e), machine_.screenState(), [this] {
    // In the menu the next match's keys are those of the file; later, those in play.
    if (machine_.screenState() != stMenu) return machine_.battle().keys;
    KeyBindings keys{};
    KeyCaptions captions;
    zemblox::ReadMini(BindingsFilePath(), keys, captions);
    return keys;
  });
  keyFilter_->press(*e);
}

bool TForm1::WatchKeys(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
  const bool button = watched == Panel1->Button1 || watched == Panel1->Button2;
  if (!button && (!fOko || watched != fOko)) return false;
  auto* key = static_cast<QKeyEvent*>(e);
  if (e->type() == QEvent::KeyRelease) {
    keyFilter_->release(*key);
    return false;
  }
  keyFilter_->press(*key);
  // A held Enter (the one that opened the panel, say) must not press a button by its repeats.
  return button && lastPressRepeated_ && VirtualKey(*key) == VK_RETURN;
}

void TForm1::KeyGoesDown(uint16_t key, bool repeat) {
  lastPressRepeated_ = repeat;
  if (machine_.screenState() == stControls)
    machine_.KeyObserved(key, true);
  else
    FormKeyDown(key, repeat);
}

void TForm1::KeyGoesUp(uint16_t key) {
  if (machine_.screenState() == stControls)
    machine_.KeyObserved(key, false);
  else
    FormKeyUp(key);
}

void TForm1::keyReleaseEvent(QKeyEvent* e) { keyFilter_->release(*e); }

void TForm1::FormKeyDown(uint16_t key, bool autoRepeat) {
  if (player_->active()) {
    // A watched match has the keyboard; under the instant replay the game waits on its banner.
    if (!autoRepeat) player_->KeyDown(key);
    return;
  }
  if (machine_.screenState() == stRoundOver && key == instantReplayKey() && recorder_->HasRound() &&
      recorder_->round().finished) {
    if (!autoRepeat)
      player_->PlayRoundEnd(recorder_->round(), recorder_->roundStartState(), kInstantReplayTicks);
    return;
  }
  if (keyTaker && keyTaker(key, autoRepeat)) return;
  machine_.KeyDown(key, autoRepeat);
  pads_->Settle();
}

// Releases reach the game even under the instant replay: a key let go must not stay held.
void TForm1::FormKeyUp(uint16_t key) {
  if (player_->watchingMatch()) return;
  if (keyReleased) keyReleased(key);
  machine_.KeyUp(key);
}

uint16_t TForm1::instantReplayKey() const {
  static constexpr uint16_t kCandidates[] = {VK_BACK,   VK_TAB,    VK_INSERT, VK_HOME,   VK_END,
                                             VK_DELETE, VK_PRIOR,  VK_NEXT,   VK_F1 + 1, VK_F1 + 2,
                                             VK_F1 + 3, VK_F1 + 4, VK_F1 + 5};
  const KeyBindings& keys = machine_.battle().keys;
  for (uint16_t key : kCandidates) {
    bool bound = false;
    for (const KeyBinding& k : keys)
      bound = bound || key == k.up || key == k.down || key == k.left || key == k.right || key == k.bomb;
    if (!bound) return key;
  }
  return VK_F1 + 6;  // ten bindings cannot take all thirteen above
}

QString TForm1::footerText() const { return player_->watchingMatch() ? player_->Status() : QString(); }

QString TForm1::stripHint() const {
  if (player_->watchingMatch()) return {};
  if (player_->active()) return player_->Status().replace(QLatin1Char('\n'), QStringLiteral("  "));
  if (machine_.screenState() == stRoundOver && recorder_->HasRound() && recorder_->round().finished)
    return KeyName(instantReplayKey()) + QStringLiteral(" — повтор последних 5 секунд раунда");
  return {};
}

void TForm1::UpdateFooter() {
  Image1->setStripText(stripHint());
  const QString text = footerText();
  if (text.isEmpty()) {
    if (!footer_->isHidden()) {
      footer_->hide();
      zoom_->FooterChanged();
    }
    return;
  }
  footer_->setText(text);
  if (footer_->isHidden()) {
    // Its look comes with its first showing: a style sheet brings Qt's style sheet machinery
    // into memory, which a game that never shows a replay does without.
    if (footer_->styleSheet().isEmpty())
      footer_->setStyleSheet(QStringLiteral("background: #000838; color: white; padding: 0 3px;"));
    footer_->show();
    zoom_->FooterChanged();
  }
}

void TForm1::PlayReplayFile() {
  const QString file = std::exchange(replayFile_, QString());
  try {
    player_->PlayMatch(replay::ReadReplayFile(QFile::encodeName(file).toStdString(), kVersion));
  } catch (const std::exception& e) {
    GameApplication::ShowError(file + QStringLiteral(": ") + QString::fromUtf8(e.what()));
  }
}

// Back to the menu after a watched match. An instant replay has drawn the round's last picture
// and its banner again by itself.
void TForm1::ReplayFinished() {
  if (machine_.screenState() == stMenu) machine_.Menuha();
  UpdateFooter();
}

void TForm1::Timer1Timer() {
  if (!pads_->PollBeforeTick()) return;
  machine_.BattleTick();
  pads_->Settle();
}
void TForm1::TimerOgrTimer() {
  machine_.ClockTick();
  pads_->Settle();
}
void TForm1::TimerPadsTimer() {
  pads_->Poll();
  PacePads();  // a buzz stopped, a pad's wake file gone: the timer may slow down or hurry up
}

// In a round the battle tick polls the pads, if there are any. Otherwise the coarse timer does,
// and the pads that can wake the game (listened to outside a round while the window is in
// front) let it sleep longer.
void TForm1::PacePads() {
  if (!pads_ || !padWatch_) return;
  const bool inRound = Timer1->isActive();
  padWatch_->Listen(!inRound && pads_->hub().WindowActive());
  if (inRound && pads_->TickPolls()) {
    TimerPads->stop();
    return;
  }
  const int interval = pads_->IdleIntervalMs();
  if (!TimerPads->isActive() || TimerPads->interval() != interval) TimerPads->start(interval);
}

void TForm1::PadsChanged() {
  if (!pads_) return;  // pads found while the hub starts: shown once it is in place
  const PadHub& hub = pads_->hub();
  Panel1->SetPadNames(QString::fromStdString(hub.PadName(0)), QString::fromStdString(hub.PadName(1)));
  if (padWatch_) padWatch_->Refresh();
  PacePads();
}
void TForm1::Timer2Timer() { machine_.EndRound(); }
void TForm1::StartBattle() { machine_.StartBattle(); }
void TForm1::Menuha() { machine_.Menuha(); }

void TForm1::SetComputer(const ComputerChoice& choice) {
  computer_ = choice;
  // The machine lets go of all the old pilot held before the pilot goes.
  machine_.SetPilot(0, nullptr);
  machine_.SetPilot(1, nullptr);
  computerPilot_.reset();
  if (!choice.on()) return;
  // The computer's own dice: its presses are recorded, so no replay needs its seed.
  const auto seed =
      static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  const bot::SteeringKind kind = choice.level == bot::Level::Easy   ? bot::SteeringKind::Easy
                                 : choice.level == bot::Level::Hard ? bot::SteeringKind::Hard
                                                                    : bot::SteeringKind::Normal;
  computerPilot_ = bot::MakeSteering(kind, choice.player, seed, machine_.PilotPress(choice.player));
  machine_.SetPilot(choice.player, computerPilot_.get());
}

// "Готово" keeps the computer's line with the keys: in play from now on and in the settings
// file, when it differs from what the file says (a player who never touched it gets no file).
// A file that cannot be written leaves the choice in play for this run.
void TForm1::Button1Click() {
  SetComputer(Computer->choice());
  const GameFolders folders = GameFoldersOfThisProcess();
  const std::filesystem::path file = folders.settingsFile();
  GameSettings settings = GameSettings::Load(file);
  if (ComputerChoiceIn(settings) != computer_ && PrepareFolderOf(folders, file)) {
    PutComputerChoice(settings, computer_);
    settings.Save(file);
  }
  machine_.PanelConfirmed();
}
void TForm1::Button2Click() { machine_.PanelCancelled(); }

void TForm1::TimerMenuTimer() {
  TimerMenu->stop();
  // The menu comes after the start-up activation and its update check, however long the
  // window takes to reach the screen.
  if (!startUpActivated_) {
    menuWaitsForActivation_ = true;
    return;
  }
  machine_.StartUpTick();
  // The clock's font is looked up once the menu is on screen, long before a round needs it.
  QTimer::singleShot(0, this, [this] { screen_->WarmUpText(); });
  // So are the pads, with the SDL library beneath them.
  QTimer::singleShot(0, this, [this] { pads_->Start(); });
  if (afterStartUp) afterStartUp();
  if (!replayFile_.isEmpty()) PlayReplayFile();
}

QTimer* TForm1::TimerOf(BattleTimer timer) const { return timer == BattleTimer::Tick ? Timer1 : TimerOgr; }
// Starting or stopping the battle tick changes who looks at the pads (see PacePads).
void TForm1::StartTimer(BattleTimer timer) {
  TimerOf(timer)->start();
  if (timer == BattleTimer::Tick) PacePads();
}
void TForm1::StopTimer(BattleTimer timer) {
  TimerOf(timer)->stop();
  if (timer == BattleTimer::Tick) PacePads();
}

void TForm1::DrawHeader(const BattleState& battle) {
  screen_->DrawHeader(battle);
  UpdateFooter();
}
void TForm1::DrawFrame(const BattleState& battle) { screen_->DrawFrame(battle); }
void TForm1::DrawRoundBanner(int32_t band) {
  screen_->DrawRoundBanner(band);
  UpdateFooter();
}
void TForm1::DrawPauseBanner() { screen_->DrawPauseBanner(); }
void TForm1::DrawMenu(MenuPicture picture, int32_t menuItem) {
  screen_->Menuha(picture, menuItem);
  if (afterMenu) afterMenu(picture);
  UpdateFooter();
}

void TForm1::Plaing(int32_t n) { sounds_->Plaing(n); }
// A failure here escapes to the error box; the menu is already drawn and stays usable.
void TForm1::PrepareSounds() { sounds_->Prepare(); }

KeyBindings TForm1::ReadMini() {
  Panel1->ReadMini(BindingsFilePath());
  return machine_.battle().keys;
}

void TForm1::WriteMini(const KeyBindings& keys) {
  try {
    zemblox::WriteMini(BindingsFilePath(), keys, Panel1->Captions());
  } catch (const std::exception& e) {
    GameApplication::ShowError(QString::fromUtf8(e.what()));
  }
}

void TForm1::ShowSetupPanel() {
  // Keys let go in the capture dialog count as let go.
  if (fOko) fOko->installEventFilter(this);
  Computer->SetChoice(computer_);
  Panel1->show();
  Computer->show();
  Panel1->Button1->setFocus();
}

void TForm1::HideSetupPanel() {
  Computer->hide();
  Panel1->hide();
  setFocus();
}

void TForm1::Quit() {
  recorder_->Close();
  close();
}

}  // namespace zemblox
