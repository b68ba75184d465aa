// Seedable random source (xoshiro128**), identical on every platform for a given seed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace hf {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }

  /// Restarts the sequence from `seed`.
  void Seed(uint64_t seed);
  /// Next raw 32-bit value.
  uint32_t NextU32();
  /// Float in [a, b], both ends included (the ends are swapped if a > b).
  float Range(float a, float b);
  /// Integer from a to b, both ends included (the ends are swapped if a > b).
  int RangeInt(int a, int b);
  /// Float in [0, 1], both ends included.
  float Value();
  /// Version-4 UUID text (RFC 4122), canonical lower case, 36 characters.
  std::string Uuid();

 private:
  std::array<uint32_t, 4> mState{};
};

}  // namespace hf
