// A component that plays one clip at a time. Playback is advanced by the scene's AudioMixer once per
// frame, whether or not a sound device renders it, so a headless run sees a one-shot stop at its end.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace hf {

class AudioMixer;

class AudioSource : public ComponentT<AudioSource> {
 public:
  AudioSource() = default;
  /// Copies the settings (clip, loop, volume), not the playback: a copy starts stopped.
  AudioSource(const AudioSource& other);
  ~AudioSource() override;

  std::shared_ptr<const AudioClip> clip;  ///< what Play() plays; none plays nothing
  bool loop = false;                      ///< restart at the clip's end instead of stopping
  float volume = 1;                       ///< gain, 0 to 1
  /// A sound of the world (a unit's): it fades with the distance from the listener, the camera the
  /// scene is seen through. Full gain within `minDistance`, then minDistance / distance, fading out to
  /// silence over the last fifth of `maxDistance` [world units].
  bool spatial = false;
  float minDistance = 10;
  float maxDistance = 100;

  /// Plays `clip` from its start, restarting it if it was playing. Does nothing without a clip,
  /// on a disabled source or on an object that is not active in the scene.
  void Play();
  /// Stops playback and rewinds to the start.
  void Stop();
  /// Holds playback where it is; isPlaying() turns false until UnPause() or Play().
  void Pause();
  /// Goes on from where Pause() held it. Does nothing unless paused.
  void UnPause();
  /// True from Play() until Stop(), Pause(), the end of a non-looping clip, or deactivation.
  bool isPlaying() const { return mPlaying; }
  /// True between Pause() and UnPause(), Play() or Stop().
  bool isPaused() const { return mPaused; }
  /// Playback position [s].
  float time() const { return float(double(mPosition) / kAudioSampleRate); }
  /// Moves the playback position, clamped to the clip [s].
  void SetTime(float seconds);

  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioMixer;
  void Detach();
  /// Registers with the scene's mixer (made if missing) and starts a new voice at the current position.
  bool StartVoice();

  AudioMixer* mMixer = nullptr;  ///< the mixer this source is registered with while playing
  int64_t mPosition = 0;         ///< playback position [samples]
  uint64_t mVoiceId = 0;         ///< changes at every Play and seek, so the device restarts its voice
  bool mPlaying = false;
  bool mPaused = false;
};

}  // namespace hf
