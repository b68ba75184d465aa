/*
 * Computes how a UI root maps reference pixels to the screen, and finds and orders the roots to
 * draw. Screen size comes from the Input service, scale from ScaleFor, and size and placement from
 * both, recomputed on each call. Enabling and disabling keep the scene's CanvasList current, which
 * RootsInDrawOrder then filters and sorts.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/CanvasList.h"

namespace hf {

Vec2 Canvas::ScreenSizeOf(const Scene& scene) {
  if (const Input* input = scene.GetService<Input>()) return Vec2(input->screenSize());
  return Vec2(kDefaultScreenSize);
}

float Canvas::ScaleFor(Vec2 screen, Vec2 reference, float match) {
  // Written as a negated test so that NaN sizes also end up at scale 1.
  if (!(screen.x > 0 && screen.y > 0 && reference.x > 0 && reference.y > 0)) return 1;
  if (!std::isfinite(match)) match = 0;
  match = std::clamp(match, 0.0f, 1.0f);
  const float logWidth = std::log2(screen.x / reference.x);
  const float logHeight = std::log2(screen.y / reference.y);
  // For 3840 x 1080 against 1920 x 1080 the logs are 1 and 0; match 0.5 gives 2^0.5, about 1.41.
  const float scale = std::exp2(logWidth + (logHeight - logWidth) * match);
  return std::isfinite(scale) && scale > 0 ? scale : 1;
}

Vec2 Canvas::screenSize() const { return ScreenSizeOf(scene()); }

float Canvas::scaleFactor() const { return ScaleFor(screenSize(), referenceResolution, matchWidthOrHeight); }

Vec2 Canvas::size() const { return screenSize() / scaleFactor(); }

UiPlacement Canvas::placement() const {
  const Vec2 screen = screenSize();
  const float scale = scaleFactor();
  UiPlacement p;
  p.space = {screen * 0.5f, 0, scale};
  p.size = screen / scale;
  p.pivot = {0.5f, 0.5f};
  return p;
}

void Canvas::OnEnable() { CanvasList::Of(scene()).Add(*this); }

void Canvas::OnDisable() {
  if (CanvasList* list = scene().GetService<CanvasList>()) list->Remove(*this);
}

std::vector<Canvas*> Canvas::RootsInDrawOrder(const Scene& scene) {
  std::vector<Canvas*> out;
  const CanvasList* list = CanvasList::Find(scene);
  if (!list) return out;
  for (Canvas* c : list->canvases()) {
    const GameObject& obj = c->gameObject();
    if (!c->enabled || !obj.activeInHierarchy()) continue;
    // The search starts at the parent because Of would find this canvas itself. It ignores the
    // enabled flag, so a canvas inside a disabled one is left out too.
    if (const GameObject* parent = obj.transform.parent(); parent && Of(*parent)) continue;  // drawn with its outer canvas
    out.push_back(c);
  }
  // A stable sort keeps list order among canvases with equal sortingOrder.
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

Canvas* Canvas::Of(const GameObject& obj) {
  for (const GameObject* o = &obj; o; o = o->transform.parent())
    if (Canvas* c = o->GetComponent<Canvas>()) return c;
  return nullptr;
}

}  // namespace hf
