// The navigation mesh: walkable polygons built with Recast from the static world geometry, in
// square tiles so that a large battlefield with relief builds quickly and every tile stays small.
//
// Walkability is decided by the slope of each triangle whichever way it is wound. Heights come from
// the source geometry's walkable triangles (NavHeightMesh) where it is attached, which Build and
// the cache do, so points sit on the ground itself rather than on Recast's voxel tops. Queries are for
// the main thread (they share one query object). Detour types stay out of this header; NavWorld
// reaches them through the detour...() accessors.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Result.h"
#include "platform/core/TriangleMesh.h"
#include "platform/nav/NavBuildSettings.h"
#include "platform/nav/NavHeightMesh.h"
#include "platform/nav/NavPath.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace hf {

/// A point on the mesh and the polygon it lies on (an opaque Detour polygon reference).
struct NavPoint {
  Vec3 position{0, 0, 0};
  uint64_t polygon = 0;
};

class NavMesh {
 public:
  /// Half size of the first box FindNearest searches; it widens until it finds the mesh [world units].
  static constexpr Vec3 kNearSearch{2.0f, 4.0f, 2.0f};
  /// Polygon flag of walkable ground.
  static constexpr uint16_t kWalkFlag = 1;

  /// Builds the mesh. Fails on invalid settings, invalid geometry (indices out of range,
  /// non-finite vertices) or when nothing in the geometry is walkable.
  static Result<std::unique_ptr<NavMesh>> Build(const TriangleMesh& geometry, const NavBuildSettings& settings);
  /// Reads a mesh written by ToBytes. Fails, naming the fault, on any damage.
  static Result<std::unique_ptr<NavMesh>> FromBytes(std::span<const uint8_t> bytes);
  /// The mesh as bytes (a checksum guards them), for the cache. The ground heights are not
  /// included: they come back with AttachGround from the same geometry.
  std::vector<uint8_t> ToBytes() const;
  /// Takes exact heights from the walkable triangles of `geometry` (the geometry the mesh was built
  /// from; it must be valid, as Build checks).
  void AttachGround(const TriangleMesh& geometry);
  bool hasGround() const { return !mGround.empty(); }
  /// Ground height at `near`'s x and z on the level nearest its y (a point on or near the mesh),
  /// or `near.y` where no ground is known.
  float GroundHeight(Vec3 near) const;
  /// Asks the caches for what GroundHeight at x and z will read, in two stages (see NavHeightMesh::Prefetch).
  [[gnu::always_inline]] inline void PrefetchGround(float x, float z, bool triangles) const {
    mGround.Prefetch(x, z, triangles);
  }

  /// Hash of the geometry and the settings (and the build's format), which names a cached mesh.
  static uint64_t SourceKey(const TriangleMesh& geometry, const NavBuildSettings& settings);
  /// The SourceKey of what this mesh was built from.
  uint64_t sourceKey() const { return mSourceKey; }

  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  /// The nearest point on the mesh to `point`, searching ever wider boxes; none only if the mesh is empty.
  std::optional<NavPoint> FindNearestPoint(Vec3 point) const;
  /// The nearest point on the mesh within `halfExtents` of `point`, or none.
  std::optional<NavPoint> FindNearestPoint(Vec3 point, Vec3 halfExtents) const;
  std::optional<Vec3> FindNearest(Vec3 point) const;
  /// Height of the mesh at point's x and z, the level nearest point's y where levels stack; none off the mesh.
  std::optional<float> SampleHeight(Vec3 point) const;
  /// Walkable route between the points nearest `from` and `to`. Fails when either has no mesh near it
  /// or they lie on parts of the mesh that do not connect (then the path is partial, see NavPath).
  Result<NavPath> FindPath(Vec3 from, Vec3 to) const;

  const NavBuildSettings& settings() const { return mSettings; }
  int tileCount() const;
  int polygonCount() const;
  Vec3 boundsMin() const { return mBoundsMin; }
  Vec3 boundsMax() const { return mBoundsMax; }

  dtNavMesh* detourMesh() const { return mMesh.get(); }
  dtNavMeshQuery* detourQuery() const { return mQuery.get(); }
  const dtQueryFilter* detourFilter() const { return mFilter.get(); }

 private:
  struct Deleter {
    void operator()(dtNavMesh* p) const;
    void operator()(dtNavMeshQuery* p) const;
    void operator()(dtQueryFilter* p) const;
  };
  NavMesh();
  Status InitQuery();
  void UpdateBounds();

  std::unique_ptr<dtNavMesh, Deleter> mMesh;
  std::unique_ptr<dtNavMeshQuery, Deleter> mQuery;
  std::unique_ptr<dtQueryFilter, Deleter> mFilter;
  NavHeightMesh mGround;
  NavBuildSettings mSettings;
  uint64_t mSourceKey = 0;
  Vec3 mBoundsMin{0, 0, 0};
  Vec3 mBoundsMax{0, 0, 0};
};

}  // namespace hf
