#include "platform/shell/AudioDevice.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Log.h"
#include "platform/shell/LeakChecks.h"

namespace hf {

AudioDevice::~AudioDevice() {
  if (mDevice) {
    SDL_CloseAudioDevice(mDevice);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool AudioDevice::Open() {
  if (mDevice) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning("sound: no audio device (", SDL_GetError(), "); the game runs silent");
    return false;
  }
  SDL_AudioSpec want{}, got{};
  want.freq = kAudioSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioDevice::Callback;
  want.userdata = this;
  mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (!mDevice) {
    Log::Warning("sound: no audio device (", SDL_GetError(), "); the game runs silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  KeepLoadedLibrariesForLeakReports();
  mChannels = std::max<int>(1, got.channels);
  SDL_PauseAudioDevice(mDevice, 0);
  return true;
}

void AudioDevice::SetMixer(AudioMixer* mixer) {
  if (mDevice) SDL_LockAudioDevice(mDevice);
  mMixer.store(mixer);
  if (mDevice) SDL_UnlockAudioDevice(mDevice);
}

void AudioDevice::SetVolume(float volume) { mVolume.store(std::clamp(volume, 0.0f, 1.0f)); }

void AudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
  auto* d = static_cast<AudioDevice*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  const int frames = bytes / int(sizeof(float)) / d->mChannels;
  AudioMixer* mixer = d->mMixer.load();
  if (!mixer) {
    std::memset(stream, 0, size_t(bytes));
    return;
  }
  mixer->Mix(out, frames, d->mChannels);
  const float v = d->mVolume.load();
  if (v < 1)
    for (int i = 0; i < frames * d->mChannels; ++i) out[i] *= v;
}

}  // namespace hf
