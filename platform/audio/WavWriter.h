// Writes a clip as a 16-bit mono WAV file, for listening to the synthesised sounds while tuning them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Result.h"

namespace hf {

/// The bytes of a RIFF/WAVE file of `clip`: PCM, 16 bits, one channel, kAudioSampleRate.
std::vector<uint8_t> EncodeWav(const AudioClip& clip);
/// Writes EncodeWav(clip) to `path` (crash-safe replace).
Status WriteWav(const std::filesystem::path& path, const AudioClip& clip);

}  // namespace hf
