// A body's broadphase bounds are worked out in line instead of through Bullet's virtual calls; they
// must be Bullet's to the bit (which leaves get re-inserted, and so the tree and every query order,
// hang on them). Each case sets the same children and pose on two compounds and compares what the
// own functions give with what Bullet's collision world hands its broadphase.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/physics/BodyBounds.h"

using namespace hf;

namespace {

btQuaternion RandomRotation(std::mt19937& random) {
  std::uniform_real_distribution<float> u(-1, 1);
  btQuaternion q(u(random), u(random), u(random), u(random));
  if (q.length2() < 1e-4f) q = btQuaternion::getIdentity();
  return q.normalized();
}

btVector3 RandomPoint(std::mt19937& random, float extent) {
  std::uniform_real_distribution<float> u(-extent, extent);
  return btVector3(u(random), u(random), u(random));
}

void ExpectSameBits(const btVector3& own, const btVector3& bullet) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::bit_cast<uint32_t>(own[i]), std::bit_cast<uint32_t>(bullet[i])) << "axis " << i;
}

}  // namespace

TEST(BodyBounds, MatchBulletsToTheBitForCapsulesBoxesSpheresAndMixes) {
  struct Case {
    const char* name;
    int capsules, boxes, spheres;
    bool upright;  ///< capsules turned against the object, as a unit's mover is
  };
  const Case cases[] = {
      {"a unit's upright capsule", 1, 0, 0, true},
      {"a leaning capsule", 1, 0, 0, false},
      {"a box", 0, 1, 0, false},
      {"a sphere", 0, 0, 1, false},
      {"a capsule, boxes and a sphere", 2, 2, 1, false},
      {"no children", 0, 0, 0, false},
  };
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  std::mt19937 random(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    for (int i = 0; i < c.capsules; ++i) shapes.push_back(std::make_unique<btCapsuleShape>(0.45f, 0.9f + 0.1f * float(i)));
    for (int i = 0; i < c.boxes; ++i) shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.3f, 0.6f + 0.2f * float(i), 0.2f)));
    for (int i = 0; i < c.spheres; ++i) shapes.push_back(std::make_unique<btSphereShape>(0.7f));
    ObjectCompound own, bullets;
    for (auto& shape : shapes) {
      const btTransform local(RandomRotation(random), RandomPoint(random, 1));
      own.addChildShape(local, shape.get());
      bullets.addChildShape(local, shape.get());
    }
    btCollisionObject object;
    object.setCollisionShape(&bullets);
    object.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    world.addCollisionObject(&object);
    for (int step = 0; step < 200; ++step) {
      const btQuaternion rotation = RandomRotation(random);
      const btTransform pose(rotation, RandomPoint(random, 500));
      if (c.upright) {
        for (int i = 0; i < own.getNumChildShapes(); ++i) {
          const btTransform local(rotation.inverse(), own.getChildTransform(i).getOrigin());
          own.updateChildTransform(i, local, false);
          bullets.updateChildTransform(i, local, false);
        }
      }
      RecalculateLocalBounds(own);
      bullets.recalculateLocalAabb();
      btVector3 lo, hi;
      BroadphaseBounds(own, pose, lo, hi);
      object.setWorldTransform(pose);
      world.updateSingleAabb(&object);
      ExpectSameBits(own.localMin(), bullets.localMin());
      ExpectSameBits(own.localMax(), bullets.localMax());
      ExpectSameBits(lo, object.getBroadphaseHandle()->m_aabbMin);
      ExpectSameBits(hi, object.getBroadphaseHandle()->m_aabbMax);
      if (HasFailure()) return;
    }
    world.removeCollisionObject(&object);
  }
}
