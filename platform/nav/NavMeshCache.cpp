/*
 * Gets a navigation mesh for given geometry and settings, from a file where one fits and by
 * building where none does. The settings are checked, then hashed with the geometry into a key
 * that names the file and is compared again with the key inside it. Whatever goes wrong while
 * reading leads to the same build and write, so only invalid settings or a failed build reach the
 * caller as errors.
 */
#include "platform/nav/NavMeshCache.h"

#include <cstdio>
#include <system_error>

#include "platform/core/AppPaths.h"
#include "platform/core/Log.h"

namespace hf {

namespace fs = std::filesystem;

fs::path NavMeshCache::FilePath(const fs::path& folder, uint64_t key) {
  char name[40];
  // Padding to 16 digits gives each name the same length: key 0x2a becomes
  // navmesh-000000000000002a.bin, 28 characters plus the terminator.
  std::snprintf(name, sizeof(name), "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
  return folder / name;
}

namespace {

Result<NavMeshCache::Loaded> Build(const TriangleMesh& geometry, const NavBuildSettings& settings) {
  auto built = NavMesh::Build(geometry, settings);
  if (!built) return Error{built.error()};
  return NavMeshCache::Loaded{std::shared_ptr<NavMesh>(std::move(built).value()), false};
}

}  // namespace

Result<NavMeshCache::Loaded> NavMeshCache::LoadOrBuild(const TriangleMesh& geometry, const NavBuildSettings& settings,
                                                       const fs::path& folder) {
  if (Status st = settings.Validate(); !st) return Error{"navigation mesh settings: " + st.error()};
  const uint64_t key = NavMesh::SourceKey(geometry, settings);
  const fs::path file = FilePath(folder, key);
  // With an error code, exists does not throw on a file system error; it returns false and the
  // mesh is built.
  std::error_code ec;
  if (fs::exists(file, ec)) {
    auto bytes = ReadWholeFile(file);
    if (bytes) {
      auto mesh = NavMesh::FromBytes(bytes.value());
      // The name alone does not prove the content, so the key stored in the mesh must match too.
      if (mesh && mesh.value()->sourceKey() == key) {
        mesh.value()->AttachGround(geometry);
        return Loaded{std::shared_ptr<NavMesh>(std::move(mesh).value()), true};
      }
      Log::Warning("navmesh cache ", file.string(), " is unusable (",
                   mesh ? std::string("built from other geometry") : mesh.error(), "); rebuilding it");
    } else {
      Log::Warning("navmesh cache: ", bytes.error(), "; rebuilding it");
    }
  }
  auto built = Build(geometry, settings);
  if (!built) return built;
  // A failed write costs only a rebuild on the next run; the mesh in memory is still returned.
  if (Status st = WriteFileAtomic(file, built.value().mesh->ToBytes()); !st)
    Log::Warning("navmesh cache not written: ", st.error());
  return built;
}

Result<NavMeshCache::Loaded> NavMeshCache::LoadOrBuild(const TriangleMesh& geometry, const NavBuildSettings& settings) {
  auto folder = AppPaths::DataDir();
  if (!folder) {
    Log::Warning("navmesh cache unavailable (", folder.error(), "); building without it");
    return Build(geometry, settings);
  }
  return LoadOrBuild(geometry, settings, folder.value());
}

}  // namespace hf
