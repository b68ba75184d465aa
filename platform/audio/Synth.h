// Building blocks of the synthesised clips: table oscillators, notes with envelopes and FM, noise,
// drum hits, and a memo of rendered notes. Everything is deterministic: same inputs, same samples.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace hf::synth {

/// Sine of a 32-bit phase (2^32 is one turn), from a table with linear interpolation.
float Sine(uint32_t phase);
/// Phase increment per sample for a frequency [Hz].
uint32_t PhaseStep(double hz);
/// Frequency of a MIDI note number (69 is A4 at 440 Hz) [Hz].
double MidiToHz(double note);

/// White noise from a xorshift generator, each value -1 to 1.
class Noise {
 public:
  explicit Noise(uint32_t seed) : mState(seed ? seed : 0x9E3779B9u) {}
  float Next() {
    mState ^= mState << 13;
    mState ^= mState >> 17;
    mState ^= mState << 5;
    return float(int32_t(mState)) * (1.0f / 2147483648.0f);
  }

 private:
  uint32_t mState;
};

/// How a note sounds: harmonics, frequency modulation, pitch movement and envelope.
struct Timbre {
  std::array<float, 6> harmonics{1, 0, 0, 0, 0, 0};  ///< amplitude of harmonics 1 to 6
  float fmRatio = 0;         ///< modulator frequency over note frequency (0: no modulation)
  float fmIndex = 0;         ///< modulation depth that follows the envelope [radians]
  float fmIndexFloor = 0;    ///< modulation depth present throughout the note [radians]
  float attack = 0.01f;      ///< rise to full level [s]
  float decay = 0.3f;        ///< time constant of the fall from full level to sustain [s]
  float sustain = 0.5f;      ///< level held until the note's end, 0 to 1
  float release = 0.15f;     ///< time constant of the fade after the note's end [s]
  float vibratoHz = 0;       ///< pitch wobble rate [Hz]
  float vibratoDepth = 0;    ///< pitch wobble depth [semitones]
  float glide = 0;           ///< starting pitch offset that falls away [semitones]
  float glideTime = 0.05f;   ///< time constant of the glide [s]
};

/// One note at unit gain: held for `seconds`, then its release tail.
std::vector<float> RenderNote(double hz, float seconds, const Timbre& timbre);

/// Adds `src` times `gain` into `dst` from sample `at` on, cut at the end of `dst`.
void AddInto(std::vector<float>& dst, int64_t at, const std::vector<float>& src, float gain);

/// Scales `samples` so that the largest absolute value is `peak` (silence stays silent).
void Normalize(std::vector<float>& samples, float peak);

/// Low-pass filter of one pole at `cutoffHz`, in place.
void LowPass(std::vector<float>& samples, float cutoffHz);

/// Drum hits, each a short one-shot at unit gain; `seed` varies the noise.
std::vector<float> RenderKick(uint32_t seed);
std::vector<float> RenderSnare(uint32_t seed);
std::vector<float> RenderHat(uint32_t seed);

/// Rendered notes by timbre, frequency and duration, so a repeated note is rendered once.
class NoteCache {
 public:
  const std::vector<float>& Get(int timbreId, const Timbre& timbre, double hz, float seconds);

 private:
  std::map<std::tuple<int, double, float>, std::vector<float>> mNotes;
};

}  // namespace hf::synth
