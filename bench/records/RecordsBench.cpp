// Writing and reading the game record file of a village of n units (aim: under 1 ms each for
// 1,000 units in Release, cost linear in the units).
#include <benchmark/benchmark.h>

#include "game/records/SaveReader.h"
#include "game/records/SaveWriter.h"
#include "platform/core/Random.h"

namespace {

/// A village like the game saves: followers in squads behind leaders, most with a first position.
hf::GameData Village(int units) {
  hf::Random random(7);
  hf::GameData g;
  g.gold = 1234;
  g.warLevel = 9;
  std::string leader;
  for (int i = 0; i < units; ++i) {
    hf::CombatUnitData u;
    u.uniqId = random.Uuid();
    if (i % 10 == 0)
      leader = *u.uniqId;
    else
      u.uniqLeaderId = leader;
    u.x = random.Range(-100, 100);
    u.z = random.Range(-100, 100);
    u.yw = random.Range(-1, 1);
    u.w = random.Range(-1, 1);
    u.warriorType = i % 3 ? hf::EWarriorType::CrowdSword : hf::EWarriorType::CrowdArcher;
    u.playerType = i % 2 ? hf::EPlayerType::Friend : hf::EPlayerType::Enemy;
    u.race = hf::ERace(i % 4);
    u.energy = random.Range(1, 100);
    u.mana = random.Range(0, 50);
    u.showIndicator = i % 7 == 0;
    if (i % 4 != 3) u.firstPosition = hf::FirstPosition{u.x, 0, u.z};
    g.combatUnitDatas.push_back(std::move(u));
  }
  return g;
}

void WriteVillage(benchmark::State& state) {
  const hf::GameData g = Village(int(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> file = hf::WriteSave(g);
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["fileBytes"] = double(bytes);
  state.SetComplexityN(state.range(0));
}

void ReadVillage(benchmark::State& state) {
  const std::vector<uint8_t> file = hf::WriteSave(Village(int(state.range(0))));
  for (auto _ : state) {
    hf::Result<hf::GameData> g = hf::ReadGameData(file);
    if (!g) state.SkipWithError(g.error().c_str());
    benchmark::DoNotOptimize(&g);
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(WriteVillage)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK(ReadVillage)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
