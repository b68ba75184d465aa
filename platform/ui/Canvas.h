// The root of a screen-space UI tree: lays its elements out against a reference resolution and
// scales them to the real screen, as a phone game's canvas scaler does with "scale with screen size".
//
// The scale factor blends the width and height ratios in log space: 2^lerp(log2(w/refW), log2(h/refH), match),
// so match 0 keeps the reference width across the screen, match 1 the reference height.
// The canvas rectangle covers the whole screen; its pivot is the screen centre.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/UiPlacement.h"

namespace hf {

/// Reference resolution the layouts are written for [reference pixels].
inline constexpr Vec2 kReferenceResolution{1920, 1080};

class Canvas : public ComponentT<Canvas> {
 public:
  Vec2 referenceResolution = kReferenceResolution;  ///< [reference pixels]
  float matchWidthOrHeight = 0.5f;                   ///< 0 = match width, 1 = match height
  int sortingOrder = 0;                              ///< higher canvases are drawn and hit in front

  /// Joins and leaves the scene's canvas list.
  void OnEnable() override;
  void OnDisable() override;

  /// The real screen size [pixels]: the scene's Input service, else 1920 x 1080.
  Vec2 screenSize() const;
  /// Screen pixels per reference pixel.
  float scaleFactor() const;
  /// The canvas rectangle's size [reference pixels].
  Vec2 size() const;
  /// The canvas frame and rectangle (the whole screen).
  UiPlacement placement() const;

  /// Screen size of `scene` [pixels] (see screenSize).
  static Vec2 ScreenSizeOf(const Scene& scene);
  /// Scale factor for a screen and reference size; 1 when either is not positive.
  static float ScaleFor(Vec2 screen, Vec2 reference, float match);
  /// The nearest canvas on `obj` or above it, or null.
  static Canvas* Of(const GameObject& obj);
  /// Active, enabled canvases of `scene` that are not inside another canvas, back to front:
  /// by sortingOrder, then in the order they were enabled.
  static std::vector<Canvas*> RootsInDrawOrder(const Scene& scene);
};

}  // namespace hf
