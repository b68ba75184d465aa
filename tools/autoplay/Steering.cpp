#include "tools/autoplay/Steering.h"

#include <algorithm>
#include <cmath>

namespace hf {

float GroundDistance(Vec3 a, Vec3 b) { return glm::length(Ground(b - a)); }

float TurnBetween(Vec3 from, Vec3 to) {
  const Vec2 f = Ground(from), t = Ground(to);
  if (glm::length(f) < 1e-6f || glm::length(t) < 1e-6f) return 0;
  // Headings measured from +z toward +x, the world's sense of a right turn.
  float turn = (std::atan2(t.x, t.y) - std::atan2(f.x, f.y)) * kRadToDeg;
  while (turn > 180) turn -= 360;
  while (turn < -180) turn += 360;
  return turn;
}

Vec2 VillageDragOffset(Vec2 groundDirection, float reach) {
  const float length = glm::length(groundDirection);
  if (length < 1e-6f) return Vec2(0, 0);
  return groundDirection / length * reach;
}

Vec2 PadOffset(Vec2 deflection, Vec2 padSize) {
  const Vec2 d = glm::clamp(deflection, Vec2(-kPadFullDeflection), Vec2(kPadFullDeflection));
  // The pad reports the knob's offset over its size, halved: a full deflection puts the knob on the edge.
  return d / kPadFullDeflection * (padSize * 0.5f);
}

float TurnDeflection(float headingErrorDegrees, float fullTurnDegrees) {
  if (!(fullTurnDegrees > 0)) return 0;
  return std::clamp(headingErrorDegrees / fullTurnDegrees, -1.0f, 1.0f) * kPadFullDeflection;
}

}  // namespace hf
