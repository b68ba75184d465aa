// The UI as the renderer draws it: coloured quads and text runs in screen pixels, back to front.
//
// Built from the scene's canvases each frame the window draws; headless runs never need it.
// Hidden elements, disabled components and anything fully transparent are left out. A bar becomes
// two quads (background, then the fill growing from the left edge).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/ui/ETextAlignment.h"

namespace hf {

class GameObject;
class Scene;

enum class EUiDrawKind : uint8_t { Quad, Text };

struct UiDrawItem {
  EUiDrawKind kind = EUiDrawKind::Quad;
  const GameObject* object = nullptr;  ///< the element drawn; valid until the scene changes
  std::array<Vec2, 4> corners{};       ///< bottom-left, top-left, top-right, bottom-right [screen pixels]
  Colour colour;                       ///< with the canvas groups' alpha applied
  std::string sprite;                  ///< Quad: picture name, empty for a plain rectangle
  std::string text;                    ///< Text: the label's text
  float fontSize = 0;                  ///< Text: line height [screen pixels]
  ETextAlignment alignment = ETextAlignment::Center;
};

/// Every visible UI item of `scene`, in drawing order.
std::vector<UiDrawItem> BuildUiDrawList(const Scene& scene);

}  // namespace hf
