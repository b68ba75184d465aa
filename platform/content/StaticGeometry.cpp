#include "platform/content/StaticGeometry.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace hf {
namespace {

constexpr int kCapsuleSides = 12;

/// Appends triangle a, b, c wound counter-clockwise seen from `outward` in the left-handed frame,
/// which makes cross(b - a, c - a) point away from `outward`.
void AddTriangle(TriangleMesh& mesh, uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
  const Vec3 n = glm::cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[c] - mesh.vertices[a]);
  if (glm::dot(n, outward) > 0) std::swap(b, c);
  mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

}  // namespace

TriangleMesh StaticGeometry::WorldMesh() const {
  const Transform& t = transform();
  TriangleMesh mesh;
  if (shape == EStaticShape::Terrain) {
    if (columns < 2 || rows < 2 || heights.size() != size_t(columns) * size_t(rows)) return mesh;
    mesh.vertices.reserve(heights.size());
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        mesh.vertices.push_back(t.TransformPoint({float(c) * cellSize, HeightAt(c, r), float(r) * cellSize}));
    mesh.indices.reserve(size_t(columns - 1) * size_t(rows - 1) * 6);
    for (int r = 0; r + 1 < rows; ++r)
      for (int c = 0; c + 1 < columns; ++c) {
        const uint32_t v00 = uint32_t(r * columns + c), v10 = v00 + 1;
        const uint32_t v01 = v00 + uint32_t(columns), v11 = v01 + 1;
        // Counter-clockwise seen from above in the left-handed frame: cross(b - a, c - a) points down.
        mesh.indices.insert(mesh.indices.end(), {v00, v10, v01, v10, v11, v01});
      }
    return mesh;
  }
  if (shape == EStaticShape::Capsule) {
    const float half = height * 0.5f;
    for (int i = 0; i < kCapsuleSides; ++i) {
      const float a = 2 * kPi * float(i) / kCapsuleSides;
      const Vec3 ring{radius * std::cos(a), 0, radius * std::sin(a)};
      mesh.vertices.push_back(t.TransformPoint(center + ring - Vec3{0, half, 0}));
      mesh.vertices.push_back(t.TransformPoint(center + ring + Vec3{0, half, 0}));
    }
    const uint32_t bottom = uint32_t(mesh.vertices.size());
    mesh.vertices.push_back(t.TransformPoint(center - Vec3{0, half, 0}));
    mesh.vertices.push_back(t.TransformPoint(center + Vec3{0, half, 0}));
    const Vec3 up = t.TransformDirection(kUp);
    for (uint32_t i = 0; i < uint32_t(kCapsuleSides); ++i) {
      const uint32_t j = (i + 1) % uint32_t(kCapsuleSides);
      const uint32_t b0 = 2 * i, t0 = b0 + 1, b1 = 2 * j, t1 = b1 + 1;
      const Vec3 side = (mesh.vertices[b0] + mesh.vertices[b1]) * 0.5f - mesh.vertices[bottom];
      AddTriangle(mesh, b0, b1, t0, side);
      AddTriangle(mesh, b1, t1, t0, side);
      AddTriangle(mesh, bottom, b0, b1, -up);
      AddTriangle(mesh, bottom + 1, t0, t1, up);
    }
    return mesh;
  }
  const Vec3 h = size * 0.5f;
  for (int i = 0; i < 8; ++i)
    mesh.vertices.push_back(t.TransformPoint(center + Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z}));
  // Corner i has x from bit 0, y from bit 1, z from bit 2: four corners per face and its outward axis.
  static const uint32_t kFaces[6][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
  static const Vec3 kOut[6] = {-kUp, kUp, -kRight, kRight, -kForward, kForward};
  for (int f = 0; f < 6; ++f) {
    const Vec3 out = t.TransformDirection(kOut[f]);
    const uint32_t* q = kFaces[f];
    // q[0], q[1], q[2], q[3] are the corners (lo, lo), (hi, lo), (lo, hi), (hi, hi) of the face's axes.
    AddTriangle(mesh, q[0], q[1], q[3], out);
    AddTriangle(mesh, q[0], q[3], q[2], out);
  }
  return mesh;
}

}  // namespace hf
