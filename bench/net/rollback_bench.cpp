// What a correction costs: a tick that first goes back 8 ticks and runs them again, beside a plain
// tick and beside a bare copy of the state as often as the correction saves and loads it, all in
// the same run. Once on the small stand-in of the tests (4 KB of state), once on the real battle
// rules with the whole battle model as the saved state (about 12 KB).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "battle.h"
#include "rollback.h"
#include "standin_sim.h"

namespace {

using namespace zemblox::net;
using zemblox::net::testing::StandIn;

// The battle as the rollback core sees it: the model plus the generator's state as one value, and
// the masks turned into presses and releases in a fixed order.
class BattleSim {
 public:
  struct State {
    zemblox::Grid<int32_t> arena;
    zemblox::Grid<zemblox::BombSlot> bombs;
    zemblox::Grid<zemblox::FlameSlot> flames;
    std::array<zemblox::Player, 2> players;
    bool battleJustStarted;
    int32_t animTick, clockMinutes, clockSeconds;
    uint64_t random;
    std::array<uint8_t, 2> held;
  };

  BattleSim() : battle_([this](int32_t n) { return Draw(n); }, [this](int32_t n) { sounds_->Add({1, n}); }) {
    battle_.fieldMax = 18;
    battle_.StartBattle();
  }

  void Save(State& s) const {
    s = State{battle_.arena,
              battle_.bombs,
              battle_.flames,
              battle_.players,
              battle_.battleJustStarted,
              battle_.animTick,
              battle_.clockMinutes,
              battle_.clockSeconds,
              random_,
              held_};
  }
  void Load(const State& s) {
    battle_.arena = s.arena;
    battle_.bombs = s.bombs;
    battle_.flames = s.flames;
    battle_.players = s.players;
    battle_.battleJustStarted = s.battleJustStarted;
    battle_.animTick = s.animTick;
    battle_.clockMinutes = s.clockMinutes;
    battle_.clockSeconds = s.clockSeconds;
    random_ = s.random;
    held_ = s.held;
  }
  void Step(const TickInput& in, TickEvents& events) {
    sounds_ = &events;
    for (int p = 0; p < 2; ++p) {
      const uint8_t changed = held_[p] ^ in[p];
      for (int c = 0; c < zemblox::kControlCount; ++c) {
        if (!(changed & (1 << c))) continue;
        if (in[p] & (1 << c))
          battle_.PressControl(p, static_cast<zemblox::Control>(c));
        else
          battle_.ReleaseControl(p, static_cast<zemblox::Control>(c));
      }
      held_[p] = in[p];
    }
    battle_.Tick();
  }

 private:
  int32_t Draw(int32_t n) {
    random_ = random_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int32_t>((random_ >> 33) % static_cast<uint64_t>(n));
  }
  zemblox::Battle battle_;
  uint64_t random_ = 12345;
  std::array<uint8_t, 2> held_{};
  TickEvents scratch_;
  TickEvents* sounds_ = &scratch_;
};

uint8_t Walk(uint32_t t, int p) {
  static const uint8_t pattern[] = {kMaskRight, kMaskDown | kMaskBomb, kMaskLeft, kMaskUp | kMaskBomb,
                                    kMaskDown};
  return pattern[(t / 7 + static_cast<uint32_t>(p)) % 5];
}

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

}  // namespace

BENCHMARK_MAIN();
