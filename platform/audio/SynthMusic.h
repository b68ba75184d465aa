// The music tracks: a score composed from a seed (melody from a scale, chords, bass, drums), then
// rendered with the synth. Composing is cheap; rendering a whole track is the costly part.
#pragma once

#include <cstdint>
#include <vector>

namespace hf::synth {

inline constexpr int kMusicTrackCount = 4;  ///< tracks the game's playlist has

enum class EMusicPart { Melody, Bass, Pad };
enum class EDrum { Kick, Snare, Hat };

struct MusicNote {
  double start = 0;   ///< [s] from the track's start
  float seconds = 0;  ///< held time [s]
  int midi = 60;      ///< MIDI note number
  float gain = 1;
  EMusicPart part = EMusicPart::Melody;
};

struct DrumHit {
  double start = 0;  ///< [s]
  EDrum drum = EDrum::Kick;
  float gain = 1;
};

struct MusicScore {
  int index = 0;        ///< which track (its style: tempo, metre, scale, form, sounds)
  float bpm = 120;      ///< beats per minute
  int beatsPerBar = 4;
  int bars = 0;         ///< bars of music before the final chord
  double seconds = 0;   ///< whole length with the final chord's ring [s]
  std::vector<MusicNote> notes;
  std::vector<DrumHit> drums;

  /// MIDI numbers of the melody, in order.
  std::vector<int> Melody() const;
};

/// Composes track `index` (0 to kMusicTrackCount - 1) from `seed`.
MusicScore ComposeMusic(int index, uint64_t seed);
/// Samples a rendered score has: its whole length at the engine rate.
int64_t MusicFrames(const MusicScore& score);
/// Renders a score into mono samples at the engine rate, normalised.
std::vector<float> RenderMusic(const MusicScore& score, uint64_t seed);

}  // namespace hf::synth
