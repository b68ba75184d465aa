// Low-poly meshes built in code: flat-shaded primitives with face normals, vertex colours and a joint
// index per vertex, so one mesh holds every part of a model and the vertex shader poses each part.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Math.h"

namespace hf {

/// One vertex as the GPU reads it (32 bytes).
struct MeshVertex {
  float position[3];
  float normal[3];
  uint8_t colour[4];
  uint8_t joint;
  uint8_t pad[3];
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  size_t triangleCount() const { return indices.size() / 3; }
};

class MeshBuilder {
 public:
  /// Joint the following primitives hang on.
  void SetJoint(int joint) { mJoint = uint8_t(joint); }
  /// Transform applied to the following primitives (in the joint's space).
  void SetTransform(const glm::mat4& m) { mXf = m; }
  void ResetTransform() { mXf = glm::mat4(1); }
  /// Coarse building, for models seen from afar: rounds get half their faces (four at least) and
  /// boxes smaller than 6 cm (eyes, buckles) are left out.
  void SetCoarse(bool on) { mCoarse = on; }

  /// Axis-aligned box at `center` with full `size`; `shadeTop` brightens the top face a little.
  void Box(Vec3 center, Vec3 size, Colour c);
  /// A box narrowing to `topScale` of its width and depth at the top (a tunic, a roof ridge).
  void Tapered(Vec3 center, Vec3 size, float topScale, Colour c);
  /// Prism from `a` to `b` with `sides` faces, radius `ra` at a and `rb` at b (0 for a cone).
  void Cylinder(Vec3 a, Vec3 b, float ra, float rb, int sides, Colour c, bool caps = true);
  /// Low-poly ellipsoid.
  void Sphere(Vec3 center, Vec3 radii, Colour c, int rings = 4, int segments = 8);
  /// Flat disc in the x-z plane facing up.
  void Disc(Vec3 center, float radius, int segments, Colour c);
  /// One flat triangle (both faces when `twoSided`).
  void Triangle(Vec3 a, Vec3 b, Vec3 c, Colour colour, bool twoSided = false);
  /// A flat quad a-b-c-d (both faces when `twoSided`).
  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Colour colour, bool twoSided = false);

  MeshData& data() { return mData; }
  MeshData Take() { return std::move(mData); }

 private:
  void Face(const Vec3* p, int n, Colour c);

  MeshData mData;
  glm::mat4 mXf{1};
  uint8_t mJoint = 0;
  bool mCoarse = false;
};

/// Colour scaled by `f` (alpha kept).
Colour Shade(Colour c, float f);
/// Colour mixed toward `b` by t.
Colour Mix(Colour a, Colour b, float t);

}  // namespace hf
