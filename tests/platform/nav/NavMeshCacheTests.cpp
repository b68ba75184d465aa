/*
 * Checks that a built navmesh is stored on disk, read back when geometry and settings are
 * unchanged, and built anew when either differs or the file is damaged. A fixture gives each test
 * its own folder, and its helpers derive the cache file from the current geometry and settings, so
 * changing those members redirects later loads. Tests load once to create the file, then alter the
 * inputs or the bytes and load or parse again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/core/AppPaths.h"
#include "platform/core/Log.h"
#include "platform/nav/Fnv1a.h"
#include "platform/nav/NavMeshCache.h"
#include "platform/nav/NavTestGeometry.h"

using namespace hf;
namespace fs = std::filesystem;

namespace {

/// A fresh, empty cache folder per test, removed afterwards.
class NavMeshCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id and test name keep test processes running side by side out of each other's
    // folders.
    folder = fs::temp_directory_path() / ("hornfall-navcache-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    geometry = test::WalledGround();
    settings.tileSize = 32;
  }
  void TearDown() override { fs::remove_all(folder); }

  // A failed load is recorded but does not stop the test, so callers assert the mesh before using
  // it.
  NavMeshCache::Loaded Load() {
    auto r = NavMeshCache::LoadOrBuild(geometry, settings, folder);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? r.value() : NavMeshCache::Loaded{};
  }
  fs::path File() const { return NavMeshCache::FilePath(folder, NavMesh::SourceKey(geometry, settings)); }
  // Needs an earlier Load() with the same geometry and settings, since value() is taken without
  // checking that the file could be read.
  std::vector<uint8_t> Bytes() const { return ReadWholeFile(File()).value(); }
  void Write(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(File(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  fs::path folder;
  TriangleMesh geometry;
  NavBuildSettings settings;
};

/// Same answers from two meshes for a spread of queries.
void ExpectSameMesh(const NavMesh& a, const NavMesh& b) {
  EXPECT_EQ(a.tileCount(), b.tileCount());
  EXPECT_EQ(a.polygonCount(), b.polygonCount());
  for (Vec3 q : {Vec3{-10, 0, 0}, Vec3{0, 0, 0}, Vec3{30, 2, -5}, Vec3{7, -3, 19}}) {
    auto pa = a.FindNearest(q), pb = b.FindNearest(q);
    ASSERT_TRUE(pa && pb);
    // Compared exactly, not within a tolerance: a mesh read back must answer as the built one
    // does.
    EXPECT_EQ(*pa, *pb);
  }
  auto path = b.FindPath({-10, 0, 0}, {10, 0, 0});
  ASSERT_TRUE(path.ok());
  EXPECT_TRUE(path.value().complete);
}

}  // namespace

TEST_F(NavMeshCacheTest, SecondLoadOfTheSameGeometryReadsTheCache) {
  const auto first = Load();
  ASSERT_TRUE(first.mesh);
  EXPECT_FALSE(first.fromCache);
  EXPECT_TRUE(fs::exists(File()));
  EXPECT_NE(File().filename().string().find("navmesh-"), std::string::npos);

  const auto second = Load();
  ASSERT_TRUE(second.mesh);
  EXPECT_TRUE(second.fromCache);
  ExpectSameMesh(*first.mesh, *second.mesh);
  EXPECT_EQ(second.mesh->settings().tileSize, 32);
}

TEST_F(NavMeshCacheTest, OtherGeometryOrSettingsBuildAnew) {
  ASSERT_FALSE(Load().fromCache);
  const uint64_t key = NavMesh::SourceKey(geometry, settings);

  geometry.vertices[5].y += 0.01f;  // one vertex moved
  EXPECT_NE(NavMesh::SourceKey(geometry, settings), key);
  EXPECT_FALSE(Load().fromCache);
  // The second load shows that the rebuild was also stored under the new key.
  EXPECT_TRUE(Load().fromCache);

  settings.agentRadius = 0.6f;
  EXPECT_FALSE(Load().fromCache);

  geometry.indices.resize(geometry.indices.size() - 3);  // one triangle less
  EXPECT_FALSE(Load().fromCache);
}

// 0.0f and -0.0f compare equal but differ in their sign bit, so hashing the raw bytes would give
// equal geometry two keys.
TEST_F(NavMeshCacheTest, NegativeZeroHashesLikeZero) {
  TriangleMesh other = geometry;
  for (Vec3& v : other.vertices)
    if (v.y == 0) v.y = -0.0f;
  EXPECT_EQ(NavMesh::SourceKey(geometry, settings), NavMesh::SourceKey(other, settings));
}

TEST_F(NavMeshCacheTest, DamagedFilesAreRebuiltAndReplaced) {
  ASSERT_FALSE(Load().fromCache);
  const std::vector<uint8_t> good = Bytes();
  // Keeps the cuts and offsets below in range; a third of the size is then at least 333, well past
  // the 24-byte header.
  ASSERT_GT(good.size(), 1000u);

  struct Damage {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Damage> damages;
  damages.push_back({"empty", {}});
  damages.push_back({"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
  damages.push_back({"truncated tiles", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))});
  // Same length as the good file, so a size check alone could not reject it.
  damages.push_back({"garbage", std::vector<uint8_t>(good.size(), 0xA5)});
  auto flipped = good;
  flipped[good.size() / 3] ^= 0x40;
  damages.push_back({"one bit flipped", flipped});
  auto magic = good;
  magic[0] = 'X';
  damages.push_back({"wrong magic", magic});
  auto longer = good;
  longer.push_back(0);
  damages.push_back({"trailing byte", longer});

  for (const Damage& d : damages) {
    Write(d.bytes);
    // Otherwise the message from the previous damage would satisfy the check below.
    Log::Clear();
    const auto loaded = Load();
    ASSERT_TRUE(loaded.mesh) << d.name;
    EXPECT_FALSE(loaded.fromCache) << d.name;
    EXPECT_TRUE(Log::Contains("rebuilding")) << d.name;
    // Byte equality also requires building the same input twice to give identical output.
    EXPECT_EQ(Bytes(), good) << d.name << ": the file is replaced by a good one";
    EXPECT_TRUE(Load().fromCache) << d.name;
  }
}

TEST_F(NavMeshCacheTest, BitFlipsAnywhereAreCaught) {
  ASSERT_FALSE(Load().fromCache);
  const std::vector<uint8_t> good = Bytes();
  // Spreads at most 97 probes over the file: 10,000 bytes give a stride of 104 and flips at 0,
  // 104, up to 9984.
  for (size_t at = 0; at < good.size(); at += good.size() / 97 + 1) {
    auto bytes = good;
    bytes[at] ^= 0x01;
    EXPECT_FALSE(NavMesh::FromBytes(bytes).ok()) << "flip at " << at;
  }
}

TEST_F(NavMeshCacheTest, InconsistentTileBehindAValidChecksumIsRefused) {
  ASSERT_FALSE(Load().fromCache);
  // Raise the first tile's polygon count and re-seal the checksum: only the layout checks can tell.
  std::vector<uint8_t> bytes = Bytes();
  constexpr size_t kPayload = 24;
  // 24 + 52 + 28 + 4 + 12 = 120, so the polygon count is read at byte 144. A change to the file
  // layout must be followed here.
  constexpr size_t kFirstTile = kPayload + 13 * 4 + 7 * 4 + 4 + 12;  // settings, grid, count, tile x/y/size
  constexpr size_t kPolyCount = 6 * 4;                               // magic..userId in the Detour header
  int32_t polys = 0;
  std::memcpy(&polys, &bytes[kFirstTile + kPolyCount], 4);
  ASSERT_GT(polys, 0);
  polys += 1000;
  std::memcpy(&bytes[kFirstTile + kPolyCount], &polys, 4);
  // The sum covers everything after the header and is stored in header bytes 16 to 23, so writing
  // it does not alter what it covers.
  const uint64_t sum = Fnv1a::Of(bytes.data() + kPayload, bytes.size() - kPayload);
  std::memcpy(&bytes[16], &sum, 8);
  auto r = NavMesh::FromBytes(bytes);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("tile"), std::string::npos) << r.error();
}

TEST_F(NavMeshCacheTest, UnwritableFolderStillGivesAMesh) {
  // A regular file cannot hold entries, so writing beneath it fails whatever the user's
  // permissions.
  const fs::path notAFolder = folder / "file";
  std::ofstream(notAFolder) << "x";
  Log::Clear();
  auto r = NavMeshCache::LoadOrBuild(geometry, settings, notAFolder);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r.value().mesh);
  EXPECT_TRUE(Log::Contains("navmesh cache not written"));
}
