// A per-scene engine service (physics world, navigation crowd, audio mixer...) stepped by the scene.
#pragma once

namespace hf {

class Scene;
class GameObject;

class SceneService {
 public:
  virtual ~SceneService() = default;
  /// After the components' fixed steps, at the fixed rate (physics and trigger contacts).
  virtual void FixedStep(Scene& scene, float dt) { (void)scene; (void)dt; }
  /// After the components' frame steps, once per frame (navigation, audio).
  virtual void FrameStep(Scene& scene, float dt) { (void)scene; (void)dt; }
  /// Lower runs first within each step.
  virtual int order() const { return 0; }
};

}  // namespace hf
