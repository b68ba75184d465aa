// The canvases of one scene that are active, kept as they are enabled and disabled, so hit tests and
// the draw list need not search the whole scene.
#pragma once

#include <climits>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/SceneService.h"

namespace hf {

class Canvas;

class CanvasList : public SceneService {
 public:
  /// The scene's list, made on first use.
  static CanvasList& Of(Scene& scene);
  /// The scene's list, or null when no canvas was ever enabled in it.
  static const CanvasList* Find(const Scene& scene);

  void Add(Canvas& canvas);
  void Remove(const Canvas& canvas);
  /// Live canvases in the order they were enabled.
  std::vector<Canvas*> canvases() const;

  /// Last, so adding the list while the scene steps its services never reorders the others.
  int order() const override { return INT_MAX; }

 private:
  std::vector<Ref<Canvas>> mCanvases;
};

}  // namespace hf
