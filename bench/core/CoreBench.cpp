// Frame loop cost: components with empty steps.
#include <benchmark/benchmark.h>

#include "platform/core/Scene.h"

namespace {

struct Empty : hf::ComponentT<Empty> {
  void Update(float) override {}
};

void BM_FrameLoopEmptyComponents(benchmark::State& state) {
  hf::Scene scene;
  const int n = int(state.range(0));
  for (int i = 0; i < n; ++i) scene.CreateObject("o").AddComponent<Empty>();
  scene.Tick(1.0f / 60);
  for (auto _ : state) scene.Tick(1.0f / 60);
  // Per component per frame: one frame step plus its share of the fixed steps (50/s at 60 frames/s).
  state.counters["ns_per_component_step"] = benchmark::Counter(
      double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameLoopEmptyComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
