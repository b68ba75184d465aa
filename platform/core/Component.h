// Component base: behaviour attached to a scene object, stepped by the scene.
#pragma once

#include <memory>
#include <unordered_map>

#include "platform/core/ObjectId.h"

namespace hf {

class GameObject;
class Scene;
class Transform;

/// Maps template objects to their copies during Instantiate, so copies can re-point
/// references that pointed inside the template.
using CloneMap = std::unordered_map<const GameObject*, GameObject*>;

class Component {
 public:
  Component() = default;
  Component(const Component& other) : enabled(other.enabled) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject& gameObject() const { return *mOwner; }
  Transform& transform() const;
  Scene& scene() const;

  /// Once, when the object is first active in the scene (also right after Instantiate).
  virtual void Awake() {}
  /// Each time the object becomes active in the hierarchy, and after Awake.
  virtual void OnEnable() {}
  /// Each time the object stops being active in the hierarchy, and before destruction.
  virtual void OnDisable() {}
  /// Once, before the first frame step.
  virtual void Start() {}
  /// Every frame while active; `dt` is the frame time in seconds.
  virtual void Update(float dt) { (void)dt; }
  /// At the fixed rate while active; `dt` is the fixed step in seconds.
  virtual void FixedUpdate(float dt) { (void)dt; }
  /// Another collider began to overlap a trigger on this object.
  virtual void OnTriggerEnter(GameObject& other) { (void)other; }
  /// The object is being destroyed.
  virtual void OnDestroy() {}
  /// Deep copy for Instantiate.
  virtual std::unique_ptr<Component> Clone() const = 0;
  /// Called on each copy after the whole template tree is copied.
  virtual void OnCloned(const CloneMap& map) { (void)map; }

  bool enabled = true;  ///< a disabled component is not stepped
  bool started() const { return mStarted; }

 private:
  friend class Scene;
  friend class GameObject;
  GameObject* mOwner = nullptr;
  bool mStarted = false;
  bool mAwoken = false;
  bool mStartQueued = false;
};

/// Base that supplies Clone() through the derived class's copy constructor.
template <class Derived>
class ComponentT : public Component {
 public:
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace hf
