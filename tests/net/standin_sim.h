// A small deterministic stand-in for the game: two walkers on a 32 x 32 board of 4 KB that is
// stirred every tick, so that any difference in any input, or in its order, shows in the state.
#pragma once

#include <array>
#include <cstdint>

#include "net/rollback.h"

namespace zemblox::net::testing {

class StandIn {
 public:
  struct State {
    std::array<uint32_t, 1024> cells{};
    std::array<int32_t, 2> x{4, 27}, y{4, 27};
    uint32_t tick = 0;
    friend bool operator==(const State&, const State&) = default;
  };

  enum EventKind : int32_t { Dropped = 1, Found = 2 };

  // A round starts from its seed; the stand-in writes it into its board.
  void Reset(uint64_t seed) {
    s_ = State{};
    s_.cells[0] = static_cast<uint32_t>(seed);
    s_.cells[1] = static_cast<uint32_t>(seed >> 32);
  }
  static uint64_t Checksum(const State& s);
  // From this tick on, this copy computes one bit differently: a broken build, as far as the peer can tell.
  int64_t faultFrom = -1;

  void Save(State& out) const { out = s_; }
  void Load(const State& in) { s_ = in; }

  void Step(const TickInput& in, TickEvents& events) {
    for (int p = 0; p < 2; ++p) {
      const uint8_t m = in[p];
      if (m & kMaskLeft) s_.x[p] = (s_.x[p] + 31) % 32;
      if (m & kMaskRight) s_.x[p] = (s_.x[p] + 1) % 32;
      if (m & kMaskUp) s_.y[p] = (s_.y[p] + 31) % 32;
      if (m & kMaskDown) s_.y[p] = (s_.y[p] + 1) % 32;
      uint32_t& cell = s_.cells[static_cast<std::size_t>(s_.y[p] * 32 + s_.x[p])];
      if ((m & kMaskBomb) && (cell & 1) == 0) {
        cell = cell * 2654435761u + 1 + static_cast<uint32_t>(p);
        events.Add({Dropped, p});
      }
      if ((cell & 0x3f) == 0x15) events.Add({Found, s_.y[p] * 32 + s_.x[p]});
    }
    if (faultFrom >= 0 && s_.tick >= faultFrom) s_.cells[7] ^= 1;
    ++s_.tick;
    uint32_t carry = s_.tick;
    for (uint32_t& c : s_.cells) {
      c = (c ^ carry) * 0x9E3779B1u + (c >> 15);
      carry = c;
    }
  }

  const State& state() const { return s_; }

 private:
  State s_;
};

inline uint64_t Hash(const StandIn::State& s) {
  uint64_t h = 1469598103934665603ull;
  const auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (uint32_t c : s.cells) mix(c);
  for (int p = 0; p < 2; ++p) mix(static_cast<uint64_t>(s.x[p]) << 32 | static_cast<uint32_t>(s.y[p]));
  mix(s.tick);
  return h;
}

inline uint64_t StandIn::Checksum(const State& s) { return Hash(s); }

}  // namespace zemblox::net::testing
