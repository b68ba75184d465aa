/*
 * Builds, combines and takes apart rotations, with a few vector helpers. Euler and RotateAbout
 * both rest on AngleAxis, and EulerAngles reverses the order that Euler multiplies in, so those
 * two must change together.
 */
#include "platform/core/Math.h"

#include <algorithm>
#include <cmath>

namespace hf {

Quat AngleAxis(float degrees, Vec3 axis) {
  const float len = glm::length(axis);
  if (len <= 1e-12f) return QuatIdentity();
  axis /= len;
  // A quaternion holds half the angle: 90 degrees about y gives y = w = 0.707.
  const float half = degrees * kDegToRad * 0.5f;
  const float s = std::sin(half);
  return QuatXYZW(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

Quat Euler(float xDegrees, float yDegrees, float zDegrees) {
  // z first, then x, then y: q = qy * qx * qz.
  return AngleAxis(yDegrees, kUp) * AngleAxis(xDegrees, kRight) * AngleAxis(zDegrees, kForward);
}

Quat Euler(Vec3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

static float Wrap360(float deg) {
  // fmod keeps the sign, so -90 stays -90 and becomes 270 below.
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  return r;
}

Vec3 EulerAngles(Quat q) {
  // Inverse of R = Ry * Rx * Rz.
  q = glm::normalize(q);
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  // Rounding can push this just past 1, where asin would return NaN.
  const float sinX = std::clamp(2.0f * (w * x - y * z), -1.0f, 1.0f);
  float ex, ey, ez;
  ex = std::asin(sinX);
  // Near 90 degrees of x, the y and z turns share an axis; the other branch puts the whole turn in
  // y and sets z to 0.
  if (std::abs(sinX) < 0.9999f) {
    ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
    ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
  } else {
    ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
    ez = 0;
  }
  return {Wrap360(ex * kRadToDeg), Wrap360(ey * kRadToDeg), Wrap360(ez * kRadToDeg)};
}

Vec3 Rotate(Quat q, Vec3 v) {
  const Vec3 u(q.x, q.y, q.z);
  const Vec3 uv = glm::cross(u, v);
  const Vec3 uuv = glm::cross(u, uv);
  return v + 2.0f * (uv * q.w + uuv);
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  const float len = glm::length(forward);
  if (len <= 1e-12f) return QuatIdentity();
  const Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) <= 1e-6f) {
    // Forward parallel to up: choose right from the world axes.
    r = glm::cross(std::abs(f.y) < 0.999f ? kUp : kForward, f);
  }
  // The cross product shortens as forward nears up, so it needs normalising; the next one joins
  // two perpendicular unit vectors and does not.
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

Quat Slerp(Quat a, Quat b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float d = glm::dot(a, b);
  // b and -b are the same rotation; flipping the sign picks the shorter arc.
  if (d < 0) {
    b = -b;
    d = -d;
  }
  // For nearly equal rotations the sine below approaches 0, so a normalised linear blend replaces
  // the division.
  if (d > 0.9995f) return glm::normalize(Quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t,
                                               a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t));
  const float theta = std::acos(d);
  const float s = std::sin(theta);
  const float wa = std::sin((1 - t) * theta) / s;
  const float wb = std::sin(t * theta) / s;
  return Quat(wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z);
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

Quat RotateAbout(Quat current, Vec3 axis, float degrees, ESpace space) {
  const Quat r = AngleAxis(degrees, axis);
  // Multiplying on the right turns about the local axis, on the left about the world axis.
  return space == ESpace::Self ? current * r : r * current;
}

float AngleBetween(Quat a, Quat b) {
  // The absolute value treats q and -q as equal. Rotations 90 degrees apart give 0.707, whose acos
  // of 45 is doubled.
  const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return 2.0f * std::acos(d) * kRadToDeg;
}

Vec2 ClampMagnitude(Vec2 v, float maxLength) {
  const float len = glm::length(v);
  // For example (3, 4) limited to 2.5 is halved to (1.5, 2).
  if (len > maxLength && len > 0) return v * (maxLength / len);
  return v;
}

}  // namespace hf
