// One frame of the world and the HUD: the view camera of the scene, the sky, the static world (terrain,
// buildings, trees, rocks) merged per root object, every active object with a model description drawn
// instanced per model and posed from its animation player, blob shadows, then the UI draw list.
//
// It reads only platform state (transforms, ModelDesc, AnimationPlayer, StaticGeometry, Camera, the UI
// tree); the world's left-handed frame is drawn through the camera's left-handed matrices, so clip space
// comes out as OpenGL's and triangles wound outward by our own right-hand rule face the viewer clockwise.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/core/Result.h"

namespace hf {

class Camera;
class Scene;

struct RenderStats {
  int drawCalls = 0;
  int64_t triangles = 0;
  int models = 0;       ///< model instances drawn
  int culled = 0;       ///< model instances outside the view
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Builds the GL objects; needs a current OpenGL 3.3 core context.
  Status Init();
  /// Draws `scene` into the current framebuffer of `pixels` size.
  RenderStats Draw(const Scene& scene, glm::ivec2 pixels);
  /// Waits until the GPU has drawn everything asked (for frame timing).
  void Finish();
  /// Text drawn over everything for this frame only (the debug overlay), at the top-left.
  void SetOverlay(std::string_view text);
  /// The camera the scene is seen through: the intro flight while it plays, else the enabled camera.
  static const Camera* ViewCamera(const Scene& scene);
  /// The direction sunlight travels (unit length, downward).
  static Vec3 SunDirection();

 private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

}  // namespace hf
