/*
 * Turns pointer positions into a knob offset that callers read as a fraction of the pad's size.
 * Start records the home position that OnPointerUp restores, so it must run before the first
 * release. OnDrag stores the clamped offset, which XW and YW scale on demand.
 */
#include "game/director/PointMove.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"

namespace hf {

// Looks the component up while the cached reference is empty, as before Start; the result can
// still be null.
RectTransform* PointMove::Rect() const {
  if (RectTransform* r = rectTransform.get()) return r;
  return gameObject().GetComponent<RectTransform>();
}

void PointMove::Start() {
  RectTransform* own = gameObject().GetComponent<RectTransform>();
  rectTransform = own;
  if (const RectTransform* knob = imgMove.get()) v3imgMovePosition = Vec3(knob->screenPosition(), 0);
  if (own) firstPosition = Vec3(own->screenPosition(), 0);
}

void PointMove::OnCloned(const CloneMap& map) {
  for (Ref<RectTransform>* ref : {&imgMove, &rectTransform}) {
    RectTransform* target = ref->get();
    if (!target) continue;
    auto it = map.find(&target->gameObject());
    // A target absent from the map keeps its old reference.
    if (it != map.end()) *ref = it->second->GetComponent<RectTransform>();
  }
}

float PointMove::XW() const {
  const RectTransform* r = Rect();
  const float width = r ? r->size().x : 0.0f;
  // Width 200 and x = 100 give 100 / 200 * 0.5 = 0.25; a missing or zero-width rectangle gives 0.
  return width > 0 ? x / width * 0.5f : 0.0f;
}

float PointMove::YW() const {
  const RectTransform* r = Rect();
  const float height = r ? r->size().y : 0.0f;
  return height > 0 ? y / height * 0.5f : 0.0f;
}

void PointMove::OnDrag(const PointerEventData& e) {
  const RectTransform* r = Rect();
  if (!r) return;
  const std::optional<Vec2> local = r->ScreenPointToLocal(e.position);
  if (!local) return;
  const Vec2 half = r->size() * 0.5f;
  // Each axis is clamped alone, so corners are reachable: on a 200 by 100 pad, (150, -70) becomes
  // (100, -50).
  x = std::clamp(local->x, -half.x, half.x);
  y = std::clamp(local->y, -half.y, half.y);
  if (RectTransform* knob = imgMove.get()) knob->anchoredPosition = Vec2(x, y);
}

void PointMove::OnPointerDown(const PointerEventData& e) {
  if (const RectTransform* r = Rect()) (void)r->ScreenPointToLocal(e.position);
}

void PointMove::OnPointerUp(const PointerEventData* e) {
  (void)e;
  if (RectTransform* knob = imgMove.get()) knob->anchoredPosition = Vec2(0, 0);
  if (RectTransform* r = Rect()) r->SetScreenPosition(Vec2(firstPosition));
}

void PointMove::MoveTo(Vec2 screen) {
  if (RectTransform* r = Rect()) r->SetScreenPosition(screen);
}

}  // namespace hf
