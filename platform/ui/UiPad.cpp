/*
 * Translates between screen pixels, the pad's pivot-based frame and the centre-based offsets
 * callers use. Adding or subtracting the rectangle's centre keeps those offsets independent of the
 * pivot. Without the rectangle or knob they need, methods do nothing or return an empty or zero
 * result.
 */
#include "platform/ui/UiPad.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace hf {

void UiPad::Awake() {
  if (knob) return;
  if (GameObject* k = gameObject().FindChild(kPadKnobName)) knob.Reset(k->GetComponent<RectTransform>());
}

void UiPad::OnCloned(const CloneMap& map) {
  RectTransform* k = knob.get();
  if (!k) return;
  // Moves the reference from the template's knob to its copy; a knob outside the map stays as it
  // was.
  if (auto it = map.find(&k->gameObject()); it != map.end()) knob.Reset(it->second->GetComponent<RectTransform>());
}

RectTransform* UiPad::rectTransform() const { return gameObject().GetComponent<RectTransform>(); }

std::optional<Vec2> UiPad::ScreenPointToLocal(Vec2 screen) const {
  const RectTransform* r = rectTransform();
  if (!r) return std::nullopt;
  const UiPlacement p = r->placement();
  const std::optional<Vec2> local = p.space.ToLocal(screen);
  if (!local) return std::nullopt;
  // With pivot (0, 0) and size 200 x 200, local (150, 100) becomes (50, 0).
  return *local - p.rect().center();
}

Vec2 UiPad::size() const {
  const RectTransform* r = rectTransform();
  return r ? r->size() : Vec2(0, 0);
}

float UiPad::radius() const {
  const Vec2 s = size();
  return std::min(s.x, s.y) * 0.5f;
}

void UiPad::SetKnobPosition(Vec2 local) {
  RectTransform* k = knob.get();
  const RectTransform* r = rectTransform();
  if (!k || !r) return;
  k->SetLocalPosition(r->rect().center() + local);
}

Vec2 UiPad::knobPosition() const {
  const RectTransform* k = knob.get();
  const RectTransform* r = rectTransform();
  if (!k || !r) return {0, 0};
  return k->localPosition() - r->rect().center();
}

}  // namespace hf
