// What a correction costs: a tick that first goes back 8 ticks and runs them again, beside a plain
// tick and beside a bare copy of the state as often as the correction saves and loads it, all in
// the same run. Once on the small stand-in of the tests (4 KB of state), once on the real battle
// rules with the whole battle model as the saved state (about 12 KB), and once on the game's own
// network battle.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "battle/battle.h"
#include "game/net_battle.h"
#include "tests/net/battle_sim.h"
#include "net/rollback.h"
#include "tests/net/standin_sim.h"

namespace {

using namespace zemblox::net;
using zemblox::net::testing::BattleSim;
using zemblox::net::testing::StandIn;

uint8_t Walk(uint32_t t, int p) {
  static const uint8_t pattern[] = {kMaskRight, kMaskDown | kMaskBomb, kMaskLeft, kMaskUp | kMaskBomb,
                                    kMaskDown};
  return pattern[(t / 7 + static_cast<uint32_t>(p)) % 5];
}

// The game's own rolled-back battle (model, round generator, held masks, round ticks), set up as
// a network round is. A round that is over makes way for the next at once, so that every tick
// measured is a real one.
struct GameBattle : zemblox::NetBattle {
  GameBattle() {
    NewMatch();
    SetUpRound(12345);
  }
  void Step(const TickInput& in, TickEvents& events) {
    if (state().over) SetUpRound(state().random.state());
    NetBattle::Step(in, events);
  }
};

const auto kIgnoreEvent = [](uint32_t, const SimEvent&) {};
const auto kIgnoreConfirmed = [](uint32_t, const auto&) {};

// The peer is always 8 ticks behind and its input always differs from the guess, so every tick
// begins with a correction of exactly 8 ticks. correct=false: the peer's inputs are given before
// we run the ticks, so there is nothing to correct.
template <typename Sim>
void RunTicks(benchmark::State& state, bool correct) {
  Sim sim;
  Rollback<Sim> rb(sim, 0, 0);
  uint32_t peer = 0;
  const auto feed = [&](uint32_t upTo) {
    for (; peer < upTo; ++peer) {
      Inputs m;
      m.first = peer;
      m.count = 1;
      m.ack = rb.Frame();  // the peer has all of ours
      m.masks[0] = static_cast<uint8_t>(peer % 2 ? kMaskBomb : kMaskLeft);
      rb.TakeInputs(m);
    }
  };
  // Into the round, with bombs and flames about.
  for (uint32_t t = 0; t < 300; ++t) {
    feed(t);
    rb.Advance(Walk(t, 0), kIgnoreEvent, kIgnoreConfirmed);
  }
  uint64_t resimulated = 0;
  for (auto _ : state) {
    const uint32_t t = rb.Frame();
    feed(correct ? t - 7 : t + 1);
    const AdvanceResult r = rb.Advance(Walk(t, 0), kIgnoreEvent, kIgnoreConfirmed);
    resimulated += r.resimulated;
    benchmark::ClobberMemory();
  }
  state.counters["ticks_run_again"] =
      static_cast<double>(resimulated) / static_cast<double>(state.iterations());
}

template <typename Sim>
void BM_CopyStateBaseline(benchmark::State& state) {
  // The saves and the load of one 8-tick correction, and nothing else.
  Sim sim;
  typename Sim::State s{};
  for (auto _ : state) {
    sim.Save(s);
    for (int i = 0; i < 8; ++i) {
      benchmark::DoNotOptimize(s);
      sim.Load(s);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 9 * static_cast<int64_t>(sizeof(typename Sim::State)));
}

template <typename Sim>
void BM_TickPlain(benchmark::State& state) {
  RunTicks<Sim>(state, false);
}
template <typename Sim>
void BM_TickWith8TickCorrection(benchmark::State& state) {
  RunTicks<Sim>(state, true);
}

BENCHMARK_TEMPLATE(BM_CopyStateBaseline, StandIn);
BENCHMARK_TEMPLATE(BM_TickPlain, StandIn);
BENCHMARK_TEMPLATE(BM_TickWith8TickCorrection, StandIn);
BENCHMARK_TEMPLATE(BM_CopyStateBaseline, BattleSim);
BENCHMARK_TEMPLATE(BM_TickPlain, BattleSim);
BENCHMARK_TEMPLATE(BM_TickWith8TickCorrection, BattleSim);
BENCHMARK_TEMPLATE(BM_CopyStateBaseline, GameBattle);
BENCHMARK_TEMPLATE(BM_TickPlain, GameBattle);
BENCHMARK_TEMPLATE(BM_TickWith8TickCorrection, GameBattle);

}  // namespace

BENCHMARK_MAIN();
