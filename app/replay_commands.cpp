/*
 * Runs the replay options without a window. The listing prints each path the replay folder yields.
 * The check reads a file, plays it on a MachinePlayback built without the window, and prints the
 * line CheckLine makes of the result. Each returns the process exit status and reports thrown
 * errors on err.
 */
#include "app/replay_commands.h"

#include <exception>

#include "desktop/game_folders.h"
#include "game/machine_playback.h"
#include "replay/replay_folder.h"
#include "replay/replay_format.h"
#include "replay/replay_playback.h"
#include "zemblox_version.h"

namespace zemblox {

int ListReplaysCommand(std::FILE* out, std::FILE* err) {
  try {
    for (const std::string& path : replay::ListReplays(GameFoldersOfThisProcess().replaysFolder().string()))
      std::fprintf(out, "%s\n", path.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(err, "zemblox: %s\n", e.what());
    return 1;
  }
}

int CheckReplayCommand(const std::string& file, std::FILE* out, std::FILE* err) {
  replay::Replay match;
  try {
    match = replay::ReadReplayFile(file, kVersion);
  } catch (const std::exception& e) {
    std::fprintf(err, "zemblox: %s: %s\n", file.c_str(), e.what());
    return 1;
  }
  MachinePlayback playback;
  const replay::MatchCheck check = replay::PlayMatch(match, playback);
  std::fprintf(out, "%s\n", replay::CheckLine(check).c_str());
  // 1 only when a round failed; an unreadable file has already returned 1 above.
  return check.failedRound ? 1 : 0;
}

}  // namespace zemblox
