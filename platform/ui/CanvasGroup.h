// Opacity and input switches for a whole UI subtree (a panel that fades, a group of buttons).
//
// An element's drawn alpha is its own colour alpha times the alpha of every canvas group on its object
// and above it. A group that does not block raycasts lets pointers through to what lies behind its
// subtree; a group that is not interactable keeps the buttons below it from clicking.
#pragma once

#include "platform/core/Component.h"

namespace hf {

class CanvasGroup : public ComponentT<CanvasGroup> {
 public:
  float alpha = 1;             ///< 0 transparent to 1 opaque
  bool interactable = true;    ///< buttons below may click
  bool blocksRaycasts = true;  ///< the subtree can take pointers

  /// Product of the alphas of the enabled groups on `obj` and its ancestors, clamped to [0, 1].
  static float AlphaOf(const GameObject& obj);
  /// False when an enabled group on `obj` or above it is not interactable.
  static bool InteractableAt(const GameObject& obj);
  /// False when an enabled group on `obj` or above it does not block raycasts.
  static bool BlocksRaycastsAt(const GameObject& obj);
};

}  // namespace hf
