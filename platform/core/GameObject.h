// A scene object: name, active flag, transform and components. Owned by its Scene.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ObjectId.h"
#include "platform/core/Transform.h"

namespace hf {

class Scene;

class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag;  ///< free-form label the content gives (e.g. "Player")
  Transform transform{this};

  ObjectId id() const { return mId; }
  Scene& scene() const { return *mScene; }

  bool activeSelf() const { return mActiveSelf; }
  /// Active itself and every ancestor active; templates are never active in the hierarchy.
  bool activeInHierarchy() const { return mActiveInHierarchy; }
  void SetActive(bool active);
  /// True for a template (and anything under one): never stepped, only copied.
  bool isTemplate() const { return mTemplate; }
  /// True once Destroy was asked for (the object goes away at the frame's end).
  bool isDestroying() const { return mDestroyAt >= 0; }
  /// Asks for the memory of the active flags (a hint for a coming step).
  void PrefetchFlags() const { __builtin_prefetch(&mActiveSelf); }

  /// Adds a component built from `args`; Awake/OnEnable run now if the object is active.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  /// First component of type T (or derived), or null.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : mComponents)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  /// First T on this object or below it, depth first; inactive objects only if asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !mActiveSelf) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (GameObject* child : transform.children())
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  /// Every T on this object and below it.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return mComponents; }

  /// Child by name (direct children only), or null.
  GameObject* FindChild(std::string_view childName) const;
  /// Descendant by name, depth first, or null.
  GameObject* FindDescendant(std::string_view childName) const;

 private:
  friend class Scene;
  friend class Transform;
  GameObject(Scene* scene, ObjectId id, std::string name) : name(std::move(name)), mId(id), mScene(scene) {}
  void Attach(std::unique_ptr<Component> c);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !mActiveSelf) return;
    for (const auto& c : mComponents)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (GameObject* child : transform.children()) child->CollectInChildren<T>(out, includeInactive);
  }

  ObjectId mId;
  Scene* mScene;
  std::vector<std::unique_ptr<Component>> mComponents;
  bool mActiveSelf = true;
  bool mActiveInHierarchy = false;
  bool mTemplate = false;
  double mDestroyAt = -1;  ///< scene time at which the object is destroyed, or -1
};

}  // namespace hf
