/*
 * Moves objects by their velocity through the scene's fixed steps and checks where they end up.
 * AddBody puts a body into a PhysicsTestScene, Run ticks the frames, and the expectations then
 * read transforms, velocities or logged trigger entries. Flags such as useGravity are written
 * before the body's first step, so they hold for its whole flight. The last test ticks a plain
 * Scene that has no physics world.
 */
#include <gtest/gtest.h>

#include "PhysicsTestScene.h"
#include "platform/core/Log.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/TriggerVolume.h"

using namespace hf;
using namespace hf::test;

namespace {

PhysicsBody& AddBody(PhysicsTestScene& t, std::string name, Vec3 position, Vec3 velocity) {
  GameObject& o = t.scene.CreateObject(std::move(name));
  o.transform.SetPosition(position);
  PhysicsBody& body = o.AddComponent<PhysicsBody>();
  body.velocity = velocity;
  return body;
}

}  // namespace

TEST(PhysicsBody, WithVelocityLeavesItsStartAndFalls) {
  PhysicsTestScene t;
  PhysicsBody& body = AddBody(t, "arrow", {0, 10, 0}, {30, 0, 0});
  t.Run(0.5f);  // 25 fixed steps of 0.02 s
  const Vec3 p = body.transform().position();
  EXPECT_NEAR(p.x, 15.0f, 1e-3f);
  // Semi-implicit Euler: the fall after n steps is g·dt²·n(n+1)/2.
  const float dt = t.scene.fixedDeltaTime();
  // With dt 0.02 this is 9.81 * 0.0004 * 325 = 1.275, while the continuous g·t²/2 gives 1.226, too
  // far off for the tolerance.
  const float fall = 9.81f * dt * dt * 25 * 26 / 2;
  EXPECT_NEAR(p.y, 10 - fall, 1e-3f);
  EXPECT_NEAR(body.velocity.y, -9.81f * 0.5f, 1e-3f);
}

TEST(PhysicsBody, WithoutGravityFliesStraightAndDisabledStaysPut) {
  PhysicsTestScene t;
  PhysicsBody& straight = AddBody(t, "straight", {0, 1, 0}, {0, 0, 10});
  straight.useGravity = false;
  PhysicsBody& off = AddBody(t, "off", {0, 1, 0}, {0, 0, 10});
  off.enabled = false;
  t.Run(1);
  EXPECT_NEAR(straight.transform().position().z, 10.0f, 1e-3f);
  // A single step of gravity would already lower it by about 0.004, far more than this tolerance.
  EXPECT_NEAR(straight.transform().position().y, 1.0f, 1e-6f);
  EXPECT_EQ(off.transform().position(), Vec3(0, 1, 0));
}

TEST(PhysicsBody, FastTriggerDoesNotSkipAThinTarget) {
  PhysicsTestScene t;
  // 30 world units/s moves 0.6 per fixed step; the target is 0.1 thick.
  PhysicsBody& arrow = AddBody(t, "arrow", {0, 1, 0}, {30, 0, 0});
  arrow.useGravity = false;
  TriggerVolume& tip = arrow.gameObject().AddComponent<TriggerVolume>();
  tip.halfExtents = {0.1f, 0.02f, 0.02f};
  TriggerLog& log = arrow.gameObject().AddComponent<TriggerLog>();
  GameObject& target = t.scene.CreateObject("target");
  target.transform.SetPosition({5.3f, 1, 0});
  CapsuleCollider& c = target.AddComponent<CapsuleCollider>();
  // Centred on its object, the capsule has its middle at height 1, right in the arrow's path.
  c.center = Vec3(0);
  c.radius = 0.05f;
  c.height = 2;
  t.Run(0.5f);
  EXPECT_GT(arrow.transform().position().x, 10.0f);
  // Comparing the whole list also fails on a second entry for the same pass.
  EXPECT_EQ(log.entered, std::vector<std::string>{"target"});
}

TEST(PhysicsBody, CopiedFromATemplateKeepsItsVelocity) {
  PhysicsTestScene t;
  GameObject& tpl = t.scene.CreateTemplate("arrowTemplate");
  tpl.AddComponent<PhysicsBody>().velocity = {0, 0, 5};
  t.Run(0.2f);
  EXPECT_EQ(tpl.transform.position(), Vec3(0));  // templates never move
  GameObject& copy = t.scene.Instantiate(tpl, {0, 50, 0}, QuatIdentity());
  PhysicsBody* body = copy.GetComponent<PhysicsBody>();
  ASSERT_NE(body, nullptr);
  body->useGravity = false;
  t.Run(1);
  // One step covers 5 * 0.02 = 0.1, so the tolerance allows one step more or less.
  EXPECT_NEAR(copy.transform.position().z, 5.0f, 0.11f);  // the copy starts within a step of its frame
  t.scene.Destroy(copy);
  t.Run(0.1f);
  EXPECT_EQ(tpl.transform.position(), Vec3(0));
}

TEST(PhysicsBody, WithoutAWorldStaysPutAndSaysSoOnce) {
  Log::Clear();
  Scene bare;
  GameObject& o = bare.CreateObject("drifter");
  o.AddComponent<PhysicsBody>().velocity = {1, 0, 0};
  // Half a second spans many fixed steps, so a message written on each step would be counted many
  // times.
  for (int i = 0; i < 30; ++i) bare.Tick(kFrame);
  EXPECT_EQ(o.transform.position(), Vec3(0));
  int lines = 0;
  for (const LogLine& line : Log::Lines())
    if (line.text.find("'drifter'") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1);
}
