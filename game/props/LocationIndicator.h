// Places a unit's indicator at each fixed step: above the unit while it is on screen (arrow pointing
// down at it), on the screen edge in the unit's direction while it is not (arrow turned toward it).
#pragma once

#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace hf {

class Camera;
class CombatUnit;
class RectTransform;

/// Pixels the off-screen marker is pulled inside the edge it lies on.
inline constexpr float kIndicatorEdgeMargin = 35;
/// Height above the unit's position the marker points at [world units].
inline constexpr float kIndicatorHeight = 1.5f;

class LocationIndicator : public ComponentT<LocationIndicator> {
 public:
  Ref<CombatUnit> TargetToIndicate;            ///< the unit to indicate
  Ref<GameObject> targetTransform;             ///< the target's object, taken at start
  float offScreenPositionOffset = 1;           ///< edge rectangle as a fraction of the half screen
  Vec3 onScreenPositionOffset{0, 0, 0};        ///< from the unit's screen point to the fixed part [pixels]
  Vec3 onScreenPositionOffsetArrow{0, 0, 0};   ///< further offset of the arrow on screen [pixels]
  Ref<RectTransform> UiRotational;             ///< the arrow
  Ref<RectTransform> UiStational;              ///< the fixed part

  /// Takes the target's object.
  void Start() override;
  /// The placement step; a missing target is logged ("Attached to <name>") and nothing is placed.
  void FixedUpdate(float dt) override;
  void OnCloned(const CloneMap& map) override;

  /// Screen point of `obj`'s position raised by 1.5, as the target's director's current camera sees it.
  std::optional<Vec3> WorldToScreen(const GameObject& obj) const;
  /// True strictly inside the screen and strictly between the camera's clip distances.
  bool OnScreen(Vec3 pos) const;
  /// Puts the marker on the screen edge toward `targetPosOnScreen`.
  void UpdateOffScreen(Vec3 targetPosOnScreen);

 private:
  const Camera* ViewCamera() const;
  Vec2 Screen() const;

  bool mReportedMissing = false;  ///< the missing target was logged and has not come back since
};

}  // namespace hf
