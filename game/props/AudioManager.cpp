/*
 * Runs music by polling and effects on demand. Update checks the music source each frame and has
 * Play draw a clip once it is silent, while the effect calls go straight to PlayEffect on the
 * other source.
 */
#include "game/props/AudioManager.h"

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace hf {

namespace {

/// A source that can sound now: enabled, on an object active in the scene.
bool CanPlay(const AudioSource& source) { return source.enabled && source.gameObject().activeInHierarchy(); }

}  // namespace

void AudioManager::Play() {
  AudioSource* music = audioSource.get();
  // Leaving before the draw keeps the scene's random sequence untouched while no track can start,
  // although Update asks again every frame.
  if (!music || clips.empty() || !CanPlay(*music)) return;
  const int pick = scene().random().RangeInt(0, int(clips.size()) - 1);
  music->clip = clips[size_t(pick)];
  music->Play();
}

void AudioManager::PlayEffect(const std::shared_ptr<const AudioClip>& clip) {
  AudioSource* effects = audioSourceEffect.get();
  if (!effects) return;
  effects->Stop();
  // A null clip still silences the previous effect.
  effects->clip = clip;
  if (clip) effects->Play();
}

void AudioManager::Update(float dt) {
  (void)dt;
  // The flag is set only once a device mixes, so the check repeats until then.
  if (!mPlaylistRendering) {
    if (const AudioMixer* mixer = scene().GetService<AudioMixer>(); mixer && mixer->deviceMixing()) {
      for (const auto& clip : clips)
        if (clip) clip->RenderInBackground();
      mPlaylistRendering = true;
    }
  }
  const AudioSource* music = audioSource.get();
  if (music && !music->isPlaying()) Play();
}

void AudioManager::OnCloned(const CloneMap& map) {
  for (Ref<AudioSource>* ref : {&audioSource, &audioSourceEffect}) {
    const AudioSource* source = ref->get();
    if (!source) continue;
    auto it = map.find(&source->gameObject());
    if (it != map.end()) *ref = it->second->GetComponent<AudioSource>();
  }
}

}  // namespace hf
