// One raw pointer sample as the shell or a test reports it, before the UI routes it.
#pragma once

#include "platform/core/Math.h"

namespace hf {

/// What happened to a pointer.
enum class EPointerPhase : uint8_t {
  Down,    ///< a finger touched or a mouse button went down
  Move,    ///< a held pointer moved
  Up,      ///< the finger lifted or the button was released
  Cancel,  ///< the system took the pointer away (focus lost): released without a click
};

/// Pointer id of the mouse; touches use their finger index (0, 1, ...).
inline constexpr int kMousePointerId = -1;

struct PointerInput {
  EPointerPhase phase = EPointerPhase::Down;
  int pointerId = kMousePointerId;  ///< mouse or finger
  Vec2 position{0, 0};              ///< [screen pixels from the bottom-left]
};

}  // namespace hf
