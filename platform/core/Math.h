// Math helpers over glm in the world conventions: left-handed, y up, +z forward.
// A positive angle about +y turns +z toward +x (a right turn seen from above).
// Rotations are Hamilton quaternions (x, y, z, w) rotating v as q·v·q⁻¹.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hf {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

/// Colour: red, green, blue, alpha, each 0 to 1.
struct Colour {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Colour&) const = default;
};

enum class ESpace { Self, World };

inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

/// The identity rotation.
inline Quat QuatIdentity() { return Quat(1, 0, 0, 0); }

/// Builds a quaternion from its (x, y, z, w) components in that order.
inline Quat QuatXYZW(float x, float y, float z, float w) { return Quat(w, x, y, z); }

/// Rotation of `degrees` about `axis` (normalised here; a zero axis gives identity).
Quat AngleAxis(float degrees, Vec3 axis);

/// Euler angles in degrees, applied z first, then x, then y.
Quat Euler(float xDegrees, float yDegrees, float zDegrees);
Quat Euler(Vec3 degrees);

/// Euler angles in degrees (each 0 to 360) that Euler() maps back to q.
Vec3 EulerAngles(Quat q);

/// Rotates v by q. An all-zero quaternion leaves v unchanged.
Vec3 Rotate(Quat q, Vec3 v);

/// Rotation whose forward (+z) is `forward` and whose up lies in the plane of forward and `up`.
/// A zero forward gives identity; a forward parallel to up picks a stable right axis.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);

/// Spherical interpolation from a to b along the shorter arc, t clamped to [0, 1].
Quat Slerp(Quat a, Quat b, float t);

/// Linear interpolation with t clamped to [0, 1].
Vec3 Lerp(Vec3 a, Vec3 b, float t);

/// Rotation `current` turned by `degrees` about `axis`, the axis taken in local or world space.
Quat RotateAbout(Quat current, Vec3 axis, float degrees, ESpace space);

/// Angle in degrees between two rotations.
float AngleBetween(Quat a, Quat b);

/// Euclidean distance.
inline float Distance(Vec3 a, Vec3 b) { return glm::length(a - b); }

/// v with length clamped to at most maxLength.
Vec2 ClampMagnitude(Vec2 v, float maxLength);

}  // namespace hf
