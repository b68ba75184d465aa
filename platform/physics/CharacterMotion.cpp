#include "platform/physics/CharacterMotion.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/physics/PhysicsWorldInternal.h"

namespace hf {

namespace {

constexpr int kMaxSlideIterations = 5;    ///< sweeps per slide before the rest of the motion is dropped
constexpr float kMinMoveDistance = 1e-5f; ///< shorter motions are not swept [world units]
constexpr float kGroundProbe = 0.05f;     ///< how far below the move the down pass looks for ground [world units]
constexpr float kCeilingNormalY = -0.3f;  ///< normals pointing further down than this are ceilings
constexpr float kVerticalCrease = 0.9f;   ///< a wall corner's crease is this close to vertical: stop
constexpr float kStepTolerance = 0.01f;   ///< slack on the highest ledge a step may land on [world units]
constexpr float kEdgeProbeInset = 0.02f;  ///< how far past an edge contact its surface is probed [world units]
constexpr float kEdgeProbeHeight = 0.05f; ///< the probe ray starts this far above the contact [world units]

struct Mover {
  PhysicsWorldInternal& world;
  ColliderProxy& self;
  const MotionSettings& settings;
  float cosSlopeLimit;
  ECollisionFlags flags = ECollisionFlags::None;
};

struct Sweep {
  Vec3 end;                     ///< where the capsule stops, the skin short of the first hit
  std::optional<SweepHit> hit;
  float travelled = 0;          ///< [world units]
};

Sweep SweepAlong(const Mover& m, Vec3 from, Vec3 motion) {
  const float length = glm::length(motion);
  if (length < kMinMoveDistance) return {from, std::nullopt, 0};
  auto hit = m.world.SweepMover(m.self, from, from + motion, PhysicsLayer::kStatic | PhysicsLayer::kSolid);
  if (!hit) return {from + motion, std::nullopt, length};
  const float travel = std::max(0.0f, hit->fraction * length - m.settings.skinWidth);
  return {from + motion * (travel / length), hit, travel};
}

/// At an edge the contact normal points from the edge to the capsule, steeper than the ground it
/// belongs to. A short ray just past the contact, away from the capsule's axis, finds the surface
/// itself; returns its height when it is walkable (the capsule stands on the edge of walkable ground).
std::optional<float> WalkableUnderContact(const Mover& m, Vec3 capsuleCenter, const SweepHit& hit) {
  Vec3 outward = hit.point - capsuleCenter;
  outward.y = 0;
  const float length = glm::length(outward);
  if (length < 1e-4f) return std::nullopt;
  const Vec3 origin = hit.point + outward / length * kEdgeProbeInset + kUp * kEdgeProbeHeight;
  const auto ground = m.world.Raycast(origin, origin - kUp * (2 * kEdgeProbeHeight),
                                      PhysicsLayer::kStatic | PhysicsLayer::kSolid, m.self.object);
  if (!ground || ground->normal.y < m.cosSlopeLimit) return std::nullopt;
  return ground->point.y;
}

void Classify(Mover& m, Vec3 normal) {
  if (normal.y < kCeilingNormalY)
    m.flags |= ECollisionFlags::Above;
  else if (normal.y >= m.cosSlopeLimit)
    m.flags |= ECollisionFlags::Below;
  else
    m.flags |= ECollisionFlags::Sides;
}

/// Moves along `motion`, sliding along each surface met. With `wallsOnly`, unwalkable surfaces are
/// treated as vertical, so the slide stays level instead of riding up a steep slope.
Vec3 Slide(Mover& m, Vec3 position, Vec3 motion, bool wallsOnly) {
  Vec3 remaining = motion;
  Vec3 previousNormal(0);
  bool hasPrevious = false;
  for (int i = 0; i < kMaxSlideIterations; ++i) {
    const float length = glm::length(remaining);
    if (length < kMinMoveDistance) break;
    const Sweep s = SweepAlong(m, position, remaining);
    position = s.end;
    if (!s.hit) break;
    Vec3 n = s.hit->normal;
    Classify(m, n);
    if (wallsOnly && n.y < m.cosSlopeLimit) {
      n.y = 0;
      const float nl = glm::length(n);
      if (nl < 1e-4f) break;  // a flat ceiling or floor met head-on: nothing to slide along
      n /= nl;
    }
    Vec3 rest = remaining * ((length - s.travelled) / length);
    rest -= n * glm::dot(rest, n);
    if (hasPrevious && glm::dot(rest, previousNormal) < 0) {
      // Back into the previous surface: follow the crease between the two.
      Vec3 crease = glm::cross(previousNormal, n);
      const float cl = glm::length(crease);
      if (cl < 1e-4f) break;
      crease /= cl;
      if (wallsOnly && std::abs(crease.y) > kVerticalCrease) break;  // a corner between walls
      rest = crease * glm::dot(rest, crease);
    }
    if (glm::dot(rest, motion) <= 0) break;  // never slide back against the asked motion
    remaining = rest;
    previousNormal = n;
    hasPrevious = true;
  }
  return position;
}

struct Attempt {
  Vec3 center;
  bool grounded = false;
  bool stepRejected = false;
};

Attempt Run(Mover& m, Vec3 position, Vec3 delta, float stepUp) {
  m.flags = ECollisionFlags::None;
  const Vec3 up = kUp;
  const float highestStep = position.y - 0.5f * m.self.shapeDesc.height + stepUp;  // a step lands no higher
  // Up: the step, plus any upward motion.
  const float rise = stepUp + std::max(0.0f, delta.y);
  float risen = 0;
  if (rise > 0) {
    const Sweep s = SweepAlong(m, position, up * rise);
    if (s.hit) m.flags |= ECollisionFlags::Above;
    position = s.end;
    risen = s.travelled;
  }
  // Side.
  position = Slide(m, position, Vec3(delta.x, 0, delta.z), true);
  if (delta.y > 0) return {position, false, false};  // rising: off the ground by definition

  // Down: undo the step, fall, and look a little further for ground to stand on.
  const float stepRisen = std::min(risen, stepUp);
  const float drop = stepRisen + std::max(0.0f, -delta.y);
  const float probe = drop + m.settings.skinWidth + kGroundProbe;
  const Sweep s = SweepAlong(m, position, -up * probe);
  if (!s.hit) return {position - up * drop, false, false};
  const Vec3 n = s.hit->normal;
  std::optional<float> groundHeight;
  if (n.y >= m.cosSlopeLimit)
    groundHeight = s.hit->point.y;
  else
    groundHeight = WalkableUnderContact(m, s.end, *s.hit);
  if (groundHeight) {
    // A step may only land on ground up to the step offset above where the move began; riding up an
    // edge frame after frame cannot climb higher either, as the edge's own top is what is compared.
    if (stepRisen > 0 && *groundHeight > highestStep + kStepTolerance) return {position, false, true};
    m.flags |= ECollisionFlags::Below;
    return {s.end, true, false};  // stands on walkable ground, snapped down within the probe
  }
  if (stepRisen > 0) return {position, false, true};  // the step ended on a steep slope: take it back
  m.flags |= ECollisionFlags::Sides;
  const float fallen = std::min(s.travelled, drop);
  position -= up * fallen;
  // Steep ground: the rest of the fall slides down along it.
  Vec3 slideMotion = -up * (drop - fallen);
  slideMotion -= n * glm::dot(slideMotion, n);
  if (glm::length(slideMotion) >= kMinMoveDistance) position = Slide(m, position, slideMotion, false);
  return {position, false, false};
}

}  // namespace

MotionResult MoveCapsule(PhysicsWorldInternal& world, ColliderProxy& mover, Vec3 center, Vec3 delta,
                         const MotionSettings& settings, bool wasGrounded) {
  Mover m{world, mover, settings, std::cos(std::clamp(settings.slopeLimit, 0.0f, 90.0f) * kDegToRad)};
  center = world.PushOutOfSolids(mover, center, settings.skinWidth);
  const bool walking = delta.x * delta.x + delta.z * delta.z > kMinMoveDistance * kMinMoveDistance;
  const float stepUp = std::max(0.0f, settings.stepOffset);
  if (wasGrounded && walking && delta.y <= 0 && stepUp > 0) {
    const Attempt a = Run(m, center, delta, stepUp);
    if (!a.stepRejected) return {a.center, a.grounded, m.flags};
  }
  const Attempt a = Run(m, center, delta, 0);
  return {a.center, a.grounded, m.flags};
}

}  // namespace hf
