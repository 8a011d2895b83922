// Writes a few well-formed replays into a folder, as a starting corpus for the fuzzer.
#include <cstdio>
#include <string>

#include "tests/replay/random_match.h"
#include "replay/replay_format.h"

// Builds four matches with test::MakeRandomMatch, one per entry of seeds, from seeds 1 to 4 and
// the entry's shape, encodes each with EncodeReplay and writes it as seed-<name>.zrp into the
// folder given as the only argument. A wrong argument count exits with 2. A file that cannot be
// opened, fully written or closed is reported through perror and exits with 1, leaving the files
// already written in place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  using namespace zemblox::replay;
  const struct {
    const char* name;
    test::RandomMatchShape shape;
  } seeds[] = {
      {"short", {.maxRounds = 1, .maxRoundTicks = 40}},
      {"few-rounds", {.maxRounds = 3, .maxRoundTicks = 200}},
      {"cut-short", {.maxRounds = 2, .maxRoundTicks = 150, .cutShort = true}},
      {"long", {.maxRounds = 12, .maxRoundTicks = 600}},
  };
  uint64_t seed = 1;
  for (const auto& s : seeds) {
    const auto bytes = EncodeReplay(test::MakeRandomMatch(seed++, s.shape));
    const std::string path = std::string(argv[1]) + "/seed-" + s.name + ".zrp";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
