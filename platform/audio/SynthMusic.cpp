/*
 * Turns a track number and a seed into timed notes and drum hits, then mixes those into samples.
 * ComposeMusic walks the form of the track's fixed style, eight bars per letter: a letter's first
 * use picks chords and has ComposeSection write a tune, and later uses replay both with ornaments.
 * Tunes stay in scale degrees until notes are written, when DegreeToSemis gives semitones. One
 * random generator serves tunes and ornaments in turn, so a draw added, removed or moved changes
 * the music after it. RenderMusic finds the style again by the score's index and uses its seed for
 * drum noise only.
 */
#include "platform/audio/SynthMusic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Synth.h"
#include "platform/core/Random.h"

namespace hf::synth {
namespace {

// ComposeSection puts the shifted motif at bars 2 and 3 and starts the cadence at bar 6 by literal
// number, so a new length here needs that plan reworked too.
constexpr int kBarsPerSection = 8;
// A bar takes its chord by its number modulo 4, so a section of 8 bars plays its progression
// twice.
constexpr int kChordsPerProgression = 4;
constexpr double kTailSeconds = 2.0;  ///< ring of the final chord after the last bar
constexpr float kPeak = 0.85f;

using Scale = std::array<int, 7>;
using Progression = std::array<int, kChordsPerProgression>;

/// One eighth-note step of a bar pattern.
struct BassStep {
  int at;        ///< [eighths] from the bar's start
  int length;    ///< [eighths]
  int interval;  ///< semitones above the chord's root
};

/// Everything that makes one track sound unlike the others.
struct Style {
  float bpm;
  int beatsPerBar;
  int tonic;  ///< MIDI number of the melody's tonic
  Scale scale;
  const char* form;  ///< sections in order; each letter is 8 bars with its own chords and tune
  // One is drawn for each distinct letter of the form, so two letters may end up on the same
  // chords.
  std::vector<Progression> progressions;
  std::vector<BassStep> bass;
  // All three patterns are indexed up to beatsPerBar * 2, so they need 8 characters in 4/4 and 6
  // in 3/4; a shorter one would be read past its end.
  const char* kick;  ///< per eighth of a bar: 'x' hit, '.' rest
  const char* snare;
  const char* hat;
  float hatGain;
  Timbre melody;
  Timbre bassTone;
  Timbre pad;
};

// Fields not passed here keep the defaults of Timbre; styles that want vibrato, FM or glide set
// them on the result.
Timbre MakeTimbre(std::array<float, 6> harmonics, float attack, float decay, float sustain, float release) {
  Timbre t;
  t.harmonics = harmonics;
  t.attack = attack;
  t.decay = decay;
  t.sustain = sustain;
  t.release = release;
  return t;
}

const std::vector<Style>& Styles() {
  // Built on the first call and kept for the whole run, so a reference to a style stays valid.
  static const std::vector<Style> styles = [] {
    const Scale minor{0, 2, 3, 5, 7, 8, 10};
    const Scale major{0, 2, 4, 5, 7, 9, 11};
    // The raised seventh makes the chord on degree 4 major: degrees 4, 6 and 8 give 7, 11 and 14
    // semitones, where the natural minor gives 7, 10 and 14.
    const Scale harmonicMinor{0, 2, 3, 5, 7, 8, 11};
    const Scale dorian{0, 2, 3, 5, 7, 9, 10};
    // Each number is the zero-based scale degree of a chord's root: {0, 5, 2, 6} in minor has its
    // roots at 0, 8, 3 and 10 semitones.
    const std::vector<Progression> minorProgressions{
        {0, 5, 2, 6}, {0, 3, 6, 2}, {0, 6, 5, 6}, {0, 3, 4, 0}, {5, 6, 0, 0}, {0, 2, 3, 4}};
    const std::vector<Progression> majorProgressions{
        {0, 4, 5, 3}, {0, 3, 4, 0}, {0, 5, 3, 4}, {3, 4, 0, 5}, {0, 1, 4, 0}};

    // Every index below kMusicTrackCount needs its own entry below: one left unfilled would have a
    // tempo of 0, which ComposeMusic divides by, and a null form.
    std::vector<Style> s(kMusicTrackCount);
    // 0: a marching tune on a fife over oom-pah bass.
    Timbre fife = MakeTimbre({1, 0.25f, 0.12f, 0.05f, 0, 0}, 0.03f, 0.4f, 0.7f, 0.08f);
    fife.vibratoHz = 5.5f;
    fife.vibratoDepth = 0.12f;
    s[0] = {112, 4, 69, minor, "AABABA", minorProgressions,
            {{0, 2, 0}, {2, 2, 7}, {4, 2, 0}, {6, 2, 7}},
            "x...x...", "..x...xx", "x.x.x.x.", 0.09f, fife,
            MakeTimbre({1, 0.5f, 0.25f, 0.1f, 0, 0}, 0.005f, 0.25f, 0.5f, 0.08f),
            MakeTimbre({1, 0.35f, 0.2f, 0.1f, 0, 0}, 0.25f, 1.0f, 0.8f, 0.4f)};
    // 1: a waltz on a plucked harp.
    s[1] = {88, 3, 62, major, "AABBA", majorProgressions,
            {{0, 4, 0}, {4, 2, 7}},
            "x.....", "..x.x.", "x.x.x.", 0.06f,
            MakeTimbre({1, 0.5f, 0.3f, 0.2f, 0.1f, 0}, 0.003f, 0.35f, 0.0f, 0.3f),
            MakeTimbre({1, 0.3f, 0.1f, 0, 0, 0}, 0.01f, 0.5f, 0.4f, 0.15f),
            MakeTimbre({1, 0.2f, 0.1f, 0, 0, 0}, 0.4f, 1.5f, 0.7f, 0.6f)};
    // 2: a battle theme on brass over driving eighths.
    Timbre brass = MakeTimbre({1, 0.3f, 0.1f, 0, 0, 0}, 0.04f, 0.2f, 0.8f, 0.1f);
    brass.fmRatio = 1;
    brass.fmIndex = 2.5f;
    brass.fmIndexFloor = 0.3f;
    brass.glide = -0.5f;
    s[2] = {144, 4, 64, harmonicMinor, "AABABBA", minorProgressions,
            {{0, 1, 0}, {1, 1, 12}, {2, 1, 0}, {3, 1, 12}, {4, 1, 0}, {5, 1, 12}, {6, 1, 0}, {7, 1, 12}},
            "x.x.x.x.", "..x...x.", "xxxxxxxx", 0.12f, brass,
            MakeTimbre({1, 0.6f, 0.3f, 0.15f, 0, 0}, 0.004f, 0.2f, 0.7f, 0.05f),
            MakeTimbre({1, 0.5f, 0.3f, 0.2f, 0.1f, 0}, 0.15f, 0.8f, 0.7f, 0.3f)};
    // 3: a tavern dance on a reed.
    Timbre reed = MakeTimbre({1, 0, 0.2f, 0, 0, 0}, 0.02f, 0.3f, 0.75f, 0.07f);
    reed.fmRatio = 2;
    reed.fmIndex = 1.2f;
    reed.fmIndexFloor = 0.4f;
    reed.vibratoHz = 6;
    reed.vibratoDepth = 0.08f;
    s[3] = {100, 4, 67, dorian, "ABABA", minorProgressions,
            {{0, 2, 0}, {2, 2, 7}, {4, 2, 12}, {6, 2, 7}},
            "x..x.x..", "..x...x.", ".x.x.x.x", 0.08f, reed,
            MakeTimbre({1, 0.45f, 0.2f, 0.05f, 0, 0}, 0.006f, 0.3f, 0.45f, 0.1f),
            MakeTimbre({1, 0.3f, 0.15f, 0.05f, 0, 0}, 0.3f, 1.2f, 0.75f, 0.5f)};
    return s;
  }();
  return styles;
}

/// Semitones above the tonic of scale degree `d` (degrees past 6 climb octaves, negatives fall).
int DegreeToSemis(const Scale& scale, int d) {
  // Negatives must round down, while integer division rounds towards zero. Degree -1 gives octave
  // -1 and index 6, so in minor 10 - 12 = -2 semitones; degree -7 gives index 0 and -12.
  const int octave = d >= 0 ? d / 7 : -((-d + 6) / 7);
  return scale[size_t(d - octave * 7)] + 12 * octave;
}

/// Bar rhythms in eighths, summing to a bar.
const std::vector<std::vector<int>>& Rhythms(int beatsPerBar) {
  // Each row must sum to 8, and each row of the other table to 6: a bar's start is computed from
  // its number, so a longer row would run into the next bar and a shorter one leave a gap.
  static const std::vector<std::vector<int>> four{{2, 2, 2, 2}, {1, 1, 2, 2, 2}, {3, 1, 2, 2}, {2, 1, 1, 4},
                                                  {4, 2, 2},    {1, 1, 1, 1, 2, 2}, {2, 2, 4}, {3, 1, 3, 1}};
  static const std::vector<std::vector<int>> three{{2, 2, 2}, {3, 1, 2}, {4, 2}, {2, 1, 1, 2}, {1, 1, 2, 2}};
  return beatsPerBar == 3 ? three : four;
}

// Of the twelve equally weighted entries six move by one degree, two repeat the note and four
// leap. The table is symmetric, so the tune has no drift up or down.
int PickStep(Random& rng) {
  static const int kSteps[] = {-3, -2, -1, -1, -1, 0, 0, 1, 1, 1, 2, 3};  // mostly steps, some leaps
  return kSteps[rng.RangeInt(0, int(std::size(kSteps)) - 1)];
}

/// Nearest degree to `d` that is a tone of the triad on `root`.
int SnapToChord(int d, int root) {
  // Searches outwards and tries the upper side first. No degree is more than one away from a chord
  // tone, so the search ends by offset 1: degree 4 over root 5 is no chord tone and becomes 5.
  for (int off = 0; off <= 3; ++off)
    for (int sign : {1, -1}) {
      const int c = d + sign * off;
      const int rel = ((c - root) % 7 + 7) % 7;
      if (rel == 0 || rel == 2 || rel == 4) return c;
    }
  return d;
}

// A note relative to the tonic, not yet a pitch. A rest keeps its length, so the notes after it
// stay in time, and its degree, from which the next step is taken.
struct TuneNote {
  int eighths;
  int degree;
  bool rest;
};

/// The tune of one section: a two-bar motif, a variation, the motif again, and a cadence home.
std::vector<std::vector<TuneNote>> ComposeSection(Random& rng, const Style& style, const Progression& chords,
                                                  int lowDegree) {
  const auto& rhythms = Rhythms(style.beatsPerBar);
  const int high = lowDegree + 9;
  auto chordOf = [&](int bar) { return chords[size_t(bar % kChordsPerProgression)]; };

  // The motif is kept as rhythm and steps, not as pitches, so each return starts from wherever the
  // tune has got to and fits the chord of its own bar.
  std::vector<std::vector<int>> motifRhythm(2);
  std::vector<std::vector<int>> motifSteps(2);
  for (int b = 0; b < 2; ++b) {
    motifRhythm[size_t(b)] = rhythms[size_t(rng.RangeInt(0, int(rhythms.size()) - 1))];
    for (size_t i = 0; i < motifRhythm[size_t(b)].size(); ++i) motifSteps[size_t(b)].push_back(PickStep(rng));
  }
  // Added to the first step of bars 2 and 3 only, which moves the whole variation because later
  // notes build on that one.
  const int shift = std::array<int, 3>{-1, 1, 2}[size_t(rng.RangeInt(0, 2))];

  std::vector<std::vector<TuneNote>> bars(kBarsPerSection);
  int degree = SnapToChord(lowDegree + 4, chordOf(0));
  for (int bar = 0; bar < kBarsPerSection; ++bar) {
    const int m = bar % 2;
    const bool cadence = bar >= 6;
    std::vector<int> rhythm = motifRhythm[size_t(m)];
    if (bar == kBarsPerSection - 1) rhythm = style.beatsPerBar == 3 ? std::vector<int>{2, 4} : std::vector<int>{2, 2, 4};
    for (size_t i = 0; i < rhythm.size(); ++i) {
      // Even bars replay the first motif bar and odd bars the second. In the cadence this value is
      // replaced by a small step of at most one degree.
      int step = i < motifSteps[size_t(m)].size() ? motifSteps[size_t(m)][i] : PickStep(rng);
      if (bar == 2 || bar == 3) step += (i == 0 ? shift : 0);
      if (cadence) step = rng.RangeInt(-1, 1);
      // A step past the range turns back instead of sticking to its edge.
      if (degree + step > high || degree + step < lowDegree) step = -step;
      degree = std::clamp(degree + step, lowDegree, high);
      // Snapping comes after the clamp and can leave the range by one: degree 0 over chord 2
      // becomes -1. The clamp at the next note brings it back.
      if (i == 0) degree = SnapToChord(degree, chordOf(bar));
      const bool last = bar == kBarsPerSection - 1 && i + 1 == rhythm.size();
      if (last) degree = lowDegree + ((degree - lowDegree) >= 4 ? 7 : 0);  // home to the tonic
      // Only single eighths after the first note of a bar can fall silent, so the downbeat and the
      // closing note always sound. The random draw stands last and is made only for notes that
      // qualify.
      const bool rest = !last && i > 0 && rhythm[i] == 1 && rng.Value() < 0.15f;
      bars[size_t(bar)].push_back({rhythm[i], degree, rest});
    }
  }
  return bars;
}

}  // namespace

// ComposeMusic appends melody notes in time order, so filtering is enough here. Rests are absent,
// an ornamented note counts as two, and the closing tonic is included.
std::vector<int> MusicScore::Melody() const {
  std::vector<int> out;
  for (const MusicNote& n : notes)
    if (n.part == EMusicPart::Melody) out.push_back(n.midi);
  return out;
}

MusicScore ComposeMusic(int index, uint64_t seed) {
  MusicScore score;
  index = std::clamp(index, 0, kMusicTrackCount - 1);
  const Style& style = Styles()[size_t(index)];
  // Using index + 1 keeps the factor from being zero, so track 0 gets a changed seed as well and
  // each track draws its own sequence from the same seed.
  Random rng(seed ^ (0x9E3779B97F4A7C15ull * uint64_t(index + 1)));
  score.index = index;
  score.bpm = style.bpm;
  score.beatsPerBar = style.beatsPerBar;

  // A beat lasts 60 / bpm seconds and an eighth half of that: at 100 bpm 0.3 s, which makes a 4/4
  // bar 2.4 s.
  const double eighth = 30.0 / style.bpm;
  const int barEighths = style.beatsPerBar * 2;
  const double barSeconds = eighth * barEighths;

  struct Section {
    Progression chords;
    std::vector<std::vector<TuneNote>> tune;
  };
  std::vector<std::pair<char, Section>> sections;
  // Composes a letter when first asked for and returns the stored section afterwards, without
  // drawing random numbers. The reference points into the vector and dies when another section is
  // added.
  auto sectionFor = [&](char letter) -> Section& {
    for (auto& [l, s] : sections)
      if (l == letter) return s;
    Section s;
    s.chords = style.progressions[size_t(rng.RangeInt(0, int(style.progressions.size()) - 1))];
    // Section A ranges over degrees 0 to 9 and the others over 2 to 11, so they lie higher.
    s.tune = ComposeSection(rng, style, s.chords, letter == 'A' ? 0 : 2);
    sections.emplace_back(letter, std::move(s));
    return sections.back().second;
  };

  const std::string form = style.form;
  int bar = 0;
  for (size_t f = 0; f < form.size(); ++f) {
    // True when the letter stood earlier in the form: in "AABABA" the second A is a repeat, the
    // first B is not.
    const bool repeat = form.find(form[f]) < f;
    const Section section = sectionFor(form[f]);  // copy: the list may grow
    for (int b = 0; b < kBarsPerSection; ++b, ++bar) {
      const double barStart = bar * barSeconds;
      const int chordRoot = section.chords[size_t(b % kChordsPerProgression)];
      // The bass adds this to the tonic two octaves down; the pad stacks degrees root, root + 2
      // and root + 4 one octave down. For track 0 and chord 5 the bass plays 69 - 24 + 8 = 53 and
      // the pad 65, 69 and 72.
      const int rootSemis = DegreeToSemis(style.scale, chordRoot);

      // Melody; a repeated section ornaments some of its long notes with a neighbour.
      int at = 0;
      for (const TuneNote& n : section.tune[size_t(b)]) {
        const double start = barStart + at * eighth;
        const float accent = at == 0 ? 1.0f : 0.85f;
        if (!n.rest) {
          // Only even lengths are split, because halving 3 eighths would lose one. The neighbour
          // may be degree -1, which DegreeToSemis handles.
          if (repeat && n.eighths >= 2 && n.eighths % 2 == 0 && rng.Value() < 0.3f) {
            const int half = n.eighths / 2;
            const int neighbour = n.degree + (rng.Value() < 0.5f ? 1 : -1);
            score.notes.push_back({start, float(half * eighth * 0.9), style.tonic + DegreeToSemis(style.scale, n.degree),
                                   0.45f * accent, EMusicPart::Melody});
            score.notes.push_back({start + half * eighth, float(half * eighth * 0.9),
                                   style.tonic + DegreeToSemis(style.scale, neighbour), 0.4f, EMusicPart::Melody});
          } else {
            score.notes.push_back({start, float(n.eighths * eighth * 0.9),
                                   style.tonic + DegreeToSemis(style.scale, n.degree), 0.45f * accent,
                                   EMusicPart::Melody});
          }
        }
        at += n.eighths;
      }
      // Bass pattern on the chord's root.
      for (const BassStep& s : style.bass)
        score.notes.push_back({barStart + s.at * eighth, float(s.length * eighth * 0.85),
                               style.tonic - 24 + rootSemis + s.interval, 0.35f, EMusicPart::Bass});
      // Pad: the triad held through the bar.
      for (int k = 0; k < 3; ++k)
        score.notes.push_back({barStart, float(barSeconds * 0.95),
                               style.tonic - 12 + DegreeToSemis(style.scale, chordRoot + 2 * k), 0.09f,
                               EMusicPart::Pad});
      // Drums; the section's last bar ends in a snare fill, the first bar of the track is hats only.
      const bool fill = b == kBarsPerSection - 1;
      for (int e = 0; e < barEighths; ++e) {
        const double t = barStart + e * eighth;
        if (bar > 0 && style.kick[e] == 'x') score.drums.push_back({t, EDrum::Kick, 0.55f});
        // The fill replaces the snare pattern with every eighth of the bar's second half: 4 to 7
        // in 4/4, rising in gain from 0.36 to 0.48.
        const bool snare = fill ? e >= barEighths / 2 : style.snare[e] == 'x';
        if (bar > 0 && snare) score.drums.push_back({t, EDrum::Snare, fill ? 0.2f + 0.04f * float(e) : 0.3f});
        if (style.hat[e] == 'x') score.drums.push_back({t, EDrum::Hat, style.hatGain * (e % 2 ? 0.7f : 1.0f)});
      }
    }
  }
  score.bars = bar;

  // Final chord: tonic triad, bass and melody on the tonic, one crash of kick.
  const double end = bar * barSeconds;
  score.notes.push_back({end, float(barSeconds), style.tonic, 0.45f, EMusicPart::Melody});
  score.notes.push_back({end, float(barSeconds), style.tonic - 24, 0.35f, EMusicPart::Bass});
  for (int k = 0; k < 3; ++k)
    score.notes.push_back(
        {end, float(barSeconds), style.tonic - 12 + DegreeToSemis(style.scale, 2 * k), 0.1f, EMusicPart::Pad});
  score.drums.push_back({end, EDrum::Kick, 0.6f});
  // Track 3 has 5 sections, so 40 bars of 2.4 s make 96 s; the closing bar and the tail bring it
  // to 100.4 s.
  score.seconds = end + barSeconds + kTailSeconds;
  return score;
}

// RenderMusic sizes its buffer with this too, so a length asked for before rendering matches the
// result exactly.
int64_t MusicFrames(const MusicScore& score) { return int64_t(score.seconds * kAudioSampleRate); }

std::vector<float> RenderMusic(const MusicScore& score, uint64_t seed) {
  const Style& style = Styles()[size_t(std::clamp(score.index, 0, kMusicTrackCount - 1))];
  std::vector<float> out(size_t(MusicFrames(score)), 0.0f);
  NoteCache cache;
  for (const MusicNote& n : score.notes) {
    const Timbre& t = n.part == EMusicPart::Melody ? style.melody : n.part == EMusicPart::Bass ? style.bassTone : style.pad;
    // The cache lives for this one call, in which a part always means the same timbre, so the part
    // number can identify it.
    const auto& samples = cache.Get(int(n.part), t, MidiToHz(n.midi), n.seconds);
    AddInto(out, int64_t(n.start * kAudioSampleRate), samples, n.gain);
  }
  // Folds both halves of the seed into 32 bits and mixes in the track; the offsets 1 to 3 then
  // give each drum a different noise seed. Each drum is rendered once and reused for all its hits.
  const uint32_t noiseSeed = uint32_t(seed) ^ uint32_t(seed >> 32) ^ (uint32_t(score.index) * 0x45D9F3Bu);
  const std::vector<float> kick = RenderKick(noiseSeed + 1), snare = RenderSnare(noiseSeed + 2),
                           hat = RenderHat(noiseSeed + 3);
  for (const DrumHit& d : score.drums) {
    const auto& samples = d.drum == EDrum::Kick ? kick : d.drum == EDrum::Snare ? snare : hat;
    AddInto(out, int64_t(d.start * kAudioSampleRate), samples, d.gain);
  }
  // Must come after every note and hit is mixed in, since overlapping sounds add up and the gains
  // above only set the balance between them.
  Normalize(out, kPeak);
  return out;
}

}  // namespace hf::synth
