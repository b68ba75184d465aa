/*
 * Passes values on to a bar widget and screen points to the object's rect transform, doing nothing
 * when the one needed is absent.
 */
#include "game/props/SimpleBarS.h"

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBar.h"

namespace hf {

void SimpleBarS::OnCloned(const CloneMap& map) {
  const UiBar* target = bar.get();
  if (!target) return;
  // An object outside the copied set is not in the map, so its reference stays.
  auto it = map.find(&target->gameObject());
  if (it != map.end()) bar = it->second->GetComponent<UiBar>();
}

void SimpleBarS::SetValue(float current, float maximum) {
  if (UiBar* b = bar.get()) b->UpdateBar(current, maximum);
}

void SimpleBarS::PlaceAt(Vec3 screenPoint) {
  if (RectTransform* r = gameObject().GetComponent<RectTransform>()) r->SetScreenPosition(screenPoint);
}

}  // namespace hf
