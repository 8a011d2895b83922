#include "pads/pad_hub.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "sdl/sdl_library.h"

namespace zemblox {

StickHold StickDirections(int32_t x, int32_t y, int32_t deadZone) {
  const int64_t ax = std::abs(int64_t(x)), ay = std::abs(int64_t(y));
  const int64_t dz = std::max<int64_t>(deadZone, 0);
  StickHold hold;
  if (ax * ax + ay * ay <= dz * dz) return hold;
  // 4/7 is tan(29.7 degrees): a lean of up to about 30 degrees off an axis still counts as
  // straight along it, which keeps a thumb's natural wobble from turning a walk into a diagonal.
  const bool horizontal = 7 * ax > 4 * ay;
  const bool vertical = 7 * ay > 4 * ax;
  hold.left = horizontal && x < 0;
  hold.right = horizontal && x > 0;
  hold.up = vertical && y < 0;  // SDL's stick y grows downwards, as the arena's does
  hold.down = vertical && y > 0;
  return hold;
}

PadHub::PadHub(Sink sink, Options options) : sink_(std::move(sink)), options_(std::move(options)) {
  if (!options_.startLater) Start();
}

void PadHub::Start() {
  if (started_ || !Sdl().loaded) return;
  // Without a window of SDL's own, SDL would think the game is never in front and drop every
  // pad event; whether the game's window is active is our own flag instead.
  Sdl().SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // SDL's event subsystem would otherwise take Ctrl+C and SIGTERM for a queue event that nobody
  // acts on, and the game would no longer stop when asked to.
  Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Counted by SDL: the sound's own audio subsystem neither starts nor stops with this.
  if (Sdl().InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
  started_ = true;

  if (!options_.mappingsFolder.empty()) {
    const std::filesystem::path file =
        std::filesystem::path(options_.mappingsFolder) / "gamecontrollerdb.txt";
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) {
      mappingsLoaded_ =
          Sdl().GameControllerAddMappingsFromRW(Sdl().RWFromFile(file.string().c_str(), "rb"), 1);
    }
  }

  // SDL also queues an "added" event for each of these; opening them now keeps their order and
  // lets the game show the names before its first poll.
  const int count = Sdl().NumJoysticks();
  for (int i = 0; i < count; ++i) OpenPad(i);
  Deliver();
}

namespace {

PadHub::VirtualWakeFiles& VirtualWakeFilesOfProcess() {
  static PadHub::VirtualWakeFiles files;
  return files;
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Only an event device qualifies: the kernel queues on it what changed and nothing else. A raw
// HID device repeats the whole report many times a second and would wake the game for nothing.
int OpenWakeFile(SDL_GameController* controller, int32_t instance) {
  const char* path = Sdl().GameControllerPath ? Sdl().GameControllerPath(controller) : nullptr;
  if (path && std::strncmp(path, "/dev/input/event", 16) == 0)
    return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (!path && VirtualWakeFilesOfProcess()) {
    const int given = VirtualWakeFilesOfProcess()(instance);
    if (given >= 0) return ::fcntl(given, F_DUPFD_CLOEXEC, 0);
  }
  return -1;
}

}  // namespace

void PadHub::SetVirtualWakeFiles(VirtualWakeFiles files) { VirtualWakeFilesOfProcess() = std::move(files); }

std::vector<int> PadHub::WakeFiles() const {
  std::vector<int> files;
  for (const Pad& pad : pads_)
    if (pad.wakeFile >= 0) files.push_back(pad.wakeFile);
  return files;
}

bool PadHub::EveryPadWakes() const {
  return std::all_of(pads_.begin(), pads_.end(), [](const Pad& pad) { return pad.wakeFile >= 0; });
}

bool PadHub::Woken(int file) {
  Pad* pad = nullptr;
  for (Pad& p : pads_)
    if (p.wakeFile == file) pad = &p;
  if (!pad) return false;
  // What is read here is thrown away: SDL reads the same news from its own copy of the device.
  char chunk[1024];
  for (int i = 0; i < 64; ++i) {
    const ssize_t n = ::read(file, chunk, sizeof chunk);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    break;  // an end or an error: the device has gone, or the file is of no more use
  }
  // Still readable after 64 KB, or failing: the pad is looked at on the timer from now on.
  ::close(pad->wakeFile);
  pad->wakeFile = -1;
  return false;
}

PadHub::~PadHub() {
  for (Pad& pad : pads_)
    if (pad.wakeFile >= 0) ::close(pad.wakeFile);
  if (!started_) return;
  for (Pad& pad : pads_) Sdl().GameControllerClose(pad.controller);
  pads_.clear();
  Sdl().QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

PadHub::Pad* PadHub::FindPad(int32_t id) {
  for (Pad& pad : pads_)
    if (pad.id == id) return &pad;
  return nullptr;
}

const PadHub::Pad* PadHub::PadOf(int player) const {
  for (const Pad& pad : pads_)
    if (pad.player == player) return &pad;
  return nullptr;
}

bool PadHub::HasPad(int player) const { return PadOf(player) != nullptr; }

std::string PadHub::PadName(int player) const {
  const Pad* pad = PadOf(player);
  return pad ? pad->name : std::string();
}

void PadHub::OpenPad(int deviceIndex) {
  if (!Sdl().IsGameController(deviceIndex)) return;
  if (FindPad(Sdl().JoystickGetDeviceInstanceID(deviceIndex))) return;  // taken at start already
  SDL_GameController* controller = Sdl().GameControllerOpen(deviceIndex);
  if (!controller) return;
  Pad pad;
  pad.controller = controller;
  pad.id = Sdl().JoystickInstanceID(Sdl().GameControllerGetJoystick(controller));
  const char* name = Sdl().GameControllerName(controller);
  pad.name = name && *name ? name : "Gamepad";
  pad.dpadUp = Sdl().GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_UP);
  pad.dpadDown = Sdl().GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  pad.dpadLeft = Sdl().GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  pad.dpadRight = Sdl().GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  pad.south = Sdl().GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_A);
  pad.start = Sdl().GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_START);
  pad.stickX = Sdl().GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
  pad.stickY = Sdl().GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
  pad.wakeFile = OpenWakeFile(controller, pad.id);
  pads_.push_back(std::move(pad));
  FillFreePlayers();
  Emit(PadEvent::Changed());
}

void PadHub::ClosePad(int32_t id) {
  Pad* pad = FindPad(id);
  if (!pad) return;
  ReleaseAll(*pad);  // whatever SDL did or did not send on the way out, no figure keeps walking
  Sdl().GameControllerClose(pad->controller);
  if (pad->wakeFile >= 0) ::close(pad->wakeFile);
  pads_.erase(pads_.begin() + (pad - pads_.data()));
  FillFreePlayers();
  Emit(PadEvent::Changed());
}

// A free player goes to the pad that has waited longest; pads in use keep their players.
void PadHub::FillFreePlayers() {
  for (int player = 0; player < 2; ++player) {
    if (HasPad(player)) continue;
    for (Pad& pad : pads_) {
      if (pad.player >= 0) continue;
      pad.player = player;
      Sync(pad);
      break;
    }
  }
}

std::array<bool, kControlCount> PadHub::Wanted(const Pad& pad) const {
  std::array<bool, kControlCount> want{};
  if (!active_ || pad.player < 0) return want;
  const StickHold stick = StickDirections(pad.stickX, pad.stickY, options_.deadZone);
  want[size_t(Control::Up)] = pad.dpadUp || stick.up;
  want[size_t(Control::Down)] = pad.dpadDown || stick.down;
  want[size_t(Control::Left)] = pad.dpadLeft || stick.left;
  want[size_t(Control::Right)] = pad.dpadRight || stick.right;
  want[size_t(Control::Bomb)] = pad.south;
  return want;
}

// Turns the pad's state into releases and presses of what changed. Releases go first, so that a
// stick swung across from one side to the other lets go before it takes hold. When a horizontal
// and a vertical press come together, the axis the stick leans further along is pressed last and
// so takes precedence, exactly as the later of two keys would.
void PadHub::Sync(Pad& pad) {
  pad.stickMoved = false;
  const std::array<bool, kControlCount> want = Wanted(pad);
  for (int c = 0; c < kControlCount; ++c) {
    if (pad.pressed[size_t(c)] && !want[size_t(c)]) {
      pad.pressed[size_t(c)] = false;
      Emit(PadEvent::Release(pad.player, Control(c)));
    }
  }
  auto fresh = [&](Control c) { return want[size_t(c)] && !pad.pressed[size_t(c)]; };
  const bool verticalLast = std::abs(pad.stickY) > std::abs(pad.stickX);
  const Control order[2][kControlCount] = {
      {Control::Up, Control::Down, Control::Left, Control::Right, Control::Bomb},
      {Control::Left, Control::Right, Control::Up, Control::Down, Control::Bomb}};
  for (Control c : order[verticalLast ? 1 : 0]) {
    if (!fresh(c)) continue;
    pad.pressed[size_t(c)] = true;
    Emit(PadEvent::Press(pad.player, c));
  }
}

void PadHub::ReleaseAll(Pad& pad) {
  for (int c = 0; c < kControlCount; ++c) {
    if (!pad.pressed[size_t(c)]) continue;
    pad.pressed[size_t(c)] = false;
    Emit(PadEvent::Release(pad.player, Control(c)));
  }
}

void PadHub::Poll() {
  if (!started_) return;
  // This poll's pumping of SDL stops any buzz whose time is up.
  if (rumbleUntilMs_ >= 0 && NowMs() >= rumbleUntilMs_) rumbleUntilMs_ = -1;
  SDL_Event event;
  // The hub is the one reader of SDL's queue: sound never looks at it. Everything else that
  // lands there (joystick twins of the controller events, audio devices) is dropped here so the
  // queue stays empty.
  while (Sdl().PollEvent(&event)) {
    switch (event.type) {
      case SDL_CONTROLLERDEVICEADDED:
        OpenPad(event.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        ClosePad(event.cdevice.which);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        Pad* pad = FindPad(event.cbutton.which);
        if (!pad) break;
        if (pad->stickMoved) Sync(*pad);  // the stick moved before this button did
        const bool down = event.cbutton.state == SDL_PRESSED;
        bool* button = nullptr;
        switch (event.cbutton.button) {
          case SDL_CONTROLLER_BUTTON_DPAD_UP:
            button = &pad->dpadUp;
            break;
          case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            button = &pad->dpadDown;
            break;
          case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            button = &pad->dpadLeft;
            break;
          case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            button = &pad->dpadRight;
            break;
          case SDL_CONTROLLER_BUTTON_A:
            button = &pad->south;
            break;
          case SDL_CONTROLLER_BUTTON_START:
            button = &pad->start;
            break;
          default:
            break;
        }
        // SDL repeats a controller's events when its controller part is restarted while the
        // joystick part stays up; only a real change of a button counts.
        if (!button || *button == down) break;
        *button = down;
        Sync(*pad);
        // The control first, the screen action after it: a Confirm that starts a round must not
        // be followed by a bomb press landing in that round.
        if (down && active_ && pad->player >= 0) {
          switch (event.cbutton.button) {
            case SDL_CONTROLLER_BUTTON_DPAD_UP:
              Emit(PadEvent::Act(pad->player, PadAction::MenuUp));
              break;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
              Emit(PadEvent::Act(pad->player, PadAction::MenuDown));
              break;
            case SDL_CONTROLLER_BUTTON_A:
              Emit(PadEvent::Act(pad->player, PadAction::Confirm));
              break;
            case SDL_CONTROLLER_BUTTON_START:
              Emit(PadEvent::Act(pad->player, PadAction::Pause));
              break;
            default:
              break;
          }
        }
        break;
      }
      case SDL_CONTROLLERAXISMOTION: {
        Pad* pad = FindPad(event.caxis.which);
        if (!pad) break;
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
          pad->stickX = event.caxis.value;
        } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
          pad->stickY = event.caxis.value;
        } else {
          break;
        }
        // SDL reports the two axes of one movement one after the other; the stick is judged
        // once all of a poll's motion is in, so a diagonal counts as one move, not two.
        pad->stickMoved = true;
        break;
      }
      default:
        break;
    }
  }
  for (Pad& pad : pads_)
    if (pad.stickMoved) Sync(pad);
  Deliver();
}

void PadHub::SetWindowActive(bool active) {
  if (active == active_) return;
  active_ = active;
  for (Pad& pad : pads_) Sync(pad);
  Deliver();
}

void PadHub::SwapPlayers() {
  if (pads_.empty()) return;
  // Both let go first: for a moment neither player holds anything a pad pressed.
  for (Pad& pad : pads_) ReleaseAll(pad);
  for (Pad& pad : pads_)
    if (pad.player >= 0) pad.player = 1 - pad.player;
  for (Pad& pad : pads_) Sync(pad);
  Emit(PadEvent::Changed());
  Deliver();
}

void PadHub::RepressHeld() {
  // Directions only: the button that confirmed the next round is often still down, and it
  // must not drop a bomb on the first tick.
  for (Pad& pad : pads_) {
    for (Control c : {Control::Up, Control::Down, Control::Left, Control::Right})
      pad.pressed[size_t(c)] = false;
    Sync(pad);
  }
  Deliver();
}

bool PadHub::Rumble(int player, uint16_t strength, uint32_t milliseconds) {
  const Pad* pad = PadOf(player);
  if (!pad) return false;
  if (Sdl().GameControllerRumble(pad->controller, strength, strength, milliseconds) != 0) return false;
  rumbleUntilMs_ = std::max(rumbleUntilMs_, NowMs() + int64_t(milliseconds));
  return true;
}

// Events are handed out only once the hub's own state is settled, so a sink that calls back into
// the hub (a swap from the setup panel, a rumble on a death) finds it consistent; what such a
// call emits joins the queue being delivered, in order.
void PadHub::Deliver() {
  if (delivering_) return;
  delivering_ = true;
  for (size_t i = 0; i < pending_.size(); ++i) {
    const PadEvent event = pending_[i];
    if (sink_) sink_(event);
  }
  pending_.clear();
  delivering_ = false;
}

}  // namespace zemblox
