/*
 * Switches objects on and off, takes ownership of new components and searches the child tree by
 * name, leaving activation and callbacks to the scene.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Scene.h"

namespace hf {

void GameObject::SetActive(bool active) {
  if (mActiveSelf == active) return;
  mActiveSelf = active;
  // A root has no parent to hold it back, so its own flag decides.
  GameObject* parent = transform.parent();
  mScene->RefreshActive(*this, parent ? parent->activeInHierarchy() : true);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  // The back pointers must be set before the scene hears of the component, whose accessors
  // dereference them.
  c->mOwner = this;
  c->mTransform = &transform;
  c->mScene = mScene;
  Component& ref = *c;
  mComponents.push_back(std::move(c));
  mScene->OnComponentAttached(*this, ref);
}

GameObject* GameObject::FindChild(std::string_view childName) const {
  for (GameObject* c : transform.children())
    if (c->name == childName) return c;
  return nullptr;
}

GameObject* GameObject::FindDescendant(std::string_view childName) const {
  for (GameObject* c : transform.children()) {
    if (c->name == childName) return c;
    if (GameObject* d = c->FindDescendant(childName)) return d;
  }
  return nullptr;
}

}  // namespace hf
