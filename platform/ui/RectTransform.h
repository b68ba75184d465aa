// The rectangle of a UI element, laid out inside its parent's rectangle.
//
// Units are reference pixels of the canvas (1920 x 1080 layouts), scaled to the screen by the canvas.
// The anchors are fractions of the parent rectangle; the element's pivot sits at anchoredPosition from
// the anchor reference point (the point of the anchor box at the pivot's fraction); the size is the
// anchor box plus sizeDelta. The local origin is the pivot, so a pad with pivot (0.5, 0.5) has its
// origin at its centre. Screen points are pixels from the bottom-left.
//
// The UI tree is the scene's object tree; the objects' Transform poses are not used by UI elements.
// A parent without a rectangle passes its own parent's rectangle through; a tree without a canvas is
// laid out in screen pixels against the whole screen.
#pragma once

#include <array>
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/ObjectId.h"
#include "platform/core/Math.h"
#include "platform/ui/UiPlacement.h"

namespace hf {

class Canvas;

class RectTransform : public ComponentT<RectTransform> {
 public:
  Vec2 anchorMin{0.5f, 0.5f};       ///< lower-left anchor, fraction of the parent rectangle
  Vec2 anchorMax{0.5f, 0.5f};       ///< upper-right anchor, fraction of the parent rectangle
  Vec2 pivot{0.5f, 0.5f};           ///< local origin, fraction of the own rectangle
  Vec2 sizeDelta{100, 100};         ///< size beyond the anchor box [reference pixels]
  Vec2 anchoredPosition{0, 0};      ///< pivot offset from the anchor reference point [reference pixels]
  float localAngle = 0;             ///< counter-clockwise turn relative to the parent [degrees]

  /// The rectangle in the local frame (origin at the pivot) [reference pixels].
  UiRect rect() const { return placement().rect(); }
  Vec2 size() const { return placement().size; }
  /// Sets sizeDelta so that the rectangle gets `size` with the current anchors.
  void SetSize(Vec2 size);
  /// Frame and rectangle on the screen.
  UiPlacement placement() const;
  /// Placement of the parent rectangle this one is laid out in.
  UiPlacement parentPlacement() const;

  /// Screen point of the pivot [pixels].
  Vec2 screenPosition() const;
  /// Moves the element so that its pivot lies on `screen` (z of a camera's screen point is ignored).
  void SetScreenPosition(Vec2 screen);
  void SetScreenPosition(Vec3 screen) { SetScreenPosition(Vec2(screen)); }
  /// Pivot position in the parent's local frame (origin at the parent's pivot) [reference pixels].
  Vec2 localPosition() const;
  void SetLocalPosition(Vec2 local);
  /// Turn on the screen, counter-clockwise [degrees].
  float screenAngle() const;
  void SetScreenAngle(float degrees);

  /// Screen point to this rectangle's local frame; empty when the frame is degenerate.
  std::optional<Vec2> ScreenPointToLocal(Vec2 screen) const;
  Vec2 LocalPointToScreen(Vec2 local) const;
  /// True when `screen` lies inside the rectangle (edges included).
  bool ContainsScreenPoint(Vec2 screen) const;
  /// Corners on the screen: bottom-left, top-left, top-right, bottom-right [pixels].
  std::array<Vec2, 4> ScreenCorners() const;
  /// Axis-aligned bounds of the corners on the screen [pixels].
  UiRect ScreenRect() const;

  /// Re-parents the object; with keepScreenPosition the pivot stays where it is on the screen,
  /// otherwise the layout values stay and the element moves with its new parent.
  void SetParent(GameObject* parent, bool keepScreenPosition = true);

  /// Placement of any object of a UI tree: a canvas, a rectangle, or a plain object that passes its
  /// parent's placement through.
  static UiPlacement PlacementOf(const GameObject& obj);
  /// Placement of a child laid out with these values inside `parent`.
  UiPlacement PlaceIn(const UiPlacement& parent) const;

 private:
  /// The canvas and rectangle components found on an object, kept while its component count stays: components
  /// are only ever added, so a component found stays the first of its kind. Placing hundreds of indicators
  /// at each fixed step asks for them again and again. A copy sits on another object and looks up anew.
  struct Lookup {
    const GameObject* object = nullptr;
    ObjectId id;
    size_t components = 0;
    const Canvas* canvas = nullptr;
    const RectTransform* rect = nullptr;
    Lookup() = default;
    Lookup(const Lookup&) {}
    Lookup& operator=(const Lookup&) = delete;
  };
  /// `cache`, brought up to date for `obj`.
  static const Lookup& LookUp(Lookup& cache, const GameObject& obj);
  mutable Lookup mOwn;     ///< on the element's own object
  mutable Lookup mParent;  ///< on its parent
};

}  // namespace hf
