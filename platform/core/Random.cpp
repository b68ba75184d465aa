/*
 * Turns a 64-bit seed into four words of state and derives floats, integers and UUID text from the
 * one stream of 32-bit values they yield. Each call advances that shared state, so the order of
 * calls decides what later calls return.
 */
#include "platform/core/Random.h"

#include <utility>

namespace hf {
namespace {

uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

inline uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

void Random::Seed(uint64_t seed) {
  uint64_t x = seed;
  const uint64_t a = SplitMix64(x), b = SplitMix64(x);
  mState = {uint32_t(a), uint32_t(a >> 32), uint32_t(b), uint32_t(b >> 32)};
  // An all-zero state would stay zero and yield only zeros, so one bit is forced on.
  if ((mState[0] | mState[1] | mState[2] | mState[3]) == 0) mState[0] = 1;
}

uint32_t Random::NextU32() {
  const uint32_t result = Rotl(mState[1] * 5, 7) * 9;
  const uint32_t t = mState[1] << 9;
  mState[2] ^= mState[0];
  mState[3] ^= mState[1];
  mState[1] ^= mState[2];
  mState[0] ^= mState[3];
  mState[2] ^= t;
  mState[3] = Rotl(mState[3], 11);
  return result;
}

float Random::Value() {
  // 24 random bits over 2^24 - 1 steps, so both 0 and 1 are reachable.
  return float(NextU32() >> 8) / float((1u << 24) - 1);
}

float Random::Range(float a, float b) {
  if (a > b) std::swap(a, b);
  const float v = a + (b - a) * Value();
  // Rounding in the sum can land just above b, so the result is capped.
  return v > b ? b : v;
}

int Random::RangeInt(int a, int b) {
  if (a > b) std::swap(a, b);
  const uint64_t span = uint64_t(int64_t(b) - int64_t(a)) + 1;  // 1 .. 2^32
  // The full int range has 2^32 values, too many for a 32-bit span, so the raw value itself is the
  // offset.
  if (span > 0xFFFFFFFFull) return int(int64_t(a) + int64_t(NextU32()));
  // Rejection sampling so every value is equally likely.
  const uint32_t s = uint32_t(span);
  // The largest multiple of s within 2^32: for s = 10 it is 4294967290, and the six values from
  // there up are drawn again. When s is a power of two it wraps to 0, meaning that every draw is
  // accepted.
  const uint32_t limit = uint32_t(0x100000000ull - (0x100000000ull % s));
  uint32_t r;
  do {
    r = NextU32();
  } while (limit != 0 && r >= limit);
  return int(int64_t(a) + int64_t(r % s));
}

std::string Random::Uuid() {
  uint8_t bytes[16];
  for (int i = 0; i < 16; i += 4) {
    const uint32_t r = NextU32();
    for (int k = 0; k < 4; ++k) bytes[i + k] = uint8_t(r >> (8 * k));
  }
  bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);  // variant 10xx
  static const char* kHex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0xF]);
  }
  return out;
}

}  // namespace hf
