// Component base: behaviour attached to a scene object, stepped by the scene.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>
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
  Transform& transform() const { return *mTransform; }
  Scene& scene() const { return *mScene; }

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
  /// Memory hints for the coming step: asks for what the step will read, and changes nothing. For classes
  /// that override it, the scene calls passes 0 to kPrefetchPasses - 1 a few components ahead of the step,
  /// each nearer to it than the one before (the first components of a list miss some). Pass 0 should read
  /// only the component's first cache line, each later pass what the earlier ones asked for; anything else
  /// waits for memory. Weak references may be stale: read through one only after checking it.
  virtual void PrefetchStep(int pass) const { (void)pass; }
  static constexpr int kPrefetchPasses = 3;

  bool enabled = true;  ///< a disabled component is not stepped
  bool started() const { return mStarted; }

  /// Steps a class overrides; the scene calls only those.
  enum EStep : uint8_t { kStepUpdate = 1, kStepFixedUpdate = 2, kStepAll = 3, kStepPrefetch = 4 };

 protected:
  uint8_t mSteps = kStepAll;                 ///< steps declared by ComponentT, valid for mStepsOf
  const std::type_info* mStepsOf = nullptr;  ///< the class they were declared for

 private:
  friend class Scene;
  friend class GameObject;
  /// The steps the scene must call: a class below the one that declared them may override more.
  uint8_t StepsToCall() const { return mStepsOf && typeid(*this) == *mStepsOf ? mSteps : uint8_t(kStepAll); }
  GameObject* mOwner = nullptr;
  Transform* mTransform = nullptr;  ///< the owner's, kept here so the accessor needs no call
  Scene* mScene = nullptr;          ///< the owner's, kept here so asking for it does not read the owner
  bool mStarted = false;
  bool mAwoken = false;
  bool mStartQueued = false;
};

/// Base that supplies Clone() through the derived class's copy constructor, and tells the scene which
/// steps (and memory hints) the derived class overrides so it never calls the empty ones.
template <class Derived>
class ComponentT : public Component {
 public:
  ComponentT() { DeclareSteps(); }
  ComponentT(const ComponentT& other) : Component(other) { DeclareSteps(); }
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }

 private:
  void DeclareSteps() {
    constexpr bool update = !std::is_same_v<decltype(&Derived::Update), void (Component::*)(float)>;
    constexpr bool fixed = !std::is_same_v<decltype(&Derived::FixedUpdate), void (Component::*)(float)>;
    constexpr bool hints = !std::is_same_v<decltype(&Derived::PrefetchStep), void (Component::*)(int) const>;
    mSteps = uint8_t((update ? kStepUpdate : 0) | (fixed ? kStepFixedUpdate : 0) | (hints ? kStepPrefetch : 0));
    mStepsOf = &typeid(Derived);
  }
};

}  // namespace hf
