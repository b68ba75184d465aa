// The physics world's broadphase keeps its tree as Bullet's btDbvtBroadphase does: fed the same
// insertions, moves, removals and upkeep passes, both must give the same leaf boxes and meet the same
// objects in the same order in box and ray walks, since what a query finds and the order it sums
// pushes and picks among equal hits decide how a war plays out.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/physics/ObjectBroadphase.h"

using namespace hf;

namespace {

/// Records the objects a walk meets, in order.
struct Visits : btBroadphaseRayCallback {
  std::vector<intptr_t> objects;
  bool process(const btBroadphaseProxy* proxy) override {
    objects.push_back(reinterpret_cast<intptr_t>(proxy->m_clientObject));
    return true;
  }
  void Aim(const btVector3& from, const btVector3& to) {
    const btVector3 d = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = d[i] == 0 ? BT_LARGE_FLOAT : 1 / d[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = d.dot(to - from);
  }
};

struct CountPairs : btDbvt::ICollide {
  size_t pairs = 0;
  void Process(const btDbvtNode* a, const btDbvtNode* b) override { pairs += a != b; }
};

/// Both broadphases side by side, with the same objects.
struct Twins {
  btDbvtBroadphase bullet;
  ObjectBroadphase ours;
  std::vector<btBroadphaseProxy*> inBullet, inOurs;  ///< null: removed
  std::vector<btVector3> centre, half;

  Twins() { bullet.m_deferedcollide = true; }  // the world never asks for pairs
  ~Twins() {
    for (size_t i = 0; i < inBullet.size(); ++i) Remove(i);
  }

  void Add(size_t i) {
    const btVector3 mi = centre[i] - half[i], mx = centre[i] + half[i];
    void* object = reinterpret_cast<void*>(intptr_t(i + 1));
    inBullet[i] = bullet.createProxy(mi, mx, 0, object, 2, -1, nullptr);
    inOurs[i] = ours.createProxy(mi, mx, 0, object, 2, -1, nullptr);
  }
  void Remove(size_t i) {
    if (!inBullet[i]) return;
    bullet.destroyProxy(inBullet[i], nullptr);
    ours.destroyProxy(inOurs[i], nullptr);
    inBullet[i] = inOurs[i] = nullptr;
  }
  void Place(size_t i) {
    if (!inBullet[i]) return;
    const btVector3 mi = centre[i] - half[i], mx = centre[i] + half[i];
    bullet.setAabb(inBullet[i], mi, mx, nullptr);
    ours.setAabb(inOurs[i], mi, mx, nullptr);
  }
  void Upkeep() {
    bullet.m_sets[0].optimizeIncremental(1);
    ours.OptimizeIncremental();
  }

  void ExpectSameLeaves() const {
    for (size_t i = 0; i < inBullet.size(); ++i) {
      if (!inBullet[i]) continue;
      const btDbvtVolume& theirs = static_cast<const btDbvtProxy*>(inBullet[i])->leaf->volume;
      const TreeBox& box = ours.leafBox(inOurs[i]);
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(theirs.Mins()[k], box.mi[k]) << "object " << i;
        ASSERT_EQ(theirs.Maxs()[k], box.mx[k]) << "object " << i;
      }
    }
  }
  void ExpectSameBoxWalk(const btVector3& mi, const btVector3& mx) {
    Visits theirs, mine;
    bullet.aabbTest(mi, mx, theirs);
    ours.aabbTest(mi, mx, mine);
    ASSERT_EQ(theirs.objects, mine.objects);
    std::vector<intptr_t> walked;
    ours.ForEachOverlapping(TreeBox::FromMinMax(mi, mx), [&](const TreeProxy& proxy) {
      walked.push_back(reinterpret_cast<intptr_t>(proxy.m_clientObject));
    });
    ASSERT_EQ(theirs.objects, walked);
  }
  void ExpectSameRayWalk(const btVector3& from, const btVector3& to, const btVector3& castHalf) {
    Visits theirs, mine;
    theirs.Aim(from, to);
    mine.Aim(from, to);
    bullet.rayTest(from, to, theirs, -castHalf, castHalf);
    ours.rayTest(from, to, mine, -castHalf, castHalf);
    ASSERT_EQ(theirs.objects, mine.objects);
  }
  void ExpectSamePairs() {
    CountPairs count;
    bullet.m_sets[0].collideTT(bullet.m_sets[0].m_root, bullet.m_sets[0].m_root, count);
    EXPECT_EQ(count.pairs, ours.OverlappingPairs(1));
  }
};

}  // namespace

TEST(ObjectBroadphase, KeepsBulletsTreeThroughMovesTeleportsRemovalsAndUpkeep) {
  struct Case {
    const char* what;
    size_t objects;
    float step;        ///< largest move per step [world units]: small moves mostly stay in their leaf box
    int teleportEvery; ///< one object in this many jumps far each step
    int churnEvery;    ///< one object in this many is removed and added again each step
  };
  const Case cases[] = {
      {"a crowd shuffling", 300, 0.04f, 0, 0},
      {"a crowd walking, some jumping", 300, 0.12f, 40, 0},
      {"objects coming and going", 200, 0.08f, 0, 15},
      {"a handful", 3, 0.3f, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    Twins t;
    t.inBullet.assign(c.objects, nullptr);
    t.inOurs.assign(c.objects, nullptr);
    const int side = 1 + int(std::sqrt(float(c.objects)));
    for (size_t i = 0; i < c.objects; ++i) {
      t.centre.emplace_back(float(int(i) % side) * 1.1f + unit(random) * 0.2f, 0.0f, float(int(i) / side) * 1.1f);
      t.half.emplace_back(0.4f + 0.1f * unit(random), 0.9f, 0.4f);
      t.Add(i);
    }
    ASSERT_EQ(t.ours.leafCount(), c.objects);
    for (int step = 0; step < 40; ++step) {
      for (size_t i = 0; i < c.objects; ++i) {
        if (c.teleportEvery && random() % unsigned(c.teleportEvery) == 0)
          t.centre[i] += btVector3(unit(random) * 20, 0, unit(random) * 20);
        else
          t.centre[i] += btVector3(unit(random), 0.1f * unit(random), unit(random)) * c.step;
        t.Place(i);
        if (c.churnEvery && random() % unsigned(c.churnEvery) == 0) {
          t.Remove(i);
          t.Add(i);
        }
      }
      t.Upkeep();
      ASSERT_NO_FATAL_FAILURE(t.ExpectSameLeaves());
      for (int q = 0; q < 8; ++q) {
        const btVector3 at = t.centre[random() % c.objects];
        const btVector3 reach(1 + unit(random), 1, 1 + unit(random));
        ASSERT_NO_FATAL_FAILURE(t.ExpectSameBoxWalk(at - reach, at + reach));
        const btVector3 to = at + btVector3(unit(random) * 8, unit(random), unit(random) * 8);
        ASSERT_NO_FATAL_FAILURE(t.ExpectSameRayWalk(at, to, reach * 0.3f));
      }
      t.ExpectSamePairs();
    }
  }
}

TEST(ObjectBroadphase, AnEmptyTreeFindsNothingAndALastLeafCanLeaveAndComeBack) {
  ObjectBroadphase ours;
  Visits none;
  none.Aim(btVector3(0, 0, 0), btVector3(5, 0, 0));
  ours.rayTest(btVector3(0, 0, 0), btVector3(5, 0, 0), none);
  ours.aabbTest(btVector3(-9, -9, -9), btVector3(9, 9, 9), none);
  EXPECT_TRUE(none.objects.empty());

  void* object = reinterpret_cast<void*>(intptr_t(1));
  btBroadphaseProxy* only = ours.createProxy(btVector3(0, 0, 0), btVector3(1, 1, 1), 0, object, 2, -1, nullptr);
  ours.OptimizeIncremental();  // a lone leaf is the root: re-inserted as it is
  ours.setAabb(only, btVector3(10, 0, 0), btVector3(11, 1, 1), nullptr);  // away from its box: re-inserted
  Visits found;
  ours.aabbTest(btVector3(9.5f, 0, 0), btVector3(10.5f, 1, 1), found);
  EXPECT_EQ(found.objects, std::vector<intptr_t>{1});
  ours.destroyProxy(only, nullptr);
  EXPECT_EQ(ours.leafCount(), 0u);
  Visits after;
  ours.aabbTest(btVector3(-99, -99, -99), btVector3(99, 99, 99), after);
  EXPECT_TRUE(after.objects.empty());
}
