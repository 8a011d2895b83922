// What recording costs the game: one battle tick of the machine driven by two busy scripted
// players, with the match recorder writing its file, beside the same machine unrecorded.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>

#include "game/game_machine.h"
#include "game/match_recorder.h"
#include "game/virtual_keys.h"

namespace {

using namespace zemblox;

// The default keys, so that the scripted presses steer the players.
class NullShell : public SilentShell {
 public:
  KeyBindings ReadMini() override {
    return {KeyBinding{'T', 'G', 'F', 'H', 'Q'}, KeyBinding{VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_ADD}};
  }
};

void PlayTicks(benchmark::State& state, bool recorded) {
  std::string dir = (std::filesystem::temp_directory_path() / "zemblox-bench.XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  {
    NullShell shell;
    uint64_t seed = 1;
    GameMachine machine(shell, [&] { return seed++; });
    MatchRecorder recorder(machine, dir, "bench");
    if (recorded) machine.SetObserver(&recorder);
    const KeyBindings keys = shell.ReadMini();
    std::mt19937 hands(7);
    machine.KeyDown(VK_RETURN);
    int tick = 0;
    for (auto _ : state) {
      // A key pressed or let go by one of the players about every fourth tick.
      if (hands() % 4 == 0) {
        const KeyBinding& k = keys[hands() % 2];
        const uint16_t all[] = {k.up, k.down, k.left, k.right, k.bomb};
        const uint16_t key = all[hands() % 5];
        hands() % 2 ? machine.KeyDown(key) : machine.KeyUp(key);
      }
      machine.BattleTick();
      if (++tick % 33 == 0) machine.ClockTick();
      if (machine.screenState() != stBattle) machine.KeyDown(VK_RETURN);  // the next round or match
    }
    if (recorded && !recorder.error().empty()) state.SkipWithError(recorder.error().c_str());
  }
  std::filesystem::remove_all(dir);
}

void BM_MachineTick_Unrecorded(benchmark::State& state) { PlayTicks(state, false); }
void BM_MachineTick_Recorded(benchmark::State& state) { PlayTicks(state, true); }
BENCHMARK(BM_MachineTick_Unrecorded);
BENCHMARK(BM_MachineTick_Recorded);

}  // namespace

BENCHMARK_MAIN();
