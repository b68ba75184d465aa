/*
 * Turns a triangle mesh into a tiled Detour navigation mesh with Recast, saves and loads it as a
 * byte block, and answers nearest-point, height and path queries on it. Build checks the input,
 * sizes the grid, sorts triangles into tiles and runs BuildTile on those that have something
 * walkable; ToBytes and FromBytes share one field order, and FromBytes checks each tile before
 * Detour reads it. Both ways in end with InitQuery, which has to come after the tiles because it
 * also measures their bounds. Build then attaches the source geometry as the ground, while a mesh
 * from FromBytes gets it through a separate AttachGround call. Query results pass through
 * GroundHeight, which replaces the voxel surface's height with that of the geometry where it finds
 * one.
 */
#include "platform/nav/NavMesh.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/core/Log.h"
#include "platform/nav/Fnv1a.h"

namespace hf {

namespace {

constexpr uint32_t kBuildFormat = 1;           ///< bump when the build's output changes for the same input
constexpr char kFileMagic[4] = {'H', 'F', 'N', 'M'};
constexpr uint32_t kFileVersion = 1;
// The other 10 bits hold the salt that tells a reused tile slot from its former tile; Detour's
// init refuses a grid that leaves fewer.
constexpr int kRefBits = 22;                   ///< tile + polygon bits of a 32-bit Detour polygon reference
constexpr int kMaxTileBits = 14;               ///< leaves at least 256 polygons per tile
constexpr int kMaxTileSize = 2048;             ///< cells
constexpr int kMaxQueryNodes = 8192;           ///< A* node pool of the mesh's own queries
constexpr int kMaxPathPolygons = 4096;
constexpr int kMaxPathPoints = 1024;
// 13 bits reach 8191, so this limit stays a little below the largest height a span can store.
constexpr int kMaxSpanHeight = 8000;           ///< Recast stores span heights in 13 bits

// Bits needed to number v items: 5 rounds up to 8 and gives 3. Zero is treated as 1 and gives 0
// bits.
int BitsFor(unsigned v) { return int(dtIlog2(dtNextPow2(std::max(1u, v)))); }

/// Forwards Recast's errors to the log and keeps the first one for the result message.
class BuildContext : public rcContext {
 public:
  // Logging has to be on for Recast to reach doLog; the timers are off because nothing here reads
  // them.
  BuildContext() : rcContext(true) { enableTimer(false); }
  std::string firstError;

 protected:
  // Progress and warning messages are dropped. The length is clamped at zero before the cast, as a
  // negative int would become a huge size_t.
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category != RC_LOG_ERROR) return;
    const std::string text(msg, size_t(std::max(0, len)));
    Log::Warning("navmesh build: ", text);
    if (firstError.empty()) firstError = text;
  }
};

// One deleter with an overload per type, so that RcPtr can hold each Recast structure and release
// it with its matching rcFree function. Plain delete would not match Recast's own allocator.
struct RcDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, RcDeleter>;

/// Tile data allocated by Detour; owned until handed to dtNavMesh::addTile.
struct TileBlob {
  unsigned char* data = nullptr;
  int size = 0;
  TileBlob() = default;
  TileBlob(const TileBlob&) = delete;
  TileBlob& operator=(const TileBlob&) = delete;
  // Covers the early returns and a tile that Detour refused. After Release the pointer is null,
  // which dtFree ignores.
  ~TileBlob() { dtFree(data); }
  // Gives up the block without freeing it. Call it once addTile has succeeded, because from then
  // on the mesh frees the memory itself.
  unsigned char* Release() {
    unsigned char* d = data;
    data = nullptr;
    return d;
  }
};

/// Builds one tile's Detour data. Leaves `out` empty when the tile holds nothing walkable.
Status BuildTile(BuildContext& ctx, const rcConfig& base, const NavBuildSettings& s, const float* verts, int nverts,
                 const std::vector<int>& tris, const std::vector<unsigned char>& areas, int tx, int ty,
                 int maxPolysPerTile, TileBlob& out) {
  // Names the tile and the step, and adds the first error Recast logged, since its functions
  // return just true or false.
  auto fail = [&](const char* step) {
    std::string msg = std::string("tile ") + std::to_string(tx) + "," + std::to_string(ty) + ": " + step + " failed";
    if (!ctx.firstError.empty()) msg += " (" + ctx.firstError + ")";
    return Status(Error{msg});
  };
  rcConfig cfg = base;
  const float tileWorld = float(cfg.tileSize) * cfg.cs;
  // The tile's box grows by the border on all four sides, so that erosion and region building see
  // the neighbours' geometry. With 64 cells of 0.5 and a border of 5, tile 1 runs from 32 - 2.5 =
  // 29.5 to 64 + 2.5 = 66.5: 37 units, or the 74 cells of cfg.width. The vertical range stays that
  // of the whole mesh.
  cfg.bmin[0] = base.bmin[0] + float(tx) * tileWorld - float(cfg.borderSize) * cfg.cs;
  cfg.bmin[2] = base.bmin[2] + float(ty) * tileWorld - float(cfg.borderSize) * cfg.cs;
  cfg.bmax[0] = base.bmin[0] + float(tx + 1) * tileWorld + float(cfg.borderSize) * cfg.cs;
  cfg.bmax[2] = base.bmin[2] + float(ty + 1) * tileWorld + float(cfg.borderSize) * cfg.cs;

  RcPtr<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail("heightfield");
  // Takes one area value per triangle, so areas must run parallel to tris. Steep triangles go in
  // as well, because they still block space and headroom.
  if (!rcRasterizeTriangles(&ctx, verts, nverts, tris.data(), areas.data(), int(areas.size()), *solid,
                            cfg.walkableClimb))
    return fail("rasterisation");
  // Has to run before the ledge filter: it makes low obstacles within the climb walkable again,
  // and would otherwise undo what the ledge filter had ruled out.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return fail("compact heightfield");
  // The compact form holds all that later steps need, so the larger structure is freed early to
  // keep peak memory down.
  solid.reset();
  // An empty tile counts as success. The caller recognises it by `out` still having no data, here
  // and at the two similar returns below.
  if (chf->spanCount == 0) return Status::Ok();
  // Pulls the walkable area back from walls and edges by the agent's radius, so that queries can
  // treat the agent as a point.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("erosion");
  // The region step reads these distances, so this must come first.
  if (!rcBuildDistanceField(&ctx, *chf)) return fail("distance field");
  // Passing the border size keeps the border cells out of the regions, which makes contours end on
  // the tile's true edge, where neighbouring tiles link up.
  if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("regions");

  RcPtr<rcContourSet> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
    return fail("contours");
  if (cset->nconts == 0) return Status::Ok();

  RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("polygon mesh");
  if (pmesh->npolys == 0) return Status::Ok();
  // A polygon's index has to fit the bits that Build left for it in a reference, and vertices are
  // addressed with 16-bit indices, so a fuller tile cannot be stored.
  if (pmesh->npolys > maxPolysPerTile || pmesh->nverts >= 0xffff)
    return Status(Error{"tile " + std::to_string(tx) + "," + std::to_string(ty) + " has " +
                        std::to_string(pmesh->npolys) + " polygons, more than a tile can hold; lower tileSize"});
  RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return fail("detail mesh");
  // The detail mesh was the last step to sample the compact heightfield, and the contours are
  // already contained in pmesh.
  chf.reset();
  cset.reset();

  // Detour filters polygons by flags. Walkable ones get the flag that the constructor's filter
  // asks for; a polygon with flags 0 shares no bit with that filter, so queries pass over it.
  for (int i = 0; i < pmesh->npolys; ++i) {
    if (pmesh->areas[i] == RC_WALKABLE_AREA) {
      pmesh->areas[i] = 0;
      pmesh->flags[i] = NavMesh::kWalkFlag;
    } else {
      pmesh->flags[i] = 0;
    }
  }

  dtNavMeshCreateParams params;
  // Fields not set below stay zero, among them the count of off-mesh connections, which
  // ValidateTile later requires to be 0.
  std::memset(&params, 0, sizeof(params));
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  // Detour wants these three in world units, unlike the cell counts of the same names in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  params.tileX = tx;
  params.tileY = ty;
  params.tileLayer = 0;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  // The tree lets box queries skip most of a tile's polygons instead of testing them one after
  // another.
  params.buildBvTree = true;
  // Detour allocates the block with its own allocator, which is why TileBlob releases it with
  // dtFree.
  if (!dtCreateNavMeshData(&params, &out.data, &out.size)) return fail("Detour tile data");
  return Status::Ok();
}

// ---- byte files -------------------------------------------------------------------------------

class ByteWriter {
 public:
  // Writes the value's bytes in the machine's own byte order with no padding between values, so a
  // reader has to Get the same types in the same order.
  template <class T>
  void Put(T v) {
    const size_t at = mBytes.size();
    mBytes.resize(at + sizeof(T));
    std::memcpy(mBytes.data() + at, &v, sizeof(T));
  }
  void PutBytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    mBytes.insert(mBytes.end(), b, b + n);
  }
  std::vector<uint8_t>& bytes() { return mBytes; }

 private:
  std::vector<uint8_t> mBytes;
};

// Reads in sequence from a view it does not own, so the bytes must outlive the reader. The
// position never passes the end, which keeps the subtractions from wrapping. A failed read changes
// neither the position nor the output.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : mBytes(bytes) {}
  template <class T>
  bool Get(T& v) {
    if (mBytes.size() - mAt < sizeof(T)) return false;
    std::memcpy(&v, mBytes.data() + mAt, sizeof(T));
    mAt += sizeof(T);
    return true;
  }
  bool Take(size_t n, const uint8_t*& p) {
    // Compares n with what is left rather than adding it to the position, since that sum could
    // overflow for a huge n.
    if (mBytes.size() - mAt < n) return false;
    p = mBytes.data() + mAt;
    mAt += n;
    return true;
  }
  size_t remaining() const { return mBytes.size() - mAt; }

 private:
  std::span<const uint8_t> mBytes;
  size_t mAt = 0;
};

// The checksum sits at byte 16 and covers what follows it, from byte 24 to the end.
constexpr size_t kChecksumOffset = 4 + 4 + 8;        ///< magic, version, source key
constexpr size_t kPayloadOffset = kChecksumOffset + 8;

// The one place that fixes the order of the settings, shared by SourceKey, ToBytes and FromBytes.
// Adding, removing or moving a field changes the file layout, so kFileVersion must change with it.
// The reference is not const because FromBytes fills the fields through it; the other two pass a
// copy.
template <class F>
void ForEachSetting(NavBuildSettings& s, F&& f) {
  f(s.cellSize);
  f(s.cellHeight);
  f(s.agentRadius);
  f(s.agentHeight);
  f(s.agentMaxClimb);
  f(s.agentMaxSlope);
  f(s.tileSize);
  f(s.regionMinSize);
  f(s.regionMergeSize);
  f(s.edgeMaxLength);
  f(s.edgeMaxError);
  f(s.detailSampleDistance);
  f(s.detailSampleMaxError);
}

/// Checks a tile's layout against its header before Detour reads it, so a damaged file cannot send
/// Detour outside the tile's memory.
Status ValidateTile(const unsigned char* data, int size, int expectX, int expectY) {
  auto bad = [&](const std::string& what) { return Status(Error{"tile " + std::to_string(expectX) + "," +
                                                                std::to_string(expectY) + ": " + what}); };
  if (size < int(sizeof(dtMeshHeader))) return bad("shorter than its header");
  dtMeshHeader h;
  std::memcpy(&h, data, sizeof(h));
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return bad("not Detour tile data");
  // The position in the tile's own header must agree with the one the file lists beside it.
  // BuildTile writes layer 0 throughout.
  if (h.x != expectX || h.y != expectY || h.layer != 0) return bad("grid position does not match");
  // Keeps the int products below from overflowing: 4194304 vertices of 12 bytes come to 50331648.
  constexpr int kMaxCount = 1 << 22;
  for (int c : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                h.bvNodeCount, h.offMeshConCount})
    if (c < 0 || c > kMaxCount) return bad("count out of range");
  // BuildTile makes one detail mesh per polygon and no off-mesh connections. The polygon loop
  // depends on this, as it uses the same index for both arrays.
  if (h.offMeshConCount != 0 || h.detailMeshCount != h.polyCount) return bad("unexpected layout");
  // The parts are listed in the order in which Detour lays them out, each padded to 4 bytes. The
  // pointers further down are derived from the same sizes.
  const int64_t headerSize = dtAlign4(int(sizeof(dtMeshHeader)));
  const int64_t vertsSize = dtAlign4(int(sizeof(float)) * 3 * h.vertCount);
  const int64_t polysSize = dtAlign4(int(sizeof(dtPoly)) * h.polyCount);
  const int64_t linksSize = dtAlign4(int(sizeof(dtLink)) * h.maxLinkCount);
  const int64_t detailMeshesSize = dtAlign4(int(sizeof(dtPolyDetail)) * h.detailMeshCount);
  const int64_t detailVertsSize = dtAlign4(int(sizeof(float)) * 3 * h.detailVertCount);
  const int64_t detailTrisSize = dtAlign4(4 * h.detailTriCount);
  const int64_t bvSize = dtAlign4(int(sizeof(dtBVNode)) * h.bvNodeCount);
  const int64_t total =
      headerSize + vertsSize + polysSize + linksSize + detailMeshesSize + detailVertsSize + detailTrisSize + bvSize;
  // An exact match, with no negative count, means that each array computed from the header lies
  // inside the block. The loops below may therefore read them by index.
  if (total != size) return bad("size does not match its header");

  const unsigned char* polys = data + headerSize + vertsSize;
  const unsigned char* details = polys + polysSize + linksSize;
  const unsigned char* detailTris = details + detailMeshesSize + detailVertsSize;
  const unsigned char* bv = detailTris + detailTrisSize;
  for (int i = 0; i < h.polyCount; ++i) {
    dtPoly p;
    std::memcpy(&p, polys + size_t(i) * sizeof(dtPoly), sizeof(p));
    // The corner array has DT_VERTS_PER_POLYGON slots, so the count is checked before the loop
    // runs over it.
    if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON) return bad("polygon with a bad corner count");
    for (int j = 0; j < p.vertCount; ++j) {
      if (p.verts[j] >= h.vertCount) return bad("polygon corner out of range");
      const unsigned short n = p.neis[j];
      // A neighbour is stored as its index plus one, with 0 for none, hence the comparison with >
      // and not >=: among 10 polygons the value 10 means polygon 9. Values with DT_EXT_LINK name a
      // side of the tile instead of a polygon.
      if (!(n & DT_EXT_LINK) && n > h.polyCount) return bad("polygon neighbour out of range");
    }
    dtPolyDetail d;
    std::memcpy(&d, details + size_t(i) * sizeof(dtPolyDetail), sizeof(d));
    // Added in 64 bits, because a large 32-bit base plus a count could wrap round to a small
    // number and pass.
    if (int64_t(d.vertBase) + d.vertCount > h.detailVertCount || int64_t(d.triBase) + d.triCount > h.detailTriCount)
      return bad("detail mesh out of range");
    // Each triangle takes 4 bytes, the first three being corner indices. Values below p.vertCount
    // mean the polygon's own corners and higher ones its detail vertices, so 4 corners and 2
    // detail vertices allow 0 to 5.
    for (int t = 0; t < d.triCount; ++t)
      for (int k = 0; k < 3; ++k)
        if (detailTris[(size_t(d.triBase) + size_t(t)) * 4 + size_t(k)] >= p.vertCount + d.vertCount)
          return bad("detail triangle out of range");
  }
  for (int i = 0; i < h.bvNodeCount; ++i) {
    dtBVNode n;
    std::memcpy(&n, bv + size_t(i) * sizeof(dtBVNode), sizeof(n));
    // A leaf holds a polygon index; a negative value says how many nodes to skip when the box
    // misses. Landing exactly on the end finishes the walk: of 7 nodes, node 4 may hold -3 but not
    // -4. The smallest int is refused first because it cannot be negated.
    if (n.i >= 0 ? n.i >= h.polyCount : (n.i == std::numeric_limits<int>::min() || i + (-n.i) > h.bvNodeCount))
      return bad("bounding volume tree out of range");
  }
  return Status::Ok();
}

}  // namespace

// ---- settings ---------------------------------------------------------------------------------

Status NavBuildSettings::Validate() const {
  // Build and FromBytes both come through here, so settings from a file obey the same limits as a
  // caller's. The first broken rule is the one reported. The finite test matters because infinity
  // would pass v > 0.
  auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  auto nonNegative = [](float v) { return std::isfinite(v) && v >= 0; };
  if (!positive(cellSize) || cellSize > 10) return Error{"cellSize must be above 0 and at most 10"};
  if (!positive(cellHeight) || cellHeight > 10) return Error{"cellHeight must be above 0 and at most 10"};
  if (!nonNegative(agentRadius) || agentRadius > 50) return Error{"agentRadius must be from 0 to 50"};
  // Three cells is the smallest walkable height that Recast accepts, and Build derives that height
  // by dividing these two values.
  if (!positive(agentHeight) || agentHeight < cellHeight * 3)
    return Error{"agentHeight must be at least three times cellHeight"};
  if (!nonNegative(agentMaxClimb) || agentMaxClimb > agentHeight) return Error{"agentMaxClimb must be from 0 to agentHeight"};
  // NaN is neither below 0 nor above 90, so the two comparisons alone would let it through.
  if (!std::isfinite(agentMaxSlope) || agentMaxSlope < 0 || agentMaxSlope > 90)
    return Error{"agentMaxSlope must be from 0 to 90 degrees"};
  if (tileSize < 16 || tileSize > kMaxTileSize) return Error{"tileSize must be from 16 to 2048 cells"};
  if (!nonNegative(regionMinSize) || regionMinSize > 1000) return Error{"regionMinSize must be from 0 to 1000"};
  if (!nonNegative(regionMergeSize) || regionMergeSize > 1000) return Error{"regionMergeSize must be from 0 to 1000"};
  if (!nonNegative(edgeMaxLength)) return Error{"edgeMaxLength must be 0 or more"};
  if (!nonNegative(edgeMaxError) || edgeMaxError > 100) return Error{"edgeMaxError must be from 0 to 100"};
  // Recast's detail pass fails below one cell (and with 0, which it documents as "none").
  if (!std::isfinite(detailSampleDistance) || detailSampleDistance < 1 || detailSampleDistance > 1000)
    return Error{"detailSampleDistance must be from 1 to 1000 cells"};
  if (!nonNegative(detailSampleMaxError)) return Error{"detailSampleMaxError must be 0 or more"};
  return Status::Ok();
}

// ---- mesh -------------------------------------------------------------------------------------

void NavMesh::Deleter::operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
void NavMesh::Deleter::operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
void NavMesh::Deleter::operator()(dtQueryFilter* p) const { delete p; }

// The Detour allocators can return null. Build and FromBytes test mMesh before using it, and
// InitQuery tests mQuery.
NavMesh::NavMesh() : mMesh(dtAllocNavMesh()), mQuery(dtAllocNavMeshQuery()), mFilter(new dtQueryFilter) {
  mFilter->setIncludeFlags(kWalkFlag);
  mFilter->setExcludeFlags(0);
}

NavMesh::~NavMesh() = default;

Status NavMesh::InitQuery() {
  if (!mQuery || dtStatusFailed(mQuery->init(mMesh.get(), kMaxQueryNodes)))
    return Error{"cannot set up navigation mesh queries"};
  // Reads the tiles' headers, so the tiles must be in the mesh by now. FindNearestPoint and
  // SampleHeight size their search boxes from the result.
  UpdateBounds();
  return Status::Ok();
}

void NavMesh::UpdateBounds() {
  const dtNavMesh& nav = *mMesh;
  bool any = false;
  for (int i = 0; i < nav.getMaxTiles(); ++i) {
    const dtMeshTile* t = nav.getTile(i);
    // The mesh has a fixed number of slots; one without a header holds no tile.
    if (!t || !t->header) continue;
    const Vec3 lo(t->header->bmin[0], t->header->bmin[1], t->header->bmin[2]);
    const Vec3 hi(t->header->bmax[0], t->header->bmax[1], t->header->bmax[2]);
    // The first tile sets the bounds and later ones widen them, so old values have no influence.
    // With no tile at all the bounds stay as they were, but both callers of InitQuery have refused
    // that case by then.
    mBoundsMin = any ? glm::min(mBoundsMin, lo) : lo;
    mBoundsMax = any ? glm::max(mBoundsMax, hi) : hi;
    any = true;
  }
}

uint64_t NavMesh::SourceKey(const TriangleMesh& geometry, const NavBuildSettings& settings) {
  // Hashes what decides the build's output. Both counts go in ahead of their arrays, so that the
  // same numbers divided differently between vertices and indices feed the hash differently.
  Fnv1a h;
  h.AddValue(kBuildFormat);
  h.AddValue(uint32_t(DT_NAVMESH_VERSION));
  NavBuildSettings s = settings;
  ForEachSetting(s, [&](auto v) { h.AddValue(v); });
  h.AddValue(uint64_t(geometry.vertices.size()));
  for (const Vec3& v : geometry.vertices) {
    h.AddValue(v.x);
    h.AddValue(v.y);
    h.AddValue(v.z);
  }
  h.AddValue(uint64_t(geometry.indices.size()));
  if (!geometry.indices.empty()) h.Add(geometry.indices.data(), geometry.indices.size() * sizeof(uint32_t));
  return h.value();
}

Result<std::unique_ptr<NavMesh>> NavMesh::Build(const TriangleMesh& geometry, const NavBuildSettings& s) {
  // All input checks come before any Recast call, since Recast takes raw pointers and does not
  // check indices against the arrays.
  if (Status st = s.Validate(); !st) return Error{"navigation mesh settings: " + st.error()};
  const size_t nverts = geometry.vertices.size();
  const size_t ntris = geometry.triangleCount();
  if (ntris == 0) return Error{"navigation mesh: the geometry has no triangles"};
  if (geometry.indices.size() % 3 != 0) return Error{"navigation mesh: index count is not a multiple of 3"};
  // Recast counts in int, and each vertex or triangle stands for three numbers, so a third of the
  // int range keeps those products representable.
  if (nverts > size_t(std::numeric_limits<int>::max() / 3) || ntris > size_t(std::numeric_limits<int>::max() / 3))
    return Error{"navigation mesh: the geometry is too large"};
  for (size_t i = 0; i < nverts; ++i) {
    const Vec3& v = geometry.vertices[i];
    // One NaN or infinity would spoil the bounds, and with them the grid size and the conversions
    // from float to int that pick tiles.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
      return Error{"navigation mesh: vertex " + std::to_string(i) + " is not a finite point"};
  }
  for (size_t i = 0; i < geometry.indices.size(); ++i)
    if (geometry.indices[i] >= nverts)
      return Error{"navigation mesh: index " + std::to_string(i) + " refers to vertex " +
                   std::to_string(geometry.indices[i]) + " of " + std::to_string(nverts)};

  // Recast reads the vertices as one flat float array, which works only while Vec3 is three floats
  // without padding.
  const float* verts = &geometry.vertices[0].x;
  static_assert(sizeof(Vec3) == 3 * sizeof(float));
  rcConfig cfg;
  std::memset(&cfg, 0, sizeof(cfg));
  rcCalcBounds(verts, int(nverts), cfg.bmin, cfg.bmax);
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  // With a cellHeight of 0.2 the geometry may be 1600 units tall.
  if ((cfg.bmax[1] - cfg.bmin[1]) / cfg.ch > float(kMaxSpanHeight))
    return Error{"navigation mesh: the geometry is too tall for cellHeight " + std::to_string(s.cellHeight)};
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Height and radius round up and the climb rounds down, so the voxel agent is never smaller or
  // more able than the one asked for. At a cellHeight of 0.2, a height of 1.75 gives 9 cells and a
  // climb of 0.5 gives 2; at a cellSize of 0.3, a radius of 0.4 gives 2.
  cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = int(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
  // A length below one cell becomes 0, which Recast takes as no limit on edge length.
  cfg.maxEdgeLen = int(s.edgeMaxLength / cfg.cs);
  cfg.maxSimplificationError = s.edgeMaxError;
  // The setting is the side of a square in cells and Recast wants an area, so 8 becomes 64.
  cfg.minRegionArea = int(s.regionMinSize * s.regionMinSize);
  cfg.mergeRegionArea = int(s.regionMergeSize * s.regionMergeSize);
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = cfg.cs * s.detailSampleDistance;
  cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
  // Erosion reaches walkableRadius cells inward from the outer rim; the extra 3 keep the rim's
  // other effects off the tile proper.
  cfg.borderSize = cfg.walkableRadius + 3;

  int gw = 0, gh = 0;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &gw, &gh);
  // Geometry with no extent along an axis, such as a wall seen end on, gives 0 cells there and
  // would leave the grid without tiles.
  gw = std::max(gw, 1);
  gh = std::max(gh, 1);
  // Tile count bounded so that a polygon reference keeps enough bits for the polygons of a tile.
  int tileSize = s.tileSize;
  int tw = 0, th = 0;
  // Doubles the tile size until the tile numbers fit in 14 bits. A grid of 20000 by 20000 cells at
  // 64 cells per tile has 313 x 313 tiles (17 bits), at 128 it has 157 x 157 (15 bits), and at 256
  // it has 79 x 79 = 6241 (13 bits), which fits.
  for (;;) {
    tw = (gw + tileSize - 1) / tileSize;
    th = (gh + tileSize - 1) / tileSize;
    if (BitsFor(unsigned(tw * th)) <= kMaxTileBits) break;
    if (tileSize * 2 > kMaxTileSize) return Error{"navigation mesh: the world is too large for cellSize " +
                                                  std::to_string(s.cellSize)};
    tileSize *= 2;
  }
  if (tileSize != s.tileSize)
    Log::Info("navmesh build: tile size raised from ", s.tileSize, " to ", tileSize, " cells to bound the tile count");
  cfg.tileSize = tileSize;
  cfg.width = tileSize + cfg.borderSize * 2;
  cfg.height = tileSize + cfg.borderSize * 2;
  const int tileBits = BitsFor(unsigned(tw * th));
  // Bits that tiles do not use go to polygons: 13 tile bits leave 9, or 512 polygons per tile.
  const int polyBits = kRefBits - tileBits;
  const int maxPolysPerTile = 1 << polyBits;
  const float tileWorld = float(tileSize) * cfg.cs;

  // Walkable by slope, whichever way a triangle is wound.
  const float walkableY = std::cos(s.agentMaxSlope * kDegToRad);
  std::vector<unsigned char> areas(ntris);
  // Recast takes int indices. They fit, as each was found to be below nverts, itself bounded by
  // the int range.
  std::vector<int> indices(geometry.indices.begin(), geometry.indices.end());
  for (size_t t = 0; t < ntris; ++t) {
    const Vec3& a = geometry.vertices[indices[t * 3]];
    const Vec3& b = geometry.vertices[indices[t * 3 + 1]];
    const Vec3& c = geometry.vertices[indices[t * 3 + 2]];
    const Vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    // n.y / len is the cosine of the slope. With a limit of 45 degrees, walkableY is about 0.707,
    // so a slope of 30 degrees (0.866) passes and one of 60 (0.5) does not. Triangles with almost
    // no area are ruled out first, as they have no usable normal.
    areas[t] = (len > 1e-12f && std::abs(n.y) / len >= walkableY) ? RC_WALKABLE_AREA : RC_NULL_AREA;
  }

  // Triangles bucketed by the tiles (with their borders) they overlap.
  std::vector<std::vector<int>> tileTris(size_t(tw) * size_t(th));
  const float border = float(cfg.borderSize) * cfg.cs;
  for (size_t t = 0; t < ntris; ++t) {
    float minX = std::numeric_limits<float>::max(), maxX = -minX, minZ = minX, maxZ = -minX;
    for (int k = 0; k < 3; ++k) {
      const Vec3& v = geometry.vertices[indices[t * 3 + size_t(k)]];
      minX = std::min(minX, v.x);
      maxX = std::max(maxX, v.x);
      minZ = std::min(minZ, v.z);
      maxZ = std::max(maxZ, v.z);
    }
    // Goes by the triangle's bounding box, so a triangle can land in several tiles. With tiles of
    // 32 and a border of 2.5, one from 30 to 31 gives floor(27.5 / 32) = 0 and floor(33.5 / 32) =
    // 1, and goes to both. The clamp is needed at the mesh's edges, where the border reaches past
    // the grid.
    const int x0 = std::clamp(int(std::floor((minX - border - cfg.bmin[0]) / tileWorld)), 0, tw - 1);
    const int x1 = std::clamp(int(std::floor((maxX + border - cfg.bmin[0]) / tileWorld)), 0, tw - 1);
    const int z0 = std::clamp(int(std::floor((minZ - border - cfg.bmin[2]) / tileWorld)), 0, th - 1);
    const int z1 = std::clamp(int(std::floor((maxZ + border - cfg.bmin[2]) / tileWorld)), 0, th - 1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) tileTris[size_t(z) * size_t(tw) + size_t(x)].push_back(int(t));
  }

  std::unique_ptr<NavMesh> mesh(new NavMesh());
  // Keeps the settings as asked for, even when the tile size was raised above; the real size is in
  // the Detour parameters. The source key is therefore the same as one computed from the caller's
  // settings.
  mesh->mSettings = s;
  mesh->mSourceKey = SourceKey(geometry, s);
  if (!mesh->mMesh || !mesh->mFilter) return Error{"navigation mesh: out of memory"};
  dtNavMeshParams params;
  std::memset(&params, 0, sizeof(params));
  // The origin and tile size must match those BuildTile uses to place a tile, because Detour finds
  // the tile for a position from them.
  rcVcopy(params.orig, cfg.bmin);
  params.tileWidth = tileWorld;
  params.tileHeight = tileWorld;
  params.maxTiles = tw * th;
  params.maxPolys = maxPolysPerTile;
  if (dtStatusFailed(mesh->mMesh->init(&params))) return Error{"navigation mesh: Detour refused the tile grid"};

  BuildContext ctx;
  std::vector<int> tris;
  std::vector<unsigned char> tileAreas;
  int built = 0;
  for (int ty = 0; ty < th; ++ty) {
    for (int tx = 0; tx < tw; ++tx) {
      const std::vector<int>& list = tileTris[size_t(ty) * size_t(tw) + size_t(tx)];
      if (list.empty()) continue;
      tris.clear();
      tileAreas.clear();
      bool anyWalkable = false;
      for (int t : list) {
        // Just the indices are gathered per tile; they still point into the full vertex array,
        // which all tiles share.
        tris.insert(tris.end(), {indices[size_t(t) * 3], indices[size_t(t) * 3 + 1], indices[size_t(t) * 3 + 2]});
        tileAreas.push_back(areas[size_t(t)]);
        anyWalkable |= areas[size_t(t)] == RC_WALKABLE_AREA;
      }
      // Without a walkable triangle no polygon can result, so the costly Recast passes are
      // skipped.
      if (!anyWalkable) continue;
      TileBlob blob;
      if (Status st = BuildTile(ctx, cfg, s, verts, int(nverts), tris, tileAreas, tx, ty, maxPolysPerTile, blob); !st)
        return Error{"navigation mesh: " + st.error()};
      if (!blob.data) continue;
      // On failure Detour has not taken the block, and blob frees it on return. On success the
      // mesh owns it through DT_TILE_FREE_DATA, so Release must follow at once or it would be
      // freed twice.
      if (dtStatusFailed(mesh->mMesh->addTile(blob.data, blob.size, DT_TILE_FREE_DATA, 0, nullptr)))
        return Error{"navigation mesh: Detour refused tile " + std::to_string(tx) + "," + std::to_string(ty)};
      blob.Release();
      ++built;
    }
  }
  // Reached when all tiles were skipped or came out empty, for example when everything is too
  // steep or erosion left nothing.
  if (built == 0) return Error{"navigation mesh: nothing in the geometry is walkable for these settings"};
  if (Status st = mesh->InitQuery(); !st) return Error{"navigation mesh: " + st.error()};
  mesh->AttachGround(geometry);
  return mesh;
}

int NavMesh::tileCount() const {
  // Counts the slots in use; getMaxTiles gives the capacity of the grid, including places where
  // nothing was walkable.
  int n = 0;
  const dtNavMesh& nav = *mMesh;
  for (int i = 0; i < nav.getMaxTiles(); ++i)
    if (const dtMeshTile* t = nav.getTile(i); t && t->header) ++n;
  return n;
}

int NavMesh::polygonCount() const {
  int n = 0;
  const dtNavMesh& nav = *mMesh;
  for (int i = 0; i < nav.getMaxTiles(); ++i)
    if (const dtMeshTile* t = nav.getTile(i); t && t->header) n += t->header->polyCount;
  return n;
}

// ---- file form --------------------------------------------------------------------------------

std::vector<uint8_t> NavMesh::ToBytes() const {
  // Writes the header, the settings, the grid, the tile count and then each tile as x, y, size and
  // raw data. FromBytes reads in exactly this order, so the two must change together.
  ByteWriter w;
  w.PutBytes(kFileMagic, 4);
  w.Put(kFileVersion);
  w.Put(mSourceKey);
  w.Put(uint64_t(0));  // checksum, filled in below
  NavBuildSettings s = mSettings;
  ForEachSetting(s, [&](auto v) { w.Put(v); });
  const dtNavMeshParams* p = mMesh->getParams();
  w.Put(p->orig[0]);
  w.Put(p->orig[1]);
  w.Put(p->orig[2]);
  w.Put(p->tileWidth);
  w.Put(p->tileHeight);
  w.Put(int32_t(p->maxTiles));
  w.Put(int32_t(p->maxPolys));
  const dtNavMesh& nav = *mMesh;
  // Collected first because their number is written ahead of them.
  std::vector<const dtMeshTile*> tiles;
  for (int i = 0; i < nav.getMaxTiles(); ++i)
    if (const dtMeshTile* t = nav.getTile(i); t && t->header && t->dataSize > 0) tiles.push_back(t);
  w.Put(uint32_t(tiles.size()));
  for (const dtMeshTile* t : tiles) {
    w.Put(int32_t(t->header->x));
    w.Put(int32_t(t->header->y));
    w.Put(uint32_t(t->dataSize));
    w.PutBytes(t->data, size_t(t->dataSize));
  }
  std::vector<uint8_t>& bytes = w.bytes();
  // Computed last, when all payload bytes are in place, and then copied over the zero written
  // earlier.
  const uint64_t sum = Fnv1a::Of(bytes.data() + kPayloadOffset, bytes.size() - kPayloadOffset);
  std::memcpy(bytes.data() + kChecksumOffset, &sum, sizeof(sum));
  // `bytes` is a reference to the writer's buffer, so a plain return would copy it.
  return std::move(bytes);
}

Result<std::unique_ptr<NavMesh>> NavMesh::FromBytes(std::span<const uint8_t> bytes) {
  // Each number is checked before it is used as a size or handed to Detour. An error return drops
  // the half-built mesh together with the tiles it already owns.
  ByteReader r(bytes);
  const uint8_t* magic = nullptr;
  uint32_t version = 0;
  uint64_t key = 0, sum = 0;
  if (!r.Take(4, magic) || std::memcmp(magic, kFileMagic, 4) != 0) return Error{"not a navigation mesh file"};
  if (!r.Get(version) || version != kFileVersion)
    return Error{"navigation mesh file version " + std::to_string(version) + ", expected " +
                 std::to_string(kFileVersion)};
  // Must succeed before the checksum is taken: it proves that at least 24 bytes exist, without
  // which the length in the next step would wrap round.
  if (!r.Get(key) || !r.Get(sum)) return Error{"navigation mesh file is truncated"};
  if (Fnv1a::Of(bytes.data() + kPayloadOffset, bytes.size() - kPayloadOffset) != sum)
    return Error{"navigation mesh file is damaged (checksum mismatch)"};

  std::unique_ptr<NavMesh> mesh(new NavMesh());
  mesh->mSourceKey = key;
  bool ok = true;
  // After the first failed read, `ok` stops the later ones, so no field is filled from the wrong
  // place.
  ForEachSetting(mesh->mSettings, [&](auto& v) { ok = ok && r.Get(v); });
  if (!ok) return Error{"navigation mesh file is truncated"};
  if (Status st = mesh->mSettings.Validate(); !st) return Error{"navigation mesh file: " + st.error()};
  dtNavMeshParams params;
  std::memset(&params, 0, sizeof(params));
  int32_t maxTiles = 0, maxPolys = 0;
  uint32_t tileCount = 0;
  if (!r.Get(params.orig[0]) || !r.Get(params.orig[1]) || !r.Get(params.orig[2]) || !r.Get(params.tileWidth) ||
      !r.Get(params.tileHeight) || !r.Get(maxTiles) || !r.Get(maxPolys) || !r.Get(tileCount))
    return Error{"navigation mesh file is truncated"};
  for (float f : {params.orig[0], params.orig[1], params.orig[2], params.tileWidth, params.tileHeight})
    if (!std::isfinite(f)) return Error{"navigation mesh file: grid is not finite"};
  // Same limit on reference bits as in Build: 6241 tiles need 13 bits and 512 polygons need 9,
  // which together just reach 22.
  if (!(params.tileWidth > 0) || !(params.tileHeight > 0) || maxTiles < 1 || maxTiles > (1 << kMaxTileBits) ||
      maxPolys < 1 || BitsFor(unsigned(maxTiles)) + BitsFor(unsigned(maxPolys)) > kRefBits ||
      tileCount > uint32_t(maxTiles))
    return Error{"navigation mesh file: tile grid out of range"};
  params.maxTiles = maxTiles;
  params.maxPolys = maxPolys;
  if (!mesh->mMesh || dtStatusFailed(mesh->mMesh->init(&params)))
    return Error{"navigation mesh file: Detour refused the tile grid"};
  for (uint32_t i = 0; i < tileCount; ++i) {
    int32_t x = 0, y = 0;
    uint32_t size = 0;
    const uint8_t* src = nullptr;
    // Detour takes the size as an int, hence the upper limit. Take confirms that the bytes are
    // there before anything is allocated, so a false size cannot cause a huge allocation.
    if (!r.Get(x) || !r.Get(y) || !r.Get(size) || size > uint32_t(std::numeric_limits<int>::max()) ||
        !r.Take(size, src))
      return Error{"navigation mesh file is truncated"};
    // Comes from Detour's allocator because the mesh will release it with dtFree.
    auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
    if (!data) return Error{"navigation mesh file: out of memory"};
    std::memcpy(data, src, size);
    // Until addTile succeeds the block belongs to this loop, so both error paths below free it by
    // hand.
    if (Status st = ValidateTile(data, int(size), x, y); !st) {
      dtFree(data);
      return Error{"navigation mesh file: " + st.error()};
    }
    if (dtStatusFailed(mesh->mMesh->addTile(data, int(size), DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(data);
      return Error{"navigation mesh file: Detour refused tile " + std::to_string(x) + "," + std::to_string(y)};
    }
  }
  if (r.remaining() != 0) return Error{"navigation mesh file has trailing bytes"};
  if (tileCount == 0) return Error{"navigation mesh file holds no tiles"};
  if (Status st = mesh->InitQuery(); !st) return Error{"navigation mesh file: " + st.error()};
  return mesh;
}

// ---- queries ----------------------------------------------------------------------------------

void NavMesh::AttachGround(const TriangleMesh& geometry) { mGround = NavHeightMesh(geometry, mSettings.agentMaxSlope); }

float NavMesh::GroundHeight(Vec3 near) const {
  // Recast's surface lies up to a voxel or two above the ground, more on slopes.
  const float gap = std::max(1.0f, 3 * mSettings.cellHeight + mSettings.agentMaxClimb);
  // Starts from the surface height, so that of several floors the one belonging to this surface is
  // meant. Without an answer the surface height stands.
  if (auto h = mGround.HeightAt(near.x, near.z, near.y, gap)) return *h;
  return near.y;
}

namespace {

/// Detour's nearest-polygon search (findNearestPoly) with the same answer, bit for bit, at a fraction
/// of the cost in a wide box: Detour measures the distance to every polygon the box touches, each
/// through a scan of its detail triangles. Here the polygons are first ranked by the distance to their
/// bounds seen from above, which no point on them can beat, and measured nearest first until the
/// bound exceeds the best distance found. Distances are Detour's own (a point over a polygon counts
/// its height above it less the climb), and of equal distances the polygon Detour meets first wins.
class NearestPolygonSearch final : public dtPolyQuery {
 public:
  struct Candidate {
    float bound;     ///< no point of the polygon is nearer (squared, horizontal)
    int order;       ///< position in Detour's visiting order
    dtPolyRef ref;
    float climb;     ///< the tile's walkable climb
  };

  // Borrows the centre and the list, which must outlive the search. Clearing keeps the list's
  // memory for the next search.
  NearestPolygonSearch(const float* center, std::vector<Candidate>& candidates)
      : mCenter(center), mCandidates(candidates) {
    mCandidates.clear();
  }

  // Detour may call this several times, in batches. The list keeps growing across calls, so its
  // length gives each polygon's place in the overall visiting order.
  void process(const dtMeshTile* tile, dtPoly** polys, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      const dtPoly* poly = polys[i];
      float lox = std::numeric_limits<float>::max(), hix = -lox, loz = lox, hiz = -lox;
      for (int k = 0; k < poly->vertCount; ++k) {
        const float* v = &tile->verts[poly->verts[k] * 3];
        lox = std::min(lox, v[0]);
        hix = std::max(hix, v[0]);
        loz = std::min(loz, v[2]);
        hiz = std::max(hiz, v[2]);
      }
      // Distance to the bounds along one axis, 0 when the centre lies between them. For bounds
      // from 2 to 5 and a centre at 7 it is 2; with 1 along z the bound becomes 4 + 1 = 5.
      const float dx = std::max({lox - mCenter[0], 0.0f, mCenter[0] - hix});
      const float dz = std::max({loz - mCenter[2], 0.0f, mCenter[2] - hiz});
      mCandidates.push_back({dx * dx + dz * dz, int(mCandidates.size()), refs[i], tile->header->walkableClimb});
    }
  }

  /// The nearest polygon of those collected, its nearest point and Detour's distance to it; 0 when none.
  dtPolyRef Nearest(const dtNavMeshQuery& query, float* nearest, float* distance) const {
    // With no candidate, or none that could be measured, the result is 0 and the distance stays at
    // the largest float, so callers must look at the reference first.
    float best = std::numeric_limits<float>::max();
    int bestOrder = 0;
    dtPolyRef bestRef = 0;
    // The bound and the distance round differently; the slack keeps every possible tie in.
    const auto beaten = [&](const Candidate& c) { return bestRef && c.bound > best * 1.001f + 1e-3f; };
    // The polygon nearest by its bounds gives a first distance; only those that may beat it are ranked.
    const auto first = std::min_element(mCandidates.begin(), mCandidates.end(),
                                        [](const Candidate& a, const Candidate& b) { return a.bound < b.bound; });
    if (first != mCandidates.end()) {
      Measure(query, *first, nearest, best, bestOrder, bestRef);
      // Thins the list before sorting, so that a wide box does not pay for ordering polygons that
      // cannot win. At a best of 4, bounds above 4.005 drop out.
      mCandidates.erase(std::remove_if(mCandidates.begin(), mCandidates.end(), beaten), mCandidates.end());
    }
    std::sort(mCandidates.begin(), mCandidates.end(), [](const Candidate& a, const Candidate& b) {
      return a.bound < b.bound || (a.bound == b.bound && a.order < b.order);
    });
    for (const Candidate& c : mCandidates) {
      // The list is sorted by bound and best can only shrink, so all candidates after this one are
      // beaten too.
      if (beaten(c)) break;
      Measure(query, c, nearest, best, bestOrder, bestRef);
    }
    *distance = best;
    return bestRef;
  }

 private:
  /// Detour's distance to `c`'s polygon; keeps it if it is the nearest so far or ties it and comes first.
  void Measure(const dtNavMeshQuery& query, const Candidate& c, float* nearest, float& best, int& bestOrder,
               dtPolyRef& bestRef) const {
    // The polygon measured first is still in the sorted list; this spares a second measurement
    // while it leads.
    if (c.ref == bestRef) return;
    float closest[3];
    bool over = false;
    if (dtStatusFailed(query.closestPointOnPoly(c.ref, mCenter, closest, &over))) return;
    float d;
    if (over) {
      // Over a polygon only the height beyond the climb counts: 1.5 above with a climb of 0.5
      // gives 1, and anything within the climb gives 0.
      d = std::fabs(mCenter[1] - closest[1]) - c.climb;
      d = d > 0 ? d * d : 0;
    } else {
      const float diff[3] = {mCenter[0] - closest[0], mCenter[1] - closest[1], mCenter[2] - closest[2]};
      d = dtVlenSqr(diff);
    }
    // Taking the lower order on a tie gives the polygon that a plain scan in Detour's order,
    // replacing on strictly smaller distances, would have kept.
    if (d < best || (bestRef && d == best && c.order < bestOrder)) {
      best = d;
      bestOrder = c.order;
      bestRef = c.ref;
      dtVcopy(nearest, closest);
    }
  }

  const float* mCenter;
  std::vector<Candidate>& mCandidates;
};

}  // namespace

std::optional<NavPoint> NavMesh::FindNearestPoint(Vec3 point, Vec3 halfExtents) const {
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return std::nullopt;
  float nearest[3] = {0, 0, 0};
  const float center[3] = {point.x, point.y, point.z};
  // Reused between calls to save allocations, with one list per thread so that searches do not
  // share it.
  static thread_local std::vector<NearestPolygonSearch::Candidate> candidates;
  // A wide box is searched from the middle out: a polygon the inner box misses lies farther away
  // (seen from above) than the inner box's half width, so once the nearest found is nearer than
  // that, the rest of the box cannot beat it (the slack covers rounding). The inner box keeps the
  // full height, so it holds exactly the polygons of the whole box that reach into it.
  float reach = std::min({kNearSearch.x, halfExtents.x, halfExtents.z});
  for (;;) {
    const float half[3] = {std::min(reach, halfExtents.x), halfExtents.y, std::min(reach, halfExtents.z)};
    const bool whole = half[0] >= halfExtents.x && half[2] >= halfExtents.z;
    NearestPolygonSearch search(center, candidates);
    if (dtStatusFailed(mQuery->queryPolygons(center, half, mFilter.get(), &search))) return std::nullopt;
    float distance = 0;
    const dtPolyRef ref = search.Nearest(*mQuery, nearest, &distance);
    // Half width along the sides that were cut; a side at full extent sets no limit. With extents
    // of 50 by 10 and a reach of 12, the box is 12 by 10 and this gives 12.
    const float inner = std::min(half[0] < halfExtents.x ? half[0] : std::numeric_limits<float>::max(),
                                 half[2] < halfExtents.z ? half[2] : std::numeric_limits<float>::max());
    // Compares squares. A squared distance of 9 against an inner width of 4 gives 9.01 < 16, so
    // nothing outside the inner box can be nearer.
    if (whole || (ref != 0 && distance * 1.001f + 1e-3f < inner * inner)) {
      if (ref == 0) return std::nullopt;
      const Vec3 p(nearest[0], nearest[1], nearest[2]);
      // x and z stay on the polygon found; only the height is moved to the ground.
      return NavPoint{Vec3(p.x, GroundHeight(p), p.z), uint64_t(ref)};
    }
    // Wide enough to settle it next time, or twice as wide while nothing is found.
    const float next = ref != 0 ? std::sqrt(distance * 1.001f + 1e-3f) * 1.01f + 0.01f : reach * 2;
    // The factor 1.5 is the least growth per round, so the box soon covers the full extents and
    // the loop ends. A squared distance of 25 at a reach of 4 asks for about 5.06, and the floor
    // makes it 6.
    reach = std::max(next, reach * 1.5f);
  }
}

std::optional<NavPoint> NavMesh::FindNearestPoint(Vec3 point) const {
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return std::nullopt;
  // Far enough to reach every corner of the mesh from the point.
  const Vec3 reach = glm::max(glm::abs(point - mBoundsMin), glm::abs(point - mBoundsMax)) + Vec3(1.0f);
  Vec3 half = kNearSearch;
  // Starts small because most of the cost lies in wide boxes, and grows fourfold until something
  // is found or the box covers the whole mesh.
  for (;;) {
    if (auto hit = FindNearestPoint(point, half)) {
      // The box may have cut off a nearer polygon beyond its narrow sides: search once more with a
      // box that holds the whole sphere of the distance found.
      const float d = Distance(hit->position, point) + 0.01f;
      // A sphere of this radius then lies inside the box that was searched, so no polygon outside
      // it can be nearer.
      if (d <= std::min(half.x, std::min(half.y, half.z))) return hit;
      if (auto better = FindNearestPoint(point, glm::max(half, Vec3(d)))) return better;
      return hit;
    }
    if (half.x >= reach.x && half.y >= reach.y && half.z >= reach.z) return std::nullopt;
    // Growth stops at the distance to the far corners of the mesh, yet never falls below the
    // starting box on any axis.
    half = glm::min(half * 4.0f, glm::max(reach, kNearSearch));
  }
}

std::optional<Vec3> NavMesh::FindNearest(Vec3 point) const {
  if (auto p = FindNearestPoint(point)) return p->position;
  return std::nullopt;
}

std::optional<float> NavMesh::SampleHeight(Vec3 point) const {
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return std::nullopt;
  // Makes the column tall enough to pass through the whole mesh from the point's own height. For
  // bounds from 0 to 10 and a point at 30 it is 10 + 25 + 1 = 36, which covers -6 to 66.
  const float span = (mBoundsMax.y - mBoundsMin.y) + std::abs(point.y - 0.5f * (mBoundsMin.y + mBoundsMax.y)) + 1.0f;
  const float center[3] = {point.x, point.y, point.z};
  const float half[3] = {0.05f, span, 0.05f};
  dtPolyRef ref = 0;
  float nearest[3];
  bool over = false;
  // The column has a little width, so it can touch a polygon beside the point; `over` turns that
  // case into no result. Of several floors, the one nearest to point.y is chosen.
  if (dtStatusFailed(mQuery->findNearestPoly(center, half, mFilter.get(), &ref, nearest, &over)) || ref == 0 || !over)
    return std::nullopt;
  float h = nearest[1];
  // Asks for the height at the exact x and z, and falls back to the nearest point's height if
  // Detour has none.
  if (dtStatusFailed(mQuery->getPolyHeight(ref, center, &h))) h = nearest[1];
  return GroundHeight({point.x, h, point.z});
}

Result<NavPath> NavMesh::FindPath(Vec3 from, Vec3 to) const {
  // Works in three steps: snap both ends to the mesh, find the corridor of polygons between them,
  // then pull a straight line through it to get the corner points.
  const auto start = FindNearestPoint(from);
  if (!start) return Error{"no navigation mesh near the start"};
  const auto end = FindNearestPoint(to);
  if (!end) return Error{"no navigation mesh near the goal"};
  std::vector<dtPolyRef> polys(kMaxPathPolygons);
  int npolys = 0;
  const float s[3] = {start->position.x, start->position.y, start->position.z};
  float e[3] = {end->position.x, end->position.y, end->position.z};
  // Uses the node pool inside mQuery, so although this method is const, two threads must not run
  // it on the same mesh at once.
  const dtStatus st = mQuery->findPath(dtPolyRef(start->polygon), dtPolyRef(end->polygon), s, e, mFilter.get(),
                                       polys.data(), &npolys, kMaxPathPolygons);
  if (dtStatusFailed(st) || npolys == 0) return Error{"no path found"};
  NavPath path;
  // Detour also succeeds when it merely got as close as it could. Comparing the last polygon with
  // the goal's also catches a corridor cut off at kMaxPathPolygons.
  path.complete = !dtStatusDetail(st, DT_PARTIAL_RESULT) && polys[size_t(npolys - 1)] == dtPolyRef(end->polygon);
  if (!path.complete) {
    // The goal lies outside an incomplete corridor, so the end moves to the nearest point of the
    // last polygon reached, and the path stops there.
    float closest[3];
    if (dtStatusSucceed(mQuery->closestPointOnPoly(polys[size_t(npolys - 1)], e, closest, nullptr))) dtVcopy(e, closest);
  }
  // Three floats per point, the layout findStraightPath writes.
  std::vector<float> points(size_t(kMaxPathPoints) * 3);
  int npoints = 0;
  if (dtStatusFailed(mQuery->findStraightPath(s, e, polys.data(), npolys, points.data(), nullptr, nullptr, &npoints,
                                              kMaxPathPoints, 0)))
    return Error{"no path found"};
  path.points.reserve(size_t(npoints));
  for (int i = 0; i < npoints; ++i)
    path.points.emplace_back(points[size_t(i) * 3], points[size_t(i) * 3 + 1], points[size_t(i) * 3 + 2]);
  return path;
}

}  // namespace hf
