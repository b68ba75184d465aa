/*
 * Tracks playback twice: source positions follow the frame clock, and voice cursors follow the
 * device. FrameStep first publishes, then advances the positions and drops sources that no longer
 * play. Publish matches voices to sources by voice id, so a cursor runs on undisturbed from frame
 * to frame until its source gets a new id. The first Mix call sets a flag that makes later frame
 * steps look for a listener and start background renders.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace hf {

AudioMixer::~AudioMixer() {
  // These sources outlive the mixer, and a cleared pointer keeps their Detach from calling into it
  // later.
  for (AudioSource* s : mSources) {
    s->mMixer = nullptr;
    s->mPlaying = false;
  }
}

void AudioMixer::Add(AudioSource& source) {
  source.mMixer = this;
  mSources.push_back(&source);
}

void AudioMixer::Remove(AudioSource& source) {
  mSources.erase(std::remove(mSources.begin(), mSources.end(), &source), mSources.end());
  source.mMixer = nullptr;
}

size_t AudioMixer::playingCount() const {
  size_t n = 0;
  for (const AudioSource* s : mSources) n += s->mPlaying ? 1 : 0;
  return n;
}

size_t AudioMixer::voiceCount() const {
  std::lock_guard lock(mMutex);
  return mVoices.size();
}

float AudioMixer::DistanceGain(const AudioSource& source, float distance) {
  const float far = std::max(source.maxDistance, 0.0f);
  // At least 0.001, so the division below never meets zero, and the upper bound is never under the
  // lower one, as std::clamp requires.
  const float near = std::clamp(source.minDistance, 1e-3f, std::max(far, 1e-3f));
  if (!(distance > near)) return distance >= 0 ? 1.0f : 0.0f;  // NaN: silent
  if (distance >= far) return 0;
  const float fadeFrom = far * 0.8f;
  // With distances 10 and 100 the fade starts at 80: at 20 the gain is 0.5, and at 90 it is 10 /
  // 90 times a fade of 0.5, about 0.056.
  const float fade = distance > fadeFrom ? (far - distance) / (far - fadeFrom) : 1.0f;
  return near / distance * fade;
}

void AudioMixer::FindListener(Scene& scene) {
  auto on = [](const Camera* c) { return c && c->enabled && c->gameObject().activeInHierarchy(); };
  if (!on(mListenerCamera.get())) {
    mListenerCamera = nullptr;
    scene.ForEachObject([&](GameObject& obj) {
      if (mListenerCamera || obj.isTemplate()) return;
      if (Camera* c = obj.GetComponent<Camera>(); on(c)) mListenerCamera = c;
    });
  }
  const Camera* cam = mListenerCamera.get();
  mListener = cam ? std::optional<Vec3>(cam->transform().position()) : std::nullopt;
}

void AudioMixer::FrameStep(Scene& scene, float dt) {
  // Only a device hears where sounds are: headless runs never look for the listener.
  if (mDeviceMixing.load(std::memory_order_relaxed)) FindListener(scene);
  // Publish first: a source started this frame reaches the device at its first sample.
  Publish();
  // A frame of 1/60 s is 735 samples; a negative, zero or non-finite `dt` moves nothing.
  const int64_t step = std::isfinite(dt) && dt > 0 ? int64_t(std::llround(double(dt) * kAudioSampleRate)) : 0;
  for (size_t i = 0; i < mSources.size();) {
    AudioSource& s = *mSources[i];
    if (s.mPlaying && (!s.enabled || !s.clip)) s.Stop();
    if (s.mPlaying) {
      const int64_t length = s.clip->frames();
      s.mPosition += step;
      if (s.mPosition >= length) {
        if (s.loop && length > 0) {
          // The remainder keeps the overshoot, so loops stay in time: 990 + 735 in a clip of 1000
          // goes on at 725.
          s.mPosition %= length;
        } else {
          s.Stop();
        }
      }
    }
    if (!s.mPlaying) {
      s.mMixer = nullptr;
      // The last source takes this slot, so `i` stays put and that source is handled next.
      mSources[i] = mSources.back();
      mSources.pop_back();
      continue;
    }
    ++i;
  }
}

void AudioMixer::Publish() {
  std::lock_guard lock(mMutex);
  mPublishedMasterVolume = std::clamp(std::isfinite(masterVolume) ? masterVolume : 0.0f, 0.0f, 1.0f);
  mVoiceIndex.clear();
  for (size_t i = 0; i < mVoices.size(); ++i) {
    // Voices that no playing source claims below keep `seen` false and are erased at the end.
    mVoices[i].seen = false;
    mVoiceIndex[mVoices[i].id] = i;
  }
  for (const AudioSource* s : mSources) {
    if (!s->mPlaying || !s->clip) continue;
    if (!s->clip->ready()) {
      // A deferred clip reaches the device once rendered, at the source's place by then; without a
      // device it is never rendered.
      if (mDeviceMixing.load(std::memory_order_relaxed)) s->clip->RenderInBackground();
      continue;
    }
    // A known id keeps its voice and cursor. A new one starts at the source's position, while the
    // voice of the replaced id goes unclaimed.
    auto [it, added] = mVoiceIndex.try_emplace(s->mVoiceId, mVoices.size());
    if (added) mVoices.push_back({s->mVoiceId, s->clip, s->mPosition, 1, false, false});
    Voice& v = mVoices[it->second];
    v.volume = std::clamp(std::isfinite(s->volume) ? s->volume : 0.0f, 0.0f, 1.0f);
    if (s->spatial && mListener) v.volume *= DistanceGain(*s, glm::distance(s->transform().position(), *mListener));
    v.loop = s->loop;
    v.seen = true;
  }
  mVoices.erase(std::remove_if(mVoices.begin(), mVoices.end(), [](const Voice& v) { return !v.seen; }),
                mVoices.end());
}

void AudioMixer::Mix(float* out, int frames, int channels) {
  if (!out || frames <= 0 || channels <= 0) return;
  mDeviceMixing.store(true, std::memory_order_relaxed);
  std::fill(out, out + size_t(frames) * size_t(channels), 0.0f);
  std::lock_guard lock(mMutex);
  for (Voice& v : mVoices) {
    // Publish adds a voice only once its clip is ready, so this never renders or waits in the
    // device callback.
    const float* samples = v.clip->samples().data();
    const int64_t length = v.clip->frames();
    const float gain = v.volume * mPublishedMasterVolume;
    if (length == 0) continue;
    for (int f = 0; f < frames; ++f) {
      if (v.cursor >= length) {
        if (!v.loop) break;
        v.cursor = 0;
      }
      const float s = samples[v.cursor++] * gain;
      float* frame = out + size_t(f) * size_t(channels);
      for (int c = 0; c < channels; ++c) frame[c] += s;
    }
  }
  // Voices simply add up, so two at 0.8 and 0.7 reach 1.5 and are cut to 1.
  for (size_t i = 0, n = size_t(frames) * size_t(channels); i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace hf
