// How long one battle tick and one round set-up take, and what saving and putting back the whole
// battle state costs (rollback saves it every tick), each beside a plain memcpy of the state's
// bytes measured in the same run. The tick has 30 ms; it should need well under 1% of that.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "battle/battle.h"
#include "game/round_random.h"

namespace {

using zemblox::Battle;
using zemblox::BattleState;

// Sounds are only counted, to show in the report that the busy tick really is busy.
Battle MakeBattle(uint64_t seed, int64_t* sounds = nullptr) {
  return Battle([gen = zemblox::RoundRandom(seed)](int32_t n) mutable { return gen.Below(n); },
                [sounds](int32_t) {
                  if (sounds) ++*sounds;
                });
}

// A round at its busiest: both players walking with the bomb key held, thirteen bombs of which
// one goes off now and sets off all the others along row 9 and column 9, and flames or burning
// bricks on half of the remaining open tiles.
void MakeBusy(Battle& b) {
  b.StartBattle();
  b.Tick();  // past the silent first tick
  for (int i = 0; i <= 18; ++i) {
    if (b.arena[9][i] == zemblox::CellBrick) b.arena[9][i] = zemblox::CellEmpty;
    if (b.arena[i][9] == zemblox::CellBrick) b.arena[i][9] = zemblox::CellEmpty;
  }
  int bombsLaid = 0;
  const auto lay = [&](int r, int c, int32_t timer) {
    const int32_t owner = 1 + bombsLaid % 2;
    b.arena[r][c] = zemblox::CellBomb;
    b.bombs[r][c] = zemblox::BombSlot{timer, 2, owner};
    ++b.players[owner - 1].placed;
    ++bombsLaid;
  };
  for (int c = 1; c <= 17; c += 2) lay(9, c, c == 1 ? 0 : 40 + c);
  for (int r : {5, 7, 11, 13}) lay(r, 9, 50 + r);

  int lit = 0;
  for (int r = 1; r <= 17; ++r) {
    for (int c = 1; c <= 17; ++c) {
      const bool nearStart = (r <= 3 && c <= 3) || (r >= 15 && c >= 15);
      if (nearStart || r == 9 || c == 9 || (r + c) % 2 != 0) continue;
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
  for (zemblox::Player& p : b.players) {
    p.capacity = 10;
    p.holdUp = p.holdDown = p.holdRight = p.holdBomb = true;
    p.verticalFirst = true;
  }
}

// The baseline: the state's bytes, copied as bytes.
void BM_MemcpyBaseline(benchmark::State& state) {
  Battle b = MakeBattle(1);
  MakeBusy(b);
  const BattleState busy = b;
  BattleState copy;
  for (auto _ : state) {
    std::memcpy(static_cast<void*>(&copy), static_cast<const void*>(&busy), sizeof(BattleState));
    benchmark::DoNotOptimize(&copy);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof(BattleState)));
}
BENCHMARK(BM_MemcpyBaseline);

// Saving the state of a running battle, as one value.
void BM_SaveState(benchmark::State& state) {
  Battle b = MakeBattle(1);
  MakeBusy(b);
  BattleState saved;
  for (auto _ : state) {
    saved = b;
    benchmark::DoNotOptimize(&saved);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof(BattleState)));
}
BENCHMARK(BM_SaveState);

// Putting a saved state back into the battle.
void BM_RestoreState(benchmark::State& state) {
  Battle b = MakeBattle(1);
  MakeBusy(b);
  const BattleState busy = b;
  for (auto _ : state) {
    b = busy;
    benchmark::DoNotOptimize(b.arena.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof(BattleState)));
}
BENCHMARK(BM_RestoreState);

// Includes a restore (BM_RestoreState) to put the busy moment back each time.
void BM_TickBusy(benchmark::State& state) {
  int64_t sounds = 0;
  Battle b = MakeBattle(1, &sounds);
  MakeBusy(b);
  const BattleState busy = b;
  sounds = 0;
  for (auto _ : state) {
    b = busy;
    b.Tick();
    benchmark::DoNotOptimize(b.arena.data());
    benchmark::ClobberMemory();
  }
  state.counters["sounds_per_tick"] = static_cast<double>(sounds) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TickBusy);

// An ordinary tick: two players walking, nothing ticking or burning.
void BM_TickQuiet(benchmark::State& state) {
  Battle b = MakeBattle(1);
  b.StartBattle();
  for (zemblox::Player& p : b.players) p.holdUp = p.holdDown = p.verticalFirst = true;
  for (auto _ : state) {
    b.Tick();
    benchmark::DoNotOptimize(b.arena.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TickQuiet);

void BM_StartBattle(benchmark::State& state) {
  Battle b = MakeBattle(1);
  for (auto _ : state) {
    b.StartBattle();
    benchmark::DoNotOptimize(b.arena.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StartBattle);

}  // namespace

BENCHMARK_MAIN();
