// The hub against SDL's virtual pads: who steers whom, what a pad's buttons and stick become,
// and that the pads never touch the sound's share of SDL.
#include "pads/pad_hub.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "tests/pads/virtual_pad.h"

namespace zemblox::test {
namespace {

using E = PadEvent;
constexpr auto kA = SDL_CONTROLLER_BUTTON_A;
constexpr auto kStart = SDL_CONTROLLER_BUTTON_START;
constexpr auto kUp = SDL_CONTROLLER_BUTTON_DPAD_UP;
constexpr auto kDown = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
constexpr auto kLeft = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
constexpr auto kRight = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;

class HubTestBase : public ::testing::Test {
 protected:
  void Start(PadHub::Options options = {}, bool active = true) {
    hub = std::make_unique<PadHub>(recorder.Sink(), std::move(options));
    ASSERT_TRUE(hub->Started()) << SDL_GetError();
    hub->SetWindowActive(active);
    recorder.Take();
  }
  std::vector<PadEvent> Poll() {
    hub->Poll();
    return recorder.Take();
  }

  Recorder recorder;
  std::unique_ptr<PadHub> hub;
};

// SDL held up by the test, so that pads can be there before the hub starts.
class PadHubTest : public HubTestBase {
 protected:
  void SetUp() override { ASSERT_TRUE(sdl.ok) << SDL_GetError(); }
  ControllerSubsystem sdl;
};

// The hub alone starts and stops SDL's pads: pads come after it.
class BareHubTest : public HubTestBase {};

TEST(StickDirections, DeadZoneAndLeanTable) {
  struct Row {
    int32_t x, y;
    StickHold hold;  // up, down, left, right
  };
  const Row rows[] = {
      {0, 0, {}},
      {5000, -5000, {}},                         // a resting wobble, inside the round dead zone
      {0, -7999, {}},                            // just inside
      {0, -8001, {true, false, false, false}},   // just outside
      {6000, 6000, {false, true, false, true}},  // diagonal, 8485 from the centre: outside
      {32767, 0, {false, false, false, true}},
      {-32768, 0, {false, false, true, false}},
      {0, 32767, {false, true, false, false}},
      {-9000, -20000, {true, false, false, false}},  // 24 degrees off straight up: still up
      {-12000, -20000, {true, false, true, false}},  // 31 degrees off: up and left
      {-20000, -20000, {true, false, true, false}},
      {25000, 18000, {false, true, false, true}},
      {30000, 10000, {false, false, false, true}},
      {-32768, -32768, {true, false, true, false}},  // the extreme corner does not overflow
  };
  for (const Row& row : rows) {
    const StickHold got = StickDirections(row.x, row.y, kDefaultStickDeadZone);
    EXPECT_EQ(got, row.hold) << "stick at (" << row.x << ", " << row.y << ") held up " << got.up << " down "
                             << got.down << " left " << got.left << " right " << got.right;
  }
}

// A stick moved step by step, fed into a player as the hub's presses and releases: the axis of
// the latest press leads, a release hands the lead to the other axis, as with keys.
TEST_F(PadHubTest, StickPressesAndReleasesWithKeyPrecedence) {
  VirtualPad pad("Stick pad");
  Start();
  Battle battle([](int32_t) { return 0; }, [](int32_t) {});
  battle.players[0].alive = true;
  struct Step {
    int16_t x, y;
    std::vector<PadEvent> events;
    bool verticalFirst;
  };
  const Step steps[] = {
      {5000, -5000, {}, false},
      {0, -20000, {E::Press(0, Control::Up)}, true},
      {-9000, -20000, {}, true},
      {-20000, -20000, {E::Press(0, Control::Left)}, false},
      {-20000, 0, {E::Release(0, Control::Up)}, false},
      {20000, 0, {E::Release(0, Control::Left), E::Press(0, Control::Right)}, false},
      {0, 0, {E::Release(0, Control::Right)}, true},
      // From the centre straight into a diagonal: the axis leaned on more is pressed last.
      {-18000, 25000, {E::Press(0, Control::Left), E::Press(0, Control::Down)}, true},
      {0, 0, {E::Release(0, Control::Down), E::Release(0, Control::Left)}, true},
      {25000, 18000, {E::Press(0, Control::Down), E::Press(0, Control::Right)}, false},
      {-25000,
       -18000,
       {E::Release(0, Control::Down), E::Release(0, Control::Right), E::Press(0, Control::Up),
        E::Press(0, Control::Left)},
       false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "stick to (" << step.x << ", " << step.y << ")");
    pad.Stick(step.x, step.y);
    const std::vector<PadEvent> events = Poll();
    EXPECT_EQ(events, step.events);
    for (const PadEvent& e : events) {
      if (e.kind == E::Kind::Press) battle.PressControl(e.player, e.control);
      if (e.kind == E::Kind::Release) battle.ReleaseControl(e.player, e.control);
    }
    const StickHold want = StickDirections(step.x, step.y, kDefaultStickDeadZone);
    const Player& p = battle.players[0];
    EXPECT_EQ((StickHold{p.holdUp, p.holdDown, p.holdLeft, p.holdRight}), want);
    EXPECT_EQ(p.verticalFirst, step.verticalFirst);
  }
}

// The D-pad and the stick steer together: a direction is held while either holds it.
TEST_F(PadHubTest, DpadAndStickHoldOneDirectionTogether) {
  VirtualPad pad("Both");
  Start();
  pad.Button(kUp, true);
  EXPECT_EQ(Poll(), (std::vector{E::Press(0, Control::Up), E::Act(0, PadAction::MenuUp)}));
  pad.Stick(0, -30000);
  EXPECT_EQ(Poll(), std::vector<PadEvent>{});
  pad.Button(kUp, false);
  EXPECT_EQ(Poll(), std::vector<PadEvent>{});
  pad.Stick(0, 0);
  EXPECT_EQ(Poll(), std::vector{E::Release(0, Control::Up)});
}

// What each button does on the way down and up, for the pad of player 2: steering and screen
// actions come out together and the game picks by screen; the stick never moves a menu frame.
TEST_F(PadHubTest, ButtonsGiveControlsAndScreenActions) {
  VirtualPad first("First"), second("Second");
  Start();
  struct Row {
    SDL_GameControllerButton button;
    std::vector<PadEvent> down, up;
  };
  const Row rows[] = {
      {kUp, {E::Press(1, Control::Up), E::Act(1, PadAction::MenuUp)}, {E::Release(1, Control::Up)}},
      {kDown, {E::Press(1, Control::Down), E::Act(1, PadAction::MenuDown)}, {E::Release(1, Control::Down)}},
      {kLeft, {E::Press(1, Control::Left)}, {E::Release(1, Control::Left)}},
      {kRight, {E::Press(1, Control::Right)}, {E::Release(1, Control::Right)}},
      {kA, {E::Press(1, Control::Bomb), E::Act(1, PadAction::Confirm)}, {E::Release(1, Control::Bomb)}},
      {kStart, {E::Act(1, PadAction::Pause)}, {}},
      {SDL_CONTROLLER_BUTTON_B, {}, {}},
      {SDL_CONTROLLER_BUTTON_BACK, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(row.button));
    second.Button(row.button, true);
    EXPECT_EQ(Poll(), row.down);
    second.Button(row.button, false);
    EXPECT_EQ(Poll(), row.up);
  }
  second.Stick(0, 30000);
  EXPECT_EQ(Poll(), std::vector{E::Press(1, Control::Down)});
}

TEST_F(PadHubTest, PadsTakePlayersInOrderOfAppearance) {
  VirtualPad first("First pad"), second("Second pad");
  Start();
  EXPECT_EQ(hub->PadName(0), "First pad");
  EXPECT_EQ(hub->PadName(1), "Second pad");
  EXPECT_EQ(Poll(), std::vector<PadEvent>{});  // SDL's own "added" events for them change nothing

  VirtualPad third("Third pad");
  EXPECT_EQ(Poll(), std::vector{E::Changed()});
  EXPECT_EQ(hub->ConnectedPads(), 3);
  third.Button(kA, true);
  EXPECT_EQ(Poll(), std::vector<PadEvent>{});  // a pad without a player steers nobody

  // The first pad goes: its player passes to the pad that waited, which is holding its button.
  first.Unplug();
  EXPECT_EQ(Poll(), (std::vector{E::Press(0, Control::Bomb), E::Changed()}));
  EXPECT_EQ(hub->PadName(0), "Third pad");
  EXPECT_EQ(hub->PadName(1), "Second pad");
}

// A pad pulled out while it walks and bombs: every control it held is let go, whether or not SDL
// itself sent the buttons up and the stick back on the way out.
TEST_F(PadHubTest, UnplugMidWalkReleasesAndReplugTakesTheFreePlayer) {
  for (const bool sdlRecentres : {true, false}) {
    SCOPED_TRACE(sdlRecentres ? "SDL recentres the pad" : "the pad just vanishes");
    VirtualPad first("First"), second("Second");
    Start();
    first.Stick(-30000, -2000);
    first.Button(kA, true);
    EXPECT_EQ(Poll(), (std::vector{E::Press(0, Control::Left), E::Press(0, Control::Bomb),
                                   E::Act(0, PadAction::Confirm)}));
    second.Button(kDown, true);
    EXPECT_EQ(Poll(), (std::vector{E::Press(1, Control::Down), E::Act(1, PadAction::MenuDown)}));

    const auto dropRecentring = [](void*, SDL_Event* e) {
      return int(e->type != SDL_CONTROLLERBUTTONUP && e->type != SDL_CONTROLLERAXISMOTION);
    };
    if (!sdlRecentres) SDL_SetEventFilter(dropRecentring, nullptr);
    first.Unplug();
    const std::vector<PadEvent> events = Poll();
    SDL_SetEventFilter(nullptr, nullptr);
    EXPECT_EQ(events,
              (std::vector{E::Release(0, Control::Left), E::Release(0, Control::Bomb), E::Changed()}));
    EXPECT_FALSE(hub->HasPad(0));
    EXPECT_EQ(hub->PadName(1), "Second");

    VirtualPad again("First again");
    EXPECT_EQ(Poll(), std::vector{E::Changed()});
    EXPECT_EQ(hub->PadName(0), "First again");
    again.Button(kRight, true);
    EXPECT_EQ(Poll(), std::vector{E::Press(0, Control::Right)});
    hub.reset();
  }
}

TEST_F(PadHubTest, SwapTradesPlayersAndHoldsUntilUnplug) {
  VirtualPad first("First"), second("Second");
  Start();
  first.Button(kRight, true);
  EXPECT_EQ(Poll(), std::vector{E::Press(0, Control::Right)});

  hub->SwapPlayers();
  EXPECT_EQ(recorder.Take(),
            (std::vector{E::Release(0, Control::Right), E::Press(1, Control::Right), E::Changed()}));
  EXPECT_EQ(hub->PadName(0), "Second");
  EXPECT_EQ(hub->PadName(1), "First");
  first.Button(kStart, true);
  EXPECT_EQ(Poll(), std::vector{E::Act(1, PadAction::Pause)});

  // The pad that steers player 1 goes; the other keeps player 2, and a new pad takes player 1.
  second.Unplug();
  EXPECT_EQ(Poll(), std::vector{E::Changed()});
  EXPECT_EQ(hub->PadName(0), "");
  EXPECT_EQ(hub->PadName(1), "First");
  VirtualPad third("Third");
  Poll();
  EXPECT_EQ(hub->PadName(0), "Third");
  EXPECT_EQ(hub->PadName(1), "First");

  // A lone pad moves across.
  third.Unplug();
  Poll();
  hub->SwapPlayers();
  EXPECT_EQ(recorder.Take(),
            (std::vector{E::Release(1, Control::Right), E::Press(0, Control::Right), E::Changed()}));
  EXPECT_EQ(hub->PadName(0), "First");
  EXPECT_FALSE(hub->HasPad(1));
}

TEST_F(PadHubTest, SilentWhileTheWindowIsInactive) {
  VirtualPad first("First"), second("Second");
  Start({}, /*active=*/false);
  first.Stick(30000, 0);
  first.Button(kStart, true);
  first.Button(kA, true);
  second.Button(kDown, true);
  EXPECT_EQ(Poll(), std::vector<PadEvent>{});
  first.Button(kA, false);
  EXPECT_EQ(Poll(), std::vector<PadEvent>{});

  // Coming back, what is held then is pressed; the buttons pushed while away act no more.
  hub->SetWindowActive(true);
  EXPECT_EQ(recorder.Take(), (std::vector{E::Press(0, Control::Right), E::Press(1, Control::Down)}));

  hub->SetWindowActive(false);
  EXPECT_EQ(recorder.Take(), (std::vector{E::Release(0, Control::Right), E::Release(1, Control::Down)}));
  second.Button(kDown, false);
  first.Stick(0, 0);
  first.Button(kA, true);
  EXPECT_EQ(Poll(), std::vector<PadEvent>{});
}

TEST_F(PadHubTest, RepressHeldGivesDirectionsAgainButNoBomb) {
  VirtualPad pad("Pad");
  Start();
  pad.Button(kLeft, true);
  pad.Button(kA, true);
  Poll();
  hub->RepressHeld();
  EXPECT_EQ(recorder.Take(), std::vector{E::Press(0, Control::Left)});
}

TEST_F(PadHubTest, RumbleReachesThePlayersPadAndStops) {
  VirtualPad first("First"), second("Second");
  Start();
  EXPECT_FALSE(hub->RumbleRunning());
  EXPECT_TRUE(hub->Rumble(1, 0x8000, 20));
  EXPECT_TRUE(hub->RumbleRunning());
  EXPECT_TRUE(first.rumbles.empty());
  ASSERT_EQ(second.rumbles.size(), 1u);
  EXPECT_EQ(second.rumbles[0], std::make_pair(uint16_t(0x8000), uint16_t(0x8000)));

  // SDL ends the burst itself on a poll after its time is up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (second.rumbles.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(second.rumbles.size(), 2u);
  EXPECT_EQ(second.rumbles[1], std::make_pair(uint16_t(0), uint16_t(0)));
  // The hub knew a poll was still owed until then, and knows it is done.
  EXPECT_FALSE(hub->RumbleRunning());

  second.Unplug();
  Poll();
  EXPECT_FALSE(hub->Rumble(1));
}

// A pad whose driver hands the hub a file: the file wakes the game, and the hub reads away what
// woke it; once the file fails the pad goes back to the timer. A pad without one always needs it.
TEST_F(PadHubTest, WakeFilesTellWhenAPadHasNews) {
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_NONBLOCK | O_CLOEXEC), 0);
  PadHub::SetVirtualWakeFiles([&](int32_t) { return pipe[0]; });
  struct Forget {
    ~Forget() { PadHub::SetVirtualWakeFiles({}); }
  } forget;
  const auto readable = [](int file) {
    pollfd p{file, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  };

  Start();
  EXPECT_TRUE(hub->EveryPadWakes());  // no pad: nothing to look at
  VirtualPad pad("Woken");
  Poll();
  const std::vector<int> files = hub->WakeFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0], pipe[0]);  // the hub's own copy
  EXPECT_TRUE(hub->EveryPadWakes());
  EXPECT_FALSE(readable(files[0]));

  ASSERT_EQ(::write(pipe[1], "!!!", 3), 3);
  ASSERT_TRUE(readable(files[0]));
  EXPECT_TRUE(hub->Woken(files[0]));
  EXPECT_FALSE(readable(files[0]));
  EXPECT_EQ(hub->WakeFiles(), files);

  // The writing end gone, as a device pulled out: the file is closed and the pad needs the timer.
  ::close(pipe[1]);
  EXPECT_FALSE(hub->Woken(files[0]));
  EXPECT_TRUE(hub->WakeFiles().empty());
  EXPECT_FALSE(hub->EveryPadWakes());
  EXPECT_EQ(::fcntl(files[0], F_GETFD), -1);
  ::close(pipe[0]);

  // A pad that gets no file at all.
  PadHub::SetVirtualWakeFiles({});
  VirtualPad other("Unwoken");
  Poll();
  EXPECT_EQ(hub->ConnectedPads(), 2);
  EXPECT_TRUE(hub->WakeFiles().empty());
  EXPECT_FALSE(hub->EveryPadWakes());
}

// Unplugging closes the hub's copy of the pad's file.
TEST_F(PadHubTest, UnplugClosesThePadsWakeFile) {
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_NONBLOCK | O_CLOEXEC), 0);
  PadHub::SetVirtualWakeFiles([&](int32_t) { return pipe[0]; });
  Start();
  {
    VirtualPad pad("Short-lived");
    Poll();
    ASSERT_EQ(hub->WakeFiles().size(), 1u);
    const int file = hub->WakeFiles()[0];
    pad.Unplug();
    Poll();
    EXPECT_EQ(hub->ConnectedPads(), 0);
    EXPECT_TRUE(hub->WakeFiles().empty());
    EXPECT_EQ(::fcntl(file, F_GETFD), -1);
  }
  PadHub::SetVirtualWakeFiles({});
  ::close(pipe[0]);
  ::close(pipe[1]);
}

// What SDL makes of the odd stick below: a virtual device, our vendor and product, its name's
// checksum; and a mapping for it as a line of the community table (whose file reader takes only
// lines for this platform).
constexpr char kOddGuid[] = "ff00f2766d7a00000200000000007600";
constexpr char kOddMapping[] =
    "ff00f2766d7a00000200000000007600,Mapped "
    "pad,a:b0,start:b6,dpup:b11,dpdown:b12,leftx:a0,lefty:a1,platform:Linux,\n";

// A joystick SDL has no mapping for is no pad, until a mapping comes from the settings folder's
// gamecontrollerdb.txt or from SDL_GAMECONTROLLERCONFIG.
TEST_F(BareHubTest, MappingsFromTheFolderOrTheEnvironment) {
  enum class Source { None, Folder, Environment };
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zemblox_pads_" + std::to_string(::getpid()));
  for (const Source source : {Source::None, Source::Folder, Source::Environment}) {
    SCOPED_TRACE(int(source));
    std::filesystem::create_directories(folder);
    if (source == Source::Folder) std::ofstream(folder / "gamecontrollerdb.txt") << "# ours\n" << kOddMapping;
    if (source == Source::Environment) setenv("SDL_GAMECONTROLLERCONFIG", kOddMapping, 1);
    Start({folder.string()});
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    std::filesystem::remove_all(folder);

    VirtualPad stick("Odd stick", SDL_JOYSTICK_TYPE_UNKNOWN, 0x0002);
    ASSERT_EQ(stick.GuidText(), kOddGuid);
    Poll();
    if (source == Source::None) {
      EXPECT_FALSE(hub->HasPad(0));
      EXPECT_EQ(hub->MappingsLoaded(), -1);
    } else {
      EXPECT_EQ(hub->PadName(0), "Mapped pad");
      EXPECT_EQ(hub->MappingsLoaded(), source == Source::Folder ? 1 : -1);
      stick.Button(SDL_GameControllerButton(0), true);
      EXPECT_EQ(Poll(), (std::vector{E::Press(0, Control::Bomb), E::Act(0, PadAction::Confirm)}));
    }
    hub.reset();
  }
}

// Another part of the program keeping SDL's joysticks up across a restart of the hub makes SDL
// send each controller event twice; a button push still acts once.
TEST_F(BareHubTest, RestartUnderJoysticksKeptUpActsOnce) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  Start();
  hub.reset();
  Start();
  {
    VirtualPad pad("Pad");
    Poll();
    pad.Button(kStart, true);
    EXPECT_EQ(Poll(), std::vector{E::Act(0, PadAction::Pause)});
    pad.Button(kA, true);
    EXPECT_EQ(Poll(), (std::vector{E::Press(0, Control::Bomb), E::Act(0, PadAction::Confirm)}));
  }
  hub.reset();
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// The sound opens SDL's audio on its own; the hub's start and stop must leave it playing, and the
// sound's stop must leave the pads working. Neither may bring up SDL's video.
TEST_F(BareHubTest, LeavesTheSoundsShareOfSdlAlone) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  std::atomic<int> callbacks{0};
  want.userdata = &callbacks;
  want.callback = [](void* count, Uint8* stream, int len) {
    SDL_memset(stream, 0, size_t(len));
    ++*static_cast<std::atomic<int>*>(count);
  };
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  ASSERT_NE(device, 0u) << SDL_GetError();
  SDL_PauseAudioDevice(device, 0);

  {
    Start();
    VirtualPad pad("Pad");
    pad.Button(kA, true);
    Poll();
    EXPECT_TRUE(hub->HasPad(0));
    hub.reset();
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  const int before = callbacks;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (callbacks < before + 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(callbacks, before + 3) << "the sound stopped with the pads";

  Start();
  VirtualPad pad("Pad");
  Poll();
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  pad.Button(kA, true);
  EXPECT_EQ(Poll(), (std::vector{E::Press(0, Control::Bomb), E::Act(0, PadAction::Confirm)}));
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

}  // namespace
}  // namespace zemblox::test
