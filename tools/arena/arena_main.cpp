// zemblox-arena --rounds N --seed S --p1 KIND --p2 KIND
// Plays N rounds between two steering kinds (easy, normal, hard, idle, random) on the game
// machine with nobody watching, and prints one line of results.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bot/bot_random.h"
#include "bot/steering.h"
#include "game/machine_rounds.h"

namespace {

using namespace zemblox::bot;
using zemblox::MachineRounds;
using zemblox::RoundResult;

// Exit status 2 marks a usage error, apart from the 0 of a finished run.
int Usage() {
  std::fprintf(stderr,
               "usage: zemblox-arena --rounds N --seed S --p1 KIND --p2 KIND\n"
               "KIND: easy, normal, hard, idle or random\n");
  return 2;
}

// Accepts only a whole unsigned decimal. A leading '-' is refused because strtoull would wrap it
// to a huge value. errno catches overflow, and the *end check refuses trailing text such as "10x".
bool ParseNumber(const char* text, uint64_t& out) {
  if (!text || !*text || *text == '-') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t rounds = 0, seed = 0;
  bool haveRounds = false, haveSeed = false;
  std::optional<SteeringKind> kinds[2];
  // Each flag takes the next argument as its value, and the ++i at the end of the loop skips over
  // it. A flag given twice keeps its last value.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--rounds") {
      if (!ParseNumber(value, rounds)) return Usage();
      haveRounds = true;
    } else if (arg == "--seed") {
      if (!ParseNumber(value, seed)) return Usage();
      haveSeed = true;
    } else if (arg == "--p1" || arg == "--p2") {
      if (!value) return Usage();
      kinds[arg == "--p1" ? 0 : 1] = ParseSteeringKind(value);
      if (!kinds[arg == "--p1" ? 0 : 1]) return Usage();
    } else {
      return Usage();
    }
    ++i;
  }
  // All four flags are required. --rounds 0 is accepted and prints a line of zeros.
  if (!haveRounds || !haveSeed || !kinds[0] || !kinds[1]) return Usage();

  MachineRounds machine;
  std::unique_ptr<Steering> players[2];
  for (int who = 0; who < 2; ++who) {
    // Player seeds are derived from seed with 1000 and 1001, while each round uses its own index.
    // One --seed therefore fixes the whole run.
    players[who] = MakeSteering(*kinds[who], who, DeriveSeed(seed, 1000 + who), machine.PressFor(who));
  }

  uint64_t wins[2] = {0, 0}, draws = 0, own[2] = {0, 0}, ticks = 0;
  for (uint64_t round = 0; round < rounds; ++round) {
    const RoundResult r = machine.Play(DeriveSeed(seed, round), {players[0].get(), players[1].get()});
    // Band 0 counts as a win for p1 and band 1 as a win for p2; any other value is a draw.
    if (r.band == 0) ++wins[0];
    else if (r.band == 1) ++wins[1];
    else ++draws;
    for (int who = 0; who < 2; ++who) own[who] += r.ownBomb[who] ? 1 : 0;
    ticks += static_cast<uint64_t>(r.ticks);
  }
  // The mean rounds half up: 7 ticks over 2 rounds gives (7 + 1) / 2 = 4. Zero rounds gives 0
  // instead of dividing by zero.
  const uint64_t mean = rounds ? (ticks + rounds / 2) / rounds : 0;
  std::printf("rounds %" PRIu64 " p1 %" PRIu64 " p2 %" PRIu64 " draws %" PRIu64 " p1_self %" PRIu64
              " p2_self %" PRIu64 " ticks %" PRIu64 "\n",
              rounds, wins[0], wins[1], draws, own[0], own[1], mean);
  return 0;
}
