// A body's bounds as Bullet works them out, without its virtual calls: the compound's local bounds
// from its children's and the broadphase bounds from its pose, with the same operations in the same
// order, so the same bits. Internal to this folder.
#pragma once

#include <btBulletCollisionCommon.h>

namespace hf {

/// The compound of an object's colliders. Its local bounds are set by RecalculateLocalBounds.
class ObjectCompound final : public btCompoundShape {
 public:
  ObjectCompound() : btCompoundShape(false, 3) {}  // a handful of children: no tree
  const btVector3& localMin() const { return m_localAabbMin; }
  const btVector3& localMax() const { return m_localAabbMax; }
  void SetLocalBounds(const btVector3& lo, const btVector3& hi) {
    m_localAabbMin = lo;
    m_localAabbMax = hi;
  }
};

/// What recalculateLocalAabb does, with a capsule child's bounds worked out in line.
inline void RecalculateLocalBounds(ObjectCompound& compound) {
  btVector3 lo(btScalar(BT_LARGE_FLOAT), btScalar(BT_LARGE_FLOAT), btScalar(BT_LARGE_FLOAT));
  btVector3 hi(btScalar(-BT_LARGE_FLOAT), btScalar(-BT_LARGE_FLOAT), btScalar(-BT_LARGE_FLOAT));
  const btCompoundShapeChild* children = compound.getChildList();
  for (int j = 0; j < compound.getNumChildShapes(); ++j) {
    const btCompoundShapeChild& child = children[j];
    btVector3 childLo, childHi;
    if (child.m_childShapeType == CAPSULE_SHAPE_PROXYTYPE)
      static_cast<const btCapsuleShape*>(child.m_childShape)->btCapsuleShape::getAabb(child.m_transform, childLo, childHi);
    else
      child.m_childShape->getAabb(child.m_transform, childLo, childHi);
    for (int i = 0; i < 3; ++i) {
      if (lo[i] > childLo[i]) lo[i] = childLo[i];
      if (hi[i] < childHi[i]) hi[i] = childHi[i];
    }
  }
  compound.SetLocalBounds(lo, hi);
}

/// The bounds btCollisionWorld::updateSingleAabb hands the broadphase for an object whose shape is
/// `compound`: the compound's bounds at the object's pose, grown by the contact threshold.
inline void BroadphaseBounds(const ObjectCompound& compound, const btTransform& pose, btVector3& lo, btVector3& hi) {
  btVector3 half = btScalar(0.5) * (compound.localMax() - compound.localMin());
  btVector3 centre = btScalar(0.5) * (compound.localMax() + compound.localMin());
  if (compound.getNumChildShapes() == 0) {  // no children: an empty box at the origin, as Bullet does
    half.setValue(0, 0, 0);
    centre.setValue(0, 0, 0);
  }
  const btScalar margin = compound.btCompoundShape::getMargin();
  half += btVector3(margin, margin, margin);
  const btMatrix3x3 absBasis = pose.getBasis().absolute();
  const btVector3 at = pose(centre);
  const btVector3 extent = half.dot3(absBasis[0], absBasis[1], absBasis[2]);
  lo = at - extent;
  hi = at + extent;
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  lo -= threshold;
  hi += threshold;
}

}  // namespace hf
