// The game's background music and interface effects. The music source plays tracks drawn at random
// from the playlist, with replacement, and a new one starts whenever it is not playing; the effects
// source plays one effect at a time, each new effect cutting off the one still sounding.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace hf {

class AudioSource;

class AudioManager : public ComponentT<AudioManager> {
 public:
  std::vector<std::shared_ptr<const AudioClip>> clips;  ///< the music playlist
  Ref<AudioSource> audioSource;                         ///< the music source; must not loop
  Ref<AudioSource> audioSourceEffect;                   ///< the effects source
  std::shared_ptr<const AudioClip> clipGood;            ///< a coin or the helmet collected
  std::shared_ptr<const AudioClip> clipFireMan;         ///< a soldier or an archer bought
  std::shared_ptr<const AudioClip> clipHorn;            ///< the horn of the horn button and of a war start

  /// Starts a playlist track picked with the scene's random source (each equally likely).
  void Play();
  void PlayGood() { PlayEffect(clipGood); }
  void PlayFireMan() { PlayEffect(clipFireMan); }
  void PlayHorn() { PlayEffect(clipHorn); }

  /// The music step: a new track when the music source is not playing. Once a sound device mixes, the
  /// whole playlist is rendered ahead in the background, so a track change never waits for a render.
  void Update(float dt) override;
  void OnCloned(const CloneMap& map) override;

 private:
  /// Stops the effects source and plays `clip` on it (nothing without a clip).
  void PlayEffect(const std::shared_ptr<const AudioClip>& clip);

  bool mPlaylistRendering = false;  ///< the playlist's background renders were started
};

}  // namespace hf
