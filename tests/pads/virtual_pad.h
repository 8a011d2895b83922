// Pads for the tests: SDL's virtual joysticks, driven by hand, plus a sink that records what the
// hub made of them.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pads/pad_hub.h"

namespace zemblox::test {

// Keeps SDL's controller subsystem up for the whole test, so pads can be plugged in before the
// hub starts; the hub's own start and stop are then counted on top of it.
struct ControllerSubsystem {
  ControllerSubsystem() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ok = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  }
  ~ControllerSubsystem() {
    if (ok) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  bool ok = false;
};

class VirtualPad {
 public:
  // A gamepad-typed virtual joystick gets SDL's standard mapping with button i and axis i being
  // the controller's button i and axis i. Any other type has no mapping until one is given.
  // Pads of one make share SDL's mapping and with it their name, so each test pad gets a make of
  // its own unless told.
  explicit VirtualPad(std::string name, SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                      uint16_t product = 0)
      : name_(std::move(name)) {
    static uint16_t nextProduct = 0x0100;
    if (product == 0) product = nextProduct++;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = Uint16(type);
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = 0x7a6d;
    desc.product_id = product;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = name_.c_str();
    desc.userdata = this;
    desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
      static_cast<VirtualPad*>(self)->rumbles.emplace_back(low, high);
      return 0;
    };
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
      ADD_FAILURE() << "cannot attach a virtual pad: " << SDL_GetError();
      return;
    }
    guid_ = SDL_JoystickGetDeviceGUID(index);
    joystick_ = SDL_JoystickOpen(index);
    if (!joystick_) ADD_FAILURE() << "cannot open the virtual pad: " << SDL_GetError();
    if (joystick_) id_ = SDL_JoystickInstanceID(joystick_);
  }
  ~VirtualPad() { Unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  // Takes effect at the hub's next poll, as a real pad's change would.
  void Button(SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
  }
  void Stick(int16_t x, int16_t y) {
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, x);
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, y);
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

  SDL_JoystickGUID Guid() const { return guid_; }
  std::string GuidText() const {
    char text[64];
    SDL_JoystickGetGUIDString(guid_, text, sizeof text);
    return text;
  }

  std::vector<std::pair<uint16_t, uint16_t>> rumbles;  // (low, high) as the pad was asked

 private:
  std::string name_;
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID id_ = -1;
  SDL_JoystickGUID guid_{};
};

struct Recorder {
  std::vector<PadEvent> events;
  PadHub::Sink Sink() {
    return [this](const PadEvent& e) { events.push_back(e); };
  }
  std::vector<PadEvent> Take() { return std::exchange(events, {}); }
};

inline const char* ControlName(Control c) {
  static const char* const names[] = {"Up", "Down", "Left", "Right", "Bomb"};
  return names[int(c)];
}

}  // namespace zemblox::test

namespace zemblox {
inline void PrintTo(const PadEvent& e, std::ostream* os) {
  static const char* const actions[] = {"MenuUp", "MenuDown", "Confirm", "Pause"};
  switch (e.kind) {
    case PadEvent::Kind::Press:
      *os << "Press(" << e.player << ", " << test::ControlName(e.control) << ")";
      break;
    case PadEvent::Kind::Release:
      *os << "Release(" << e.player << ", " << test::ControlName(e.control) << ")";
      break;
    case PadEvent::Kind::Action:
      *os << "Act(" << e.player << ", " << actions[int(e.action)] << ")";
      break;
    case PadEvent::Kind::PadsChanged:
      *os << "PadsChanged";
      break;
  }
}
}  // namespace zemblox
