#include "platform/physics/StaticShapes.h"

#include <algorithm>
#include <cmath>

namespace hf {

namespace {

constexpr int kCapsuleSegments = 12;   ///< vertices around each ring
constexpr int kCapsuleCapRings = 3;    ///< rings from a pole to the equator of each cap

/// Appends triangle a, b, c, reversing it when needed so that it faces `outward` by the winding rule.
void AddTriangle(TriangleMesh& mesh, uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
  const Vec3& va = mesh.vertices[a];
  const Vec3 n = glm::cross(mesh.vertices[b] - va, mesh.vertices[c] - va);
  if (glm::dot(n, outward) > 0) std::swap(b, c);
  mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

}  // namespace

void AppendBoxTriangles(TriangleMesh& mesh, Vec3 center, Vec3 halfExtents, Quat rotation) {
  const uint32_t base = uint32_t(mesh.vertices.size());
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner((i & 1) ? halfExtents.x : -halfExtents.x, (i & 2) ? halfExtents.y : -halfExtents.y,
                      (i & 4) ? halfExtents.z : -halfExtents.z);
    mesh.vertices.push_back(center + Rotate(rotation, corner));
  }
  // Each face: four corners around it, and its outward axis.
  struct Face {
    int c[4];
    Vec3 axis;
  };
  static constexpr Face kFaces[6] = {
      {{0, 2, 6, 4}, {-1, 0, 0}}, {{1, 5, 7, 3}, {1, 0, 0}},  {{0, 4, 5, 1}, {0, -1, 0}},
      {{2, 3, 7, 6}, {0, 1, 0}},  {{0, 1, 3, 2}, {0, 0, -1}}, {{4, 6, 7, 5}, {0, 0, 1}},
  };
  for (const Face& f : kFaces) {
    const Vec3 outward = Rotate(rotation, f.axis);
    AddTriangle(mesh, base + f.c[0], base + f.c[1], base + f.c[2], outward);
    AddTriangle(mesh, base + f.c[0], base + f.c[2], base + f.c[3], outward);
  }
}

void AppendCapsuleTriangles(TriangleMesh& mesh, Vec3 center, float radius, float height, Quat rotation) {
  const float halfCylinder = std::max(0.0f, height * 0.5f - radius);
  const uint32_t base = uint32_t(mesh.vertices.size());
  // Rings from the top pole to the bottom pole: cap rings on top, the same mirrored below.
  const int rings = 2 * kCapsuleCapRings + 1;  // ring 0 and ring `rings` are the poles
  std::vector<Vec3> axisPoints;
  for (int r = 0; r <= rings; ++r) {
    const bool top = r <= kCapsuleCapRings;
    const int k = top ? r : r - 1;  // both equators sit at a quarter turn
    const float polar = float(k) / float(kCapsuleCapRings) * (kPi * 0.5f);
    const float y = std::cos(polar) * radius + (top ? halfCylinder : -halfCylinder);
    const float ringRadius = std::sin(polar) * radius;
    const Vec3 axisPoint(0, top ? halfCylinder : -halfCylinder, 0);
    const int count = (r == 0 || r == rings) ? 1 : kCapsuleSegments;
    for (int s = 0; s < count; ++s) {
      const float a = float(s) / float(kCapsuleSegments) * 2.0f * kPi;
      const Vec3 local(std::sin(a) * ringRadius, y, std::cos(a) * ringRadius);
      mesh.vertices.push_back(center + Rotate(rotation, local));
      axisPoints.push_back(center + Rotate(rotation, axisPoint));
    }
  }
  auto ringStart = [&](int r) -> uint32_t { return r == 0 ? base : base + 1 + uint32_t(r - 1) * kCapsuleSegments; };
  auto outwardOf = [&](uint32_t a, uint32_t b, uint32_t c) {
    const Vec3 centroid = (mesh.vertices[a] + mesh.vertices[b] + mesh.vertices[c]) / 3.0f;
    const Vec3 axis = (axisPoints[a - base] + axisPoints[b - base] + axisPoints[c - base]) / 3.0f;
    return centroid - axis;
  };
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < kCapsuleSegments; ++s) {
      const int s1 = (s + 1) % kCapsuleSegments;
      if (r == 0) {
        const uint32_t pole = base, a = ringStart(1) + uint32_t(s), b = ringStart(1) + uint32_t(s1);
        AddTriangle(mesh, pole, a, b, outwardOf(pole, a, b));
      } else if (r == rings - 1) {
        const uint32_t pole = ringStart(rings), a = ringStart(r) + uint32_t(s), b = ringStart(r) + uint32_t(s1);
        AddTriangle(mesh, pole, a, b, outwardOf(pole, a, b));
      } else {
        const uint32_t a = ringStart(r) + uint32_t(s), b = ringStart(r) + uint32_t(s1);
        const uint32_t c = ringStart(r + 1) + uint32_t(s), d = ringStart(r + 1) + uint32_t(s1);
        AddTriangle(mesh, a, c, d, outwardOf(a, c, d));
        AddTriangle(mesh, a, d, b, outwardOf(a, d, b));
      }
    }
  }
}

}  // namespace hf
