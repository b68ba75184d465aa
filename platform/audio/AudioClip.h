// A sound: mono float samples at the engine's fixed sample rate, shared read-only between sources.
//
// A clip is made from its samples, or deferred: made with its length and a function that renders the
// samples the first time they are needed. Playback timing needs only the length, so a headless run
// never renders music nobody hears, and a sound device gets a long track rendered off the main thread.
// Copies share the samples.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hf {

inline constexpr int kAudioSampleRate = 44100;  ///< samples per second of every clip [Hz]

class AudioClip {
 public:
  AudioClip();
  /// A clip of `samples` (mono, each -1 to 1, at kAudioSampleRate).
  AudioClip(std::string name, std::vector<float> samples);
  /// A clip of `frames` samples that `render` makes when they are first needed (its result is cut or
  /// padded with silence to `frames`).
  AudioClip(std::string name, int64_t frames, std::function<std::vector<float>()> render);

  std::string name;  ///< the name content files refer to (e.g. "swordClash")

  /// Samples in the clip, known without rendering.
  int64_t frames() const;
  /// Playing time [s].
  float length() const { return float(double(frames()) / kAudioSampleRate); }
  /// True once the samples exist (always for a clip made from samples).
  bool ready() const;
  /// The samples; a deferred clip is rendered now if it is not ready (waiting for a background render).
  /// Safe from any thread.
  const std::vector<float>& samples() const;
  /// Starts rendering a deferred clip on a thread of its own unless it is ready or rendering already.
  void RenderInBackground() const;
  /// Largest absolute sample value.
  float Peak() const;

 private:
  struct State;
  std::shared_ptr<State> mState;
};

}  // namespace hf
