// A piece of the world's static geometry made by a scene file: a box (a building, a wall), a capsule
// (a tree trunk, a post) or a terrain height grid. The scene loader adds it to the physics world, which feeds the navigation mesh build;
// the renderer draws it. It is fixed at load: moving the object later moves nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TriangleMesh.h"

namespace hf {

enum class EStaticShape { Box, Capsule, Terrain };

/// A road or path drawn on a terrain: a polyline over the ground of the given width. Only the look: it
/// changes nothing that walks or collides.
struct GroundPath {
  float width = 1;           ///< [world units]
  std::vector<Vec2> points;  ///< (x, z) in the terrain object's space, at least two
};

class StaticGeometry : public ComponentT<StaticGeometry> {
 public:
  EStaticShape shape = EStaticShape::Box;
  Colour colour{0.6f, 0.6f, 0.6f, 1};  ///< for drawing
  std::string look;                    ///< free-form name of how the renderer draws it ("plaster", "trunk")

  // Box and capsule.
  Vec3 size{1, 1, 1};    ///< box: full size along the object's axes [world units]
  Vec3 center{0, 0, 0};  ///< centre in the object's space [world units]
  float radius = 0.5f;   ///< capsule [world units]
  float height = 2;      ///< capsule: total height along the object's up axis, caps included [world units]

  // Terrain: grid points from the object's origin along its +x (columns) and +z (rows).
  int columns = 0;             ///< grid points along x, at least 2
  int rows = 0;                ///< grid points along z, at least 2
  float cellSize = 1;          ///< spacing of the grid points [world units]
  std::vector<float> heights;  ///< rows × columns heights above the origin, row by row [world units]
  std::vector<GroundPath> paths;  ///< roads drawn on the terrain

  /// Height of grid point (column, row) [world units].
  float HeightAt(int column, int row) const { return heights[size_t(row) * size_t(columns) + size_t(column)]; }
  /// The triangles in world space at the object's pose, wound as TriangleMesh says (front faces up or
  /// out). A capsule is drawn as a twelve-sided prism of its full height.
  TriangleMesh WorldMesh() const;
};

}  // namespace hf
