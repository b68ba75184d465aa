// The bot's thumbs on the pads. The village pad holds one pointer on the right half of the screen and
// drags it the way the leader is to run; a war pad holds one pointer on its half and keeps it at the
// offset from the press that gives the wanted deflection. Both go through the scene's pointer queue.
#pragma once

#include <optional>

#include "platform/core/Math.h"

namespace hf {

class HudDriver;
class Scene;

class VillagePadDriver {
 public:
  VillagePadDriver(Scene& scene, HudDriver& hud, int pointer) : mScene(&scene), mHud(&hud), mPointer(pointer) {}
  /// Runs the leader along the world ground direction (x, z); none lets go (the leader stops).
  void Steer(std::optional<Vec2> groundDirection);
  bool held() const { return mHeld; }

 private:
  Scene* mScene;
  HudDriver* mHud;
  int mPointer;
  bool mHeld = false;
  Vec2 mOrigin{0, 0};     ///< where the drag began [pixels]
  Vec2 mDirection{0, 0};  ///< the direction the drag points
};

class WarPadDriver {
 public:
  /// `padName` is the pad's element in the HUD; `leftHalf` the half of the screen its press must be on.
  WarPadDriver(Scene& scene, HudDriver& hud, int pointer, const char* padName, bool leftHalf)
      : mScene(&scene), mHud(&hud), mPointer(pointer), mPadName(padName), mLeftHalf(leftHalf) {}
  /// Holds the pad at `deflection` (each axis -0.25 to 0.25); none lets go.
  void Hold(std::optional<Vec2> deflection);
  bool held() const { return mHeld; }

 private:
  Scene* mScene;
  HudDriver* mHud;
  int mPointer;
  const char* mPadName;
  bool mLeftHalf;
  bool mHeld = false;
  Vec2 mPress{0, 0};
  Vec2 mOffset{0, 0};
};

}  // namespace hf
