// Collision layers: which kinds of collider a query considers.
#pragma once

#include <cstdint>

namespace hf::PhysicsLayer {

inline constexpr uint32_t kStatic = 1u << 0;   ///< world geometry: terrain, buildings, walls
inline constexpr uint32_t kSolid = 1u << 1;    ///< object colliders: box and capsule colliders, character movers
inline constexpr uint32_t kTrigger = 1u << 2;  ///< trigger volumes
inline constexpr uint32_t kAll = kStatic | kSolid | kTrigger;

}  // namespace hf::PhysicsLayer
