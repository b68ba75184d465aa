/*
 * Turns play, pause and seek calls into a few flags, a position and a voice id that the mixer
 * reads at its next frame step. Play and UnPause both go through StartVoice and differ only in
 * whether the position is reset first.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioMixer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace hf {

// Registration, position and voice id keep their defaults, so the mixer never sees the copy until
// it is played.
AudioSource::AudioSource(const AudioSource& other)
    : ComponentT<AudioSource>(other),
      clip(other.clip),
      loop(other.loop),
      volume(other.volume),
      spatial(other.spatial),
      minDistance(other.minDistance),
      maxDistance(other.maxDistance) {}

AudioSource::~AudioSource() { Detach(); }

bool AudioSource::StartVoice() {
  if (!clip || !enabled || !gameObject().activeInHierarchy()) return false;
  // A source stopped or paused since the last frame step is still registered, and adding it again
  // would list it twice.
  if (!mMixer) {
    AudioMixer* mixer = scene().GetService<AudioMixer>();
    if (!mixer) mixer = &scene().AddService<AudioMixer>();
    mixer->Add(*this);
  }
  mVoiceId = mMixer->NextVoiceId();
  mPlaying = true;
  mPaused = false;
  return true;
}

void AudioSource::Play() {
  mPosition = 0;
  if (!StartVoice()) Stop();
}

void AudioSource::Stop() {
  mPlaying = false;
  mPaused = false;
  mPosition = 0;
}

void AudioSource::Pause() {
  if (!mPlaying) return;
  mPlaying = false;
  mPaused = true;
}

void AudioSource::UnPause() {
  if (mPaused && !StartVoice()) Stop();
}

void AudioSource::SetTime(float seconds) {
  const int64_t length = clip ? clip->frames() : 0;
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
