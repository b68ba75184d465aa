// Which sides of a character mover touched something during its last move.
#pragma once

#include <cstdint>

namespace hf {

enum class ECollisionFlags : uint8_t {
  None = 0,
  Sides = 1 << 0,  ///< a wall, another unit or a slope too steep to walk
  Above = 1 << 1,  ///< a ceiling
  Below = 1 << 2,  ///< walkable ground
};

inline ECollisionFlags operator|(ECollisionFlags a, ECollisionFlags b) { return ECollisionFlags(uint8_t(a) | uint8_t(b)); }
inline ECollisionFlags& operator|=(ECollisionFlags& a, ECollisionFlags b) { return a = a | b; }
/// True when `flags` has any of the bits of `test`.
inline bool HasAny(ECollisionFlags flags, ECollisionFlags test) { return (uint8_t(flags) & uint8_t(test)) != 0; }

}  // namespace hf
