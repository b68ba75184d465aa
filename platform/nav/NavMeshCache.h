// Navigation meshes kept in the data folder between runs, named by a hash of the geometry and the
// build settings they were built from. A file that is missing, from other geometry or settings,
// unreadable or damaged is rebuilt and replaced; it never stops the game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/core/Result.h"
#include "platform/core/TriangleMesh.h"
#include "platform/nav/NavBuildSettings.h"
#include "platform/nav/NavMesh.h"

namespace hf {

namespace NavMeshCache {

/// A mesh and where it came from.
struct Loaded {
  std::shared_ptr<NavMesh> mesh;
  bool fromCache = false;  ///< read from the cache file rather than built
};

/// The cache file for a source key inside `folder`: "navmesh-<16 hex digits>.bin".
std::filesystem::path FilePath(const std::filesystem::path& folder, uint64_t key);

/// Reads the mesh for `geometry` and `settings` from `folder`, or builds it and writes it there.
/// Fails only when the mesh cannot be built; a cache that cannot be written is logged and skipped.
Result<Loaded> LoadOrBuild(const TriangleMesh& geometry, const NavBuildSettings& settings,
                           const std::filesystem::path& folder);
/// The same in the app's data folder; without a data folder the mesh is built and not cached.
Result<Loaded> LoadOrBuild(const TriangleMesh& geometry, const NavBuildSettings& settings);

}  // namespace NavMeshCache

}  // namespace hf
