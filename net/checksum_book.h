// Our checksums of confirmed ticks against the peer's, whichever arrives first. One every
// kEvery ticks (about a second) is enough to catch a divergence while it is still fresh.
#pragma once

#include <array>
#include <cstdint>

namespace zemblox::net {

class ChecksumBook {
 public:
  static constexpr uint32_t kEvery = 33;
  static constexpr std::size_t kKept = 16;  // ticks checked at most this many seconds apart

  enum class Verdict { Pending, Agree, Differ };

  static bool Due(uint32_t tick) { return tick % kEvery == 0; }

  Verdict Ours(uint32_t tick, uint64_t value) { return Note(tick, value, true); }
  Verdict Theirs(uint32_t tick, uint64_t value) { return Note(tick, value, false); }

 private:
  struct Entry {
    uint32_t tick = 0;
    uint64_t ours = 0, theirs = 0;
    bool haveOurs = false, haveTheirs = false;
  };

  Verdict Note(uint32_t tick, uint64_t value, bool ours) {
    if (!Due(tick)) return Verdict::Pending;
    Entry& e = entries_[(tick / kEvery) % kKept];
    if (e.tick != tick) e = Entry{tick};  // an older tick's place: that one is long settled
    (ours ? e.ours : e.theirs) = value;
    (ours ? e.haveOurs : e.haveTheirs) = true;
    if (!e.haveOurs || !e.haveTheirs) return Verdict::Pending;
    return e.ours == e.theirs ? Verdict::Agree : Verdict::Differ;
  }

  std::array<Entry, kKept> entries_{};
};

}  // namespace zemblox::net
