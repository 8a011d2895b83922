// Linked into a test build of the game only: one SDL virtual pad inside the game's process,
// plugged, pressed and pulled out by the end-to-end tests through a named pipe, one command a
// line:
//   plug | plug-unmapped | unplug | button a|start|up|down|left|right 0|1 | stick X Y
// plug-unmapped plugs a joystick SDL has no mapping for, and writes its GUID to stderr as
// "virtual pad: guid GUID".
// The pipe's path comes from ZEMBLOX_E2E_PAD_PIPE; without it the build is the plain game. Each
// rumble the game asks of the pad is written to stderr as "virtual pad: rumble LOW HIGH", and a
// plugged pad that the game has opened as "virtual pad: taken" (or else "virtual pad: not taken").
// Like a real pad's device file, the virtual pad has a file that turns readable whenever the
// driver changes it (a pipe, handed to the game's pad hub), so the game wakes for it as it would
// for a real one; ZEMBLOX_E2E_PAD_NO_WAKE=1 leaves that out, as for a pad that must be polled.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "pads/pad_hub.h"

namespace {

class PipePad {
 public:
  PipePad() {
    const char* path = std::getenv("ZEMBLOX_E2E_PAD_PIPE");
    if (!path || !*path) return;
    // Read and write: the pipe then never reports an end between two of the test's writes.
    fd_ = open(path, O_RDWR);
    if (fd_ < 0) {
      std::perror("virtual pad: cannot open the pipe");
      return;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Joysticks started here, on the main thread and before the game: the game's own start of
    // its controller subsystem is then only counted on top.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
      std::fprintf(stderr, "virtual pad: %s\n", SDL_GetError());
      return;
    }
    const char* noWake = std::getenv("ZEMBLOX_E2E_PAD_NO_WAKE");
    if (!(noWake && *noWake == '1') && pipe2(wake_, O_NONBLOCK | O_CLOEXEC) == 0) {
      zemblox::PadHub::SetVirtualWakeFiles([this](int32_t) { return wake_[0]; });  // one pad at most
    }
    std::thread([this] { Run(); }).detach();
  }

 private:
  void Run() {
    std::string pending;
    char chunk[256];
    for (;;) {
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return;
      pending.append(chunk, size_t(n));
      for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
        Command(pending.substr(0, eol));
        pending.erase(0, eol + 1);
      }
    }
  }

  void Command(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "plug") {
      Plug(true);
    } else if (verb == "plug-unmapped") {
      Plug(false);
    } else if (verb == "unplug") {
      Unplug();
    } else if (verb == "button" && joystick_) {
      static const std::map<std::string, SDL_GameControllerButton> kButtons = {
          {"a", SDL_CONTROLLER_BUTTON_A},
          {"start", SDL_CONTROLLER_BUTTON_START},
          {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},
          {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
          {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
          {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT}};
      std::string name;
      int down = 0;
      in >> name >> down;
      if (const auto it = kButtons.find(name); it != kButtons.end()) {
        SDL_JoystickSetVirtualButton(joystick_, it->second, Uint8(down ? 1 : 0));
        Wake();
        Await([&] { return SDL_JoystickGetButton(joystick_, it->second) == (down ? 1 : 0); });
      }
    } else if (verb == "stick" && joystick_) {
      int x = 0, y = 0;
      in >> x >> y;
      SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, Sint16(x));
      SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, Sint16(y));
      Wake();
      Await([&] {
        return SDL_JoystickGetAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX) == Sint16(x) &&
               SDL_JoystickGetAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY) == Sint16(y);
      });
    }
    std::fprintf(stderr, "virtual pad: %s\n", line.c_str());
  }

  void Wake() {
    if (wake_[1] >= 0) (void)!write(wake_[1], "!", 1);
  }

  // A virtual pad's state reaches the game at the game's next poll: a press and a release set
  // before it would cancel out unseen, so each change waits until the game has read it.
  template <typename Seen>
  static void Await(Seen seen) {
    for (int i = 0; i < 400 && !seen(); ++i) SDL_Delay(5);
  }

  void Plug(bool mapped) {
    if (joystick_) return;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = mapped ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = 0x7a6d;
    desc.product_id = mapped ? 0x0e2e : 0x0e2f;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = mapped ? "Test Pad" : "Test Stick";
    desc.Rumble = [](void*, Uint16 low, Uint16 high) {
      std::fprintf(stderr, "virtual pad: rumble %u %u\n", unsigned(low), unsigned(high));
      return 0;
    };
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
      std::fprintf(stderr, "virtual pad: %s\n", SDL_GetError());
      return;
    }
    if (!mapped) {
      char guid[64];
      SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
      std::fprintf(stderr, "virtual pad: guid %s\n", guid);
    }
    joystick_ = SDL_JoystickOpen(index);
    if (!joystick_) return;
    id_ = SDL_JoystickInstanceID(joystick_);
    // A button pressed before the game has opened the pad would never reach it: the test waits
    // for this line before pressing anything.
    Await([this] { return SDL_GameControllerFromInstanceID(id_) != nullptr; });
    std::fprintf(stderr, "virtual pad: %s\n", SDL_GameControllerFromInstanceID(id_) ? "taken" : "not taken");
  }

  void Unplug() {
    if (!joystick_) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
        SDL_JoystickDetachVirtual(i);
        break;
      }
    }
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
  }

  int fd_ = -1;
  int wake_[2] = {-1, -1};
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID id_ = -1;
};

PipePad thePad;

}  // namespace
