/*
 * Computes where a UI rectangle lies on the screen. placement() asks for the parent's placement,
 * which asks its own parent in turn until a canvas or the bare screen ends the climb; PlaceIn then
 * lays out one level at a time on the way back. The setters run the same arithmetic backwards and
 * store only layout values, so what they set holds for the current anchors, pivot and parent and
 * shifts when those change.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"

namespace hf {

namespace {

/// Lower-left and upper-right corners of the anchor box in the parent's local frame.
UiRect AnchorBox(const UiPlacement& parent, Vec2 anchorMin, Vec2 anchorMax) {
  const UiRect r = parent.rect();
  // Anchors count from the rectangle's corner, not from the local origin. For a parent 200 wide
  // with pivot 0.5, r.min.x is -100, so an anchor of 0.75 lies at 50.
  return {r.min + anchorMin * parent.size, r.min + anchorMax * parent.size};
}

/// The whole screen in pixels: the frame of a tree that has no canvas.
UiPlacement ScreenPlacement(const Scene& scene) {
  UiPlacement p;
  p.space = {{0, 0}, 0, 1};
  p.size = Canvas::ScreenSizeOf(scene);
  // A pivot at the lower-left corner makes local points equal to screen pixels.
  p.pivot = {0, 0};
  return p;
}

}  // namespace

UiPlacement RectTransform::PlacementOf(const GameObject& obj) {
  if (const Canvas* c = obj.GetComponent<Canvas>()) return c->placement();
  if (const RectTransform* r = obj.GetComponent<RectTransform>()) return r->placement();
  if (const GameObject* parent = obj.transform.parent()) return PlacementOf(*parent);
  return ScreenPlacement(obj.scene());
}

const RectTransform::Lookup& RectTransform::LookUp(Lookup& cache, const GameObject& obj) {
  // The id is compared as well as the address because a new object can be created where a
  // destroyed one was. The count catches components added since the last lookup.
  if (cache.object != &obj || cache.id != obj.id() || cache.components != obj.components().size()) {
    cache.object = &obj;
    cache.id = obj.id();
    cache.components = obj.components().size();
    cache.canvas = obj.GetComponent<Canvas>();
    cache.rect = obj.GetComponent<RectTransform>();
  }
  return cache;
}

UiPlacement RectTransform::PlaceIn(const UiPlacement& parent) const {
  const UiRect box = AnchorBox(parent, anchorMin, anchorMax);
  const Vec2 boxSize = box.size();
  UiPlacement p;
  // A negative sizeDelta insets the element: a box 300 wide with -40 gives 260. With -400 the
  // width stops at 0 rather than turning inside out.
  p.size = glm::max(boxSize + sizeDelta, Vec2(0, 0));
  p.pivot = pivot;
  // With a box from -100 to 100, pivot 0.25 and an offset of 10, the pivot lands at -100 + 50 + 10
  // = -40 in the parent's frame.
  const Vec2 local = box.min + boxSize * pivot + anchoredPosition;
  // Angles add up down the tree, in radians here but in degrees in localAngle. The scale is
  // inherited unchanged.
  p.space = {parent.space.ToScreen(local), parent.space.angle + localAngle * kDegToRad, parent.space.scale};
  return p;
}

UiPlacement RectTransform::parentPlacement() const {
  // PlacementOf on the parent, with the parent's components looked up once.
  const GameObject* parent = gameObject().transform.parent();
  if (!parent) return ScreenPlacement(scene());
  const Lookup& found = LookUp(mParent, *parent);
  if (found.canvas) return found.canvas->placement();
  if (found.rect) return found.rect->placement();
  return PlacementOf(*parent);
}

UiPlacement RectTransform::placement() const {
  // A canvas on the same object overrides the rectangle's own layout values.
  if (const Canvas* c = LookUp(mOwn, gameObject()).canvas) return c->placement();
  return PlaceIn(parentPlacement());
}

void RectTransform::SetSize(Vec2 size) {
  const UiPlacement parent = parentPlacement();
  // Negative when the anchor box is larger than the wanted size: 260 in a box of 300 stores -40.
  sizeDelta = size - AnchorBox(parent, anchorMin, anchorMax).size();
}

Vec2 RectTransform::screenPosition() const { return placement().space.origin; }

Vec2 RectTransform::localPosition() const {
  const UiPlacement parent = parentPlacement();
  const UiRect box = AnchorBox(parent, anchorMin, anchorMax);
  return box.min + box.size() * pivot + anchoredPosition;
}

void RectTransform::SetLocalPosition(Vec2 local) {
  const UiPlacement parent = parentPlacement();
  const UiRect box = AnchorBox(parent, anchorMin, anchorMax);
  anchoredPosition = local - (box.min + box.size() * pivot);
}

void RectTransform::SetScreenPosition(Vec2 screen) {
  const UiPlacement parent = parentPlacement();
  const std::optional<Vec2> local = parent.space.ToLocal(screen);
  if (!local) return;  // a degenerate parent frame has no point to go to
  const UiRect box = AnchorBox(parent, anchorMin, anchorMax);
  anchoredPosition = *local - (box.min + box.size() * pivot);
}

float RectTransform::screenAngle() const { return placement().space.angle * kRadToDeg; }

void RectTransform::SetScreenAngle(float degrees) {
  // Only the difference is stored: under a parent turned by 30 degrees, asking for 90 gives a
  // localAngle of 60.
  localAngle = degrees - parentPlacement().space.angle * kRadToDeg;
}

std::optional<Vec2> RectTransform::ScreenPointToLocal(Vec2 screen) const { return placement().space.ToLocal(screen); }

Vec2 RectTransform::LocalPointToScreen(Vec2 local) const { return placement().space.ToScreen(local); }

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  const UiPlacement p = placement();
  const std::optional<Vec2> local = p.space.ToLocal(screen);
  return local && p.rect().Contains(*local);
}

std::array<Vec2, 4> RectTransform::ScreenCorners() const {
  const UiPlacement p = placement();
  const UiRect r = p.rect();
  return {p.space.ToScreen(r.min), p.space.ToScreen({r.min.x, r.max.y}), p.space.ToScreen(r.max),
          p.space.ToScreen({r.max.x, r.min.y})};
}

UiRect RectTransform::ScreenRect() const {
  const std::array<Vec2, 4> c = ScreenCorners();
  // Starting from a corner instead of zero keeps the screen origin out of the bounds.
  UiRect out{c[0], c[0]};
  for (const Vec2& v : c) {
    out.min = glm::min(out.min, v);
    out.max = glm::max(out.max, v);
  }
  return out;
}

void RectTransform::SetParent(GameObject* parent, bool keepScreenPosition) {
  // Both are read before the parent changes, since they depend on the whole chain above.
  const Vec2 screen = screenPosition();
  const float angle = screenAngle();
  gameObject().transform.SetParent(parent, false);
  // Size is not preserved: sizeDelta stays, so a stretched element takes on the new parent's
  // dimensions and scale.
  if (keepScreenPosition) {
    SetScreenPosition(screen);
    SetScreenAngle(angle);
  }
}

}  // namespace hf
