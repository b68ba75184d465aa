// Plays one named clip at a time on a unit and reports its progress.
//
// Rules the unit behaviours rely on:
// - Play(name) stops every other clip and starts `name` from its beginning, except that playing
//   the clip that is already playing leaves it running where it is.
// - A one-shot clip stops at its end: IsPlaying turns false and its normalised time holds at 1
//   until it, or another clip, is played again. So a finished swing still reads as having passed
//   its hit moment, and the next Play starts a fresh swing from 0.
// - A looping clip's normalised time keeps growing past 1 (2.5 = halfway through the third pass);
//   the pose is taken from its fractional part.
// - A clip that is not playing and has not just finished reads 0. Unknown and empty names are
//   ignored: Play returns false and changes nothing, IsPlaying is false, NormalizedTime is 0.
// Advanced by the component's frame step, so a disabled player or an inactive object holds still.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimClip.h"
#include "platform/core/Component.h"

namespace hf {

class AnimationPlayer : public ComponentT<AnimationPlayer> {
 public:
  /// Shortest clip length accepted; shorter or invalid lengths are raised to it [s].
  static constexpr float kMinClipLength = 1e-3f;

  AnimationPlayer() = default;
  /// Copies the clips and what is playing, so a copy of a template starts as the template stands.
  AnimationPlayer(const AnimationPlayer& other) = default;

  /// Adds a clip, or replaces the clip of the same name (an empty name is refused).
  bool AddClip(AnimClip clip);
  /// The clip called `name`, or null.
  const AnimClip* FindClip(std::string_view name) const;
  const std::vector<AnimClip>& clips() const { return mClips; }

  /// Plays `name` (see the rules above). False for an unknown or empty name.
  bool Play(std::string_view name);
  /// Stops whatever plays; every clip reads 0 afterwards.
  void Stop();
  /// True while `name` is the clip playing.
  bool IsPlaying(std::string_view name) const;
  /// True while any clip plays.
  bool isPlaying() const { return mCurrent >= 0 && mPlaying; }
  /// Elapsed time of `name` over its length (see the rules above).
  float NormalizedTime(std::string_view name) const;

  /// The clip playing or just finished (for drawing its pose), or null.
  const AnimClip* current() const { return mCurrent >= 0 ? &mClips[size_t(mCurrent)] : nullptr; }
  /// Seconds into the current clip, wrapped for a looping clip.
  float currentTime() const;

  float speed = 1.0f;  ///< playback rate; 0 freezes, negative is treated as 0

  void Update(float dt) override;

 private:
  int IndexOf(std::string_view name) const;
  /// True if `name` is the current clip's (playing or just finished).
  bool IsCurrent(std::string_view name) const;
  /// Copies the current clip's timing and name key, which the frame steps read, next to the player's own state.
  void TakeCurrent();

  std::vector<AnimClip> mClips;
  int mCurrent = -1;               ///< index of the clip playing or just finished, or -1
  bool mPlaying = false;           ///< false once a one-shot reached its end
  bool mCurrentLoops = false;      ///< the current clip loops
  uint32_t mCurrentNameSize = 0;   ///< the current clip's name: its size
  uint64_t mCurrentNameHead = 0;   ///< and its first eight bytes (NameHead)
  double mTime = 0;                ///< seconds since the current clip started (not wrapped)
  double mCurrentLength = 0;       ///< the current clip's length [s]
};

}  // namespace hf
