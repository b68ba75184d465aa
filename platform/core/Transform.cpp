/*
 * Derives world poses by climbing the parent chain and turns world-space edits back into local
 * ones. Only the local pose is stored, so a world query recomputes through the ancestors up to the
 * root, and moving a parent carries its children along without touching them.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace hf {

Vec3 Transform::ParentedPosition() const {
  const Transform& p = mParent->transform;
  return p.position() + hf::Rotate(p.rotation(), localPosition);
}

Quat Transform::ParentedRotation() const {
  return mParent->transform.rotation() * localRotation;
}

void Transform::SetPosition(Vec3 world) {
  if (!mParent) {
    localPosition = world;
    return;
  }
  const Transform& p = mParent->transform;
  // Undoes the parent's pose in reverse: its position comes off first, then its rotation. With an
  // unrotated parent at (10, 0, 0), world (12, 0, 0) is stored as (2, 0, 0).
  localPosition = hf::Rotate(glm::inverse(p.rotation()), world - p.position());
}

void Transform::SetRotation(Quat world) {
  localRotation = mParent ? glm::inverse(mParent->transform.rotation()) * world : world;
}

void Transform::SetPositionAndRotation(Vec3 world, Quat rot) {
  SetPosition(world);
  SetRotation(rot);
}

void Transform::Translate(Vec3 delta, ESpace space) {
  SetPosition(position() + (space == ESpace::World ? delta : TransformDirection(delta)));
}

void Transform::Rotate(Vec3 axis, float degrees, ESpace space) {
  SetRotation(RotateAbout(rotation(), axis, degrees, space));
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
  const Vec3 dir = target - position();
  if (glm::length(dir) <= 1e-9f) return;
  SetRotation(LookRotation(dir, worldUp));
}

Vec3 Transform::TransformPoint(Vec3 local) const { return position() + hf::Rotate(rotation(), local); }

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  return hf::Rotate(glm::inverse(rotation()), world - position());
}

void Transform::SetParent(GameObject* parent, bool worldPositionStays) {
  if (parent == mParent) return;
  // The climb starts at the new parent itself, so parenting an object to itself is refused too. A
  // cycle would make position() recurse without end.
  for (GameObject* p = parent; p; p = p->transform.mParent) {
    if (p == mOwner) {
      Log::Error("SetParent: '", mOwner->name, "' cannot be parented under its own descendant '", parent->name, "'");
      return;
    }
  }
  // Read before mParent changes, because both are worked out through the old parent.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  if (mParent) {
    auto& siblings = mParent->transform.mChildren;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), mOwner), siblings.end());
  }
  mParent = parent;
  if (parent) parent->transform.mChildren.push_back(mOwner);
  if (worldPositionStays) SetPositionAndRotation(worldPos, worldRot);
  mOwner->scene().RefreshActive(*mOwner, parent ? parent->activeInHierarchy() : true);
}

}  // namespace hf
