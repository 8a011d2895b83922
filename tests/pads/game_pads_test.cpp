// The pads wired into the game machine: what a pad does on each screen, that its steering has the
// same effect tick by tick as the keys, and that pads coming, going or left unheeded never leave a
// figure walking.
#include "pads/game_pads.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/virtual_keys.h"
#include "tests/game/recording_shell.h"
#include "tests/pads/virtual_pad.h"

namespace zemblox::test {
namespace {

constexpr auto kA = SDL_CONTROLLER_BUTTON_A;
constexpr auto kStart = SDL_CONTROLLER_BUTTON_START;
constexpr auto kUp = SDL_CONTROLLER_BUTTON_DPAD_UP;
constexpr auto kDown = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
constexpr auto kLeft = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
constexpr auto kRight = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;

// A machine with its recording shell and the pads wired to it, as the window has them.
// SDL has one event queue: a test has one rig with pads, any other goes without.
struct Rig {
  enum Kind { Active, Inactive, NoPads };
  explicit Rig(Kind kind = Active) {
    if (kind == NoPads) {
      pads.reset();
      return;
    }
    pads->hub().SetWindowActive(kind == Active);
    pads->Poll();
  }
  // A whole press of a pad's button, polled after each half as a real pad's would be.
  void Click(VirtualPad& pad, SDL_GameControllerButton button) {
    pad.Button(button, true);
    pads->Poll();
    pad.Button(button, false);
    pads->Poll();
  }
  void Tick() {
    if (pads && !pads->PollBeforeTick()) return;
    machine.BattleTick();
    if (pads) pads->Settle();
  }

  RecordingShell shell;
  GameMachine machine{shell, CountingSeeds{}};
  int padsChanged = 0;
  std::unique_ptr<GamePads> pads =
      std::make_unique<GamePads>(machine, PadHub::Options{}, [this] { ++padsChanged; });
};

class GamePadsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sdl.ok) << SDL_GetError(); }
  ControllerSubsystem sdl;
};

const char* Name(ScreenState s) {
  static const char* const kNames[] = {"stControls", "stMenu", "stBattle", "stRoundOver", "stPaused"};
  return kNames[s];
}

// Each screen answers the pad's buttons as the keys it stands for, and no others.
TEST_F(GamePadsTest, ScreensAnswerThePadAsTheirKeys) {
  enum class From { Menu1, Menu2, Menu3, Controls, Battle, Paused, RoundOver, MatchOver };
  struct Case {
    From from;
    std::vector<SDL_GameControllerButton> clicks;
    ScreenState after;
    int item;  // the menu line after, where it matters (0: not checked)
  };
  const Case cases[] = {
      {From::Menu1, {kDown}, stMenu, 2},
      {From::Menu1, {kDown, kDown, kDown}, stMenu, 3},
      {From::Menu3, {kUp}, stMenu, 2},
      {From::Menu1, {kUp}, stMenu, 1},
      {From::Menu1, {kStart}, stMenu, 1},  // Start is no Enter in the menu
      {From::Menu1, {kA}, stBattle, 0},
      {From::Menu2, {kA}, stControls, 0},
      {From::Controls, {kA, kDown, kStart}, stControls, 0},
      {From::Battle, {kStart}, stPaused, 0},
      {From::Battle, {kA, kUp}, stBattle, 0},
      {From::Paused, {kStart}, stBattle, 0},
      {From::Paused, {kA, kDown}, stPaused, 0},
      {From::RoundOver, {kA}, stBattle, 0},
      {From::RoundOver, {kStart}, stBattle, 0},
      {From::RoundOver, {kDown}, stRoundOver, 0},
      {From::MatchOver, {kA}, stMenu, 1},
  };
  VirtualPad pad("Pad");
  for (const Case& c : cases) {
    Rig rig;
    GameMachine& m = rig.machine;
    switch (c.from) {
      case From::Menu3:
        m.KeyDown(VK_DOWN);
        [[fallthrough]];
      case From::Menu2:
        m.KeyDown(VK_DOWN);
        break;
      case From::Controls:
        m.KeyDown(VK_DOWN);
        m.KeyDown(VK_RETURN);
        break;
      case From::Paused:
        m.KeyDown(VK_RETURN);
        m.KeyDown(VK_ESCAPE);
        break;
      case From::MatchOver:
        m.KeyDown(VK_RETURN);
        m.battle().players[0].wins = kWinsForMatch - 1;
        m.battle().players[1].alive = false;
        m.battle().clockMinutes = m.battle().clockSeconds = 0;
        m.ClockTick();
        break;
      case From::RoundOver:
        m.KeyDown(VK_RETURN);
        m.battle().clockMinutes = m.battle().clockSeconds = 0;
        m.ClockTick();
        break;
      case From::Battle:
        m.KeyDown(VK_RETURN);
        break;
      case From::Menu1:
        break;
    }
    const ScreenState before = m.screenState();
    for (SDL_GameControllerButton b : c.clicks) rig.Click(pad, b);
    EXPECT_EQ(m.screenState(), c.after) << "from " << Name(before) << ", case " << int(&c - cases);
    if (c.item) {
      EXPECT_EQ(m.menuItem(), c.item) << "case " << int(&c - cases);
    }
  }
}

// Start read at the beginning of a tick pauses, and that tick does not run: the pause banner
// stays, and the round stands where it was.
TEST_F(GamePadsTest, APauseByPadStopsTheTickItCameWith) {
  VirtualPad pad("Pad");
  Rig rig;
  rig.machine.KeyDown(VK_RETURN);
  pad.Button(kRight, true);
  rig.Tick();
  const BattleState before = rig.machine.battle();
  const int32_t tick = rig.machine.roundTick();
  rig.shell.Take();
  pad.Button(kStart, true);
  rig.Tick();
  EXPECT_EQ(rig.machine.screenState(), stPaused);
  EXPECT_EQ(rig.shell.Take(), (std::vector<std::string>{"stop tick", "stop clock", "pause banner"}));
  EXPECT_EQ(rig.machine.roundTick(), tick);
  EXPECT_TRUE(static_cast<const BattleState&>(rig.machine.battle()) == before);
}

// A direction held on the pad when a round begins or resumes steers at once: presses outside a
// round count for nothing, so the pads press again what they hold.
TEST_F(GamePadsTest, HeldDirectionsCountFromTheRoundsFirstTick) {
  VirtualPad pad("Pad");
  Rig rig;
  pad.Button(kRight, true);
  rig.pads->Poll();
  EXPECT_FALSE(rig.machine.battle().players[0].holdRight);  // the menu: nothing held
  rig.Click(pad, kA);
  ASSERT_EQ(rig.machine.screenState(), stBattle);
  EXPECT_TRUE(rig.machine.battle().players[0].holdRight);
  EXPECT_FALSE(rig.machine.battle().players[0].holdBomb);  // the A that started it drops nothing

  // Let go and taken again during the pause, which counts the release but not the press.
  rig.Click(pad, kStart);
  ASSERT_EQ(rig.machine.screenState(), stPaused);
  pad.Button(kRight, false);
  rig.pads->Poll();
  EXPECT_FALSE(rig.machine.battle().players[0].holdRight);
  pad.Button(kRight, true);
  rig.pads->Poll();
  EXPECT_FALSE(rig.machine.battle().players[0].holdRight);
  rig.Click(pad, kStart);
  ASSERT_EQ(rig.machine.screenState(), stBattle);
  EXPECT_TRUE(rig.machine.battle().players[0].holdRight);
}

// The same moves on the keyboard and on a pad give the same round, tick for tick, from the menu
// on; the pad's player is on the keyboard too, and lets go of a key the pad still holds.
TEST_F(GamePadsTest, APadSteersLikeTheKeys) {
  struct Row {
    int tick;
    SDL_GameControllerButton button;  // INVALID: the stick
    bool down;
    int16_t x, y;
    std::vector<std::pair<uint16_t, bool>> keys;  // the same move on player 1's keys
  };
  constexpr auto kStick = SDL_CONTROLLER_BUTTON_INVALID;
  const Row script[] = {
      {0, kStick, false, 30000, 3000, {{'H', true}}},
      {8, kStick, false, -30000, 2000, {{'H', false}, {'F', true}}},  // swung across
      {16, kStick, false, 0, 0, {{'F', false}}},
      {16, kDown, true, 0, 0, {{'G', true}}},
      {30, kStick, false, 30000, 30000, {{'H', true}}},         // the stick joins the D-pad in a diagonal
      {45, kDown, false, 0, 0, {}},                             // the stick still holds down
      {47, kStick, false, 0, 0, {{'G', false}, {'H', false}}},  // both let go in one instant
      {50, kA, true, 0, 0, {{'Q', true}}},
      {51, kA, false, 0, 0, {{'Q', false}}},
      {53, kLeft, true, 0, 0, {{'F', true}}},
      {80, kLeft, false, 0, 0, {{'F', false}}},
  };
  constexpr int kTicks = 120;

  VirtualPad pad("Pad");
  Rig byPad, byKeys(Rig::NoPads);
  // The pad's player also taps down on the keyboard from tick 34 to 40, inside the pad's own hold
  // of down from tick 16 to 47. The key's press counts as a press (the key rig presses its held
  // key again), but its release must not cut the pad's hold: the key rig has nothing to let go.
  byKeys.machine.KeyDown(VK_RETURN);
  byPad.Click(pad, kA);
  ASSERT_EQ(byPad.machine.screenState(), stBattle);
  ASSERT_EQ(byKeys.machine.screenState(), stBattle);
  int32_t farthestDown = 0, farthestRight = 0;
  for (int tick = 0; tick < kTicks; ++tick) {
    for (const Row& row : script) {
      if (row.tick != tick) continue;
      if (row.button == kStick)
        pad.Stick(row.x, row.y);
      else
        pad.Button(row.button, row.down);
      for (const auto& [key, down] : row.keys) down ? byKeys.machine.KeyDown(key) : byKeys.machine.KeyUp(key);
    }
    if (tick == 34) {
      byPad.machine.KeyDown('G');
      byKeys.machine.KeyDown('G', true);
    }
    if (tick == 40) byPad.machine.KeyUp('G');
    byKeys.Tick();
    byPad.Tick();
    ASSERT_TRUE(static_cast<const BattleState&>(byKeys.machine.battle()) ==
                static_cast<const BattleState&>(byPad.machine.battle()))
        << "pad and keys part at tick " << tick;
    farthestDown = std::max(farthestDown, byPad.machine.battle().players[0].y);
    farthestRight = std::max(farthestRight, byPad.machine.battle().players[0].x);
  }
  EXPECT_GT(farthestDown, 24);
  EXPECT_GT(farthestRight, 24);
}

// A pad pulled out mid-walk stops its figure, even while the keyboard holds another direction of
// the same player; a pad plugged in takes the free player and steers at once; the other player's
// pad is untouched throughout.
TEST_F(GamePadsTest, UnplugStopsTheFigureAndReplugTakesTheFreePlayer) {
  auto first = std::make_unique<VirtualPad>("First");
  VirtualPad second("Second");
  Rig rig;
  rig.machine.KeyDown(VK_RETURN);
  first->Button(kDown, true);
  second.Stick(-30000, 0);
  for (int i = 0; i < 10; ++i) rig.Tick();
  const Player walked = rig.machine.battle().players[0];
  ASSERT_GT(walked.y, 24);
  const int changedBefore = rig.padsChanged;

  first->Unplug();
  rig.Tick();
  const Player atUnplug = rig.machine.battle().players[0];
  for (int i = 0; i < 10; ++i) rig.Tick();
  EXPECT_FALSE(rig.machine.battle().players[0].holdDown);
  EXPECT_EQ(rig.machine.battle().players[0].y, atUnplug.y);
  EXPECT_TRUE(rig.machine.battle().players[1].holdLeft);
  EXPECT_GT(rig.padsChanged, changedBefore);
  EXPECT_EQ(rig.pads->hub().PadName(0), "");

  VirtualPad third("Third");
  third.Button(kDown, true);
  rig.Tick();
  EXPECT_EQ(rig.pads->hub().PadName(0), "Third");
  EXPECT_EQ(rig.pads->hub().PadName(1), "Second");
  for (int i = 0; i < 5; ++i) rig.Tick();
  EXPECT_GT(rig.machine.battle().players[0].y, atUnplug.y);
}

// While the window is inactive the pads act on no screen and steer no figure; on the way out they
// let go of what they held.
TEST_F(GamePadsTest, NothingWhileTheWindowIsInactive) {
  VirtualPad pad("Pad");
  Rig rig(Rig::Inactive);
  rig.Click(pad, kDown);
  rig.Click(pad, kA);
  EXPECT_EQ(rig.machine.screenState(), stMenu);
  EXPECT_EQ(rig.machine.menuItem(), 1);

  rig.machine.KeyDown(VK_RETURN);
  pad.Button(kRight, true);
  rig.Tick();
  rig.Click(pad, kStart);
  EXPECT_EQ(rig.machine.screenState(), stBattle);
  EXPECT_FALSE(rig.machine.battle().players[0].holdRight);

  rig.pads->hub().SetWindowActive(true);
  EXPECT_TRUE(rig.machine.battle().players[0].holdRight);
  rig.pads->hub().SetWindowActive(false);
  EXPECT_FALSE(rig.machine.battle().players[0].holdRight);
}

// Outside a round the pads are polled often only while a pad that cannot wake the game is there
// and the window is in front, or while a buzz waits to be stopped.
TEST_F(GamePadsTest, PollingIsQuickOnlyWhenAPadMustBeLookedAt) {
  struct Case {
    bool pad, wakes, active, rumble;
    int interval;
  };
  const Case cases[] = {
      {false, false, false, false, 1000}, {false, false, true, false, 1000},
      {true, false, false, false, 1000},  {true, false, true, false, 100},
      {true, true, true, false, 1000},    {true, true, true, true, 100},
      {true, true, false, true, 100},
  };
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_NONBLOCK | O_CLOEXEC), 0);
  for (const Case& c : cases) {
    PadHub::SetVirtualWakeFiles(c.wakes ? PadHub::VirtualWakeFiles([&](int32_t) { return pipe[0]; })
                                        : nullptr);
    std::unique_ptr<VirtualPad> pad = c.pad ? std::make_unique<VirtualPad>("Pad") : nullptr;
    Rig rig(c.active ? Rig::Active : Rig::Inactive);
    if (c.rumble) ASSERT_TRUE(rig.pads->hub().Rumble(0, 0x8000, 60000));
    EXPECT_EQ(rig.pads->IdleIntervalMs(), c.interval)
        << "pad " << c.pad << ", wakes " << c.wakes << ", active " << c.active << ", rumble " << c.rumble;
  }
  PadHub::SetVirtualWakeFiles({});
  ::close(pipe[0]);
  ::close(pipe[1]);
}

// With no pad the battle tick leaves SDL alone; the coarse poll finds a pad plugged in mid-round,
// and from then on the tick reads it.
TEST_F(GamePadsTest, TheTickReadsThePadsOnlyWhenThereAreAny) {
  Rig rig;
  rig.machine.KeyDown(VK_RETURN);
  ASSERT_EQ(rig.machine.screenState(), stBattle);
  EXPECT_FALSE(rig.pads->TickPolls());
  VirtualPad pad("Late");
  rig.Tick();
  EXPECT_EQ(rig.pads->hub().ConnectedPads(), 0);
  rig.pads->Poll();
  EXPECT_EQ(rig.pads->hub().ConnectedPads(), 1);
  EXPECT_TRUE(rig.pads->TickPolls());
  pad.Button(kRight, true);
  rig.Tick();
  EXPECT_TRUE(rig.machine.battle().players[0].holdRight);
}

// A player who dies feels it on their own pad, once.
TEST_F(GamePadsTest, ADeathRumblesThePlayersPad) {
  VirtualPad first("First"), second("Second");
  Rig rig;
  rig.machine.KeyDown(VK_RETURN);
  first.Button(kA, true);  // a bomb under player 1's feet, who stays on it
  rig.Tick();
  first.Button(kA, false);
  for (int i = 0; i < 300 && rig.machine.battle().players[0].alive; ++i) rig.Tick();
  ASSERT_FALSE(rig.machine.battle().players[0].alive);
  for (int i = 0; i < 5; ++i) rig.Tick();
  // SDL may also ask the pad to stop once the buzz has run its time: only the starts count.
  const auto starts = [](const VirtualPad& pad) {
    return std::count_if(pad.rumbles.begin(), pad.rumbles.end(), [](auto r) { return r.first > 0; });
  };
  EXPECT_EQ(starts(first), 1);
  EXPECT_EQ(starts(second), 0);
}

}  // namespace
}  // namespace zemblox::test
