// The replay options that need no display: listing the saved replays and checking one headless.
#pragma once

#include <cstdio>
#include <string>

namespace zemblox {

// Full paths of the saved replays, newest first, one a line. Returns the exit status.
int ListReplaysCommand(std::FILE* out, std::FILE* err);

// Plays the file on a machine of its own as fast as it runs and prints
// "rounds R wins A:B ticks T", or the round and first tick that differ; a file that cannot be
// read gets one line on err. 0 when the whole match agrees with its recording, 1 otherwise.
int CheckReplayCommand(const std::string& file, std::FILE* out, std::FILE* err);

}  // namespace zemblox
