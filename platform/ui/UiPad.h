// The on-screen pad: a base image with a knob child whose offset from the pad's centre shows a deflection.
//
// The pad gives the game what a pad controller needs: screen points in the pad's local frame (origin at
// the pad's centre), the pad's size, and the knob's offset. The pad never takes pointers itself; the
// game routes them (a pad is moved under the finger by the screen-half handler).
#pragma once

#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace hf {

class RectTransform;

/// Name of the knob child a pad finds when no knob is set.
inline constexpr const char* kPadKnobName = "Knob";

class UiPad : public ComponentT<UiPad> {
 public:
  Ref<RectTransform> knob;  ///< the knob's rectangle, a child of the pad

  /// Finds the knob child named "Knob" when none is set.
  void Awake() override;
  void OnCloned(const CloneMap& map) override;

  /// The pad's rectangle (on the same object), or null.
  RectTransform* rectTransform() const;
  /// Screen point relative to the pad's centre [reference pixels]; empty when it cannot be converted.
  std::optional<Vec2> ScreenPointToLocal(Vec2 screen) const;
  /// The pad's size [reference pixels].
  Vec2 size() const;
  /// Half the smaller side [reference pixels].
  float radius() const;
  /// Places the knob's pivot at `local` from the pad's centre [reference pixels].
  void SetKnobPosition(Vec2 local);
  /// The knob's pivot offset from the pad's centre [reference pixels]; zero without a knob.
  Vec2 knobPosition() const;
};

}  // namespace hf
