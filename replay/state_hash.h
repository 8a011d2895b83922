// A 64-bit checksum of the battle state, recorded in replays and compared on playback, so it
// must come out the same on every run and every machine that plays the game.
//
// The hash is defined over a stream of bytes in which every value of the state stands as its
// little-endian bytes (a bool as one byte, 0 or 1), field by field in declaration order. Padding
// between fields is never part of it: raw bytes of a struct with holes would hash whatever
// garbage the holes hold. So:
//  - StateHasher::Add takes integers, bools, enums and std::arrays of them directly;
//  - a struct is added through a HashFields(StateHasher&, const T&) found next to it, which adds
//    its fields one by one;
//  - a struct with no padding at all (std::has_unique_object_representations) may be hashed as
//    raw bytes instead, which gives the very same value, only faster: the grids take that path.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zemblox::replay {

class StateHasher {
 public:
  void AddBytes(const void* data, size_t size);

  template <typename T>
  void Add(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      const uint8_t b = value ? 1 : 0;
      AddBytes(&b, 1);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
      AddLittleEndian(value);
    } else if constexpr (IsStdArray<T>::value) {
      using E = typename T::value_type;
      if constexpr (RawBytesAreFields<E>()) {
        AddBytes(value.data(), sizeof(E) * value.size());
      } else {
        for (const E& e : value) Add(e);
      }
    } else {
      HashFields(*this, value);  // found by argument-dependent lookup beside T
    }
  }

  // Adds the bytes of a value that has no padding; its value must not depend on anything but
  // its fields, which the compiler checks.
  template <typename T>
  void AddRaw(const T& value) {
    static_assert(std::has_unique_object_representations_v<T>, "a type with padding must be hashed field-wise");
    static_assert(std::endian::native == std::endian::little, "raw bytes are the hash's bytes only on little-endian");
    AddBytes(&value, sizeof value);
  }

  uint64_t Finish() const;

 private:
  template <typename T>
  struct IsStdArray : std::false_type {};
  template <typename E, size_t N>
  struct IsStdArray<std::array<E, N>> : std::true_type {};

  // Raw bytes equal the field-wise stream for integers, and for arrays and structs made only of
  // integers without padding. A struct is only taken raw when asked with AddRaw: its field order
  // is the caller's to vouch for. Arrays of arrays of integers are raw all the way down.
  template <typename E>
  static constexpr bool RawBytesAreFields() {
    if constexpr (std::endian::native != std::endian::little) {
      return false;
    } else if constexpr (std::is_integral_v<E> && !std::is_same_v<E, bool>) {
      return true;
    } else if constexpr (IsStdArray<E>::value) {
      return RawBytesAreFields<typename E::value_type>() && sizeof(E) == sizeof(typename E::value_type) * std::tuple_size_v<E>;
    } else {
      return false;
    }
  }

  template <typename T, bool = std::is_enum_v<T>>
  struct Integer {
    using type = T;
  };
  template <typename T>
  struct Integer<T, true> {
    using type = std::underlying_type_t<T>;
  };

  template <typename T>
  void AddLittleEndian(T value) {
    using U = std::make_unsigned_t<typename Integer<T>::type>;
    const U u = static_cast<U>(value);
    uint8_t bytes[sizeof(U)];
    for (size_t i = 0; i < sizeof(U); ++i) bytes[i] = static_cast<uint8_t>(u >> (8 * i));
    AddBytes(bytes, sizeof bytes);
  }

  void Round(uint64_t word);

  uint64_t acc_ = 0x243F6A8885A308D3ull;  // the first digits of pi: any fixed start will do
  uint64_t length_ = 0;
  uint64_t tail_ = 0;  // bytes waiting for a whole word, little-endian
};

// The checksum of a raw block of bytes, as StateHasher::AddBytes would give for it alone.
uint64_t Checksum64(const void* data, size_t size);

}  // namespace zemblox::replay
