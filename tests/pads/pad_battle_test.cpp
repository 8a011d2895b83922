// Two pads steering a round against the same round steered by key presses: the figures must walk,
// turn, bomb and stop on exactly the same ticks.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "tests/battle/battle_fixture.h"
#include "pads/pad_hub.h"
#include "tests/pads/virtual_pad.h"

namespace zemblox::test {
namespace {

// One keyboard step: press or release one control for the player index given.
struct KeyStep {
  int player;
  Control control;
  bool press;
};

// Kind picks which fields count: Button uses button and down, Stick uses x and y, Unplug needs
// only pad, an index into the two-entry pads array below.
struct PadStep {
  enum Kind { Button, Stick, Unplug } kind;
  int pad;
  SDL_GameControllerButton button = SDL_CONTROLLER_BUTTON_INVALID;
  bool down = false;
  int16_t x = 0, y = 0;
};

// Several rows may share a tick; within a tick they are applied in script order, pad step before
// key steps.
struct Row {
  int tick;
  PadStep pad;
  std::vector<KeyStep> keys;  // what a player on the keyboard would do for the same move
};

PadStep Press(int pad, SDL_GameControllerButton b) { return {PadStep::Button, pad, b, true}; }
PadStep Lift(int pad, SDL_GameControllerButton b) { return {PadStep::Button, pad, b, false}; }
PadStep Stick(int pad, int16_t x, int16_t y) { return {PadStep::Stick, pad, {}, false, x, y}; }
PadStep Unplug(int pad) { return {PadStep::Unplug, pad}; }
KeyStep Down(int who, Control c) { return {who, c, true}; }
KeyStep Up(int who, Control c) { return {who, c, false}; }

TEST(PadsSteerLikeKeys, SameRoundTickByTick) {
  ControllerSubsystem sdl;
  ASSERT_TRUE(sdl.ok) << SDL_GetError();
  const auto A = SDL_CONTROLLER_BUTTON_A;
  const auto DpadDown = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
  // Each row's keys mirror the pad step: at tick 16 the stick at (30000, 5000) yields only Right,
  // and at tick 60 returning to (-30000, 0) releases only Up because Left stays held.
  const Row script[] = {
      {0, Press(0, DpadDown), {Down(0, Control::Down)}},
      {0, Stick(1, -30000, 0), {Down(1, Control::Left)}},
      {12, Press(0, A), {Down(0, Control::Bomb)}},
      {13, Lift(0, A), {Up(0, Control::Bomb)}},
      {16, Lift(0, DpadDown), {Up(0, Control::Down)}},
      {16, Stick(0, 30000, 5000), {Down(0, Control::Right)}},
      {30, Stick(1, -30000, -30000), {Down(1, Control::Up)}},  // into a diagonal: up-left
      {45, Stick(0, 0, 0), {Up(0, Control::Right)}},
      {46, Stick(0, 2000, 30000), {Down(0, Control::Down)}},
      {50, Press(1, A), {Down(1, Control::Bomb)}},
      {52, Lift(1, A), {Up(1, Control::Bomb)}},
      {60, Stick(1, -30000, 0), {Up(1, Control::Up)}},  // out of the diagonal: left again
      {75, Unplug(1), {Up(1, Control::Left)}},          // pulled out while walking
      {90, Stick(0, -30000, 30000), {Down(0, Control::Left)}},
  };
  // Runs well past the last scripted row at tick 90, so the round keeps going after the final
  // input.
  constexpr int kTicks = 160;

  Sounds keySounds, padSounds;
  Battle byKeys = MakeBattle(keySounds), byPads = MakeBattle(padSounds);
  OpenRound(byKeys);
  OpenRound(byPads);

  std::array<std::unique_ptr<VirtualPad>, 2> pads = {std::make_unique<VirtualPad>("One"),
                                                     std::make_unique<VirtualPad>("Two")};
  // Only presses and releases are forwarded to byPads; screen actions and pad-change events are
  // dropped.
  PadHub hub([&](const PadEvent& e) {
    if (e.kind == PadEvent::Kind::Press) byPads.PressControl(e.player, e.control);
    if (e.kind == PadEvent::Kind::Release) byPads.ReleaseControl(e.player, e.control);
  });
  // The pads already exist here, so the hub hands them players 0 and 1 in creation order, which
  // the script's pad indices rely on.
  hub.SetWindowActive(true);
  ASSERT_TRUE(hub.HasPad(0) && hub.HasPad(1));

  std::optional<Player> secondAtUnplug;
  int32_t firstFarthestRight = 0;
  // Per tick: apply the rows, poll so pad changes reach byPads, then tick both battles before
  // comparing them.
  for (int tick = 0; tick < kTicks; ++tick) {
    for (const Row& row : script) {
      if (row.tick != tick) continue;
      VirtualPad& pad = *pads[size_t(row.pad.pad)];
      switch (row.pad.kind) {
        case PadStep::Button:
          pad.Button(row.pad.button, row.pad.down);
          break;
        case PadStep::Stick:
          pad.Stick(row.pad.x, row.pad.y);
          break;
        case PadStep::Unplug:
          pad.Unplug();
          break;
      }
      for (const KeyStep& k : row.keys) {
        if (k.press)
          byKeys.PressControl(k.player, k.control);
        else
          byKeys.ReleaseControl(k.player, k.control);
      }
    }
    hub.Poll();
    byKeys.Tick();
    byPads.Tick();
    // The casts compare only the BattleState part of each Battle, so anything outside that base is
    // not checked.
    ASSERT_TRUE(static_cast<const BattleState&>(byKeys) == static_cast<const BattleState&>(byPads)) << "the pads and the keys part at tick " << tick;
    // Taken after tick 75's unplug row has been applied and ticked, giving the position later
    // checks expect to stay fixed.
    if (tick == 75) secondAtUnplug = byPads.players[1];
    firstFarthestRight = std::max(firstFarthestRight, byPads.players[0].x);
  }

  // The round really went somewhere: both walked, and both bombs went off.
  EXPECT_GT(firstFarthestRight, 24);
  EXPECT_GT(byPads.players[0].y, 24);
  EXPECT_NE(secondAtUnplug->x, 280);
  EXPECT_NE(secondAtUnplug->y, 280);
  EXPECT_EQ(std::count(padSounds.played.begin(), padSounds.played.end(), 1), 2);
  // The unplugged pad's figure stood still from then on.
  EXPECT_EQ(byPads.players[1].x, secondAtUnplug->x);
  EXPECT_EQ(byPads.players[1].y, secondAtUnplug->y);
}

}  // namespace
}  // namespace zemblox::test
