// Receiver of pointer events: a UI element's component that takes the pointers pressed on its
// rectangle, or the background handler that takes every pointer no element takes.
#pragma once

#include "platform/ui/PointerEventData.h"

namespace hf {

class IPointerHandler {
 public:
  virtual ~IPointerHandler() = default;
  /// The pointer went down.
  virtual void OnPointerDown(const PointerEventData& e) { (void)e; }
  /// The pointer was released (or taken away by the system).
  virtual void OnPointerUp(const PointerEventData& e) { (void)e; }
  /// Once per press, when the pointer first moves the drag threshold away from its press point,
  /// right before the first OnDrag.
  virtual void OnBeginDrag(const PointerEventData& e) { (void)e; }
  /// Each movement of a dragging pointer.
  virtual void OnDrag(const PointerEventData& e) { (void)e; }
};

}  // namespace hf
