/*
 * Keeps a scene's canvases in the order they were added, through references that can go empty:
 * reading skips the empty ones, and the next add or remove erases them.
 */
#include "platform/ui/CanvasList.h"

#include <algorithm>

#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"

namespace hf {

CanvasList& CanvasList::Of(Scene& scene) {
  if (CanvasList* list = scene.GetService<CanvasList>()) return *list;
  return scene.AddService<CanvasList>();
}

const CanvasList* CanvasList::Find(const Scene& scene) { return scene.GetService<CanvasList>(); }

void CanvasList::Add(Canvas& canvas) {
  // Removing first keeps a canvas from being listed twice; one that is added again moves to the
  // end.
  Remove(canvas);
  mCanvases.emplace_back(&canvas);
}

void CanvasList::Remove(const Canvas& canvas) {
  mCanvases.erase(std::remove_if(mCanvases.begin(), mCanvases.end(),
                                 [&](const Ref<Canvas>& r) { return !r || r.get() == &canvas; }),
                  mCanvases.end());
}

std::vector<Canvas*> CanvasList::canvases() const {
  std::vector<Canvas*> out;
  out.reserve(mCanvases.size());
  for (const Ref<Canvas>& r : mCanvases)
    if (Canvas* c = r.get()) out.push_back(c);
  return out;
}

}  // namespace hf
