// The scene's audio service: advances every playing AudioSource once per frame and renders the
// playing sources into a device buffer.
//
// Threads: FrameStep and the sources run on the main thread. Mix may be called from one other
// thread (the sound device's callback). The two share only a list of voices guarded by a mutex:
// FrameStep publishes the playing sources (clip, position at Play, volume, loop) under the lock once
// per frame, and Mix renders under the same lock with cursors of its own. Mix never touches a
// component, so a source destroyed on the main thread cannot be read by the device.
// Without a device nobody calls Mix: this is the null device of headless runs, and playback still
// ends on time because the frame clock, not the device, decides when a clip is over. A deferred clip
// (AudioClip) is rendered in the background once a device mixes, and reaches it when ready.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Camera.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneService.h"

namespace hf {

class AudioSource;

class AudioMixer : public SceneService {
 public:
  AudioMixer() = default;
  ~AudioMixer() override;
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  float masterVolume = 1;  ///< gain applied to the whole mix, 0 to 1 (published at the next frame)

  /// Gain of a spatial source at `distance` from the listener (see AudioSource::spatial).
  static float DistanceGain(const AudioSource& source, float distance);
  /// Where spatial sources are heard from, as found at the last frame step: the first enabled camera
  /// on an active object; none (everything at full gain) while no device mixes or no camera is on.
  const std::optional<Vec3>& listener() const { return mListener; }

  /// Advances every playing source by `dt`, stops the ones whose clip ended and publishes the voices.
  void FrameStep(Scene& scene, float dt) override;
  /// After the other services' frame steps, so sources started by them are published this frame.
  int order() const override { return 1000; }

  /// Renders `frames` frames of `channels` interleaved floats into `out` (every channel gets the same
  /// mono mix), overwriting it. Safe to call from the device thread while the main thread steps.
  void Mix(float* out, int frames, int channels);

  /// Sources playing now (main thread).
  size_t playingCount() const;
  /// Voices the device renders, as published at the last frame step.
  size_t voiceCount() const;
  /// True once a sound device has called Mix: rendering deferred clips ahead is worth it from then on.
  bool deviceMixing() const { return mDeviceMixing.load(std::memory_order_relaxed); }

 private:
  friend class AudioSource;
  struct Voice {
    uint64_t id = 0;                        ///< the source's voice id; a new id restarts the voice
    std::shared_ptr<const AudioClip> clip;
    int64_t cursor = 0;                     ///< next sample to render
    float volume = 1;
    bool loop = false;
    bool seen = false;                      ///< still playing at the last publish
  };

  void Add(AudioSource& source);
  void Remove(AudioSource& source);
  uint64_t NextVoiceId() { return ++mLastVoiceId; }
  void Publish();
  void FindListener(Scene& scene);

  std::vector<AudioSource*> mSources;  ///< registered sources (main thread only)
  uint64_t mLastVoiceId = 0;
  std::unordered_map<uint64_t, size_t> mVoiceIndex;  ///< voice id to index, rebuilt at each publish
  std::atomic<bool> mDeviceMixing{false};  ///< Mix has been called: deferred clips are worth rendering
  Ref<Camera> mListenerCamera;             ///< the camera found last (looked for again once it is off)
  std::optional<Vec3> mListener;

  mutable std::mutex mMutex;           ///< guards everything below
  std::vector<Voice> mVoices;
  float mPublishedMasterVolume = 1;
};

}  // namespace hf
