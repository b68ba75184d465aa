/*
 * Builds a complete WAV image in memory, a 44-byte header followed by the samples, and hands it to
 * an atomic file write. The Put helpers emit the low byte first, as the format requires on any
 * machine.
 */
#include "platform/audio/WavWriter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/AppPaths.h"

namespace hf {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

}  // namespace

std::vector<uint8_t> EncodeWav(const AudioClip& clip) {
  const std::vector<float>& samples = clip.samples();
  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // This size leaves out the first 8 bytes, the tag and the size itself: 44 - 8 = 36.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, kAudioSampleRate);
  Put32(out, kAudioSampleRate * 2);  // bytes per second
  Put16(out, 2);                     // bytes per frame
  Put16(out, 16);                    // bits per sample
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (float s : samples) {
    // NaN and infinities become silence. Scaling by 32767 keeps both signs symmetric: 0.5 gives
    // 16384, -1 gives -32767.
    const float c = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    Put16(out, uint16_t(int16_t(std::lround(c * 32767.0f))));
  }
  return out;
}

Status WriteWav(const std::filesystem::path& path, const AudioClip& clip) {
  return WriteFileAtomic(path, EncodeWav(clip));
}

}  // namespace hf
