// libFuzzer target over the replay reader: any bytes at all as a replay file.
// Build and run it with scripts/fuzz-replay.sh.
//
// Besides "no crash, no hang, memory in bounds" it checks what must hold for every file:
//  - the reader either returns a match or throws ReplayError, never anything else;
//  - a match it returns is one the encoder accepts (the two share their rules), and the
//    encoder's bytes read back as the same match.
// Each input is also read a second time with every block's CRC made right, so that the
// mutations reach the rules behind the CRC check instead of stopping at it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "replay/replay_format.h"

namespace {

using zemblox::replay::Replay;
using zemblox::replay::ReplayError;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

void ReadAndCheck(const uint8_t* data, size_t size) {
  Replay replay;
  try {
    replay = zemblox::replay::ParseReplay({data, size}, "");
  } catch (const ReplayError&) {
    return;
  }
  std::vector<uint8_t> again;
  try {
    again = zemblox::replay::EncodeReplay(replay);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "encoder refused what the reader took: %s\n", e.what());
    std::abort();
  }
  try {
    Check(zemblox::replay::ParseReplay(again, "") == replay, "the encoder's bytes read back as the same match");
  } catch (const ReplayError& e) {
    std::fprintf(stderr, "reader refused the encoder's bytes: %s\n", e.what());
    std::abort();
  }
}

// Walks the framing as far as it holds together and rewrites each whole block's CRC.
std::vector<uint8_t> WithCrcsMadeRight(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out(data, data + size);
  size_t pos = zemblox::replay::kMagic.size() + 2;
  while (pos < out.size()) {
    const size_t block = pos++;
    uint64_t length = 0;
    int shift = 0;
    while (pos < out.size() && shift < 64) {
      const uint8_t b = out[pos++];
      length |= static_cast<uint64_t>(b & 0x7f) << shift;
      shift += 7;
      if (!(b & 0x80)) break;
    }
    if (length > out.size() || pos + length + 4 > out.size()) break;
    pos += length;
    const uint32_t crc = zemblox::replay::Crc32({out.data() + block, pos - block});
    for (int i = 0; i < 4; ++i) out[pos + i] = static_cast<uint8_t>(crc >> (8 * i));
    pos += 4;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadAndCheck(data, size);
  const std::vector<uint8_t> fixed = WithCrcsMadeRight(data, size);
  ReadAndCheck(fixed.data(), fixed.size());
  return 0;
}
