// A scene object's transform: local pose relative to its parent, and the world pose derived from it.
#pragma once

#include <vector>

#include "platform/core/Math.h"

namespace hf {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject* owner) : mOwner(owner) {}

  Vec3 localPosition{0, 0, 0};       ///< position in the parent's space [world units]
  Quat localRotation{1, 0, 0, 0};    ///< rotation relative to the parent

  /// World position and rotation.
  Vec3 position() const { return mParent ? ParentedPosition() : localPosition; }
  Quat rotation() const { return mParent ? ParentedRotation() : localRotation; }
  void SetPosition(Vec3 world);
  void SetRotation(Quat world);
  void SetPositionAndRotation(Vec3 world, Quat rot);

  Vec3 right() const { return hf::Rotate(rotation(), kRight); }
  Vec3 up() const { return hf::Rotate(rotation(), kUp); }
  Vec3 forward() const { return hf::Rotate(rotation(), kForward); }

  /// Moves by `delta` in world space (or along the local axes with ESpace::Self).
  void Translate(Vec3 delta, ESpace space = ESpace::World);
  /// Turns by `degrees` about `axis`, the axis in local (Self) or world space.
  void Rotate(Vec3 axis, float degrees, ESpace space = ESpace::Self);
  /// Turns so that forward points at `target`, up toward `worldUp`.
  void LookAt(Vec3 target, Vec3 worldUp = kUp);

  /// Local point to world, and back.
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return hf::Rotate(rotation(), local); }

  GameObject* parent() const { return mParent; }
  /// Parents under `parent` (null: the scene root). With worldPositionStays the world pose is kept,
  /// otherwise the local pose is kept.
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  const std::vector<GameObject*>& children() const { return mChildren; }
  GameObject& gameObject() const { return *mOwner; }

 private:
  Vec3 ParentedPosition() const;
  Quat ParentedRotation() const;
  friend class Scene;
  friend class GameObject;
  GameObject* mOwner;
  GameObject* mParent = nullptr;
  std::vector<GameObject*> mChildren;
};

}  // namespace hf
