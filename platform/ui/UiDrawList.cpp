/*
 * Flattens the scene's canvases into one list of quads and text runs, walking each root depth
 * first. An object's own items go in before its children's, so what is deeper or later in the tree
 * covers what came earlier. Placement and accumulated alpha travel down as arguments of the
 * recursion, so each object needs only its parent's results and its own components.
 */
#include "platform/ui/UiDrawList.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBar.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace hf {

namespace {

std::array<Vec2, 4> Corners(const UiPlacement& p, UiRect r) {
  return {p.space.ToScreen(r.min), p.space.ToScreen({r.min.x, r.max.y}), p.space.ToScreen(r.max),
          p.space.ToScreen({r.max.x, r.min.y})};
}

// Covers only this object's own groups; those of its ancestors arrive through DrawTree's
// parentAlpha. A NaN or infinite alpha counts as 0, because clamp would let NaN through.
float GroupAlpha(const GameObject& obj) {
  float a = 1;
  for (const auto& c : obj.components())
    if (const auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && g->enabled)
      a *= std::isfinite(g->alpha) ? std::clamp(g->alpha, 0.0f, 1.0f) : 0.0f;
  return a;
}

void AddQuad(std::vector<UiDrawItem>& out, const GameObject& obj, const UiPlacement& p, UiRect r, Colour c,
             float alpha, const std::string& sprite) {
  c.a *= alpha;
  // Negated so that a NaN alpha is dropped along with zero and below.
  if (!(c.a > 0)) return;
  UiDrawItem item;
  item.kind = EUiDrawKind::Quad;
  item.object = &obj;
  item.corners = Corners(p, r);
  item.colour = c;
  item.sprite = sprite;
  out.push_back(std::move(item));
}

void DrawTree(const GameObject& obj, const UiPlacement& parent, float parentAlpha, std::vector<UiDrawItem>& out) {
  if (!obj.activeInHierarchy()) return;
  const float alpha = parentAlpha * GroupAlpha(obj);
  UiPlacement here = parent;
  // An object with neither component draws nothing itself, but passes its parent's frame on to its
  // children.
  const bool placed = obj.GetComponent<Canvas>() || obj.GetComponent<RectTransform>();
  if (const Canvas* canvas = obj.GetComponent<Canvas>()) {
    here = canvas->placement();
  } else if (const RectTransform* rt = obj.GetComponent<RectTransform>()) {
    here = rt->PlaceIn(parent);
  }

  if (placed && alpha > 0) {
    const UiRect r = here.rect();
    for (const auto& c : obj.components()) {
      if (!c->enabled) continue;
      if (const auto* image = dynamic_cast<const UiImage*>(c.get())) {
        AddQuad(out, obj, here, r, image->colour, alpha, image->sprite);
      } else if (const auto* bar = dynamic_cast<const UiBar*>(c.get())) {
        static const std::string kNoSprite;
        AddQuad(out, obj, here, r, bar->backgroundColour, alpha, kNoSprite);
        const float f = bar->fraction();
        // From x = -50 to 50 with a fraction of 0.25, the fill ends at -50 + 100 * 0.25 = -25.
        if (f > 0) AddQuad(out, obj, here, {r.min, {r.min.x + r.width() * f, r.max.y}}, bar->fillColour, alpha, kNoSprite);
      } else if (const auto* label = dynamic_cast<const UiText*>(c.get())) {
        Colour colour = label->colour;
        colour.a *= alpha;
        if (!(colour.a > 0) || label->text.empty()) continue;
        UiDrawItem item;
        item.kind = EUiDrawKind::Text;
        item.object = &obj;
        item.corners = Corners(here, r);
        item.colour = colour;
        item.text = label->text;
        // The corners are already in screen pixels, so the size needs the same scale: 36 at scale
        // 0.5 gives 18.
        item.fontSize = label->fontSize * here.space.scale;
        item.alignment = label->alignment;
        out.push_back(std::move(item));
      }
    }
  }
  for (const GameObject* child : obj.transform.children()) DrawTree(*child, here, alpha, out);
}

}  // namespace

std::vector<UiDrawItem> BuildUiDrawList(const Scene& scene) {
  std::vector<UiDrawItem> out;
  for (const Canvas* canvas : Canvas::RootsInDrawOrder(scene)) {
    const GameObject& root = canvas->gameObject();
    // The walk starts at the root, so groups above it are folded in here; DrawTree multiplies in
    // the root's own.
    const float above = root.transform.parent() ? CanvasGroup::AlphaOf(*root.transform.parent()) : 1.0f;
    DrawTree(root, canvas->placement(), above, out);
  }
  return out;
}

}  // namespace hf
