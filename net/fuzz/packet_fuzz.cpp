// Any bytes at all into the packet parser. Whatever it accepts must be exactly what the encoder
// writes for the decoded message: one meaning per packet, nothing read past the end, nothing left over.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zemblox::net;
  const std::optional<Message> m = Decode(std::span<const uint8_t>(data, size));
  if (!m) return 0;
  std::array<uint8_t, kMaxPacketSize> out{};
  const std::size_t n = Encode(*m, out);
  if (n != size || std::memcmp(out.data(), data, size) != 0) std::abort();
  const std::optional<Message> again = Decode(std::span<const uint8_t>(out.data(), n));
  if (!again || !(*again == *m)) std::abort();
  return 0;
}
