// Gamepads through SDL's GameController API, turned into the same logical controls the keys press.
// The hub owns no thread and no timer: the game calls Poll() from a timer it already runs, and
// everything the pads did since the last call comes out through the sink, in order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "battle/battle.h"

struct _SDL_GameController;

namespace zemblox {

// What a pad asks of the screens, beside steering: the game decides per screen what each means
// (the menu moves its frame, the round-over screen takes Confirm and Pause as Enter, and so on).
enum class PadAction : int32_t { MenuUp = 0, MenuDown, Confirm, Pause };

struct PadEvent {
  enum class Kind : int32_t {
    Press,        // player's control went down
    Release,      // player's control came up
    Action,       // a screen action by the player's pad
    PadsChanged,  // a pad came, went or changed player: names per player may differ now
  };
  Kind kind = Kind::PadsChanged;
  int player = -1;  // 0 or 1; -1 for PadsChanged
  Control control = Control::Up;
  PadAction action = PadAction::MenuUp;
  friend bool operator==(const PadEvent&, const PadEvent&) = default;

  static PadEvent Press(int who, Control c) { return {Kind::Press, who, c, PadAction::MenuUp}; }
  static PadEvent Release(int who, Control c) { return {Kind::Release, who, c, PadAction::MenuUp}; }
  static PadEvent Act(int who, PadAction a) { return {Kind::Action, who, Control::Up, a}; }
  static PadEvent Changed() { return {}; }
};

// The directions a stick position holds. Inside the round dead zone nothing is held; outside it
// each axis counts when the stick leans within 60 degrees of it, so a stick pushed roughly
// straight holds one direction, and only a real diagonal holds two.
struct StickHold {
  bool up = false, down = false, left = false, right = false;
  friend bool operator==(const StickHold&, const StickHold&) = default;
};
StickHold StickDirections(int32_t x, int32_t y, int32_t deadZone);

constexpr int32_t kDefaultStickDeadZone = 8000;  // of 32767: what a worn stick rests within

class PadHub {
 public:
  using Sink = std::function<void(const PadEvent&)>;

  struct Options {
    std::string mappingsFolder;  // where an extra gamecontrollerdb.txt may lie; empty: none
    int32_t deadZone = kDefaultStickDeadZone;
    // Leaves SDL alone until Start(): a game opens it once its window is on screen.
    bool startLater = false;
  };

  // Starts at once unless the options say later. The window counts as inactive until told
  // otherwise.
  PadHub(Sink sink, Options options);
  explicit PadHub(Sink sink) : PadHub(std::move(sink), Options{}) {}
  ~PadHub();
  PadHub(const PadHub&) = delete;
  PadHub& operator=(const PadHub&) = delete;

  // Opens SDL and starts its controller subsystem (and with it, counted, joysticks and events)
  // and nothing else. Pads already plugged in are taken at once, in the order SDL found them.
  // Once only; until then the hub has no pads and Poll does nothing.
  void Start();

  // False when SDL could not start its controller subsystem: the hub then stays silent.
  bool Started() const { return started_; }
  // Mappings read from the folder's gamecontrollerdb.txt: -1 when there was none to read.
  int MappingsLoaded() const { return mappingsLoaded_; }

  // Reads what SDL has queued since the last call. Cheap when nothing happened.
  void Poll();

  // Pads steer and act only while the game's window is active (PadsChanged comes regardless, so
  // the setup panel stays right). Going inactive releases everything the pads held; coming back
  // presses what they hold at that moment.
  void SetWindowActive(bool active);
  bool WindowActive() const { return active_; }

  bool HasPad(int player) const;
  std::string PadName(int player) const;  // empty when no pad steers that player
  int ConnectedPads() const { return int(pads_.size()); }

  // Trades the players of the two pads (or moves a lone pad to the other player). Holds until a
  // pad is unplugged.
  void SwapPlayers();

  // Presses again what the pads hold, as a key's auto-repeat would: for the moment a round
  // starts or resumes, since presses outside a round set nothing.
  void RepressHeld();

  // A short buzz on the player's pad; false when there is no pad or it cannot rumble.
  bool Rumble(int player, uint16_t strength = 0xC000, uint32_t milliseconds = 250);
  // SDL stops a buzz at the first poll after its time is up: until then the pads want polling.
  bool RumbleRunning() const { return rumbleUntilMs_ >= 0; }

  // Files that turn readable when a pad has something new: each pad's own input device opened
  // a second time, read by the hub alone. A game that watches them need not look at those pads
  // on a timer, only poll when one turns readable (SDL still reads the device on its own). Pads
  // without one (pads SDL reads through a raw HID channel, which reports many times a second
  // whether anything changed or not, and SDL's virtual pads) still need a timer.
  std::vector<int> WakeFiles() const;
  bool EveryPadWakes() const;
  // Reads away what made the file readable. When the device has gone (or the file fails), the
  // file is closed and its pad is polled like one without: false then.
  bool Woken(int file);
  // Virtual pads have no device; whoever drives them may give each a file of its own, which the
  // hub duplicates. The function gets SDL's instance id and answers -1 for none.
  using VirtualWakeFiles = std::function<int(int32_t instance)>;
  static void SetVirtualWakeFiles(VirtualWakeFiles files);

 private:
  struct Pad {
    _SDL_GameController* controller = nullptr;
    int32_t id = -1;  // SDL's instance id
    std::string name;
    int player = -1;
    bool dpadUp = false, dpadDown = false, dpadLeft = false, dpadRight = false, south = false, start = false;
    int32_t stickX = 0, stickY = 0;
    bool stickMoved = false;                    // the stick has moved since it was last turned into controls
    std::array<bool, kControlCount> pressed{};  // presses sent to the player and not yet released
    int wakeFile = -1;                          // see WakeFiles; -1: none
  };

  void OpenPad(int deviceIndex);
  void ClosePad(int32_t id);
  Pad* FindPad(int32_t id);
  const Pad* PadOf(int player) const;
  void FillFreePlayers();
  std::array<bool, kControlCount> Wanted(const Pad& pad) const;
  void Sync(Pad& pad);
  void ReleaseAll(Pad& pad);
  void Emit(const PadEvent& event) { pending_.push_back(event); }
  void Deliver();

  Sink sink_;
  Options options_;
  bool started_ = false;
  int mappingsLoaded_ = -1;
  bool active_ = false;
  std::vector<Pad> pads_;  // in order of appearance
  std::vector<PadEvent> pending_;
  bool delivering_ = false;
  int64_t rumbleUntilMs_ = -1;  // SDL's clock; -1: no buzz waiting to be stopped
};

}  // namespace zemblox
