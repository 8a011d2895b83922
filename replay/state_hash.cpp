/*
 * Computes a 64-bit hash of bytes fed in any number of pieces, with the same result however they
 * are split. Bytes are packed little-endian into 8-byte words, each full word is mixed into acc_,
 * and a partial word waits in tail_. Finish mixes in the tail and the total length, then
 * avalanches, without changing the hasher.
 */
#include "replay/state_hash.h"

namespace zemblox::replay {

namespace {

constexpr uint64_t kMulA = 0x9E3779B97F4A7C15ull;  // 2^64 / golden ratio
constexpr uint64_t kMulB = 0xC2B2AE3D27D4EB4Full;

uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// A full avalanche at the end, so that every bit of the state reaches every bit of the result.
uint64_t Avalanche(uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return x;
}

uint64_t LoadLittle(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

void StateHasher::Round(uint64_t word) {
  acc_ ^= Rotl(word * kMulB, 31) * kMulA;
  acc_ = Rotl(acc_, 27) * kMulA + kMulB;
}

void StateHasher::AddBytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  // These are the bytes already waiting in tail_ from earlier calls: after 13 bytes, 5 wait, and 3
  // more complete the word.
  size_t filled = length_ % 8;
  length_ += size;
  if (filled != 0) {
    while (size > 0 && filled < 8) {
      tail_ |= static_cast<uint64_t>(*p++) << (8 * filled++);
      --size;
    }
    if (filled < 8) return;
    Round(tail_);
    tail_ = 0;
  }
  for (; size >= 8; size -= 8, p += 8) Round(LoadLittle(p));
  for (size_t i = 0; i < size; ++i) tail_ |= static_cast<uint64_t>(p[i]) << (8 * i);
}

uint64_t StateHasher::Finish() const {
  uint64_t acc = acc_;
  if (length_ % 8 != 0) {
    acc ^= Rotl(tail_ * kMulB, 31) * kMulA;
    acc = Rotl(acc, 27) * kMulA + kMulB;
  }
  // Mixing in the length keeps apart inputs that differ only by trailing zero bytes.
  return Avalanche(acc ^ length_);
}

uint64_t Checksum64(const void* data, size_t size) {
  StateHasher h;
  h.AddBytes(data, size);
  return h.Finish();
}

}  // namespace zemblox::replay
