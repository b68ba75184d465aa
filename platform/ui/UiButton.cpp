/*
 * Answers each query from the object's present state; the button keeps no copy of its label or
 * group state.
 */
#include "platform/ui/UiButton.h"

#include "platform/core/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiText.h"

namespace hf {

UiText* UiButton::caption() const { return gameObject().GetComponentInChildren<UiText>(true); }

bool UiButton::IsInteractable() const {
  return interactable && enabled && CanvasGroup::InteractableAt(gameObject());
}

}  // namespace hf
