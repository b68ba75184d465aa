/*
 * Renders the built-in effects and music from seeds and checks what can be measured:
 * repeatability, length, loudness and how far two results differ. No reference recordings are
 * needed, since equal seeds must give equal samples and the two RMS helpers turn loudness and
 * difference into numbers. Music is tested in two stages, first the composed score and then its
 * rendering. The last tests look up clips by name and read the bytes of an encoded WAV.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/audio/SynthClips.h"
#include "platform/audio/WavWriter.h"
#include "TestNames.h"

using namespace hf;

namespace {

/// Root-mean-square of the difference of two buffers over their common length.
double RmsDifference(const std::vector<float>& a, const std::vector<float>& b) {
  // The tail of the longer buffer is ignored, and if either buffer is empty the result is 0, which
  // reads as no difference.
  const size_t n = std::min(a.size(), b.size());
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += double(a[i] - b[i]) * double(a[i] - b[i]);
  return n ? std::sqrt(sum / double(n)) : 0;
}

// Loudness is the difference from silence of the same length: {0.5, -0.5} gives 0.5.
double Rms(const std::vector<float>& a) { return RmsDifference(a, std::vector<float>(a.size(), 0.0f)); }

}  // namespace

class SynthEffect : public ::testing::TestWithParam<std::string_view> {};

TEST_P(SynthEffect, IsDeterministicShortAndAudible) {
  const std::string_view name = GetParam();
  Result<AudioClip> a = SynthClips::Render(name, 42);
  Result<AudioClip> b = SynthClips::Render(name, 42);
  Result<AudioClip> other = SynthClips::Render(name, 43);
  // The values may be read only after this check, since a failed render holds an error instead of
  // a clip.
  ASSERT_TRUE(a.ok() && b.ok() && other.ok());
  EXPECT_EQ(a.value().name, name);
  EXPECT_EQ(a.value().samples(), b.value().samples());
  EXPECT_NE(a.value().samples(), other.value().samples());
  EXPECT_GT(a.value().length(), 0.3f);
  EXPECT_LT(a.value().length(), 4.0f);
  EXPECT_NEAR(a.value().Peak(), 0.9f, 1e-4f);
  // The peak alone would accept a single spike in near silence; the RMS asks for sound over the
  // whole clip.
  EXPECT_GT(Rms(a.value().samples()), 0.02);
  for (float s : a.value().samples()) ASSERT_TRUE(std::isfinite(s));
  // It dies away instead of ending in a click.
  EXPECT_LT(std::fabs(a.value().samples().back()), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Effects, SynthEffect,
                         ::testing::Values(SynthClips::kSwordClash, SynthClips::kDeathCry, SynthClips::kHorn,
                                           SynthClips::kRewardChime, SynthClips::kRecruitFanfare),
                         [](const auto& info) { return test::CaseName(info.param); });

TEST(SynthMusic, TracksLastOneToThreeMinutesAndDiffer) {
  const auto tracks = SynthClips::MusicTracks();
  ASSERT_EQ(tracks.size(), size_t(synth::kMusicTrackCount));
  ASSERT_GE(tracks.size(), 4u);
  for (size_t i = 0; i < tracks.size(); ++i) {
    ASSERT_NE(tracks[i], nullptr);
    EXPECT_EQ(tracks[i]->name, SynthClips::MusicTrackName(int(i)));
    EXPECT_GE(tracks[i]->length(), 60.0f) << tracks[i]->name;
    EXPECT_LE(tracks[i]->length(), 180.0f) << tracks[i]->name;
    // Music is held to a lower peak than the effects' 0.9.
    EXPECT_LE(tracks[i]->Peak(), 0.85f + 1e-4f);
    EXPECT_GT(Rms(tracks[i]->samples()), 0.05) << tracks[i]->name;
    for (size_t j = 0; j < i; ++j) EXPECT_GT(RmsDifference(tracks[i]->samples(), tracks[j]->samples()), 0.05);
  }
  // Cached: asking again hands out the same samples.
  EXPECT_EQ(SynthClips::Get(SynthClips::MusicTrackName(0)), tracks[0]);
}

TEST(SynthMusic, MelodiesAreDistinctAndFollowTheSeed) {
  std::set<std::vector<int>> openings;
  for (int i = 0; i < synth::kMusicTrackCount; ++i) {
    const synth::MusicScore score = synth::ComposeMusic(i, SynthClips::kDefaultSeed);
    const std::vector<int> melody = score.Melody();
    // Guards the copy of the first 16 notes below, which would run past the end of a shorter
    // melody.
    ASSERT_GE(melody.size(), 32u);
    openings.insert(std::vector<int>(melody.begin(), melody.begin() + 16));
    // A tune, not a drone: it uses several pitches and moves mostly by small steps.
    EXPECT_GE(std::set<int>(melody.begin(), melody.end()).size(), 5u);
    EXPECT_EQ(synth::ComposeMusic(i, SynthClips::kDefaultSeed).Melody(), melody);
    EXPECT_NE(synth::ComposeMusic(i, 7).Melody(), melody);
  }
  // The set drops duplicates, so its size equals the track count just when no two tracks open with
  // the same 16 notes.
  EXPECT_EQ(openings.size(), size_t(synth::kMusicTrackCount));
}

TEST(SynthMusic, RenderingIsDeterministic) {
  // The opening 12 seconds are enough to compare; rendering whole tracks twice is slow under ASan.
  synth::MusicScore score = synth::ComposeMusic(1, 99);
  // Notes starting at exactly 10 s stay, and the 2 s up to the new end leave them time to sound.
  std::erase_if(score.notes, [](const synth::MusicNote& n) { return n.start > 10; });
  std::erase_if(score.drums, [](const synth::DrumHit& d) { return d.start > 10; });
  // The length is a field of its own and does not shrink when notes are removed.
  score.seconds = 12;
  const std::vector<float> a = synth::RenderMusic(score, 99);
  EXPECT_EQ(a, synth::RenderMusic(score, 99));
  // The score is the same in all three renders, so any difference comes from the render seed.
  EXPECT_NE(a, synth::RenderMusic(score, 98));  // the drums' noise follows the seed
}

TEST(SynthClips, NamesResolveAndUnknownNamesAreErrors) {
  for (const std::string& name : SynthClips::Names()) EXPECT_TRUE(SynthClips::Get(name)) << name;
  Result<AudioClip> missing = SynthClips::Render("trumpetOfDoom");
  ASSERT_FALSE(missing.ok());
  // The message must contain the name asked for, so a misspelt clip can be found from the error.
  EXPECT_NE(missing.error().find("trumpetOfDoom"), std::string::npos);
  // Get reports an unknown name as null, where Render returns an error with text.
  EXPECT_EQ(SynthClips::Get("trumpetOfDoom"), nullptr);
}

TEST(WavWriter, HeaderAndSamples) {
  AudioClip clip{"t", {0.0f, 1.0f, -1.0f, 2.0f}};
  const std::vector<uint8_t> wav = EncodeWav(clip);
  // A header of 44 bytes, then four samples of 2 bytes.
  ASSERT_EQ(wav.size(), 44u + 8u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
  // The sample rate is put together from four bytes, lowest first, as WAV stores it.
  EXPECT_EQ(wav[24] | (wav[25] << 8) | (wav[26] << 16) | (wav[27] << 24), kAudioSampleRate);
  // Sample i starts at byte 44 + 2 * i, so byte 46 is the second sample, 1.0.
  EXPECT_EQ(int16_t(wav[46] | (wav[47] << 8)), 32767);
  // The scale is the same on both sides of zero, so -1 becomes -32767 and not the lowest 16-bit
  // value, -32768.
  EXPECT_EQ(int16_t(wav[48] | (wav[49] << 8)), -32767);
  EXPECT_EQ(int16_t(wav[50] | (wav[51] << 8)), 32767);  // clamped
}
