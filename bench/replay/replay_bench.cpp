// What recording costs: the encoder and the file writer appending one tick's events of a busy
// match, beside a plain copy of the same events into a vector; the state checksum taken every
// second, beside a plain copy of the same bytes; and the file size of a minute of busy play.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "replay/replay_format.h"
#include "replay/replay_writer.h"
#include "replay/state_hash.h"

namespace {

using namespace zemblox::replay;

constexpr uint32_t kTicksPerMinute = 2000;  // 30 ms each
constexpr uint32_t kChecksumEvery = 33;
constexpr uint32_t kRoundTicks = 6000;      // a three-minute round, then the next

// Two players at their busiest: each turns every 4 to 10 ticks (the new key pressed, the old let
// go a little later), taps the bomb key about once a second, and the clock strikes every 33 ticks.
std::vector<std::vector<InputEvent>> BusyScript(uint32_t ticks) {
  std::mt19937 gen(42);
  std::vector<std::vector<InputEvent>> script(ticks);
  for (int who = 0; who < 2; ++who) {
    auto held = zemblox::Control::Up;
    for (uint32_t t = 0; t < ticks;) {
      const auto next = static_cast<zemblox::Control>(gen() % 4);
      script[t].push_back({t, EventKind::Press, static_cast<uint8_t>(who), next});
      if (t + 1 < ticks) script[t + 1].push_back({t + 1, EventKind::Release, static_cast<uint8_t>(who), held});
      held = next;
      t += 4 + gen() % 7;
    }
    for (uint32_t t = 5 + who * 11; t + 2 < ticks; t += 25 + gen() % 10) {
      script[t].push_back({t, EventKind::Press, static_cast<uint8_t>(who), zemblox::Control::Bomb});
      script[t + 2].push_back({t + 2, EventKind::Release, static_cast<uint8_t>(who), zemblox::Control::Bomb});
    }
  }
  for (uint32_t t = 17; t < ticks; t += 33) script[t].push_back({t, EventKind::Clock, 0, zemblox::Control::Up});
  for (auto& events : script)  // the order within a tick is the order they came in; any will do
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.kind < b.kind; });
  return script;
}

const std::vector<std::vector<InputEvent>>& Script() {
  static const auto script = BusyScript(kRoundTicks);
  return script;
}

// One tick's worth of recording, as the game will call it.
template <typename Sink>
void RecordTick(Sink& sink, uint32_t tick, const std::vector<InputEvent>& events) {
  if (tick % kChecksumEvery == 0) sink.Checksum(tick, 0x9E3779B97F4A7C15ull * (tick + 1));
  for (const InputEvent& e : events) {
    switch (e.kind) {
      case EventKind::Press: sink.Press(tick, e.player, e.control); break;
      case EventKind::Release: sink.Release(tick, e.player, e.control); break;
      case EventKind::Clock: sink.Clock(tick); break;
      default: break;
    }
  }
}

template <typename Sink>
void NextRound(Sink& sink, uint32_t& tick) {
  if (tick < kRoundTicks) return;
  sink.EndRound({tick - 1, RoundOutcome::Draw, {0, 0}});
  sink.BeginRound({tick, {0, 0}, {0, 0}});
  tick = 0;
}

void BM_CopyTickEventsBaseline(benchmark::State& state) {
  const auto& script = Script();
  std::vector<InputEvent> out;
  uint32_t tick = 0;
  for (auto _ : state) {
    if (tick == kRoundTicks) {
      tick = 0;
      out.clear();
    }
    const auto& events = script[tick];
    out.insert(out.end(), events.begin(), events.end());
    benchmark::DoNotOptimize(out.data());
    ++tick;
  }
}
BENCHMARK(BM_CopyTickEventsBaseline);

void BM_EncodeTick(benchmark::State& state) {
  const auto& script = Script();
  ReplayEncoder enc({"bench", 0});
  enc.BeginRound({});
  uint32_t tick = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    NextRound(enc, tick);
    RecordTick(enc, tick, script[tick]);
    if (enc.Pending().size() > 4096) {  // as the writer hands blocks over
      bytes += enc.Pending().size();
      enc.TakePending();
    }
    ++tick;
  }
  state.counters["bytes_per_tick"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EncodeTick);

// The same through the file: a write() every second of play, and the sync at the end of each
// three-minute round spread over its ticks.
void BM_WriteTickToFile(benchmark::State& state) {
  const auto& script = Script();
  const std::string path = "/tmp/zemblox_replay_bench_" + std::to_string(::getpid()) + ".zrp";
  std::remove(path.c_str());
  {
    ReplayWriter w(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600), {"bench", 0});
    w.BeginRound({});
    uint32_t tick = 0;
    for (auto _ : state) {
      NextRound(w, tick);
      RecordTick(w, tick, script[tick]);
      ++tick;
    }
    if (w.failed()) state.SkipWithError(w.error().c_str());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_WriteTickToFile);

void BM_EndRoundWithSync(benchmark::State& state) {
  const std::string path = "/tmp/zemblox_replay_bench_sync_" + std::to_string(::getpid()) + ".zrp";
  std::remove(path.c_str());
  {
    ReplayWriter w(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600), {"bench", 0});
    for (auto _ : state) {
      w.BeginRound({});
      for (uint32_t t = 0; t < 66; t += kChecksumEvery) w.Checksum(t, t);
      w.EndRound({66, RoundOutcome::Draw, {0, 0}});
    }
    if (w.failed()) state.SkipWithError(w.error().c_str());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_EndRoundWithSync)->Unit(benchmark::kMicrosecond);

// The file size of one minute of busy play, out of the bytes a whole round makes.
void BM_FileSizePerMinute(benchmark::State& state) {
  const auto& script = Script();
  size_t bytes = 0, events = 0;
  for (auto _ : state) {
    ReplayEncoder enc({"Zemblox v.1.2.", 0});
    const size_t header = enc.Pending().size();
    enc.BeginRound({});
    for (uint32_t t = 0; t < kRoundTicks; ++t) RecordTick(enc, t, script[t]);
    enc.EndRound({kRoundTicks, RoundOutcome::Draw, {0, 0}});
    enc.EndMatch(MatchEndReason::Quit);
    bytes = enc.Pending().size() - header;
    benchmark::DoNotOptimize(bytes);
  }
  for (const auto& tickEvents : script) events += tickEvents.size();
  const double minutes = static_cast<double>(kRoundTicks) / kTicksPerMinute;
  state.counters["bytes_per_minute"] = static_cast<double>(bytes) / minutes;
  state.counters["events_per_minute"] = static_cast<double>(events) / minutes;
}
BENCHMARK(BM_FileSizePerMinute)->Unit(benchmark::kMicrosecond);

// The checksum of a battle-sized state (three 21 x 21 grids of 4 to 12 bytes a cell and the rest)
// beside a plain copy of the same bytes.
constexpr size_t kStateBytes = 21 * 21 * (4 + 12 + 12) + 2 * 48 + 16;

void BM_CopyStateBaseline(benchmark::State& state) {
  std::vector<uint8_t> from(kStateBytes, 7), to(kStateBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kStateBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kStateBytes));
}
BENCHMARK(BM_CopyStateBaseline);

void BM_ChecksumState(benchmark::State& state) {
  std::vector<uint8_t> bytes(kStateBytes, 7);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Checksum64(bytes.data(), bytes.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kStateBytes));
}
BENCHMARK(BM_ChecksumState);

}  // namespace

BENCHMARK_MAIN();
