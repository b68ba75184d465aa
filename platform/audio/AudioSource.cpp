#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioMixer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace hf {

AudioSource::AudioSource(const AudioSource& other)
    : ComponentT<AudioSource>(other), clip(other.clip), loop(other.loop), volume(other.volume) {}

AudioSource::~AudioSource() { Detach(); }

void AudioSource::Play() {
  if (!clip || !enabled || !gameObject().activeInHierarchy()) {
    Stop();
    return;
  }
  if (!mMixer) {
    AudioMixer* mixer = scene().GetService<AudioMixer>();
    if (!mixer) mixer = &scene().AddService<AudioMixer>();
    mixer->Add(*this);
  }
  mPosition = 0;
  mVoiceId = mMixer->NextVoiceId();
  mPlaying = true;
}

void AudioSource::Stop() {
  mPlaying = false;
  mPosition = 0;
}

void AudioSource::SetTime(float seconds) {
  const int64_t length = clip ? int64_t(clip->samples.size()) : 0;
  const double s = std::isfinite(seconds) ? double(seconds) : 0.0;
  mPosition = std::clamp(int64_t(std::llround(s * kAudioSampleRate)), int64_t(0), length);
  if (mMixer) mVoiceId = mMixer->NextVoiceId();
}

void AudioSource::OnDisable() {
  Stop();
  Detach();
}

void AudioSource::OnDestroy() { Detach(); }

void AudioSource::Detach() {
  if (mMixer) mMixer->Remove(*this);
}

}  // namespace hf
