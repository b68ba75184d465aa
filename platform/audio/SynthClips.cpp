/*
 * Makes the game's sound effects and music tracks from a name and a seed. Render picks the recipe
 * for an effect, feeds it a random stream derived from seed and name, and scales the result to a
 * common peak. Get puts a cache in front, so equal requests share one clip. Music takes another
 * path: Get only composes the score, which fixes the length, and leaves the samples to a deferred
 * clip, while Render produces them at once.
 */
#include "platform/audio/SynthClips.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/audio/Synth.h"
#include "platform/core/Random.h"

namespace hf::SynthClips {
namespace {

using synth::Noise;
using synth::Sine;
using synth::Timbre;

// Each effect is scaled to this peak, whatever its recipe adds up to; music does not pass through
// that step.
constexpr float kEffectPeak = 0.9f;
constexpr int kControlBlock = 64;  ///< samples between recomputed pitch and formant weights

int64_t Samples(double seconds) { return int64_t(seconds * kAudioSampleRate); }

/// Adds a note into `out` at sample `at`, growing `out` so the note rings to its end.
void Place(std::vector<float>& out, int64_t at, const std::vector<float>& note, float gain) {
  // Grown before adding, because AddInto cuts whatever passes the end of its target. What is
  // already in `out` stays.
  if (out.size() < size_t(at) + note.size()) out.resize(size_t(at) + note.size(), 0.0f);
  synth::AddInto(out, at, note, gain);
}

/// Metal on metal: inharmonic partials ringing down, a noise bite at the strike, a second lighter
/// scrape a few milliseconds later.
std::vector<float> SwordClash(Random& rng) {
  std::vector<float> out(size_t(Samples(0.7)), 0.0f);
  static const float kRatios[] = {1.0f, 1.47f, 2.09f, 2.56f, 3.21f, 4.07f};
  static const float kAmps[] = {1.0f, 0.7f, 0.6f, 0.5f, 0.35f, 0.25f};
  // Adds one hit on top of what `out` already holds, so the second strike sounds over the ringing
  // of the first.
  auto strike = [&](int64_t at, float base, float gain) {
    for (size_t p = 0; p < std::size(kRatios); ++p) {
      // Each draw moves `rng` on, so adding, removing or moving one changes the values that follow
      // for the same seed.
      const float hz = base * kRatios[p] * rng.Range(0.985f, 1.015f);
      // Higher partials die sooner: at ratio 4.07 the ring time is about half that of the lowest
      // partial.
      const float tau = rng.Range(0.08f, 0.3f) / std::sqrt(kRatios[p]);
      const float mul = std::exp(-1.0f / (tau * kAudioSampleRate));
      const float amp = kAmps[p] * rng.Range(0.7f, 1.0f) * gain;
      const uint32_t step = synth::PhaseStep(hz);
      // Random starting phases keep the partials from all rising together at the first sample.
      uint32_t phase = rng.NextU32();
      float env = amp;
      for (int64_t i = at; i < int64_t(out.size()) && env > 1e-4f; ++i) {
        out[size_t(i)] += Sine(phase) * env;
        phase += step;
        env *= mul;
      }
    }
    Noise noise(rng.NextU32());
    float env = gain * 1.2f, prev = 0;
    const float mul = std::exp(-1.0f / (0.012f * kAudioSampleRate));
    // Stops once the burst is inaudible: at gain 1 it falls from 1.2 to 0.0001 in about 0.11 s,
    // well before the buffer ends.
    for (int64_t i = at; i < int64_t(out.size()) && env > 1e-4f; ++i) {
      const float w = noise.Next();
      out[size_t(i)] += (w - prev) * env;
      prev = w;
      env *= mul;
    }
  };
  const float base = rng.Range(1500.0f, 2100.0f);
  strike(0, base, 1.0f);
  strike(Samples(rng.Range(0.04f, 0.07f)), base * rng.Range(1.02f, 1.06f), 0.45f);
  return out;
}

/// A voice's "aah" falling in pitch: harmonics weighted by three vowel formants, vibrato, breath.
std::vector<float> DeathCry(Random& rng) {
  const double seconds = 1.2;
  std::vector<float> out(size_t(Samples(seconds)), 0.0f);
  const float f0Start = rng.Range(330.0f, 400.0f);
  // Ends at roughly half the starting pitch, about an octave lower: 360 Hz with a factor of 0.5
  // falls to 180 Hz.
  const float f0End = f0Start * rng.Range(0.45f, 0.55f);
  constexpr int kHarmonics = 20;
  static const float kFormantHz[] = {750, 1150, 2500};
  static const float kFormantWidth[] = {120, 160, 250};
  static const float kFormantGain[] = {1.0f, 0.6f, 0.25f};
  const uint32_t vibStep = synth::PhaseStep(rng.Range(5.0f, 7.0f));
  Noise noise(rng.NextU32());
  uint32_t phase = 0, vibPhase = 0;
  uint32_t step = 0;
  std::array<float, kHarmonics> weights{};
  float breath = 0;
  const int64_t n = int64_t(out.size());
  for (int64_t i = 0; i < n; ++i) {
    const float t = float(i) / kAudioSampleRate;
    if (i % kControlBlock == 0) {
      // Squared below, so the pitch sags slowly and then drops: at 0.45 s it has covered a quarter
      // of the way, and from 0.9 s on it stays at the end pitch.
      const float fall = std::min(1.0f, t / 0.9f);
      const float f0 = (f0Start + (f0End - f0Start) * fall * fall) * std::exp2(0.3f * Sine(vibPhase) / 12.0f);
      step = synth::PhaseStep(f0);
      for (int k = 0; k < kHarmonics; ++k) {
        const float f = f0 * float(k + 1);
        float w = 0;
        for (int fm = 0; fm < 3; ++fm) {
          // Distance from the formant's centre in widths. A harmonic at the centre gets the full
          // gain, and one width away, such as 870 Hz for the first formant, gets half.
          const float d = (f - kFormantHz[fm]) / kFormantWidth[fm];
          w += kFormantGain[fm] / (1.0f + d * d);
        }
        // Dividing by the harmonic's number makes high ones weaker, as in a voice. Those from 5000
        // Hz up are dropped, since the 20th harmonic of 400 Hz would lie at 8000.
        weights[size_t(k)] = f < 5000 ? w / float(k + 1) * 3.0f : 0.0f;
      }
    }
    // Quick onset, a slow sag, then a fade over the last 0.45 s.
    constexpr float kFadeStart = 0.75f;
    const float sag = 1.0f - 0.25f * std::min(t, kFadeStart);
    // Reaches zero at the clip's end, so it stops without a click; at 0.975 s the factor is 0.5.
    const float fade = t < kFadeStart ? 1.0f : std::max(0.0f, float(seconds - t) / float(seconds - kFadeStart));
    const float env = std::min(1.0f, t / 0.04f) * sag * fade;
    float s = 0;
    for (int k = 0; k < kHarmonics; ++k) s += weights[size_t(k)] * Sine(phase * uint32_t(k + 1));
    // Smooths the white noise by moving 15% of the way to each new value, which leaves a soft
    // breath instead of a hiss.
    breath += 0.15f * (noise.Next() - breath);
    out[size_t(i)] = (s + breath * 0.6f) * env;
    phase += step;
    vibPhase += vibStep;
  }
  return out;
}

Timbre BrassTimbre(float attack, float glide) {
  Timbre t;
  t.harmonics = {1, 0.4f, 0.2f, 0, 0, 0};
  // With the modulator at the note's own frequency, the added sidebands fall on its harmonics, so
  // the tone stays in tune.
  t.fmRatio = 1;
  // Together with the floor this gives a depth of 0.5 + 3.5 times the level: 4 radians at full
  // level and about 3.5 at the sustain of 0.85.
  t.fmIndex = 3.5f;
  t.fmIndexFloor = 0.5f;
  t.attack = attack;
  t.decay = 0.6f;
  t.sustain = 0.85f;
  t.release = 0.3f;
  t.glide = glide;
  t.glideTime = 0.08f;
  t.vibratoHz = 4.5f;
  t.vibratoDepth = 0.06f;
  return t;
}

/// A war horn: a low brass note swelling in from below its pitch, with its fifth above.
std::vector<float> Horn(Random& rng) {
  const int root = rng.RangeInt(45, 48);
  // Starts two semitones under the pitch and closes the gap with a time constant of 0.08 s.
  const Timbre t = BrassTimbre(0.18f, -2.0f);
  const float held = rng.Range(1.7f, 1.9f);
  std::vector<float> out;
  Place(out, 0, synth::RenderNote(synth::MidiToHz(root), held, t), 1.0f);
  // Begins 0.05 s late and is held 0.05 s less, so both notes are released together.
  Place(out, Samples(0.05), synth::RenderNote(synth::MidiToHz(root + 7), held - 0.05f, t), 0.45f);
  synth::LowPass(out, 2500);
  return out;
}

/// Bells running up a major chord.
std::vector<float> RewardChime(Random& rng) {
  const int root = rng.RangeInt(76, 81);
  Timbre bell;
  // A ratio that is not a whole number puts the sidebands between the harmonics, which gives the
  // metallic colour of a bell.
  bell.fmRatio = 3.5f;
  bell.fmIndex = 2.0f;
  bell.attack = 0.002f;
  bell.decay = 0.5f;
  // The level falls toward zero while the note is still held: after 0.6 s it is near 0.3, and the
  // release goes on from there.
  bell.sustain = 0;
  bell.release = 0.4f;
  static const int kIntervals[] = {0, 4, 7, 12};
  // Far shorter than the 0.6 s each bell is held, so the notes overlap and ring together as a
  // chord.
  const float gap = rng.Range(0.07f, 0.09f);
  std::vector<float> out;
  for (size_t i = 0; i < std::size(kIntervals); ++i)
    Place(out, Samples(gap * float(i)), synth::RenderNote(synth::MidiToHz(root + kIntervals[i]), 0.6f, bell),
                   i + 1 == std::size(kIntervals) ? 1.0f : 0.8f);
  return out;
}

/// Trumpets: three quick pickups and a held top note over its fifth.
std::vector<float> RecruitFanfare(Random& rng) {
  const int root = rng.RangeInt(60, 64);
  const Timbre quick = BrassTimbre(0.015f, -0.4f);
  const Timbre held = BrassTimbre(0.03f, -0.8f);
  // Sets the whole rhythm: at 0.12 s the pickups start at 0, 0.12 and 0.24 s, each held for 0.096
  // s, and the long notes enter at 0.36 s.
  const float beat = rng.Range(0.11f, 0.13f);
  std::vector<float> out;
  static const int kPickups[] = {0, 4, 7};
  for (size_t i = 0; i < std::size(kPickups); ++i)
    Place(out, Samples(beat * float(i)), synth::RenderNote(synth::MidiToHz(root + kPickups[i]), beat * 0.8f, quick),
                   0.8f);
  Place(out, Samples(beat * 3), synth::RenderNote(synth::MidiToHz(root + 12), 0.85f, held), 1.0f);
  Place(out, Samples(beat * 3), synth::RenderNote(synth::MidiToHz(root + 7), 0.85f, held), 0.55f);
  synth::LowPass(out, 4000);
  return out;
}

/// Index of "musicN", or -1.
int MusicIndex(std::string_view name) {
  // Compares with complete generated names, so variants such as "music01" or "music" alone do not
  // match.
  for (int i = 0; i < synth::kMusicTrackCount; ++i)
    if (name == MusicTrackName(i)) return i;
  return -1;
}

/// Each clip gets its own stream of the seed, so adding a clip never changes the others.
uint64_t ClipSeed(uint64_t seed, std::string_view name) {
  uint64_t h = 1469598103934665603ull;
  // The cast to an unsigned byte gives the same hash whether or not char is signed on the
  // platform. Unsigned overflow wraps by definition.
  for (char c : name) h = (h ^ uint8_t(c)) * 1099511628211ull;
  return seed ^ h;
}

}  // namespace

std::string MusicTrackName(int index) { return "music" + std::to_string(index); }

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n{std::string(kSwordClash), std::string(kDeathCry), std::string(kHorn),
                               std::string(kRewardChime), std::string(kRecruitFanfare)};
    for (int i = 0; i < synth::kMusicTrackCount; ++i) n.push_back(MusicTrackName(i));
    return n;
  }();
  return names;
}

Result<AudioClip> Render(std::string_view name, uint64_t seed) {
  // Music is tested first and returned as it was rendered, with the plain seed passed to both
  // composer and renderer.
  if (const int music = MusicIndex(name); music >= 0)
    return AudioClip(std::string(name), synth::RenderMusic(synth::ComposeMusic(music, seed), seed));
  Random rng(ClipSeed(seed, name));
  std::vector<float> samples;
  if (name == kSwordClash) {
    samples = SwordClash(rng);
  } else if (name == kDeathCry) {
    samples = DeathCry(rng);
  } else if (name == kHorn) {
    samples = Horn(rng);
  } else if (name == kRewardChime) {
    samples = RewardChime(rng);
  } else if (name == kRecruitFanfare) {
    samples = RecruitFanfare(rng);
  } else {
    return Error{"no synthesised clip named \"" + std::string(name) + "\""};
  }
  // Done last, because the recipes add up overlapping parts without watching the total.
  synth::Normalize(samples, kEffectPeak);
  return AudioClip(std::string(name), std::move(samples));
}

std::shared_ptr<const AudioClip> Get(std::string_view name, uint64_t seed) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, uint64_t>, std::shared_ptr<const AudioClip>> cache;
  // Held through the whole call, so two threads asking for the same new effect render it once; a
  // request for another clip waits meanwhile.
  std::lock_guard lock(mutex);
  const auto key = std::make_pair(std::string(name), seed);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::shared_ptr<const AudioClip> shared;
  if (const int music = MusicIndex(name); music >= 0) {
    // A track is long to render and its length comes from the score: it is rendered when first heard.
    synth::MusicScore score = synth::ComposeMusic(music, seed);
    // Read before the score is moved into the render function below.
    const int64_t frames = synth::MusicFrames(score);
    shared = std::make_shared<const AudioClip>(std::string(name), frames, [score = std::move(score), seed] {
      return synth::RenderMusic(score, seed);
    });
  } else {
    Result<AudioClip> clip = Render(name, seed);
    // An unknown name gives null and is not cached, so asking again runs the lookup again.
    if (!clip) return nullptr;
    shared = std::make_shared<const AudioClip>(std::move(clip).value());
  }
  // The cache keeps its own reference for the rest of the program, so a clip survives after its
  // last player lets go.
  cache.emplace(key, shared);
  return shared;
}

std::vector<std::shared_ptr<const AudioClip>> MusicTracks(uint64_t seed) {
  std::vector<std::shared_ptr<const AudioClip>> out;
  // These names all belong to tracks, so no entry comes from the null path, and position i holds
  // track i.
  for (int i = 0; i < synth::kMusicTrackCount; ++i) out.push_back(Get(MusicTrackName(i), seed));
  return out;
}

}  // namespace hf::SynthClips
