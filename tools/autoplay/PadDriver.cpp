#include "tools/autoplay/PadDriver.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "tools/autoplay/HudDriver.h"
#include "tools/autoplay/Steering.h"

namespace hf {

namespace {

constexpr float kVillageDragPixels = 60;  ///< the village drag's length, beyond a full deflection

/// A little past the event system's drag threshold, so that a drag begins.
float PastDragThreshold(const Scene& scene) {
  const EventSystem* events = scene.GetService<EventSystem>();
  return (events ? events->dragThreshold : kDefaultDragThreshold) + 2;
}

}  // namespace

void VillagePadDriver::Steer(std::optional<Vec2> groundDirection) {
  if (!groundDirection || glm::length(*groundDirection) < 1e-6f) {
    if (mHeld) mHud->Up(mPointer, mOrigin + VillageDragOffset(mDirection, kVillageDragPixels));
    mHeld = false;
    return;
  }
  const Vec2 direction = glm::normalize(*groundDirection);
  if (mHeld) {
    if (glm::dot(direction, mDirection) < std::cos(2.0f * kDegToRad)) {
      mHud->Move(mPointer, mOrigin + VillageDragOffset(direction, kVillageDragPixels));
      mDirection = direction;
    }
    return;
  }
  // A free spot on the right half, away from the village buttons.
  const Vec2 screen = mHud->screenSize();
  const Vec2 spots[] = {{0.72f, 0.42f}, {0.66f, 0.30f}, {0.80f, 0.55f}, {0.60f, 0.62f}, {0.75f, 0.20f}};
  for (Vec2 spot : spots) {
    const Vec2 press = spot * screen;
    if (!mHud->FreeAt(press)) continue;
    // The drag's direction counts from where it began, once the pointer is past the threshold.
    mHud->Down(mPointer, press);
    mOrigin = press + direction * PastDragThreshold(*mScene);
    mHud->Move(mPointer, mOrigin);
    mHud->Move(mPointer, mOrigin + VillageDragOffset(direction, kVillageDragPixels));
    mHeld = true;
    mDirection = direction;
    return;
  }
}

void WarPadDriver::Hold(std::optional<Vec2> deflection) {
  if (!deflection) {
    if (mHeld) mHud->Up(mPointer, mPress + mOffset);
    mHeld = false;
    return;
  }
  const GameObject* pad = mHud->Find(mPadName);
  const RectTransform* rect = pad ? pad->GetComponent<RectTransform>() : nullptr;
  if (!rect) return;
  const UiRect onScreen = rect->ScreenRect();
  const Vec2 offset = PadOffset(*deflection, onScreen.max - onScreen.min);
  if (mHeld) {
    if (offset != mOffset) mHud->Move(mPointer, mPress + offset);
    mOffset = offset;
    return;
  }
  // The pad waits at home on its half; the press goes there, where no button is.
  const Vec2 home = onScreen.center();
  const float middle = float(int(mHud->screenSize().x) / 2);
  if ((home.x < middle) != mLeftHalf || !mHud->FreeAt(home)) return;
  mHud->Down(mPointer, home);
  // Past the drag threshold first, so that even a small offset counts as a drag.
  mHud->Move(mPointer, home + Vec2(0, PastDragThreshold(*mScene)));
  mHud->Move(mPointer, home + offset);
  mPress = home;
  mOffset = offset;
  mHeld = true;
}

}  // namespace hf
