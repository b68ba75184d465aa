// Triangles for static boxes and capsules, added to the static geometry the navigation mesh is built
// from. Triangles wind counter-clockwise seen from outside in the world's left-handed frame (the rule
// TriangleMesh states for ground: counter-clockwise seen from above), so the plain cross product
// (v1 − v0) × (v2 − v0) points into the solid. Internal to this folder.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/TriangleMesh.h"

namespace hf {

/// Appends the 12 triangles of a box of `halfExtents` about `center`, turned by `rotation`.
void AppendBoxTriangles(TriangleMesh& mesh, Vec3 center, Vec3 halfExtents, Quat rotation);

/// Appends a capsule of `radius` and total `height` along the rotated up axis, tessellated coarsely.
void AppendCapsuleTriangles(TriangleMesh& mesh, Vec3 center, float radius, float height, Quat rotation);

}  // namespace hf
