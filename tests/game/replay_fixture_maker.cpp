// Records scripted matches with this build of the game, for the fixtures the headless check
// plays in the tests: replay_fixture_maker FOLDER SEED... writes one match per seed and prints
// each file's name with the line the check gives for it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/machine_playback.h"
#include "game/match_recorder.h"
#include "replay/replay_format.h"
#include "replay/replay_playback.h"
#include "tests/game/recording_shell.h"
#include "tests/game/scripted_players.h"
#include "zemblox_version.h"

using namespace zemblox;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: replay_fixture_maker FOLDER SEED...\n");
    return 2;
  }
  for (int a = 2; a < argc; ++a) {
    const uint64_t seed = std::strtoull(argv[a], nullptr, 10);
    test::RecordingShell shell;
    GameMachine machine(shell, [n = seed * 1000]() mutable { return n++; });
    int64_t now = 1'800'000'000 + static_cast<int64_t>(seed) * 3600;
    MatchRecorder recorder(machine, argv[1], kVersion, [&] { return now; });
    machine.SetObserver(&recorder);
    test::ScriptedPlayers players(machine, shell.file, seed);
    machine.KeyDown(VK_RETURN);
    // Odd seeds play to the fifth win; even ones are left from the pause in their third round.
    for (int r = 0; machine.screenState() == stBattle && r < 60; ++r) {
      const bool leave = seed % 2 == 0 && r == 2;
      players.PlayRound(leave ? 300 : 1 << 30);
      if (leave) {
        if (machine.screenState() != stPaused) machine.KeyDown(VK_ESCAPE);
        machine.KeyDown(VK_F10);
      } else {
        players.NextRound();
      }
    }
    recorder.Close();
    MachinePlayback playback;
    const auto check = replay::PlayMatch(replay::ReadReplayFile(recorder.path(), kVersion), playback);
    std::printf("%s %s\n", recorder.path().c_str(), replay::CheckLine(check).c_str());
  }
  return 0;
}
