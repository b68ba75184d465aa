// Moves its object along a keyframed path of positions and rotations: the intro camera of a war.
//
// One state, played from the start each time the object becomes active. Positions follow a
// Catmull-Rom curve through the keys (or straight lines with `smooth` off), rotations turn by
// spherical interpolation. NormalizedTime() is the time since the start over the path's length and
// keeps growing past 1 once the path is done, the object holding the last key; whoever waits for
// the end tests for at least 1. A path with no length (no keys, or every key at time 0) is done at
// once, so nobody waits on it forever.
#pragma once

#include <vector>

#include "platform/anim/CameraKey.h"
#include "platform/core/Component.h"

namespace hf {

class CameraAnimator : public ComponentT<CameraAnimator> {
 public:
  std::vector<CameraKey> keys;  ///< the path; kept sorted by time (keys with a non-finite time are dropped)
  bool smooth = true;           ///< Catmull-Rom through the key positions; false: straight segments
  float speed = 1.0f;           ///< playback rate; 0 freezes, negative is treated as 0

  /// Starts the path over and puts the object at its first pose.
  void Restart();
  /// Progress of the current state: 0 at the start, 1 at the last key, beyond 1 afterwards.
  float NormalizedTime() const;
  /// Time of the last key [s].
  float length() const;
  /// Pose at `time` seconds into the path (clamped to the path); keys must be sorted by time.
  CameraKey Sample(float time) const;

  void OnEnable() override { Restart(); }
  void Update(float dt) override;

 private:
  void TidyKeys();
  void Apply();

  double mElapsed = 0;  ///< seconds since the start [s]
};

}  // namespace hf
