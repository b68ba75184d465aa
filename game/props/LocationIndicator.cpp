/*
 * Places a marker over its target, or on the screen edge toward it, at every fixed step. Start
 * takes the target's object from the unit, FixedUpdate projects it through the camera of that
 * unit's director, and OnScreen decides between direct placement and UpdateOffScreen.
 */
#include "game/props/LocationIndicator.h"

#include <cmath>

#include "game/units/CombatUnit.h"
#include "game/units/UnitDirector.h"
#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace hf {

// The target unit must be set before this runs, because FixedUpdate follows only the object stored
// here.
void LocationIndicator::Start() {
  if (CombatUnit* target = TargetToIndicate.get()) targetTransform = target->gameObject();
}

void LocationIndicator::OnCloned(const CloneMap& map) {
  for (Ref<RectTransform>* ref : {&UiRotational, &UiStational}) {
    RectTransform* target = ref->get();
    if (!target) continue;
    auto it = map.find(&target->gameObject());
    if (it != map.end()) *ref = it->second->GetComponent<RectTransform>();
  }
}

const Camera* LocationIndicator::ViewCamera() const {
  const CombatUnit* target = TargetToIndicate.get();
  const UnitDirector* director = target ? target->canvasUI.get() : nullptr;
  return director ? director->GetMainCam() : nullptr;
}

Vec2 LocationIndicator::Screen() const { return Canvas::ScreenSizeOf(scene()); }

std::optional<Vec3> LocationIndicator::WorldToScreen(const GameObject& obj) const {
  const Camera* cam = ViewCamera();
  if (!cam) return std::nullopt;
  return cam->WorldToScreenPoint(obj.transform.position() + kUp * kIndicatorHeight, Screen());
}

// A point past the far plane or nearer than the near plane counts as off screen, even when its x
// and y lie inside.
bool LocationIndicator::OnScreen(Vec3 pos) const {
  const Camera* cam = ViewCamera();
  const Vec2 screen = Screen();
  return cam && pos.x > 0 && pos.x < screen.x && pos.y > 0 && pos.y < screen.y && pos.z > cam->nearClip &&
         pos.z < cam->farClip;
}

void LocationIndicator::FixedUpdate(float dt) {
  (void)dt;
  const GameObject* target = targetTransform.get();
  if (!target) {
    // Once per loss of the target, not at every step: the marker stays where it was last placed.
    if (!mReportedMissing) Log::Warning("Attached to ", gameObject().name);
    mReportedMissing = true;
    return;
  }
  mReportedMissing = false;
  const std::optional<Vec3> p = WorldToScreen(*target);
  if (!p) return;
  if (OnScreen(*p)) {
    if (RectTransform* arrow = UiRotational.get()) {
      arrow->localAngle = 180;
      arrow->SetScreenPosition(*p + onScreenPositionOffset + onScreenPositionOffsetArrow);
    }
    if (RectTransform* fixedPart = UiStational.get()) fixedPart->SetScreenPosition(*p + onScreenPositionOffset);
  } else {
    UpdateOffScreen(*p);
  }
}

void LocationIndicator::UpdateOffScreen(Vec3 p) {
  const Vec2 screen = Screen();
  const float cx = screen.x * 0.5f, cy = screen.y * 0.5f;
  float dx = p.x - cx, dy = p.y - cy;
  // Behind the camera the projection is mirrored through the centre, so the direction is flipped
  // back.
  if (p.z < 0) {
    dx = -dx;
    dy = -dy;
  }
  // Measured from straight up, counterclockwise: a target directly to the right gives -90 degrees.
  const float theta = std::atan2(dy, dx) - 1.5707964f;
  const float co = std::cos(theta), si = std::sin(theta);
  const float m = co / si;
  const float bx = cx * offScreenPositionOffset, by = cy * offScreenPositionOffset;
  // Follows the ray from the centre to the top or bottom edge. For a target up and right at 45
  // degrees, theta is -45 degrees and m is -1, so x = by. With bx = 900 and by = 500 that is 500,
  // within the sides, and the marker sits at the top.
  float x = co > 0 ? -by / m : by / m;
  float y;
  // The ray leaves through a side first, so x is fixed there and y is recomputed from the slope.
  if (x > bx) {
    x = bx - kIndicatorEdgeMargin;
    y = -bx * m;
  } else if (x < -bx) {
    x = kIndicatorEdgeMargin - bx;
    y = bx * m;
  } else {
    y = co > 0 ? by - kIndicatorEdgeMargin : kIndicatorEdgeMargin - by;
  }
  const Vec2 at(cx + x, cy + y);
  if (RectTransform* fixedPart = UiStational.get()) fixedPart->SetScreenPosition(at);
  if (RectTransform* arrow = UiRotational.get()) {
    arrow->SetScreenPosition(at);
    arrow->SetScreenAngle(theta * 57.29578f);
  }
}

}  // namespace hf
