// Cost of the synthesised clips (rendered once per run, at first use) and of the mixer's frame step
// and device mix.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SynthClips.h"
#include "platform/core/Scene.h"

namespace {

// The count restarts in each iteration, so the counter gives the length of one full set of clips,
// not the sum over all three iterations.
void BM_RenderAllClips(benchmark::State& state) {
  size_t samples = 0;
  for (auto _ : state) {
    samples = 0;
    for (const std::string& name : hf::SynthClips::Names()) {
      hf::Result<hf::AudioClip> clip = hf::SynthClips::Render(name);
      samples += clip.value().samples().size();
      benchmark::DoNotOptimize(clip.value().samples().data());
    }
  }
  state.counters["seconds_of_sound"] = double(samples) / hf::kAudioSampleRate;
}
BENCHMARK(BM_RenderAllClips)->Unit(benchmark::kMillisecond)->Iterations(3);

// One iteration renders all five effects, so the reported time is for the set and not for a single
// clip.
void BM_RenderEffects(benchmark::State& state) {
  for (auto _ : state)
    for (std::string_view name : {hf::SynthClips::kSwordClash, hf::SynthClips::kDeathCry, hf::SynthClips::kHorn,
                                  hf::SynthClips::kRewardChime, hf::SynthClips::kRecruitFanfare})
      benchmark::DoNotOptimize(hf::SynthClips::Render(name).value().samples().data());
}
BENCHMARK(BM_RenderEffects)->Unit(benchmark::kMillisecond);

/// `n` sources playing looped clips: one frame step, and one 512-frame stereo device buffer.
struct Playing {
  hf::Scene scene;
  // Members initialise in declaration order, so the scene must stay above this reference, which is
  // obtained from it.
  hf::AudioMixer& mixer = scene.AddService<hf::AudioMixer>();
  explicit Playing(int n) {
    auto clip = hf::SynthClips::Get(hf::SynthClips::kHorn);
    for (int i = 0; i < n; ++i) {
      hf::AudioSource& s = scene.CreateObject("s").AddComponent<hf::AudioSource>();
      s.clip = clip;
      // Looping keeps every source playing however many iterations run; a clip that ended would
      // make later iterations cheaper.
      s.loop = true;
      s.Play();
    }
    scene.Tick(1.0f / 60);
  }
};

void BM_MixerFrameStep(benchmark::State& state) {
  Playing p(int(state.range(0)));
  for (auto _ : state) p.mixer.FrameStep(p.scene, 1.0f / 60);
  // The inverted rate is elapsed time / (iterations * sources), in seconds: a 16 us step with 32
  // sources shows as 500n.
  state.counters["ns_per_source"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixerFrameStep)->Arg(32)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_MixDeviceBuffer(benchmark::State& state) {
  Playing p(int(state.range(0)));
  // 512 frames of two channels need 1024 floats, so this size must change together with the
  // arguments to Mix.
  std::vector<float> buffer(512 * 2);
  for (auto _ : state) {
    p.mixer.Mix(buffer.data(), 512, 2);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_MixDeviceBuffer)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
