#include "platform/shell/AudioDevice.h"

#include <SDL2/SDL.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Log.h"
#include "platform/shell/LeakChecks.h"

namespace hf {

namespace {

/// Runs `open` with the process's stderr going to a scratch file and hands each line written there to
/// the game's log at debug level. The sound libraries SDL loads print their own complaints straight to
/// stderr (ALSA's libasound gives eight lines when a machine has no sound card), though no device is no
/// error: the player sees the game's one line instead.
template <class F>
auto WithStderrToLog(F&& open) {
  std::fflush(stderr);
  FILE* scratch = std::tmpfile();
  const int saved = scratch ? ::dup(STDERR_FILENO) : -1;
  if (saved < 0 || ::dup2(::fileno(scratch), STDERR_FILENO) < 0) {
    if (saved >= 0) ::close(saved);
    if (scratch) std::fclose(scratch);
    return open();  // nowhere to send it: the libraries' lines stay on stderr
  }
  auto result = open();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::rewind(scratch);
  char line[1024];
  while (std::fgets(line, sizeof line, scratch)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) Log::Debug("sound: ", text);
  }
  std::fclose(scratch);
  return result;
}

}  // namespace

AudioDevice::~AudioDevice() {
  if (mDevice) {
    SDL_CloseAudioDevice(mDevice);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool AudioDevice::Open() {
  if (mDevice) return true;
  if (WithStderrToLog([] { return SDL_InitSubSystem(SDL_INIT_AUDIO); }) != 0) {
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
  mDevice = WithStderrToLog(
      [&] { return SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_CHANNELS_CHANGE); });
  if (!mDevice) {
    Log::Warning("sound: no audio device (", SDL_GetError(), "); the game runs silent");
    WithStderrToLog([] {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return 0;
    });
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
