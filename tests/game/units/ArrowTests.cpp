// Arrows: launch, flight through friends, the hit from the shooter's arrow power, a shooter gone mid-flight.
#include <gtest/gtest.h>

#include "game/GameTestContext.h"
#include "game/units/Arrow.h"
#include "platform/physics/PhysicsBody.h"

namespace hf {
namespace {

using test::GameTestContext;
using test::Pin;

// Lines up an archer at z 0, a friend at z 3 and an enemy at z 6, and observes what an arrow does
// along that line. The tests either let the archer shoot by himself while the simulation runs or
// call FireBow directly, then read the hit as the drop of the target's energy from 1000. A hit is
// expected between 0.7 and 1.0 times the shooter's arrowPower.
struct Range {
  GameTestContext ctx;
  CombatUnit* archer = nullptr;
  CombatUnit* mate = nullptr;
  CombatUnit* target = nullptr;
  explicit Range(float arrowPower = 2) {
    ctx.Enter(true);
    CanvasUI& d = ctx.director();
    archer = &ctx.Spawn(d.elfArcherPrefab, EPlayerType::Friend, EWarriorType::Archer, {0, 0, 0});
    mate = &ctx.Spawn(d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::CrowdCommander, {0, 0, 3});
    target = &ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdCommander, {0, 0, 6});
    archer->arrowPower = arrowPower;
    mate->energy = 1000;    // above 100: no regeneration blurs the hits
    target->energy = 1000;
    for (CombatUnit* u : {archer, mate, target}) Pin(*u, true);
    ctx.Step();
  }
};

TEST(Arrows, AnArrowFliesThroughAFriendAndHurtsTheOpponentBehindHim) {
  Range r;
  ASSERT_TRUE(r.ctx.RunUntil([&] { return r.target->energy < 1000; }, 3.0f));
  const float hit = 1000 - r.target->energy;
  // Power 2 gives 0.7 * 2 = 1.4 up to 2. The small slack absorbs float rounding, since the hit is
  // a difference of two numbers near 1000.
  EXPECT_GE(hit, 1.4f - 1e-3f);
  EXPECT_LE(hit, 2.0f + 1e-3f);
  EXPECT_FLOAT_EQ(r.mate->energy, 1000);
}

TEST(Arrows, AnArrowOfPowerFiveDoesThreeAndAHalfToFive) {
  Range r(5);
  ASSERT_TRUE(r.ctx.RunUntil([&] { return r.target->energy < 1000; }, 3.0f));
  const float hit = 1000 - r.target->energy;
  EXPECT_GE(hit, 3.5f - 1e-3f);
  EXPECT_LE(hit, 5.0f + 1e-3f);
}

TEST(Arrows, ALaunchedArrowLooksAtItsTargetAndFliesAtThirty) {
  Range r;
  r.archer->FireBow(*r.target);
  Arrow* flying = nullptr;
  // Only an arrow that is launched and active counts; if several matched, the last one visited
  // would be kept.
  r.ctx.scene.ForEachObject([&](GameObject& o) {
    if (Arrow* a = o.GetComponent<Arrow>(); a && a->launched() && o.activeInHierarchy()) flying = a;
  });
  ASSERT_NE(flying, nullptr);
  EXPECT_EQ(flying->currentCombatUnit.get(), r.archer);
  const PhysicsBody* body = flying->gameObject().GetComponentInChildren<PhysicsBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_NEAR(glm::length(body->velocity), 30.0f, 1e-3f);
  // Speed 30 and a z part of 30 together leave nothing for x and y, so the arrow flies straight
  // along +z to the target.
  EXPECT_NEAR(body->velocity.z, 30.0f, 1e-3f);
  // The reference turns false once the object is destroyed, whereas the raw pointer flying would
  // dangle.
  const ObjectRef arrow = flying->gameObject();
  r.target->gameObject().SetActive(false);  // nothing to hit: it lives its three seconds
  r.mate->gameObject().SetActive(false);
  r.ctx.Simulate(2.9f);
  EXPECT_TRUE(arrow);
  r.ctx.Simulate(0.2f);
  EXPECT_FALSE(arrow);
}

TEST(Arrows, AnArrowStillHurtsWithItsShootersPowerAfterTheShooterIsDestroyed) {
  // Power 5 gives 3.5 to 5, which cannot be confused with the 1.4 to 2 of power 2.
  Range r(5);
  r.archer->FireBow(*r.target);
  r.archer->warriorType = EWarriorType::CrowdCommander;  // no second shot
  const Ref<CombatUnit> shooter = *r.archer;
  r.archer->Destroy();
  r.ctx.Step();
  ASSERT_FALSE(shooter) << "the shooter is gone before his arrow lands";
  ASSERT_TRUE(r.ctx.RunUntil([&] { return r.target->energy < 1000; }, 1.0f));
  const float hit = 1000 - r.target->energy;
  EXPECT_GE(hit, 3.5f - 1e-3f);
  EXPECT_LE(hit, 5.0f + 1e-3f);
}

}  // namespace
}  // namespace hf
