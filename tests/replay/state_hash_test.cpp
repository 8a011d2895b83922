#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "replay/state_hash.h"

namespace zemblox::replay {
namespace {

// Shaped like the battle's records: bools between integers leave holes the compiler may fill
// with anything.
struct Figure {
  int32_t x, y;
  bool holdUp, alive;
  int32_t power;
  bool stepPhase;
  int64_t wins;
};
static_assert(!std::has_unique_object_representations_v<Figure>, "the test needs padding");

void HashFields(StateHasher& h, const Figure& f) {
  h.Add(f.x);
  h.Add(f.y);
  h.Add(f.holdUp);
  h.Add(f.alive);
  h.Add(f.power);
  h.Add(f.stepPhase);
  h.Add(f.wins);
}

struct Slot {
  int32_t timer, power, owner;
};
static_assert(std::has_unique_object_representations_v<Slot>);

void HashFields(StateHasher& h, const Slot& s) {
  h.Add(s.timer);
  h.Add(s.power);
  h.Add(s.owner);
}

uint64_t HashOf(const Figure& f) {
  StateHasher h;
  h.Add(f);
  return h.Finish();
}

TEST(StateHash, GarbageInThePaddingChangesNothing) {
  alignas(Figure) unsigned char a[sizeof(Figure)], b[sizeof(Figure)];
  std::memset(a, 0x00, sizeof a);
  std::memset(b, 0xA5, sizeof b);
  auto* fa = new (a) Figure;
  auto* fb = new (b) Figure;
  for (Figure* f : {fa, fb}) {
    f->x = 24;
    f->y = -280;
    f->holdUp = true;
    f->alive = false;
    f->power = 2;
    f->stepPhase = true;
    f->wins = 4;
  }
  ASSERT_NE(std::memcmp(a, b, sizeof a), 0);
  EXPECT_EQ(HashOf(*fa), HashOf(*fb));
  fb->stepPhase = false;
  EXPECT_NE(HashOf(*fa), HashOf(*fb));
}

// The fast paths must give what the field-by-field stream gives, or two builds of the game
// would disagree about the same state.
TEST(StateHash, RawPathsEqualTheFieldByFieldStream) {
  std::mt19937 gen(3);
  std::array<std::array<int32_t, 21>, 21> grid;
  std::array<std::array<Slot, 21>, 21> slots;
  for (auto& row : grid)
    for (auto& v : row) v = static_cast<int32_t>(gen());
  for (auto& row : slots)
    for (auto& s : row) s = {static_cast<int32_t>(gen()), static_cast<int32_t>(gen() % 9), -1};

  StateHasher raw, fields;
  raw.Add(grid);
  raw.AddRaw(slots);
  for (const auto& row : grid)
    for (int32_t v : row) {
      const uint8_t le[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                             static_cast<uint8_t>(static_cast<uint32_t>(v) >> 24)};
      fields.AddBytes(le, 4);
    }
  for (const auto& row : slots)
    for (const Slot& s : row) HashFields(fields, s);
  EXPECT_EQ(raw.Finish(), fields.Finish());
}

// However the bytes arrive, one at a time or in odd pieces, the hash is that of the whole.
TEST(StateHash, PiecesHashLikeTheWhole) {
  std::vector<uint8_t> bytes(1000);
  std::mt19937 gen(5);
  for (auto& b : bytes) b = static_cast<uint8_t>(gen());
  for (size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 999u, 1000u}) {
    const uint64_t whole = Checksum64(bytes.data(), length);
    for (size_t piece : {1u, 3u, 5u, 8u, 13u}) {
      StateHasher h;
      for (size_t at = 0; at < length; at += piece) h.AddBytes(bytes.data() + at, std::min(piece, length - at));
      EXPECT_EQ(h.Finish(), whole) << length << " in pieces of " << piece;
    }
  }
}

// What a checksum is for: any change anywhere in a state, even one bit, or trailing zeros.
TEST(StateHash, EveryBitOfTheStateCounts) {
  std::vector<uint8_t> state(1001);
  std::mt19937 gen(11);
  for (auto& b : state) b = static_cast<uint8_t>(gen());
  const uint64_t original = Checksum64(state.data(), state.size());
  for (size_t bit = 0; bit < state.size() * 8; ++bit) {
    state[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    ASSERT_NE(Checksum64(state.data(), state.size()), original) << "bit " << bit;
    state[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
  }
  state.push_back(0);
  EXPECT_NE(Checksum64(state.data(), state.size()), original);
  const uint8_t nothing = 0;
  EXPECT_NE(Checksum64(&nothing, 0), Checksum64(&nothing, 1));
}

// Checksums are kept in replay files and compared on other machines and in later builds: the
// value for a given state must never change unnoticed. A change here makes every recorded
// replay fail its check, so it goes with a new replay format version.
TEST(StateHash, ValuesAreFixedForever) {
  const char text[] = "Zemblox: a two-player arena bomb game for the desktop.";
  EXPECT_EQ(Checksum64(text, 0), 0x7acdbb98b1344213ull);
  EXPECT_EQ(Checksum64(text, 7), 0x5a89a71bf0cfa2ccull);
  EXPECT_EQ(Checksum64(text, sizeof text - 1), 0x052352a15fd87198ull);
}

}  // namespace
}  // namespace zemblox::replay
