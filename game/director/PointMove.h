// An on-screen pad: a rectangle with a knob child whose offset from the pad's centre is the deflection.
// The director moves the pad under the finger, hands it the drags and releases it.
#pragma once

#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace hf {

class RectTransform;
struct PointerEventData;

class PointMove : public ComponentT<PointMove> {
 public:
  Ref<RectTransform> imgMove;        ///< the knob, anchored at the pad's centre
  Vec3 v3imgMovePosition{0, 0, 0};   ///< the knob's screen position at start
  Vec3 firstPosition{0, 0, 0};       ///< the pad's screen position at start: its home
  float x = 0;                       ///< the knob's last horizontal offset [reference pixels]
  float y = 0;                       ///< the knob's last vertical offset [reference pixels]
  Ref<RectTransform> rectTransform;  ///< the pad's own rectangle, taken at start

  /// x over the pad's width × 0.5: -0.25 to 0.25.
  float XW() const;
  /// y over the pad's height × 0.5: -0.25 to 0.25.
  float YW() const;
  /// Always (XW, YW).
  std::optional<Vec2> VectorXY() const { return Vec2(XW(), YW()); }

  /// Moves the knob after the pointer, clamped to the pad's rectangle on each axis.
  void OnDrag(const PointerEventData& e);
  /// Keeps nothing.
  void OnPointerDown(const PointerEventData& e);
  /// Puts the knob at the centre and the pad back home; x and y keep their last values.
  void OnPointerUp(const PointerEventData* e);
  /// Puts the pad's centre on a screen point.
  void MoveTo(Vec2 screen);

  void Start() override;
  void OnCloned(const CloneMap& map) override;

 private:
  RectTransform* Rect() const;
};

}  // namespace hf
