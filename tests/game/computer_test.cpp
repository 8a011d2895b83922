// The computer on the machine: when it is asked and what its presses do beside the players'
// keys, and the choice of who it plays as the command line and the settings file give it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/computer_choice.h"
#include "game/game_machine.h"
#include "game/virtual_keys.h"
#include "tests/game/recording_shell.h"

namespace zemblox {
namespace {

using test::RecordingShell;

// A pilot that writes down what it is asked, and presses whatever the test tells it to.
struct ScriptedPilot : bot::Steering {
  std::function<void(int decision, const Battle& b)> onDecide;
  std::vector<int32_t> seenAtTick;  // the battle's tick count each time it was asked
  int rounds = 0;
  GameMachine* machine = nullptr;
  void Decide(const bot::BattleView& b) override {
    seenAtTick.push_back(machine->roundTick());
    if (onDecide) onDecide(int(seenAtTick.size()), b);
  }
  void NewRound() override { ++rounds; }
};

// Records what the machine tells its observer about player 2's controls.
struct PressLog : GameObserver {
  std::vector<std::string> lines;
  void RoundStarted(uint64_t) override { lines.push_back("round"); }
  void ControlPressed(int32_t tick, int player, Control c) override { Log("press", tick, player, c); }
  void ControlReleased(int32_t tick, int player, Control c) override { Log("release", tick, player, c); }
  void BattleTicked(int32_t) override {}
  void ClockTicked(int32_t) override {}
  void Log(const char* what, int32_t tick, int player, Control c) {
    lines.push_back(std::string(what) + " " + std::to_string(tick) + " p" + std::to_string(player + 1) + " " +
                    std::to_string(int(c)));
  }
};

struct Rig {
  Rig() {
    pilot.machine = &machine;
    press = machine.PilotPress(1);
    machine.SetPilot(1, &pilot);
    machine.SetObserver(&log);
  }
  void Key(uint16_t key) {
    machine.KeyDown(key);
    machine.KeyUp(key);
  }
  RecordingShell shell;
  GameMachine machine{shell, test::CountingSeeds{}};
  ScriptedPilot pilot;
  PressLog log;
  bot::Bot::PressFn press;
};

TEST(Computer, IsAskedBeforeEveryTickOfARunningBattleOnlyAndToldOfEveryRound) {
  Rig rig;
  rig.Key(VK_RETURN);  // a match
  EXPECT_EQ(rig.pilot.rounds, 1);
  for (int i = 0; i < 3; ++i) rig.machine.BattleTick();
  // Asked with the battle as it stood before each tick.
  EXPECT_EQ(rig.pilot.seenAtTick, (std::vector<int32_t>{0, 1, 2}));
  rig.Key(VK_ESCAPE);
  rig.machine.BattleTick();  // a tick that comes late, after the pause
  EXPECT_EQ(rig.pilot.seenAtTick.size(), 3u);
  rig.Key(VK_RETURN);
  rig.machine.battle().clockMinutes = 0;
  rig.machine.battle().clockSeconds = 0;
  rig.machine.ClockTick();
  ASSERT_EQ(rig.machine.screenState(), stRoundOver);
  rig.machine.BattleTick();
  EXPECT_EQ(rig.pilot.seenAtTick.size(), 3u);
  rig.Key(VK_RETURN);
  EXPECT_EQ(rig.pilot.rounds, 2);
}

TEST(Computer, PressesAreTheRoundsEventsAndItsPlayersKeysAreNotListenedTo) {
  Rig rig;
  rig.pilot.onDecide = [&](int n, const Battle&) {
    if (n == 2) rig.press(Control::Left, true);
    if (n == 4) rig.press(Control::Left, false);
  };
  rig.Key(VK_RETURN);
  const Player& two = rig.machine.battle().players[1];
  const Player& one = rig.machine.battle().players[0];
  rig.machine.BattleTick();
  rig.machine.BattleTick();
  EXPECT_TRUE(two.holdLeft);
  // Player 2's own keys neither press nor let go while the computer plays it; player 1's work.
  rig.machine.KeyDown(VK_DOWN);
  rig.machine.KeyUp(VK_LEFT);
  EXPECT_FALSE(two.holdDown);
  EXPECT_TRUE(two.holdLeft);
  rig.machine.KeyDown('H');
  EXPECT_TRUE(one.holdRight);
  rig.machine.PressControl(1, Control::Up, InputSource::Pad);
  EXPECT_FALSE(two.holdUp);
  rig.machine.BattleTick();
  rig.machine.BattleTick();
  EXPECT_FALSE(two.holdLeft);
  EXPECT_EQ(rig.log.lines, (std::vector<std::string>{"round", "press 1 p2 2", "press 2 p1 3", "release 3 p2 2"}));
}

TEST(Computer, PressesNothingInAPauseAndLetsGoOfAllItHeldWhenTakenOff) {
  Rig rig;
  rig.Key(VK_RETURN);
  rig.press(Control::Right, true);
  rig.press(Control::Bomb, true);
  rig.Key(VK_ESCAPE);
  rig.press(Control::Up, true);
  const Player& two = rig.machine.battle().players[1];
  EXPECT_FALSE(two.holdUp);
  EXPECT_TRUE(two.holdRight && two.holdBomb);  // held through the pause, as a held key is
  rig.Key(VK_F10);
  rig.machine.SetPilot(1, nullptr);
  EXPECT_FALSE(two.holdRight || two.holdBomb);
  // The next match is the players' own again: player 2's keys steer it.
  rig.Key(VK_RETURN);
  rig.machine.KeyDown(VK_DOWN);
  EXPECT_TRUE(rig.machine.battle().players[1].holdDown);
}

TEST(Computer, AKeyHeldForItsPlayerIsDroppedWhenTheComputerTakesOver) {
  RecordingShell shell;
  GameMachine machine{shell, test::CountingSeeds{}};
  machine.KeyDown(VK_RETURN);
  machine.KeyDown(VK_LEFT);  // player 2 walks, and the key stays down into the next match
  machine.KeyDown(VK_ESCAPE);
  machine.KeyDown(VK_F10);
  ScriptedPilot pilot;
  pilot.machine = &machine;
  machine.SetPilot(1, &pilot);
  machine.KeyDown(VK_RETURN);
  EXPECT_FALSE(machine.battle().players[1].holdLeft);
}

// ---- The choice -------------------------------------------------------------------------------

struct ArgumentCase {
  const char* text;
  int player;  // -2: refused
  bot::Level level;
};

TEST(ComputerChoice, CommandLineValues) {
  using bot::Level;
  const ArgumentCase cases[] = {
      {"1", 0, Level::Normal},     {"2", 1, Level::Normal},    {"1:easy", 0, Level::Easy},
      {"2:hard", 1, Level::Hard},  {"2:normal", 1, Level::Normal},
      {"", -2, {}},                {"0", -2, {}},              {"3", -2, {}},
      {"12", -2, {}},              {"1:", -2, {}},             {"1:Hard", -2, {}},
      {"1:expert", -2, {}},        {":hard", -2, {}},          {"hard", -2, {}},
      {"1:hard:x", -2, {}},        {" 1", -2, {}},             {"off", -2, {}},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto choice = ParseComputerArgument(c.text);
    if (c.player == -2) {
      EXPECT_FALSE(choice);
      continue;
    }
    ASSERT_TRUE(choice);
    EXPECT_EQ(*choice, (ComputerChoice{c.player, c.level}));
  }
}

class ComputerSettings : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zemblox-computer.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    file = dir / "zemblox.ini";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir, file;
};

TEST_F(ComputerSettings, EveryChoiceComesBackFromTheFileAndOtherLinesStay) {
  ASSERT_TRUE(WriteSetting(file, "zoom", "3"));
  for (int player : {-1, 0, 1}) {
    for (bot::Level level : {bot::Level::Easy, bot::Level::Normal, bot::Level::Hard}) {
      GameSettings settings = GameSettings::Load(file);
      PutComputerChoice(settings, {player, level});
      ASSERT_TRUE(settings.Save(file));
      EXPECT_EQ(ComputerChoiceIn(GameSettings::Load(file)), (ComputerChoice{player, level}));
    }
  }
  const GameSettings settings = GameSettings::Load(file);
  EXPECT_EQ(settings.GetInt("zoom", 1, 9), 3);
  // Two lines of the choice, however often it was written.
  EXPECT_EQ(settings.lines().size(), 3u);
}

TEST_F(ComputerSettings, NothingUsableMeansNobodyAtNormal) {
  EXPECT_EQ(ComputerChoiceIn(GameSettings::Load(file)), ComputerChoice{});
  for (const char* text : {"computer=3\ncomputer_level=wizard\n", "computer=\ncomputer_level=\n",
                           "computer=1:hard\n", "computer = yes\n"}) {
    SCOPED_TRACE(text);
    std::ofstream(file, std::ios::trunc) << text;
    EXPECT_EQ(ComputerChoiceIn(GameSettings::Load(file)), ComputerChoice{});
  }
  // Off, but the level kept for the next time the computer plays.
  std::ofstream(file, std::ios::trunc) << "computer=off\ncomputer_level=hard\n";
  EXPECT_EQ(ComputerChoiceIn(GameSettings::Load(file)), (ComputerChoice{-1, bot::Level::Hard}));
  std::ofstream(file, std::ios::trunc) << "computer_level=easy\ncomputer=2\n";
  EXPECT_EQ(ComputerChoiceIn(GameSettings::Load(file)), (ComputerChoice{1, bot::Level::Easy}));
}

}  // namespace
}  // namespace zemblox
