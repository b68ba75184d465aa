// Physics costs that set the war's scale: one character mover's move, and the fixed step's trigger
// pass with thousands of colliders (every unit carries a capsule and a trigger).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/TriggerVolume.h"

namespace {

using namespace hf;

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kFixedStep = 1.0f / 50.0f;

/// Rolling terrain: a grid of `cells` × `cells` squares of `cellSize`, gently undulating.
TriangleMesh Terrain(int cells, float cellSize) {
  TriangleMesh m;
  const float half = cells * cellSize * 0.5f;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      const float wx = x * cellSize - half, wz = z * cellSize - half;
      m.vertices.push_back({wx, 0.6f * std::sin(wx * 0.11f) * std::cos(wz * 0.07f), wz});
    }
  const uint32_t row = uint32_t(cells + 1);
  for (uint32_t z = 0; z < uint32_t(cells); ++z)
    for (uint32_t x = 0; x < uint32_t(cells); ++x) {
      const uint32_t i = z * row + x;
      m.indices.insert(m.indices.end(), {i, i + 1, i + row + 1, i, i + row + 1, i + row});
    }
  return m;
}

struct Battlefield {
  Scene scene{11};
  PhysicsWorld& world = scene.AddService<PhysicsWorld>();
  Battlefield() {
    (void)world.AddStaticMesh(Terrain(100, 2.0f));  // 200 × 200 world units, 20,000 triangles
    for (int i = 0; i < 40; ++i) {                 // houses and walls
      const float x = -80.0f + 4.0f * float(i % 10) * 4, z = -60.0f + 30.0f * float(i / 10);
      (void)world.AddStaticBox({x, 2, z}, {2.5f, 3, 2.0f}, AngleAxis(float(i) * 17.0f, kUp));
    }
  }
  /// A unit as the templates make it: a character mover and a capsule trigger.
  GameObject& AddUnit(Vec3 position) {
    GameObject& o = scene.CreateObject("unit");
    o.transform.SetPosition(position);
    o.AddComponent<CharacterMover>();
    TriggerVolume& t = o.AddComponent<TriggerVolume>();
    t.shape = EColliderShape::Capsule;
    t.center = {0, 1, 0};
    t.radius = 0.6f;
    t.height = 2.2f;
    return o;
  }
};

/// One mover walking a circle on open terrain, as the player's warrior does (gravity added when off the
/// ground, as the unit's frame step does).
void BM_MoverMoveOpenGround(benchmark::State& state) {
  Battlefield b;
  GameObject& unit = b.AddUnit({0, 2, 0});
  CharacterMover& mover = *unit.GetComponent<CharacterMover>();
  float angle = 0;
  for (auto _ : state) {
    angle += 0.01f;
    if (!mover.isGrounded()) mover.Move(b.world.gravity * 3.0f * kFrame);
    mover.Move(Vec3(std::cos(angle), 0, std::sin(angle)) * (5.0f * kFrame));
  }
  state.counters["grounded"] = mover.isGrounded() ? 1 : 0;
}
BENCHMARK(BM_MoverMoveOpenGround)->Unit(benchmark::kMicrosecond);

/// One mover pushing through a packed crowd of other units (sliding round their capsules).
void BM_MoverMoveInCrowd(benchmark::State& state) {
  Battlefield b;
  const int side = int(state.range(0));
  for (int z = 0; z < side; ++z)
    for (int x = 0; x < side; ++x) b.AddUnit({float(x) * 1.3f - side * 0.65f, 1, float(z) * 1.3f - side * 0.65f});
  b.scene.Tick(kFrame);
  GameObject& player = b.AddUnit({0.6f, 1.5f, 0.6f});
  CharacterMover& mover = *player.GetComponent<CharacterMover>();
  int step = 0;
  for (auto _ : state) {
    if (++step % 400 == 0) player.transform.SetPosition({0.6f, 1.5f, 0.6f});  // back into the middle
    const float a = float(step) * 0.013f;
    if (!mover.isGrounded()) mover.Move(b.world.gravity * 3.0f * kFrame);
    mover.Move(Vec3(std::cos(a), 0, std::sin(a)) * (5.0f * kFrame));
  }
}
BENCHMARK(BM_MoverMoveInCrowd)->Arg(20)->Unit(benchmark::kMicrosecond);

/// The fixed step with `units` units (a capsule and a trigger each: 2 × units colliders) milling about a
/// battlefield, each nudged every step as navigation agents move them.
void BM_TriggerBroadphaseStep(benchmark::State& state) {
  Battlefield b;
  const int units = int(state.range(0));
  const float area = std::sqrt(float(units) * 1.6f);  // about 1.6 square world units per unit: a melee
  Random random(5);
  std::vector<GameObject*> all;
  for (int i = 0; i < units; ++i)
    all.push_back(&b.AddUnit({random.Range(-area / 2, area / 2), 1, random.Range(-area / 2, area / 2)}));
  std::vector<Vec3> heading(all.size());
  for (Vec3& h : heading) h = glm::normalize(Vec3(random.Range(-1.0f, 1.0f), 0, random.Range(-1.0f, 1.0f)) + Vec3(1e-3f));
  b.world.FixedStep(b.scene, kFixedStep);
  size_t pairs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < all.size(); ++i) {
      Vec3 p = all[i]->transform.position() + heading[i] * (4.0f * kFixedStep);
      if (std::abs(p.x) > area / 2 || std::abs(p.z) > area / 2) heading[i] = -heading[i];
      all[i]->transform.SetPosition(p);
    }
    state.ResumeTiming();
    b.world.FixedStep(b.scene, kFixedStep);
    pairs = b.world.broadphasePairCount();
  }
  state.counters["colliders"] = double(b.world.colliderCount());
  state.counters["pairs"] = double(pairs);
}
BENCHMARK(BM_TriggerBroadphaseStep)->Arg(2500)->Arg(4400)->Unit(benchmark::kMillisecond);

/// The end of a war: every unit destroyed in one frame (each leaves the broadphase and its pairs).
void BM_DestroyWarUnits(benchmark::State& state) {
  const int units = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<Battlefield>();
    const float area = std::sqrt(float(units) * 1.6f);
    Random random(5);
    std::vector<GameObject*> all;
    for (int i = 0; i < units; ++i)
      all.push_back(&b->AddUnit({random.Range(-area / 2, area / 2), 1, random.Range(-area / 2, area / 2)}));
    b->world.FixedStep(b->scene, kFixedStep);
    state.ResumeTiming();
    for (GameObject* o : all) b->scene.Destroy(*o);
    b->scene.Tick(0.001f);  // destruction happens at the frame's end; no fixed step in so short a frame
    state.PauseTiming();
    b.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DestroyWarUnits)->Arg(4400)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
