// Keeps the two machines' tick counters together. The side that runs ahead makes its ticks a few
// per cent longer until the other has caught up: nobody jumps, nobody waits a whole tick.
#pragma once

#include <algorithm>
#include <cstdint>

namespace zemblox::net {

class TimeSync {
 public:
  static constexpr double kMaxStretch = 0.05;

  // Once per local tick: our tick counter, the peer's latest reported one, and the one-way trip
  // in ticks (half the round trip). The peer's counter is as old as the trip, so it is moved on by it.
  void Observe(uint32_t localFrame, uint32_t peerFrame, double oneWayTicks) {
    const double lead = static_cast<double>(localFrame) - (static_cast<double>(peerFrame) + oneWayTicks);
    lead_ = primed_ ? lead_ + (lead - lead_) / 16.0 : lead;
    primed_ = true;
    // Hysteresis: start slowing at a whole tick ahead, stop once within half a tick.
    if (lead_ > 1.0) slowing_ = true;
    if (lead_ < 0.5) slowing_ = false;
  }

  double Lead() const { return lead_; }

  // The next tick's length for a nominal one.
  double TickLength(double nominal) const {
    if (!slowing_) return nominal;
    return nominal * (1.0 + std::clamp(0.025 * lead_, 0.01, kMaxStretch));
  }

 private:
  double lead_ = 0;
  bool primed_ = false;
  bool slowing_ = false;
};

}  // namespace zemblox::net
