// Conversions between the engine's glm values and Bullet's. Both rotate vectors the same way
// (Hamilton quaternions, q·v·q⁻¹), so values carry over unchanged. Internal to this folder.
#pragma once

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <cmath>

#include "platform/core/Math.h"

namespace hf {

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 ToVec3(const btVector3& v) { return Vec3(float(v.x()), float(v.y()), float(v.z())); }
inline btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }

/// A pose from a position and a rotation.
inline btTransform ToBtTransform(Vec3 position, Quat rotation) {
  return btTransform(ToBt(glm::normalize(rotation)), ToBt(position));
}

inline bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool IsFinite(Quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

}  // namespace hf
