// Opponent searches over a war-sized unit list: the spatial index against the plain scan, for every unit
// of two armies standing in their squads' formations, once per frame as units search (the index refreshes
// at the frame's first search). The whole war frame is measured by `hornfall --headless --bench-war LEVEL`.
#include <benchmark/benchmark.h>

#include <functional>

#include "game/director/OpponentIndex.h"
#include "game/director/OpponentSearch.h"
#include "game/units/CombatUnit.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"

namespace hf {
namespace {

/// Runs every unit's search inside the frame step, where units search.
struct Searcher : ComponentT<Searcher> {
  std::function<void()> step;
  void Update(float) override { step(); }
};

/// Two armies of squads (a leader and ten followers each) facing each other across `gap`, some mixed.
struct Armies {
  Scene scene;
  UnitList list;
  OpponentIndex index;
  std::vector<CombatUnit*> units;

  Armies(int squadsPerSide, float gap) {
    index.Attach(list);
    Random rng(7);
    for (int side = 0; side < 2; ++side) {
      for (int s = 0; s < squadsPerSide; ++s) {
        const float x = float(s % 20) * 9.0f - 90.0f;
        const float z = (side == 0 ? -gap / 2 : gap / 2) + float(s / 20) * (side == 0 ? -6.0f : 6.0f);
        for (int k = 0; k < 11; ++k) {
          GameObject& o = scene.CreateObject("u");
          o.transform.SetPosition({x + float(k % 5) * 1.2f + rng.Range(-0.3f, 0.3f), 0,
                                   z + float(k / 5) * 1.2f + rng.Range(-0.3f, 0.3f)});
          CombatUnit& u = o.AddComponent<CombatUnit>();
          u.playerType = EPlayerType(side);
          u.warriorType = k == 0 ? EWarriorType::Leader : (k > 6 ? EWarriorType::Archer : EWarriorType::Sword);
          list.push_back(u);
          units.push_back(&u);
        }
      }
    }
  }
};

void NearestIndexed(benchmark::State& state) {
  Armies a(int(state.range(0)), float(state.range(1)));
  a.scene.CreateObject("searcher").AddComponent<Searcher>().step = [&a] {
    for (CombatUnit* u : a.units) benchmark::DoNotOptimize(a.index.FindNearest(*u, false));
  };
  for (auto _ : state) a.scene.Tick(1.0f / 60.0f);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(a.units.size()));
  state.counters["units"] = double(a.units.size());
}

void NearestLinear(benchmark::State& state) {
  Armies a(int(state.range(0)), float(state.range(1)));
  a.scene.CreateObject("searcher").AddComponent<Searcher>().step = [&a] {
    for (CombatUnit* u : a.units) benchmark::DoNotOptimize(LinearFindNearest(a.list, *u, false));
  };
  for (auto _ : state) a.scene.Tick(1.0f / 60.0f);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(a.units.size()));
  state.counters["units"] = double(a.units.size());
}

// Squads per side: level 100 has 21 enemy and 20 allied squads, level 1000 201 and 200.
// Gap: 44 (the armies before they meet) and 2 (in contact).
BENCHMARK(NearestIndexed)->Args({21, 44})->Args({21, 2})->Args({201, 44})->Args({201, 2})->Unit(benchmark::kMillisecond);
BENCHMARK(NearestLinear)->Args({21, 44})->Args({21, 2})->Args({201, 44})->Args({201, 2})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hf
