#include <gtest/gtest.h>

#include "PhysicsTestScene.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/TriggerVolume.h"
#include "TestNames.h"

using namespace hf;
using namespace hf::test;

namespace {

constexpr float kGravityFactor = 3;  ///< units fall with gravity × 3, as the game's units do

/// One frame of a unit as the game drives it: gravity while off the ground, then the walk.
void WalkFrame(CharacterMover& mover, Vec3 velocity, Vec3 gravity) {
  if (!mover.isGrounded()) mover.Move(gravity * kGravityFactor * kFrame);
  mover.Move(velocity * kFrame);
}

}  // namespace

TEST(CharacterMover, StaysGroundedOnFlatGround) {
  PhysicsTestScene t;
  t.AddGround();
  CharacterMover& mover = t.AddUnit("unit", {0, 0.01f, 0});
  EXPECT_FALSE(mover.isGrounded());  // nothing moved yet
  ASSERT_TRUE(mover.Move(Vec3(0)));
  EXPECT_TRUE(mover.isGrounded());
  for (int i = 0; i < 120; ++i) {
    WalkFrame(mover, {3, 0, 1}, t.world.gravity);
    ASSERT_TRUE(mover.isGrounded()) << "frame " << i;
  }
  const Vec3 p = mover.transform().position();
  EXPECT_NEAR(p.x, 6.0f, 0.05f);
  EXPECT_NEAR(p.z, 2.0f, 0.05f);
  EXPECT_NEAR(p.y, 0.0f, mover.skinWidth + 0.01f);
}

TEST(CharacterMover, SlidesAlongWallInsteadOfStopping) {
  PhysicsTestScene t;
  t.AddGround();
  ASSERT_TRUE(t.world.AddStaticBox({3, 2, 0}, {0.5f, 2, 20}).ok());  // wall face at x = 2.5
  CharacterMover& mover = t.AddUnit("unit", {0, 0.02f, 0});
  mover.Move(Vec3(0));
  // Walk diagonally into the wall for two seconds at 4 world units/s along each axis.
  for (int i = 0; i < 120; ++i) mover.Move(Vec3(4, 0, 4) * kFrame);
  const Vec3 p = mover.transform().position();
  EXPECT_LE(p.x, 2.5f - mover.radius + 1e-3f);   // never inside the wall
  EXPECT_GT(p.x, 2.5f - mover.radius - 0.05f);   // but up against it
  EXPECT_GT(p.z, 7.5f);                           // kept going along it (8 asked)
  EXPECT_TRUE(mover.isGrounded());
  EXPECT_TRUE(HasAny(mover.collisionFlags(), ECollisionFlags::Sides));
}

TEST(CharacterMover, StopsInACornerWithoutPassingThrough) {
  PhysicsTestScene t;
  t.AddGround();
  ASSERT_TRUE(t.world.AddStaticBox({3, 2, 0}, {0.5f, 2, 5}).ok());  // face at x = 2.5
  ASSERT_TRUE(t.world.AddStaticBox({0, 2, 3}, {5, 2, 0.5f}).ok());  // face at z = 2.5
  CharacterMover& mover = t.AddUnit("unit", {0, 0.02f, 0});
  mover.Move(Vec3(0));
  for (int i = 0; i < 120; ++i) mover.Move(Vec3(4, 0, 3) * kFrame);
  const Vec3 p = mover.transform().position();
  EXPECT_LE(p.x, 2.0f + 1e-3f);
  EXPECT_LE(p.z, 2.0f + 1e-3f);
  EXPECT_GT(p.x, 1.9f);
  EXPECT_GT(p.z, 1.9f);
}

struct SlopeCase {
  float degrees;
  bool climbs;
};

class CharacterMoverSlope : public testing::TestWithParam<SlopeCase> {};

TEST_P(CharacterMoverSlope, WalksUpGentleSlopesOnly) {
  const SlopeCase c = GetParam();
  PhysicsTestScene t;
  t.AddRamp(c.degrees, 6);
  CharacterMover& mover = t.AddUnit("unit", {-2, 0.02f, 0});
  mover.Move(Vec3(0));
  ASSERT_TRUE(mover.isGrounded());
  // Walk up the ramp for two seconds at 2 world units/s.
  float highest = 0;
  for (int i = 0; i < 120; ++i) {
    WalkFrame(mover, {2, 0, 0}, t.world.gravity);
    highest = std::max(highest, mover.transform().position().y);
  }
  const Vec3 p = mover.transform().position();
  if (c.climbs) {
    // Two metres in: the ground under the unit is at tan(slope) × 2.
    const float ground = std::tan(c.degrees * kDegToRad) * p.x;
    EXPECT_NEAR(p.x, 2.0f, 0.1f);
    EXPECT_NEAR(p.y, ground, 0.15f);
    EXPECT_TRUE(mover.isGrounded());
  } else {
    EXPECT_LT(p.x, 0.5f);      // held at the foot of the slope
    EXPECT_LT(highest, 0.45f);  // at most the step height and a little, never walking up
  }
}

INSTANTIATE_TEST_SUITE_P(Slopes, CharacterMoverSlope,
                         testing::Values(SlopeCase{10, true}, SlopeCase{20, true}, SlopeCase{35, true},
                                         SlopeCase{60, false}, SlopeCase{75, false}),
                         [](const auto& info) {
                           return "Degrees" + test::NumberName(info.param.degrees) + (info.param.climbs ? "Climbs" : "TooSteep");
                         });

struct LedgeCase {
  float height;
  bool stepsUp;
};

class CharacterMoverLedge : public testing::TestWithParam<LedgeCase> {};

TEST_P(CharacterMoverLedge, StepsUpLedgesUpToTheStepOffset) {
  const LedgeCase c = GetParam();
  PhysicsTestScene t;
  t.AddGround();
  ASSERT_TRUE(t.world.AddStaticBox({5, c.height * 0.5f, 0}, {3, c.height * 0.5f, 5}).ok());  // edge at x = 2
  CharacterMover& mover = t.AddUnit("unit", {0, 0.02f, 0});
  mover.Move(Vec3(0));
  for (int i = 0; i < 90; ++i) WalkFrame(mover, {2, 0, 0}, t.world.gravity);
  const Vec3 p = mover.transform().position();
  if (c.stepsUp) {
    EXPECT_NEAR(p.x, 3.0f, 0.1f);
    EXPECT_NEAR(p.y, c.height, 0.05f);
  } else {
    EXPECT_LT(p.x, 1.6f);  // held at the ledge's foot (a low edge meets the rounded bottom late)
    EXPECT_LT(p.y, 0.05f);
  }
  EXPECT_TRUE(mover.isGrounded());
}

INSTANTIATE_TEST_SUITE_P(Ledges, CharacterMoverLedge,
                         testing::Values(LedgeCase{0.1f, true}, LedgeCase{0.28f, true}, LedgeCase{0.35f, false}, LedgeCase{0.5f, false},
                                         LedgeCase{1.0f, false}),
                         [](const auto& info) {
                           return "Height" + test::NumberName(info.param.height) + (info.param.stepsUp ? "StepsUp" : "Blocks");
                         });

TEST(CharacterMover, FallsOffAnEdgeAndLands) {
  PhysicsTestScene t;
  t.AddGround();
  ASSERT_TRUE(t.world.AddStaticBox({0, 1.5f, 0}, {2, 1.5f, 2}).ok());  // a platform 3 high, edge at x = 2
  CharacterMover& mover = t.AddUnit("unit", {0, 3.02f, 0});
  mover.Move(Vec3(0));
  ASSERT_TRUE(mover.isGrounded());
  bool leftGround = false;
  float lowestWhileAirborne = 10;
  for (int i = 0; i < 120; ++i) {
    WalkFrame(mover, {3, 0, 0}, t.world.gravity);
    if (!mover.isGrounded()) {
      leftGround = true;
      lowestWhileAirborne = std::min(lowestWhileAirborne, mover.transform().position().y);
    }
  }
  EXPECT_TRUE(leftGround);
  EXPECT_LT(lowestWhileAirborne, 3.0f);
  const Vec3 p = mover.transform().position();
  EXPECT_TRUE(mover.isGrounded());
  EXPECT_NEAR(p.y, 0.0f, 0.05f);  // down on the ground below
  EXPECT_GT(p.x, 2.0f + mover.radius);
}

TEST(CharacterMover, GravityMoveWithoutGroundKeepsFalling) {
  PhysicsTestScene t;  // no ground at all
  CharacterMover& mover = t.AddUnit("unit", {0, 10, 0});
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(mover.Move(t.world.gravity * kGravityFactor * kFrame));
  EXPECT_FALSE(mover.isGrounded());
  EXPECT_NEAR(mover.transform().position().y, 10 + 10 * t.world.gravity.y * kGravityFactor * kFrame, 1e-3f);
}

TEST(CharacterMover, DisabledMoverNeitherMovesNorCollides) {
  PhysicsTestScene t;
  t.AddGround();
  CharacterMover& still = t.AddUnit("still", {3, 0.02f, 0});
  CharacterMover& walker = t.AddUnit("walker", {0, 0.02f, 0});
  GameObject& sensor = t.scene.CreateObject("sensor");
  sensor.transform.SetPosition({3, 1, 0});
  sensor.AddComponent<TriggerVolume>().halfExtents = {0.2f, 0.2f, 0.2f};
  auto& log = sensor.AddComponent<TriggerLog>();

  still.enabled = false;
  EXPECT_FALSE(still.Move({1, 0, 0}));
  EXPECT_EQ(still.transform().position(), Vec3(3, 0.02f, 0));
  t.Run(0.1f);
  EXPECT_TRUE(log.entered.empty());  // the trigger does not see a disabled mover

  // The walker passes straight through where the disabled one stands.
  walker.Move(Vec3(0));
  for (int i = 0; i < 60; ++i) walker.Move(Vec3(6, 0, 0) * kFrame);
  EXPECT_NEAR(walker.transform().position().x, 6.0f, 0.05f);

  // Enabled again, it blocks and is seen.
  still.enabled = true;
  walker.transform().SetPosition({0, 0.02f, 0});
  for (int i = 0; i < 60; ++i) walker.Move(Vec3(6, 0, 0) * kFrame);
  EXPECT_NEAR(walker.transform().position().x, 3.0f - 2 * walker.radius, 0.05f);
  t.Run(0.1f);
  EXPECT_EQ(log.entered, std::vector<std::string>{"still"});
}

TEST(CharacterMover, UnitsBlockEachOtherAndSlideRound) {
  PhysicsTestScene t;
  t.AddGround();
  CharacterMover& a = t.AddUnit("a", {0, 0.02f, 0});
  CharacterMover& b = t.AddUnit("b", {3, 0.02f, 0.3f});
  for (int i = 0; i < 30; ++i) a.Move(Vec3(6, 0, 0) * kFrame);
  const Vec3 pa = a.transform().position(), pb = b.transform().position();
  EXPECT_GE(glm::length(Vec3(pa.x - pb.x, 0, pa.z - pb.z)), 2 * a.radius - 1e-3f);
  EXPECT_LT(pa.z, 0.0f);  // deflected round the other unit's side
}

struct ColliderCase {
  bool boxEnabled;
  bool blocked;
};

class CharacterMoverBox : public testing::TestWithParam<ColliderCase> {};

TEST_P(CharacterMoverBox, ObjectBoxColliderBlocksUnlessDisabled) {
  const ColliderCase c = GetParam();
  PhysicsTestScene t;
  t.AddGround();
  GameObject& crate = t.scene.CreateObject("crate");
  crate.transform.SetPosition({3, 0.5f, 0});
  BoxCollider& box = crate.AddComponent<BoxCollider>();
  box.enabled = c.boxEnabled;
  CharacterMover& mover = t.AddUnit("unit", {0, 0.02f, 0});
  for (int i = 0; i < 60; ++i) mover.Move(Vec3(4, 0, 0) * kFrame);
  const float x = mover.transform().position().x;
  if (c.blocked)
    EXPECT_NEAR(x, 2.5f - mover.radius, 0.05f);
  else
    EXPECT_NEAR(x, 4.0f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Enabled, CharacterMoverBox,
                         testing::Values(ColliderCase{true, true}, ColliderCase{false, false}),
                         [](const auto& info) { return std::string(info.param.boxEnabled ? "BoxOn" : "BoxOff"); });

TEST(CharacterMover, OwnBoxColliderDoesNotBlockItsMoverButBlocksOthers) {
  PhysicsTestScene t;
  t.AddGround();
  GameObject& unit = t.scene.CreateObject("unit");
  unit.transform.SetPosition({0, 0.02f, 0});
  unit.AddComponent<BoxCollider>().center = {0, 1, 0.4f};  // the box first, then the mover
  CharacterMover& mover = unit.AddComponent<CharacterMover>();
  for (int i = 0; i < 60; ++i) mover.Move(Vec3(0, 0, 3) * kFrame);
  EXPECT_NEAR(mover.transform().position().z, 3.0f, 0.05f);
  // Another unit walking at it meets the box, which reaches 0.9 in front of the unit's centre.
  CharacterMover& other = t.AddUnit("other", {0, 0.02f, 8});
  for (int i = 0; i < 60; ++i) other.Move(Vec3(0, 0, -4) * kFrame);
  EXPECT_NEAR(other.transform().position().z, 3.0f + 0.9f + other.radius, 0.05f);
}

TEST(CharacterMover, PushedOutOfAUnitItWasPlacedInside) {
  // b is made overlapping a by 0.4; a's moves push it out whether or not a fixed step ran since.
  for (bool stepFirst : {false, true}) {
    SCOPED_TRACE(stepFirst ? "after a fixed step" : "before any fixed step");
    PhysicsTestScene t;
    t.AddGround();
    CharacterMover& a = t.AddUnit("a", {0, 0.02f, 0});
    CharacterMover& b = t.AddUnit("b", {0.6f, 0.02f, 0});
    if (stepFirst) t.Run(0.05f);
    for (int i = 0; i < 5; ++i) a.Move(Vec3(0));
    const Vec3 pa = a.transform().position(), pb = b.transform().position();
    EXPECT_GE(glm::length(Vec3(pa.x - pb.x, 0, pa.z - pb.z)), 2 * a.radius - 0.01f);
    EXPECT_LT(pa.x, 0.0f);  // pushed away from b, not through it
  }
}

TEST(CharacterMover, FollowsItsObjectWhenMovedDirectly) {
  PhysicsTestScene t;
  t.AddGround();
  CharacterMover& blocker = t.AddUnit("blocker", {0, 0.02f, 0});
  CharacterMover& walker = t.AddUnit("walker", {-3, 0.02f, 5});
  t.Run(0.1f);
  blocker.transform().SetPosition({0, 0.02f, 5});  // as a navigation agent would move it
  t.Run(0.1f);
  for (int i = 0; i < 60; ++i) walker.Move(Vec3(6, 0, 0) * kFrame);
  EXPECT_NEAR(walker.transform().position().x, -2 * walker.radius, 0.05f);
}

TEST(CharacterMover, RefusesNonFiniteMotionAndDoesNothingWithoutAWorld) {
  Log::Clear();
  {
    PhysicsTestScene t;
    t.AddGround();
    CharacterMover& mover = t.AddUnit("unit", {0, 0.02f, 0});
    EXPECT_FALSE(mover.Move(Vec3(std::nanf(""), 0, 0)));
    EXPECT_EQ(mover.transform().position(), Vec3(0, 0.02f, 0));
  }
  Scene bare;
  GameObject& o = bare.CreateObject("lonely");
  CharacterMover& mover = o.AddComponent<CharacterMover>();
  EXPECT_FALSE(mover.Move({1, 0, 0}));
  EXPECT_FALSE(mover.Move({1, 0, 0}));
  EXPECT_EQ(o.transform.position(), Vec3(0));
  int warnings = 0;
  for (const LogLine& line : Log::Lines())
    if (line.text.find("'lonely'") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
}

TEST(CharacterMover, TemplateCopiesRegisterAndTemplatesDoNot) {
  PhysicsTestScene t;
  t.AddGround();
  GameObject& tpl = t.scene.CreateTemplate("unitTemplate");
  CharacterMover& tplMover = tpl.AddComponent<CharacterMover>();
  tplMover.radius = 0.4f;
  EXPECT_EQ(t.world.colliderCount(), 0u);
  GameObject& a = t.scene.Instantiate(tpl, {0, 0.02f, 0}, QuatIdentity());
  GameObject& b = t.scene.Instantiate(tpl, {3, 0.02f, 0}, QuatIdentity());
  EXPECT_EQ(t.world.colliderCount(), 2u);
  CharacterMover* ma = a.GetComponent<CharacterMover>();
  ASSERT_NE(ma, nullptr);
  for (int i = 0; i < 60; ++i) ma->Move(Vec3(6, 0, 0) * kFrame);
  EXPECT_NEAR(a.transform.position().x, b.transform.position().x - 0.8f, 0.05f);  // copies keep the radius
  t.scene.Destroy(b);
  t.Run(kFrame);
  EXPECT_EQ(t.world.colliderCount(), 1u);
  for (int i = 0; i < 60; ++i) ma->Move(Vec3(6, 0, 0) * kFrame);
  EXPECT_GT(a.transform.position().x, 4.0f);  // the destroyed unit no longer blocks
}

TEST(CharacterMover, AnotherUnitsTriggerDoesNotBlock) {
  PhysicsTestScene t;
  t.AddGround();
  CharacterMover& other = t.AddUnit("other", {4, 0.02f, 0});
  TriggerVolume& reach = other.gameObject().AddComponent<TriggerVolume>();
  reach.shape = EColliderShape::Sphere;
  reach.center = {0, 1, 0};
  reach.radius = 2;
  CharacterMover& walker = t.AddUnit("walker", {0, 0.02f, 0});
  t.Run(0.05f);
  for (int i = 0; i < 60; ++i) walker.Move(Vec3(4, 0, 0) * kFrame);
  EXPECT_NEAR(walker.transform().position().x, 4 - 2 * walker.radius, 0.05f);  // stopped by the capsule only
}

TEST(CharacterMover, CapsuleStaysUprightWhenItsObjectTilts) {
  PhysicsTestScene t;
  t.AddGround();
  CharacterMover& mover = t.AddUnit("unit", {0, 1, 0});
  mover.transform().SetRotation(AngleAxis(60, kRight));  // leaning forward, as a look-at up a hill does
  ASSERT_TRUE(mover.Move(Vec3(0, -1, 0)));
  EXPECT_TRUE(mover.isGrounded());
  // The centre offset turns with the object (to (0, 0.5, 0.87)), the capsule does not: its bottom rests
  // one half-height below the centre.
  const Vec3 center = mover.transform().TransformPoint(mover.center);
  EXPECT_NEAR(center.y - 0.5f * mover.height, 0.0f, mover.skinWidth + 0.01f);
}

TEST(CharacterMover, CapsuleStaysUprightWhenItsObjectTiltsAfterItWasPlaced) {
  // The tilt comes after the first step, so only the turn re-places the capsule; with many box
  // colliders on the object registered first, the capsule is one of its later children. Others see
  // it upright: a ray down beside its axis misses it, where the top of a capsule leaning with its
  // object would be.
  for (const int boxesBefore : {0, 1, 40}) {
    SCOPED_TRACE(boxesBefore);
    PhysicsTestScene t;
    GameObject& o = t.scene.CreateObject("unit");
    o.transform.SetPosition({0, 0, 0});
    for (int i = 0; i < boxesBefore; ++i) {
      BoxCollider& box = o.AddComponent<BoxCollider>();
      box.center = {0, -5, 0};
      box.halfExtents = {0.1f, 0.1f, 0.1f};
    }
    CharacterMover& mover = o.AddComponent<CharacterMover>();  // radius 0.5, height 2
    t.Run(0.05f);
    o.transform.SetRotation(AngleAxis(60, kRight));  // leans its top toward +z
    t.Run(kFrame);
    const Vec3 center = o.transform.TransformPoint(mover.center);
    EXPECT_TRUE(t.world.Raycast(center + Vec3(0, 10, 0), center - Vec3(0, 10, 0)));
    const Vec3 beside = center + Vec3(0, 0, 0.7f);
    EXPECT_FALSE(t.world.Raycast(beside + Vec3(0, 10, 0), beside - Vec3(0, 10, 0)));
  }
}
