/*
 * Climbs from an object through its parents and combines the enabled canvas groups on the way:
 * their alphas multiply, while one group that turns off clicks or raycasts settles the answer for
 * everything below it, whatever the nearer groups say.
 */
#include "platform/ui/CanvasGroup.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"

namespace hf {

namespace {

/// Group alpha as drawn: out-of-range and invalid values are clamped.
float ClampAlpha(float a) { return std::isfinite(a) ? std::clamp(a, 0.0f, 1.0f) : 0.0f; }

}  // namespace

float CanvasGroup::AlphaOf(const GameObject& obj) {
  // Each factor is clamped before it is multiplied, so a group at 2 above one at 0.5 gives 0.5,
  // not 1.
  float a = 1;
  for (const GameObject* o = &obj; o; o = o->transform.parent())
    for (const auto& c : o->components())
      if (const auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && g->enabled) a *= ClampAlpha(g->alpha);
  return a;
}

bool CanvasGroup::InteractableAt(const GameObject& obj) {
  for (const GameObject* o = &obj; o; o = o->transform.parent())
    for (const auto& c : o->components())
      if (const auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && g->enabled && !g->interactable) return false;
  return true;
}

bool CanvasGroup::BlocksRaycastsAt(const GameObject& obj) {
  for (const GameObject* o = &obj; o; o = o->transform.parent())
    for (const auto& c : o->components())
      if (const auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && g->enabled && !g->blocksRaycasts)
        return false;
  return true;
}

}  // namespace hf
