// Navigation costs on a 300 x 300 battlefield with relief and rocks: building its mesh, reading it
// back from the cache, and the crowd's frame with two armies walking across the field through
// each other (the war's case).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavWorld.h"

namespace {

using namespace hf;

constexpr float kHalfField = 150;   ///< the field runs from -150 to 150 in x and z [world units]
constexpr int kGroundCells = 300;   ///< one-unit ground quads
constexpr float kFrame = 1.0f / 60;

float Relief(float x, float z) {
  return 3.0f * std::sin(x * 0.05f) * std::cos(z * 0.04f) + 1.5f * std::sin(x * 0.13f + z * 0.07f);
}

/// Rolling ground with 40 rocks on it.
TriangleMesh Battlefield() {
  TriangleMesh m;
  const float step = 2 * kHalfField / kGroundCells;
  for (int z = 0; z <= kGroundCells; ++z)
    for (int x = 0; x <= kGroundCells; ++x) {
      const float wx = -kHalfField + float(x) * step, wz = -kHalfField + float(z) * step;
      m.vertices.push_back({wx, Relief(wx, wz), wz});
    }
  const auto at = [](int x, int z) { return uint32_t(z * (kGroundCells + 1) + x); };
  for (int z = 0; z < kGroundCells; ++z)
    for (int x = 0; x < kGroundCells; ++x) {
      m.indices.insert(m.indices.end(), {at(x, z), at(x + 1, z), at(x, z + 1)});
      m.indices.insert(m.indices.end(), {at(x + 1, z), at(x + 1, z + 1), at(x, z + 1)});
    }
  Random random(42);
  for (int i = 0; i < 40; ++i) {
    const float cx = random.Range(-140.0f, 140.0f), cz = random.Range(-140.0f, 140.0f);
    const float s = random.Range(1.0f, 3.0f), y = Relief(cx, cz);
    TriangleMesh box;
    for (int k = 0; k < 8; ++k)
      box.vertices.push_back({cx + (k & 1 ? s : -s), y + (k & 2 ? 4.0f : -1.0f), cz + (k & 4 ? s : -s)});
    const uint32_t faces[12][3] = {{0, 4, 1}, {1, 4, 5}, {2, 3, 6}, {3, 7, 6}, {0, 1, 2}, {1, 3, 2},
                                   {4, 6, 5}, {5, 6, 7}, {0, 2, 4}, {2, 6, 4}, {1, 5, 3}, {3, 5, 7}};
    for (const auto& f : faces) box.indices.insert(box.indices.end(), {f[0], f[1], f[2]});
    m.Append(box);
  }
  return m;
}

const TriangleMesh& Geometry() {
  static const TriangleMesh geometry = Battlefield();
  return geometry;
}

std::shared_ptr<NavMesh> Mesh() {
  static std::shared_ptr<NavMesh> mesh = [] {
    auto r = NavMesh::Build(Geometry(), NavBuildSettings{});
    return r.ok() ? std::shared_ptr<NavMesh>(std::move(r).value()) : nullptr;
  }();
  return mesh;
}

void BM_BuildBattlefieldNavMesh(benchmark::State& state) {
  const TriangleMesh& geometry = Geometry();
  int tiles = 0, polygons = 0;
  for (auto _ : state) {
    auto r = NavMesh::Build(geometry, NavBuildSettings{});
    if (!r.ok()) {
      state.SkipWithError(r.error().c_str());
      return;
    }
    tiles = r.value()->tileCount();
    polygons = r.value()->polygonCount();
  }
  state.counters["tiles"] = tiles;
  state.counters["polygons"] = polygons;
  state.counters["triangles"] = double(geometry.triangleCount());
}
BENCHMARK(BM_BuildBattlefieldNavMesh)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LoadBattlefieldNavMeshFromCache(benchmark::State& state) {
  auto mesh = Mesh();
  if (!mesh) {
    state.SkipWithError("battlefield mesh did not build");
    return;
  }
  const std::vector<uint8_t> bytes = mesh->ToBytes();
  for (auto _ : state) {
    auto r = NavMesh::FromBytes(bytes);
    if (!r.ok()) {
      state.SkipWithError(r.error().c_str());
      return;
    }
    r.value()->AttachGround(Geometry());
    benchmark::DoNotOptimize(r.value()->tileCount());
  }
  state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadBattlefieldNavMeshFromCache)->Iterations(5)->Unit(benchmark::kMillisecond);

/// Two armies of agents/2 facing each other 20 apart in the middle of the field, each sent to the
/// far side, so they walk through each other for the whole run. Arg 1 is the avoidance quality;
/// with arg 2 set every agent is given its destination again every frame, a little moved, as the
/// unit behaviours do when they chase.
void BM_CrowdFrame(benchmark::State& state) {
  auto mesh = Mesh();
  if (!mesh) {
    state.SkipWithError("battlefield mesh did not build");
    return;
  }
  const int agents = int(state.range(0));
  NavWorldSettings settings;
  settings.avoidanceQuality = int(state.range(1));
  Scene scene(1);
  NavWorld& world = scene.AddService<NavWorld>(settings);
  world.SetMesh(mesh);
  const int perSide = agents / 2;
  const int rows = int(std::ceil(std::sqrt(float(perSide) * 4)));  // a block four times wider than deep
  std::vector<NavAgent*> all;
  for (int side = 0; side < 2; ++side) {
    const float dir = side == 0 ? -1.0f : 1.0f;
    for (int i = 0; i < perSide; ++i) {
      const int row = i % rows, col = i / rows;
      const float x = dir * (10.0f + float(col) * 1.5f);
      const float z = (float(row) - float(rows - 1) / 2) * 1.5f;
      GameObject& obj = scene.CreateObject("unit");
      obj.transform.SetPosition({x, Relief(x, z), z});
      NavAgent& a = obj.AddComponent<NavAgent>();
      a.speed = 4.5f;
      all.push_back(&a);
    }
  }
  scene.Tick(kFrame);  // everyone joins
  for (NavAgent* a : all) {
    const Vec3 p = a->transform().position();
    a->SetDestination({p.x < 0 ? 130.0f : -130.0f, 0, p.z});
  }
  for (int i = 0; i < 60; ++i) scene.Tick(kFrame);  // first paths and the start of the walk
  const bool retarget = state.range(2) != 0;
  for (auto _ : state) {
    if (retarget) {
      const float sway = 0.3f * std::sin(scene.time());
      for (NavAgent* a : all) {
        const Vec3 d = a->destination();
        a->SetDestination({d.x, d.y, d.z + sway * kFrame});
      }
    }
    scene.Tick(kFrame);
  }
  state.counters["agents_in_crowd"] = world.crowdCount();
  state.counters["per_agent_frame"] = benchmark::Counter(
      double(agents), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrowdFrame)
    ->Args({500, 2, 0})
    ->Args({5000, 2, 0})
    ->Args({500, 2, 1})
    ->Args({5000, 2, 1})
    ->Args({500, 1, 0})
    ->Args({5000, 1, 0})
    ->ArgNames({"agents", "quality", "retarget"})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

}  // namespace
