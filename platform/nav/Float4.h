// Four floats worked on at once, with GCC's vector types. Every operation rounds each lane as the same
// scalar operation would, so code written with them gives the scalar code's results bit for bit.
#pragma once

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <DetourMath.h>

namespace hf::float4 {

using F4 = float __attribute__((vector_size(16)));
using I4 = int __attribute__((vector_size(16)));

inline F4 Splat(float v) { return F4{v, v, v, v}; }
/// Four floats from `p`, which need not be aligned.
inline F4 Load(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
/// Four lane masks (0 or -1) from `p`, which need not be aligned.
inline I4 LoadMask(const int* p) {
  I4 v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
inline void Store(float* p, F4 v) { std::memcpy(p, &v, sizeof(v)); }
/// Square roots, correctly rounded like the scalar one.
inline F4 Sqrt(F4 v) {
#if defined(__SSE2__)
  return F4(_mm_sqrt_ps(__m128(v)));
#else
  return F4{dtMathSqrtf(v[0]), dtMathSqrtf(v[1]), dtMathSqrtf(v[2]), dtMathSqrtf(v[3])};
#endif
}

}  // namespace hf::float4
