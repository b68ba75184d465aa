// A sound: mono float samples at the engine's fixed sample rate, shared read-only between sources.
#pragma once

#include <string>
#include <vector>

namespace hf {

inline constexpr int kAudioSampleRate = 44100;  ///< samples per second of every clip [Hz]

struct AudioClip {
  std::string name;            ///< the name content files refer to (e.g. "swordClash")
  std::vector<float> samples;  ///< mono, each -1 to 1, at kAudioSampleRate

  /// Playing time [s].
  float length() const { return float(samples.size()) / float(kAudioSampleRate); }
  /// Largest absolute sample value.
  float Peak() const;
};

}  // namespace hf
