// A button: takes a press on its rectangle and clicks when the same pointer is released over it.
//
// Its caption is the first label in its subtree. Listeners are run-time wiring and are not copied
// when a template holding a button is instantiated.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/UiClickEvent.h"

namespace hf {

class UiText;

class UiButton : public ComponentT<UiButton> {
 public:
  UiButton() = default;
  UiButton(const UiButton& other) : ComponentT(other), interactable(other.interactable) {}

  UiClickEvent onClick;      ///< run on each click
  bool interactable = true;  ///< false: still takes presses, never clicks

  /// The caption label (first UiText on the button or below it, inactive ones included), or null.
  UiText* caption() const;
  /// Interactable itself, enabled, and not under a non-interactable canvas group.
  bool IsInteractable() const;
  /// True while a pointer that went down on the button is held over it (for the pressed look).
  bool isPressed() const { return mPressCount > 0; }

 private:
  friend class EventSystem;
  int mPressCount = 0;  ///< pointers holding the button and over it, kept by the event system
};

}  // namespace hf
