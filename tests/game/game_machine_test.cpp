// The screen states, the keys and the match flow, on the machine alone: what each event asks of
// the shell, and where it leaves the game.
#include "game/game_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/virtual_keys.h"
#include "tests/game/recording_shell.h"

namespace zemblox {
namespace {

using test::RecordingShell;
using Requests = std::vector<std::string>;

constexpr uint16_t T = 'T', F = 'F', G = 'G', H = 'H', Q = 'Q';

// A machine with its recording shell, driven from the start into any screen state the way a
// player gets there.
struct Rig {
  void Reach(ScreenState state, int item = 1) {
    switch (state) {
      case stMenu:
        for (int i = 1; i < item; ++i) machine.KeyDown(VK_DOWN);
        break;
      case stControls:
        machine.KeyDown(VK_DOWN);
        machine.KeyDown(VK_RETURN);
        break;
      case stBattle:
        machine.KeyDown(VK_RETURN);
        break;
      case stPaused:
        machine.KeyDown(VK_RETURN);
        machine.KeyDown(VK_ESCAPE);
        break;
      case stRoundOver:
        machine.KeyDown(VK_RETURN);
        RunOutTheClock();
        break;
    }
    ASSERT_EQ(machine.screenState(), state);
    shell.Take();
  }

  void RunOutTheClock() {
    machine.battle().clockMinutes = 0;
    machine.battle().clockSeconds = 0;
    machine.ClockTick();
  }

  RecordingShell shell;
  GameMachine machine{shell, test::CountingSeeds{}};
};

enum class Event {
  Up,
  Down,
  Enter,
  Esc,
  F10,
  PlayerKey,
  BattleTick,
  ClockTick,
  ClockRunsOut,
  StartUp,
  Confirm,
  Cancel
};

const char* Name(Event e) {
  static const char* const kNames[] = {"Up",
                                       "Down",
                                       "Enter",
                                       "Esc",
                                       "F10",
                                       "T",
                                       "BattleTick",
                                       "ClockTick",
                                       "clock runs out",
                                       "StartUpTick",
                                       "PanelConfirmed",
                                       "PanelCancelled"};
  return kNames[static_cast<int>(e)];
}

const char* Name(ScreenState s) {
  static const char* const kNames[] = {"stControls", "stMenu", "stBattle", "stRoundOver", "stPaused"};
  return kNames[s];
}

struct Transition {
  ScreenState from;
  int item;     // the menu line before the event
  int wins[2];  // set before the event
  Event event;
  Requests requests;
  ScreenState to;
  int itemAfter;
};

TEST(GameMachine, ScreenStateTable) {
  const Requests newRound = {"start clock", "start tick", "header"};
  const Transition table[] = {
      // The menu: the selection stops at both ends, and only a move redraws.
      {stMenu, 1, {0, 0}, Event::Down, {"menu 2"}, stMenu, 2},
      {stMenu, 2, {0, 0}, Event::Down, {"menu 3"}, stMenu, 3},
      {stMenu, 3, {0, 0}, Event::Down, {}, stMenu, 3},
      {stMenu, 3, {0, 0}, Event::Up, {"menu 2"}, stMenu, 2},
      {stMenu, 2, {0, 0}, Event::Up, {"menu 1"}, stMenu, 1},
      {stMenu, 1, {0, 0}, Event::Up, {}, stMenu, 1},
      {stMenu, 2, {0, 0}, Event::PlayerKey, {}, stMenu, 2},
      {stMenu, 1, {0, 0}, Event::Esc, {}, stMenu, 1},
      {stMenu,
       1,
       {0, 0},
       Event::Enter,
       {"read bindings", "start clock", "start tick", "header"},
       stBattle,
       1},
      {stMenu, 2, {0, 0}, Event::Enter, {"read bindings", "show panel"}, stControls, 2},
      {stMenu, 3, {0, 0}, Event::Enter, {"quit"}, stMenu, 3},
      {stMenu, 1, {0, 0}, Event::StartUp, {"menu 1", "prepare sounds"}, stMenu, 1},
      // The panel has the keyboard: no key reaches the machine's table.
      {stControls, 2, {0, 0}, Event::Enter, {}, stControls, 2},
      {stControls, 2, {0, 0}, Event::Esc, {}, stControls, 2},
      {stControls, 2, {0, 0}, Event::Up, {}, stControls, 2},
      {stControls, 2, {0, 0}, Event::F10, {}, stControls, 2},
      {stControls, 2, {0, 0}, Event::Confirm, {"hide panel", "write bindings"}, stMenu, 2},
      {stControls, 2, {0, 0}, Event::Cancel, {"hide panel"}, stMenu, 2},
      {stControls, 2, {0, 0}, Event::StartUp, {"help 2", "prepare sounds"}, stControls, 2},
      // A running round.
      {stBattle, 1, {0, 0}, Event::Esc, {"stop tick", "stop clock", "pause banner"}, stPaused, 1},
      {stBattle, 1, {0, 0}, Event::Enter, {}, stBattle, 1},
      {stBattle, 1, {0, 0}, Event::F10, {}, stBattle, 1},
      {stBattle, 1, {0, 0}, Event::BattleTick, {"frame"}, stBattle, 1},
      {stBattle, 1, {0, 0}, Event::ClockTick, {}, stBattle, 1},
      {stBattle, 1, {0, 0}, Event::ClockRunsOut, {"stop tick", "stop clock", "banner 2"}, stRoundOver, 1},
      {stBattle, 1, {0, 0}, Event::StartUp, {"help 1", "prepare sounds"}, stBattle, 1},
      // The pause: only Enter and F10 act.
      {stPaused, 1, {0, 0}, Event::Esc, {}, stPaused, 1},
      {stPaused, 1, {0, 0}, Event::PlayerKey, {}, stPaused, 1},
      {stPaused, 1, {0, 0}, Event::Enter, {"start clock", "start tick"}, stBattle, 1},
      {stPaused, 1, {2, 3}, Event::F10, {"menu 1"}, stMenu, 1},
      // Between rounds: Enter goes on, to the next round or, after a fifth win, to the menu.
      {stRoundOver, 1, {4, 4}, Event::Enter, newRound, stBattle, 1},
      {stRoundOver, 1, {5, 2}, Event::Enter, {"menu 1"}, stMenu, 1},
      {stRoundOver, 1, {3, 5}, Event::Enter, {"menu 1"}, stMenu, 1},
      {stRoundOver, 1, {5, 0}, Event::Esc, {}, stRoundOver, 1},
      {stRoundOver, 1, {0, 0}, Event::F10, {}, stRoundOver, 1},
  };
  for (const Transition& t : table) {
    Rig rig;
    rig.Reach(t.from, t.item);
    GameMachine& machine = rig.machine;
    RecordingShell& shell = rig.shell;
    machine.battle().players[0].wins = t.wins[0];
    machine.battle().players[1].wins = t.wins[1];
    switch (t.event) {
      case Event::Up:
        machine.KeyDown(VK_UP);
        break;
      case Event::Down:
        machine.KeyDown(VK_DOWN);
        break;
      case Event::Enter:
        machine.KeyDown(VK_RETURN);
        break;
      case Event::Esc:
        machine.KeyDown(VK_ESCAPE);
        break;
      case Event::F10:
        machine.KeyDown(VK_F10);
        break;
      case Event::PlayerKey:
        machine.KeyDown(T);
        break;
      case Event::BattleTick:
        machine.BattleTick();
        break;
      case Event::ClockTick:
        machine.ClockTick();
        break;
      case Event::ClockRunsOut:
        rig.RunOutTheClock();
        break;
      case Event::StartUp:
        machine.StartUpTick();
        break;
      case Event::Confirm:
        machine.PanelConfirmed();
        break;
      case Event::Cancel:
        machine.PanelCancelled();
        break;
    }
    const std::string row =
        std::string(Name(t.from)) + " line " + std::to_string(t.item) + ", " + Name(t.event);
    EXPECT_EQ(shell.Take(), t.requests) << row;
    EXPECT_EQ(machine.screenState(), t.to) << row << ": in " << Name(machine.screenState());
    EXPECT_EQ(machine.menuItem(), t.itemAfter) << row;
    EXPECT_EQ(machine.battle().players[0].wins, t.wins[0]) << row << ": wins change only at a round's end";
    // Only a running round has its timers running.
    EXPECT_EQ(shell.tickRunning, t.to == stBattle) << row;
    EXPECT_EQ(shell.clockRunning, t.to == stBattle) << row;
  }
}

}  // namespace
}  // namespace zemblox

namespace zemblox {
namespace {

// "Назад", "Готово" and a "Готово" whose write is refused all lead back to a menu where the keys
// act again: the panel is gone and nothing else would let the player out.
TEST(GameMachine, EveryWayOutOfThePanelLeavesTheKeysWorking) {
  enum class Way { Cancel, Confirm, RefusedConfirm };
  for (Way way : {Way::Cancel, Way::Confirm, Way::RefusedConfirm}) {
    SCOPED_TRACE(static_cast<int>(way));
    Rig rig;
    rig.Reach(stControls);
    rig.shell.refuseWrites = way == Way::RefusedConfirm;
    if (way == Way::Cancel) {
      rig.machine.PanelCancelled();
    } else if (way == Way::Confirm) {
      rig.machine.PanelConfirmed();
    } else {
      EXPECT_THROW(rig.machine.PanelConfirmed(), std::runtime_error);
    }
    EXPECT_FALSE(rig.shell.panelShown);
    EXPECT_EQ(rig.machine.screenState(), stMenu);
    rig.shell.Take();
    rig.machine.KeyDown(VK_DOWN);
    EXPECT_EQ(rig.shell.Take(), Requests{"menu 3"});
    rig.machine.KeyDown(VK_UP);
    rig.machine.KeyDown(VK_UP);
    rig.machine.KeyDown(VK_RETURN);
    EXPECT_EQ(rig.machine.screenState(), stBattle);
  }
}

// Every match start and every opening of the panel read the file: keys changed on the panel reach
// a match only through "Готово".
TEST(GameMachine, BindingsReachAMatchOnlyThroughTheFile) {
  const KeyBinding changed{'I', 'K', 'J', 'L', 'U'};
  for (bool confirm : {true, false}) {
    Rig rig;
    const KeyBindings before = rig.shell.file;
    rig.Reach(stControls);
    rig.machine.battle().keys[0] = changed;  // what a capture on the panel does
    confirm ? rig.machine.PanelConfirmed() : rig.machine.PanelCancelled();
    rig.machine.KeyDown(VK_UP);
    rig.machine.KeyDown(VK_RETURN);
    ASSERT_EQ(rig.machine.screenState(), stBattle);
    EXPECT_EQ(rig.machine.battle().keys[0], confirm ? changed : before[0]) << "confirmed " << confirm;
  }
}

TEST(GameMachine, MatchStartClearsTheWinsOfAnAbandonedMatch) {
  Rig rig;
  rig.Reach(stPaused);
  rig.machine.battle().players[0].wins = 3;
  rig.machine.battle().players[1].wins = 4;
  rig.machine.KeyDown(VK_F10);
  EXPECT_EQ(rig.machine.battle().players[1].wins, 4);
  rig.machine.KeyDown(VK_RETURN);
  EXPECT_EQ(rig.machine.screenState(), stBattle);
  EXPECT_EQ(rig.machine.battle().players[0].wins, 0);
  EXPECT_EQ(rig.machine.battle().players[1].wins, 0);
}

struct Flags {
  bool up, down, left, right, bomb, verticalFirst;
  friend bool operator==(const Flags&, const Flags&) = default;
};

Flags FlagsOf(const Player& p) {
  return {p.holdUp, p.holdDown, p.holdLeft, p.holdRight, p.holdBomb, p.verticalFirst};
}

std::ostream& operator<<(std::ostream& out, const Flags& f) {
  return out << "{up " << f.up << " down " << f.down << " left " << f.left << " right " << f.right << " bomb "
             << f.bomb << " verticalFirst " << f.verticalFirst << "}";
}

// Keys become players' controls: several tests on one key each count, a dead player's presses
// are ignored while releases always count, and outside a round nothing is pressed.
TEST(GameMachine, KeysPressAndReleaseThePlayersControls) {
  struct Step {
    bool down;
    uint16_t key;
  };
  struct Case {
    const char* name;
    void (*setup)(GameMachine&);
    std::vector<Step> steps;
    Flags p1, p2;
    ScreenState after;
  };
  const auto none = [](GameMachine&) {};
  const Case cases[] = {
      {"up", none, {{true, T}}, {true, false, false, false, false, true}, {}, stBattle},
      {"up, then left held too",
       none,
       {{true, T}, {true, F}},
       {true, false, true, false, false, false},
       {},
       stBattle},
      {"left let go hands precedence back to up",
       none,
       {{true, T}, {true, F}, {false, F}},
       {true, false, false, false, false, true},
       {},
       stBattle},
      {"player 2's bomb", none, {{true, VK_ADD}}, {}, {false, false, false, false, true, false}, stBattle},
      {"one key for player 1's up and left and player 2's up",
       [](GameMachine& m) {
         m.battle().keys[0].left = T;
         m.battle().keys[1].up = T;
       },
       {{true, T}},
       {true, false, true, false, false, false},
       {true, false, false, false, false, true},
       stBattle},
      {"and its release",
       [](GameMachine& m) {
         m.battle().keys[0].left = T;
         m.battle().keys[1].up = T;
       },
       {{true, T}, {false, T}},
       {false, false, false, false, false, true},
       {},
       stBattle},
      {"a dead player presses nothing but lets go",
       [](GameMachine& m) {
         m.battle().players[0].holdRight = true;
         m.battle().players[0].alive = false;
       },
       {{true, T}, {false, H}},
       {false, false, false, false, false, true},
       {},
       stBattle},
      {"Esc bound to a player holds, then pauses",
       [](GameMachine& m) { m.battle().keys[0].up = VK_ESCAPE; },
       {{true, VK_ESCAPE}},
       {true, false, false, false, false, true},
       {},
       stPaused},
      {"no press in the pause, releases all the same",
       [](GameMachine& m) {
         m.battle().players[0].holdDown = true;
         m.KeyDown(VK_ESCAPE);
       },
       {{true, T}, {true, Q}, {false, G}},
       {},
       {},
       stPaused},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Reach(stBattle);
    c.setup(rig.machine);
    for (const Step& s : c.steps) s.down ? rig.machine.KeyDown(s.key) : rig.machine.KeyUp(s.key);
    EXPECT_EQ(FlagsOf(rig.machine.battle().players[0]), c.p1) << c.name;
    EXPECT_EQ(FlagsOf(rig.machine.battle().players[1]), c.p2) << c.name;
    EXPECT_EQ(rig.machine.screenState(), c.after) << c.name;
  }
}

// Pads, the computer and a peer press controls directly: the same rules as for keys.
TEST(GameMachine, ControlsPressedDirectlyFollowTheSameRules) {
  Rig rig;
  rig.machine.PressControl(0, Control::Up);  // in the menu: nothing
  EXPECT_FALSE(rig.machine.battle().players[0].holdUp);
  rig.Reach(stBattle);
  rig.machine.PressControl(1, Control::Left);
  EXPECT_EQ(FlagsOf(rig.machine.battle().players[1]), (Flags{false, false, true, false, false, false}));
  rig.machine.KeyDown(VK_ESCAPE);
  rig.machine.ReleaseControl(1, Control::Left);  // in the pause: counts
  EXPECT_EQ(FlagsOf(rig.machine.battle().players[1]), (Flags{false, false, false, false, false, true}));
}

// A round is its seed: the same seed builds the same arena, another seed another one, and the
// machine tells which seed it used.
TEST(GameMachine, EachRoundIsBuiltFromTheSeedItReports) {
  std::vector<uint64_t> seeds = {77, 77, 78};
  size_t next = 0;
  RecordingShell shell;
  GameMachine machine(shell, [&] { return seeds[next++]; });
  std::vector<BattleState> rounds;
  machine.KeyDown(VK_RETURN);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(machine.roundSeed(), seeds[static_cast<size_t>(round)]);
    rounds.push_back(machine.battle());
    machine.battle().clockMinutes = machine.battle().clockSeconds = 0;
    machine.ClockTick();
    if (round < 2) machine.KeyDown(VK_RETURN);
  }
  EXPECT_EQ(next, 3u) << "one seed per round";
  EXPECT_TRUE(rounds[0] == rounds[1]);
  EXPECT_FALSE(rounds[1].arena == rounds[2].arena);
}

}  // namespace
}  // namespace zemblox

namespace zemblox {
namespace {

// A round starts with a player's control held only while its key (or whatever pressed it from
// outside) still is: a key let go where the handlers did not listen must not keep a player
// walking, and a key really held keeps working as it always has.
TEST(GameMachine, ARoundStartsWithOnlyTheControlsStillHeld) {
  struct Case {
    const char* name;
    void (*between)(GameMachine&);  // from the end of one round to the start of the next
    bool walkingDown;
  };
  const Case cases[] = {
      {"G still down into the next round", [](GameMachine& m) { m.KeyDown(VK_RETURN); }, true},
      {"G let go on the setup panel, then a new match",
       [](GameMachine& m) {
         m.KeyDown(VK_RETURN);  // the next round...
         m.KeyDown(VK_ESCAPE);  // ...abandoned for the menu
         m.KeyDown(VK_F10);
         m.KeyDown(VK_DOWN);
         m.KeyDown(VK_RETURN);  // the panel has the keyboard now
         m.KeyObserved(G, false);
         m.PanelConfirmed();
         m.KeyDown(VK_UP);
         m.KeyDown(VK_RETURN);
       },
       false},
      {"G let go while the panel had it, and pressed again before the match",
       [](GameMachine& m) {
         m.KeyDown(VK_ESCAPE);
         m.KeyDown(VK_F10);
         m.KeyDown(VK_DOWN);
         m.KeyDown(VK_RETURN);
         m.KeyObserved(G, false);
         m.KeyObserved(G, true);
         m.PanelCancelled();
         m.KeyDown(VK_UP);
         m.KeyDown(VK_RETURN);
       },
       true},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Reach(stBattle);
    rig.machine.KeyDown(G);
    rig.RunOutTheClock();
    c.between(rig.machine);
    ASSERT_EQ(rig.machine.screenState(), stBattle) << c.name;
    EXPECT_EQ(rig.machine.battle().players[0].holdDown, c.walkingDown) << c.name;
  }
}

// A pad or the computer holds its controls itself: a round's start leaves them alone.
TEST(GameMachine, ControlsHeldFromOutsideSurviveARoundStart) {
  Rig rig;
  rig.Reach(stBattle);
  rig.machine.PressControl(1, Control::Left);
  rig.machine.PressControl(1, Control::Bomb);
  rig.machine.ReleaseControl(1, Control::Bomb);
  rig.RunOutTheClock();
  rig.machine.KeyDown(VK_RETURN);
  EXPECT_TRUE(rig.machine.battle().players[1].holdLeft);
  EXPECT_FALSE(rig.machine.battle().players[1].holdBomb);
}

// A held Enter repeats; only its first press acts in the menu and between rounds. The cursor keys
// keep repeating, and in the pause a repeat resumes as a press would.
TEST(GameMachine, EnterActsOnANewPressOnly) {
  struct Case {
    ScreenState from;
    int item;
    uint16_t key;
    Requests requests;
    ScreenState to;
  };
  const Case cases[] = {
      {stMenu, 1, VK_RETURN, {}, stMenu},
      {stMenu, 2, VK_RETURN, {}, stMenu},
      {stMenu, 3, VK_RETURN, {}, stMenu},
      {stRoundOver, 1, VK_RETURN, {}, stRoundOver},
      {stMenu, 1, VK_DOWN, {"menu 2"}, stMenu},
      {stMenu, 3, VK_UP, {"menu 2"}, stMenu},
      {stPaused, 1, VK_RETURN, {"start clock", "start tick"}, stBattle},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Reach(c.from, c.item);
    rig.machine.KeyDown(c.key, /*autoRepeat=*/true);
    const std::string row = std::string(Name(c.from)) + " line " + std::to_string(c.item) + ", key " +
                            std::to_string(c.key) + " repeated";
    EXPECT_EQ(rig.shell.Take(), c.requests) << row;
    EXPECT_EQ(rig.machine.screenState(), c.to) << row;
  }
  // After a fifth win too: the held Enter that closed the last round does not start a new match.
  Rig rig;
  rig.Reach(stRoundOver);
  rig.machine.battle().players[0].wins = kWinsForMatch;
  rig.machine.KeyDown(VK_RETURN);
  rig.machine.KeyDown(VK_RETURN, true);
  EXPECT_EQ(rig.machine.screenState(), stMenu);
  rig.machine.KeyUp(VK_RETURN);
  rig.machine.KeyDown(VK_RETURN);
  EXPECT_EQ(rig.machine.screenState(), stBattle);
}

}  // namespace
}  // namespace zemblox
