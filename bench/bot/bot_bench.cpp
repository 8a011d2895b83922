// What one decision of the computer player costs, beside one battle tick on the same arena in
// the same run. A decision happens once per 30 ms tick per computer player.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "battle/battle.h"
#include "bot/bot.h"
#include "bot/bot_random.h"

namespace {

using zemblox::Battle;
using namespace zemblox::bot;

Battle MakeBattle(uint64_t seed) {
  auto random = std::make_shared<BotRandom>(seed);
  return Battle([random](int32_t n) { return random->Below(n); }, nullptr);
}

// A round at its busiest for the bot: fourteen bombs ticking, one of them about to set off the
// rest along row 9 and column 9, flames and burning bricks on half the other open tiles, the
// opponent two tiles away and the bot with bombs to spare. `inLine`: the bot stands on a bomb
// in row 9 and must get out; otherwise it stands clear and weighs every option, drops included.
void MakeBusy(Battle& b, bool inLine) {
  b.StartBattle();
  b.Tick();
  for (int i = 0; i <= 18; ++i) {
    if (b.arena[9][i] == zemblox::CellBrick) b.arena[9][i] = zemblox::CellEmpty;
    if (b.arena[i][9] == zemblox::CellBrick) b.arena[i][9] = zemblox::CellEmpty;
  }
  int laid = 0;
  const auto lay = [&](int r, int c, int32_t timer) {
    const int32_t owner = 1 + laid % 2;
    b.arena[r][c] = zemblox::CellBomb;
    b.bombs[r][c] = zemblox::BombSlot{timer, 3, owner};
    ++b.players[owner - 1].placed;
    ++laid;
  };
  for (int c = 1; c <= 17; c += 2) lay(9, c, c == 1 ? 0 : 40 + c);
  for (int r : {3, 5, 7, 11, 13}) lay(r, 9, 50 + r);
  int lit = 0;
  for (int r = 1; r <= 17; ++r) {
    for (int c = 1; c <= 17; ++c) {
      if (r == 9 || c == 9 || (r + c) % 2 != 0 || (r >= 10 && r <= 14 && c >= 4 && c <= 8)) continue;
      if (b.arena[r][c] == zemblox::CellEmpty) {
        b.arena[r][c] = zemblox::CellFire;
        b.flames[r][c] = zemblox::FlameSlot{1 + lit % 13, lit % 7, 0};
        ++lit;
      } else if (b.arena[r][c] == zemblox::CellBrick) {
        b.arena[r][c] = zemblox::CellFire;
        b.flames[r][c] = zemblox::FlameSlot{1 + lit % 13, zemblox::FlameBrick, lit % 3};
        ++lit;
      }
    }
  }
  for (int r = 10; r <= 14; ++r)
    for (int c = 4; c <= 8; ++c)
      if (b.arena[r][c] != zemblox::CellBlock) b.arena[r][c] = zemblox::CellEmpty;
  b.players[0].x = 16 * 5 + 8;  // tile [9][5], on a bomb between two others, or [13][5]
  b.players[0].y = 16 * (inLine ? 9 : 13) + 8;
  b.players[1].x = 16 * 5 + 8;  // tile [11][5]
  b.players[1].y = 16 * 11 + 8;
  for (zemblox::Player& p : b.players) {
    p.capacity = 12;
    p.power = 4;
  }
}

void BM_BattleTickBusy(benchmark::State& state) {
  Battle b = MakeBattle(1);
  MakeBusy(b, true);
  const Battle busy = b;
  for (auto _ : state) {
    b.arena = busy.arena;
    b.bombs = busy.bombs;
    b.flames = busy.flames;
    b.players = busy.players;
    b.Tick();
    benchmark::DoNotOptimize(b.arena.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BattleTickBusy);

// The bot's view of the busy arena; the opponent steps back and forth so that it never looks
// idle to the bot, which would spare the bot some of its looking ahead.
void DecideBusy(benchmark::State& state, Level level, bool inLine) {
  Battle b = MakeBattle(1);
  MakeBusy(b, inLine);
  int64_t presses = 0;
  Bot bot(0, OptionsFor(level), 7, [&presses](zemblox::Control, bool) { ++presses; });
  int step = 2;
  for (auto _ : state) {
    b.players[1].y += step;
    step = -step;
    bot.Decide(b);
    benchmark::ClobberMemory();
  }
  state.counters["presses_per_decision"] = static_cast<double>(presses) / static_cast<double>(state.iterations());
}

void BM_BotDecideBusyInLine(benchmark::State& state) { DecideBusy(state, static_cast<Level>(state.range(0)), true); }
BENCHMARK(BM_BotDecideBusyInLine)->Arg(0)->Arg(1)->Arg(2)->ArgName("level");
void BM_BotDecideBusyClear(benchmark::State& state) { DecideBusy(state, static_cast<Level>(state.range(0)), false); }
BENCHMARK(BM_BotDecideBusyClear)->Arg(0)->Arg(1)->Arg(2)->ArgName("level");

// The start of a round: nothing ticking, the whole arena open to planning.
void BM_BotDecideRoundStart(benchmark::State& state) {
  Battle b = MakeBattle(1);
  b.StartBattle();
  Bot bot(0, OptionsFor(Level::Hard), 7, [](zemblox::Control, bool) {});
  int step = 2;
  for (auto _ : state) {
    b.players[1].y += step;
    step = -step;
    bot.Decide(b);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BotDecideRoundStart);

}  // namespace

BENCHMARK_MAIN();
