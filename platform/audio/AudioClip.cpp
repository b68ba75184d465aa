/*
 * Keeps a clip's samples in one state that copies of the clip share, and renders deferred clips on
 * whichever thread gets there first. Readers test the atomic `ready` flag and take the mutex only
 * while it is false. The samples are written before `ready` is stored with release order, so a
 * thread that loads true with acquire order sees them complete.
 */
#include "platform/audio/AudioClip.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace hf {

struct AudioClip::State {
  int64_t frames = 0;
  std::vector<float> samples;                   ///< written once, before `ready` turns true
  std::function<std::vector<float>()> render;   ///< empty once used
  std::atomic<bool> ready{false};
  std::mutex mutex;                             ///< guards render and worker
  std::thread worker;

  // Destroying a joinable std::thread ends the program, so the last owner waits here for a running
  // render.
  ~State() {
    if (worker.joinable()) worker.join();
  }
  /// Renders on the calling thread; `mutex` is held and no worker runs.
  void RenderHere() {
    if (ready.load(std::memory_order_acquire)) return;
    std::vector<float> out = render ? render() : std::vector<float>{};
    // Mix uses frames() as the bound when it indexes the samples, so the size has to match the
    // announced length exactly.
    out.resize(size_t(frames), 0.0f);
    samples = std::move(out);
    render = nullptr;
    ready.store(true, std::memory_order_release);
  }
};

AudioClip::AudioClip() : mState(std::make_shared<State>()) { mState->ready = true; }

AudioClip::AudioClip(std::string clipName, std::vector<float> samples)
    : name(std::move(clipName)), mState(std::make_shared<State>()) {
  mState->frames = int64_t(samples.size());
  mState->samples = std::move(samples);
  mState->ready = true;
}

AudioClip::AudioClip(std::string clipName, int64_t frames, std::function<std::vector<float>()> render)
    : name(std::move(clipName)), mState(std::make_shared<State>()) {
  mState->frames = frames > 0 ? frames : 0;
  mState->render = std::move(render);
}

int64_t AudioClip::frames() const { return mState->frames; }

bool AudioClip::ready() const { return mState->ready.load(std::memory_order_acquire); }

const std::vector<float>& AudioClip::samples() const {
  State& s = *mState;
  if (!s.ready.load(std::memory_order_acquire)) {
    std::lock_guard lock(s.mutex);
    if (s.worker.joinable()) {
      // Joining with the mutex held cannot deadlock, because the worker never locks it.
      s.worker.join();
    } else {
      s.RenderHere();
    }
  }
  return s.samples;
}

void AudioClip::RenderInBackground() const {
  State& s = *mState;
  if (s.ready.load(std::memory_order_acquire)) return;
  std::lock_guard lock(s.mutex);
  // Tested again under the lock: another thread may have rendered or started the worker since the
  // first test.
  if (s.ready.load(std::memory_order_acquire) || s.worker.joinable()) return;
  // The state outlives the worker: its destructor joins it.
  s.worker = std::thread([&s] {
    std::vector<float> out = s.render ? s.render() : std::vector<float>{};
    out.resize(size_t(s.frames), 0.0f);
    s.samples = std::move(out);
    s.ready.store(true, std::memory_order_release);
  });
}

float AudioClip::Peak() const {
  float peak = 0;
  for (float s : samples()) peak = std::fmax(peak, std::fabs(s));
  return peak;
}

}  // namespace hf
