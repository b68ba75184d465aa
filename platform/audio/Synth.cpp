/*
 * Renders notes and drum hits sample by sample from 32-bit phase counters and decaying
 * multipliers. A phase wraps by unsigned overflow exactly at one turn, so oscillators need no
 * range checks. RenderNote combines envelope, pitch movement and frequency modulation; the drums
 * use the same sine with seeded noise. AddInto, Normalize and LowPass then work on finished
 * buffers.
 */
#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"

namespace hf::synth {
namespace {

constexpr int kTableBits = 12;
constexpr int kTableSize = 1 << kTableBits;
constexpr int kFracBits = 32 - kTableBits;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kControlBlock = 16;  ///< samples between pitch updates

struct SineTable {
  // The extra last entry repeats the start of the turn, so reading v[i + 1] is valid for the
  // highest index, 4095.
  std::array<float, kTableSize + 1> v{};
  SineTable() {
    for (int i = 0; i <= kTableSize; ++i) v[size_t(i)] = float(std::sin(kTwoPi * i / kTableSize));
  }
};

const SineTable& Table() {
  // A local static is built once even when several threads render their first clip together.
  static const SineTable table;
  return table;
}

/// Radians to phase units (2^32 per turn), wrapping.
inline uint32_t RadiansToPhase(float radians) {
  // Going through a signed 64-bit integer makes negative angles wrap: minus a quarter turn becomes
  // three quarters of a turn.
  return uint32_t(int64_t(double(radians) * (4294967296.0 / kTwoPi)));
}

inline float TableSine(const float* v, uint32_t phase) {
  // The top 12 bits choose the entry and the low 20 the place between two: phase 0x40080000 gives
  // entry 1024 and fraction 0.5.
  const uint32_t i = phase >> kFracBits;
  const float f = float(phase & ((1u << kFracBits) - 1)) * (1.0f / float(1u << kFracBits));
  return v[i] + (v[i + 1] - v[i]) * f;
}

}  // namespace

float Sine(uint32_t phase) { return TableSine(Table().v.data(), phase); }

uint32_t PhaseStep(double hz) {
  // Limited to half the sample rate, the highest frequency the samples can carry. 441 Hz is 0.01
  // turn per sample, a step of 42949672.
  const double turns = std::clamp(hz, 0.0, kAudioSampleRate * 0.5) / kAudioSampleRate;
  return uint32_t(turns * 4294967296.0);
}

// Twelve notes double the frequency: note 57 is one octave under 69 and gives 220 Hz.
double MidiToHz(double note) { return 440.0 * std::exp2((note - 69.0) / 12.0); }

std::vector<float> RenderNote(double hz, float seconds, const Timbre& t) {
  const float sr = float(kAudioSampleRate);
  const int64_t held = std::max<int64_t>(1, int64_t(double(seconds) * sr));
  // Five time constants bring the release down to e^-5, about 0.7% of its starting level.
  const int64_t tail = int64_t(5.0f * std::max(t.release, 0.002f) * sr);
  const int64_t total = held + tail;
  std::vector<float> out(static_cast<size_t>(total));
  float* o = out.data();
  const float* table = Table().v.data();
  const float* harmonics = t.harmonics.data();

  // Envelope by recurrences: linear attack, then exponential approach to sustain, then release.
  const int64_t attackSamples = std::max<int64_t>(1, int64_t(t.attack * sr));
  const float decayMul = std::exp(-1.0f / (std::max(t.decay, 0.001f) * sr));
  const float releaseMul = std::exp(-1.0f / (std::max(t.release, 0.001f) * sr));
  // Only this part decays, so the level nears sustain without passing it: with sustain 0.5 it
  // starts at 0.5 and is about 0.18 after one decay time, a level of 0.68.
  float excess = 1.0f - t.sustain;  // level above sustain while decaying
  float level = 0;

  const bool fm = t.fmRatio > 0 && (t.fmIndex > 0 || t.fmIndexFloor > 0);
  // Counts up to the highest harmonic in use, so the sample loop skips the silent ones above it.
  int topHarmonic = 0;
  for (int k = 0; k < 6; ++k)
    if (t.harmonics[size_t(k)] != 0) topHarmonic = k + 1;
  // Keep harmonics under the Nyquist frequency.
  while (topHarmonic > 1 && hz * topHarmonic >= kAudioSampleRate * 0.45) --topHarmonic;

  uint32_t phase = 0, modPhase = 0, vibPhase = 0;
  uint32_t step = PhaseStep(hz), modStep = fm ? PhaseStep(hz * t.fmRatio) : 0;
  const uint32_t vibStep = PhaseStep(t.vibratoHz);
  const float glideMul = std::exp(-float(kControlBlock) / (std::max(t.glideTime, 0.001f) * sr));
  float glide = t.glide;
  // An exponential never reaches zero, so up to 256 final samples are also faded linearly to avoid
  // a click at the end.
  const int64_t fadeStart = total - std::min<int64_t>(tail, 256);

  for (int64_t n = 0; n < total; ++n) {
    // Pitch is recomputed once per 16 samples to keep exp2 out of the inner loop. Without glide or
    // vibrato the steps set above hold for the whole note.
    if (n % kControlBlock == 0 && (t.glide != 0 || t.vibratoDepth != 0)) {
      const float semis = glide + t.vibratoDepth * TableSine(table, vibPhase);
      const double f = hz * std::exp2(double(semis) / 12.0);
      step = PhaseStep(f);
      if (fm) modStep = PhaseStep(f * t.fmRatio);
      glide *= glideMul;
    }
    if (n < attackSamples) {
      level = float(n) / float(attackSamples);
    } else if (n < held) {
      excess *= decayMul;
      level = t.sustain + excess;
    } else {
      // Falls from whatever level the note has reached, so there is no jump where the release
      // begins.
      level *= releaseMul;
    }
    float env = level;
    if (n >= fadeStart) env *= float(total - n) / float(total - fadeStart);

    uint32_t offset = 0;
    // The depth follows the envelope, so a note is brightest at its loudest and mellows as it
    // fades.
    if (fm) offset = RadiansToPhase((t.fmIndexFloor + t.fmIndex * level) * TableSine(table, modPhase));
    float s = 0;
    // The product wraps at 2^32, which is a whole number of turns, so each harmonic stays locked
    // to the fundamental.
    for (int k = 0; k < topHarmonic; ++k) s += harmonics[k] * TableSine(table, phase * uint32_t(k + 1) + offset);
    o[n] = s * env;
    phase += step;
    modPhase += modStep;
    vibPhase += vibStep;
  }
  return out;
}

void AddInto(std::vector<float>& dst, int64_t at, const std::vector<float>& src, float gain) {
  if (at >= int64_t(dst.size())) return;
  int64_t from = 0;
  if (at < 0) {
    // A start before the buffer skips that much of `src`: at -100, sample 100 lands on index 0. If
    // `src` is shorter than that, `n` is negative and nothing is added.
    from = -at;
    at = 0;
  }
  const int64_t n = std::min<int64_t>(int64_t(src.size()) - from, int64_t(dst.size()) - at);
  float* d = dst.data() + at;
  const float* s = src.data() + from;
  for (int64_t i = 0; i < n; ++i) d[i] += s[i] * gain;
}

void Normalize(std::vector<float>& samples, float peak) {
  float m = 0;
  for (float s : samples) m = std::max(m, std::fabs(s));
  if (m <= 0) return;
  const float k = peak / m;
  for (float& s : samples) s *= k;
}

void LowPass(std::vector<float>& samples, float cutoffHz) {
  // The share of the distance to the input covered per sample: about 0.30 at 2500 Hz, and closer
  // to 1 for higher cutoffs.
  const float a = 1.0f - std::exp(-float(kTwoPi) * cutoffHz / float(kAudioSampleRate));
  float y = 0;
  for (float& s : samples) {
    y += a * (s - y);
    s = y;
  }
}

std::vector<float> RenderKick(uint32_t seed) {
  const int64_t n = int64_t(0.35 * kAudioSampleRate);
  std::vector<float> out(static_cast<size_t>(n));
  Noise noise(seed);
  uint32_t phase = 0;
  float env = 1, click = 1;
  const float envMul = std::exp(-1.0f / (0.11f * kAudioSampleRate));
  const float clickMul = std::exp(-1.0f / (0.004f * kAudioSampleRate));
  for (int64_t i = 0; i < n; ++i) {
    const double t = double(i) / kAudioSampleRate;
    // Starts at 138 Hz and settles toward 48 Hz; after 0.03 s it is near 81 Hz.
    const double hz = 48.0 + 90.0 * std::exp(-t / 0.03);  // falling thump
    out[size_t(i)] = Sine(phase) * env + noise.Next() * click * 0.3f;
    phase += PhaseStep(hz);
    env *= envMul;
    click *= clickMul;
  }
  return out;
}

std::vector<float> RenderSnare(uint32_t seed) {
  const int64_t n = int64_t(0.25 * kAudioSampleRate);
  std::vector<float> out(static_cast<size_t>(n));
  Noise noise(seed);
  uint32_t phase = 0;
  const uint32_t step = PhaseStep(185.0);
  float envNoise = 1, envTone = 1;
  const float noiseMul = std::exp(-1.0f / (0.06f * kAudioSampleRate));
  const float toneMul = std::exp(-1.0f / (0.03f * kAudioSampleRate));
  float prev = 0;
  for (int64_t i = 0; i < n; ++i) {
    const float w = noise.Next();
    const float bright = w - 0.6f * prev;  // tilt the noise toward the highs
    prev = w;
    out[size_t(i)] = bright * envNoise * 0.7f + Sine(phase) * envTone * 0.5f;
    phase += step;
    envNoise *= noiseMul;
    envTone *= toneMul;
  }
  return out;
}

std::vector<float> RenderHat(uint32_t seed) {
  const int64_t n = int64_t(0.08 * kAudioSampleRate);
  std::vector<float> out(static_cast<size_t>(n));
  Noise noise(seed);
  float env = 1, prev = 0;
  const float mul = std::exp(-1.0f / (0.018f * kAudioSampleRate));
  for (int64_t i = 0; i < n; ++i) {
    const float w = noise.Next();
    // Two values in -1 to 1 differ by at most 2, so the half keeps the result in range.
    out[size_t(i)] = (w - prev) * 0.5f * env;  // differenced noise: mostly highs
    prev = w;
    env *= mul;
  }
  return out;
}

const std::vector<float>& NoteCache::Get(int timbreId, const Timbre& timbre, double hz, float seconds) {
  // The timbre's settings are not part of the key, so a caller must keep one id per timbre. Map
  // entries stay in place as others are added, so returned references remain valid.
  const auto key = std::make_tuple(timbreId, hz, seconds);
  auto it = mNotes.find(key);
  if (it == mNotes.end()) it = mNotes.emplace(key, RenderNote(hz, seconds, timbre)).first;
  return it->second;
}

}  // namespace hf::synth
