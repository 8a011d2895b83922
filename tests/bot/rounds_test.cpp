// Whole rounds on the headless game machine: its clock and its account of who died by whose
// bomb, the same seed giving the same round, and the bot's one promise checked against the rules
// themselves: it never steps onto a tile it cannot get off again before that tile burns.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bot/bot.h"
#include "bot/steering.h"
#include "game/machine_rounds.h"
#include "tests/bot/bot_fixture.h"

namespace zemblox::bot::test {
namespace {

class IdleSteering final : public Steering {
 public:
  void Decide(const BattleView&) override {}
};

// Draws its arena over the freshly set-up round and then presses nothing.
class DrawnRound final : public Steering {
 public:
  DrawnRound(Battle& b, std::vector<std::string_view> rows, std::vector<Mark> marks)
      : b_(b), rows_(std::move(rows)), marks_(std::move(marks)) {}
  void NewRound() override {
    const int32_t minutes = b_.clockMinutes, seconds = b_.clockSeconds;
    Draw(b_, rows_, marks_);
    b_.clockMinutes = minutes;
    b_.clockSeconds = seconds;
  }
  void Decide(const BattleView&) override {}

 private:
  Battle& b_;
  std::vector<std::string_view> rows_;
  std::vector<Mark> marks_;
};

struct DeathCase {
  const char* what;
  std::vector<std::string_view> rows;
  std::vector<Mark> marks;
  int32_t band;
  bool died1, died2, own1, own2;
};

const DeathCase kDeaths[] = {
    {"player 1 caught by its own bomb", {"#######", "#Aa..B#", "#######"}, {{'a', Mark::Bomb, 10, 2, 1}},
     1, true, false, true, false},
    {"player 1 caught by the other's bomb", {"#######", "#Aa..B#", "#######"}, {{'a', Mark::Bomb, 10, 2, 2}},
     1, true, false, false, false},
    {"player 1's bomb set off by the other's: not its own doing",
     {"#######", "#Aac.B#", "#######"}, {{'a', Mark::Bomb, 80, 1, 1}, {'c', Mark::Bomb, 10, 1, 2}},
     1, true, false, false, false},
    {"one bomb of player 1 kills both: a draw, and only player 1's own doing",
     {"#######", "#A.a.B#", "#######"}, {{'a', Mark::Bomb, 10, 2, 1}}, 2, true, true, true, false},
    {"player 2 caught by its own bomb", {"#######", "#A..aB#", "#######"}, {{'a', Mark::Bomb, 10, 1, 2}},
     0, false, true, false, true},
};

TEST(MachineRounds, TellsWhoDiedByWhoseBombAndEndsFiveClockEventsAfterTheCut) {
  for (const DeathCase& k : kDeaths) {
    SCOPED_TRACE(k.what);
    MachineRounds runner;
    DrawnRound drawn(runner.battle(), k.rows, k.marks);
    IdleSteering idle;
    const RoundResult r = runner.Play(5, {&drawn, &idle});
    EXPECT_EQ(r.band, k.band);
    EXPECT_EQ(r.died[0], k.died1);
    EXPECT_EQ(r.died[1], k.died2);
    EXPECT_EQ(r.ownBomb[0], k.own1);
    EXPECT_EQ(r.ownBomb[1], k.own2);
    // Death in tick 11 cuts the clock to 0:04; clock events after ticks 33, 66, 99 (the clock
    // goes first when both fall due at 3 s), 133 show 0:03 to 0:00 and the one after tick 166
    // ends the round.
    EXPECT_EQ(r.ticks, 166);
  }
}

TEST(MachineRounds, NobodyDiesTheClockRunsOutAfterFiveMinutes) {
  MachineRounds runner;
  IdleSteering a, b;
  const RoundResult r = runner.Play(9, {&a, &b});
  EXPECT_EQ(r.band, 2);
  EXPECT_EQ(r.ticks, 10033);  // the 301st clock event, after tick floor(301 * 1000 / 30)
  EXPECT_FALSE(r.died[0] || r.died[1]);
}

std::string Picture(const Battle& b) {
  std::string s;
  for (int r = 0; r <= 18; ++r) {
    for (int c = 0; c <= 18; ++c) {
      char ch = '.';
      switch (b.arena[r][c]) {
        case CellBlock: ch = '#'; break;
        case CellBrick: ch = 'x'; break;
        case CellBomb: ch = static_cast<char>('0' + std::min(9, b.bombs[r][c].timer / 10)); break;
        case CellFire: ch = b.flames[r][c].piece == FlameBrick ? '%' : '*'; break;
        case CellBonusBomb: ch = 'b'; break;
        case CellBonusFire: ch = 'f'; break;
      }
      for (int w = 0; w < 2; ++w)
        if (b.players[w].y / kTileSize == r && b.players[w].x / kTileSize == c) ch = w ? 'B' : 'A';
      s += ch;
    }
    s += '\n';
  }
  return s;
}

TEST(MachineRounds, TheSameSeedPlaysTheSameRound) {
  std::string finals[2];
  RoundResult results[2];
  for (int run = 0; run < 2; ++run) {
    MachineRounds runner;
    auto one = MakeSteering(SteeringKind::Hard, 0, 11, runner.PressFor(0));
    auto two = MakeSteering(SteeringKind::Random, 1, 12, runner.PressFor(1));
    results[run] = runner.Play(1234, {one.get(), two.get()}, {}, 3000);
    finals[run] = Picture(runner.battle());
  }
  EXPECT_EQ(results[0].ticks, results[1].ticks);
  EXPECT_EQ(results[0].band, results[1].band);
  EXPECT_EQ(finals[0], finals[1]);
}

// ---- Never a step it cannot take back --------------------------------------------------------

void CopyModel(const Battle& from, Battle& to) {
  to.fieldMax = from.fieldMax;
  to.arena = from.arena;
  to.bombs = from.bombs;
  to.flames = from.flames;
  to.players = from.players;
  to.battleJustStarted = from.battleJustStarted;
  to.animTick = from.animTick;
  to.clockMinutes = from.clockMinutes;
  to.clockSeconds = from.clockSeconds;
}

class BotSteering final : public Steering {
 public:
  BotSteering(const BotOptions& o, uint64_t seed, Bot::PressFn press) : bot(0, o, seed, std::move(press)) {}
  void Decide(const BattleView& b) override { bot.Decide(b); }
  void NewRound() override { bot.NewRound(); }
  Bot bot;
};

bool OpponentBombLying(const Battle& b) {
  for (int r = 0; r <= 18; ++r)
    for (int c = 0; c <= 18; ++c)
      if (b.arena[r][c] == CellBomb && b.bombs[r][c].owner == 2) return true;
  return false;
}

bool AnythingBurnsOrTicks(const Battle& b) {
  for (int r = 0; r <= 18; ++r)
    for (int c = 0; c <= 18; ++c)
      if (b.arena[r][c] == CellBomb || b.arena[r][c] == CellFire) return true;
  return false;
}

struct StepCase {
  Level level;
  SteeringKind opponent;
  int rounds;
  int enoughSteps;  // below this the rounds said too little to count
};

// Each time the bot steps onto a new tile while anything ticks or burns, the round is copied
// and played on with no new bombs from anyone: the other player stands still, the bot's bomb
// presses go nowhere. If the tile was one it could get off in time, it lives through every
// bomb already lying. Only bombs of its own may be lying at that moment: a bomb of the other
// player may have shut it in before the step, which no step could help.
TEST(BotRounds, NeverStepsOntoATileThatBurnsBeforeItCanGetOff) {
  const StepCase cases[] = {
      {Level::Hard, SteeringKind::Idle, 8, 40},
      // Random presses end rounds early and keep bombs of their own lying about.
      {Level::Hard, SteeringKind::Random, 16, 25},
      {Level::Hard, SteeringKind::Hard, 4, 40},
      {Level::Normal, SteeringKind::Idle, 8, 40},
      {Level::Easy, SteeringKind::Idle, 8, 40},
  };
  for (const StepCase& k : cases) {
    SCOPED_TRACE(std::string(LevelName(k.level)) + " against kind " + std::to_string(static_cast<int>(k.opponent)));
    BotOptions options = OptionsFor(k.level);
    options.carelessDropPerMille = 0;  // the levels' deliberate mistakes are not what is tested
    options.blunderPerMille = 0;
    int checked = 0;
    for (int round = 0; round < k.rounds; ++round) {
      MachineRounds runner;
      BotSteering me(options, DeriveSeed(77, round), runner.PressFor(0));
      auto other = MakeSteering(k.opponent, 1, DeriveSeed(78, round), runner.PressFor(1));
      int lastTile = -1;
      bool failed = false;
      const RoundResult result = runner.Play(
          DeriveSeed(79, round), {&me, other.get()},
          [&](const Battle& b, int32_t tick) {
            const Player& p = b.players[0];
            const int tile = CellOf(p.y / kTileSize, p.x / kTileSize);
            const bool stepped = tile != lastTile;
            lastTile = tile;
            if (failed || !stepped || !p.alive || !b.players[1].alive) return;
            if (OpponentBombLying(b) || !AnythingBurnsOrTicks(b)) return;
            ++checked;
            Battle fork = QuietBattle(tick);
            CopyModel(b, fork);
            for (Player& q : fork.players) q.holdUp = q.holdDown = q.holdLeft = q.holdRight = q.holdBomb = false;
            Bot copy(0, options, 1, [&fork](Control c, bool pressed) {
              if (c == Control::Bomb) return;
              if (pressed)
                fork.PressControl(0, c);
              else
                fork.ReleaseControl(0, c);
            });
            for (int t = 0; t < kHorizon && AnythingBurnsOrTicks(fork); ++t) {
              copy.Decide(fork);
              fork.Tick();
              if (!fork.players[0].alive) {
                ADD_FAILURE() << "round " << round << ": the step in tick " << tick << " onto tile "
                              << tile / kGridSize << "," << tile % kGridSize << " ends in fire " << t + 1
                              << " ticks later\n" << Picture(b);
                failed = true;
                break;
              }
            }
          },
          2500);
      if (k.opponent == SteeringKind::Idle) {
        EXPECT_FALSE(result.died[0]) << "round " << round << ": died with nobody else's bomb on the field";
      }
    }
    EXPECT_GE(checked, k.enoughSteps) << "too few steps among bombs to say anything";
  }
}

}  // namespace
}  // namespace zemblox::bot::test
