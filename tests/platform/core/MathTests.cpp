#include <gtest/gtest.h>

#include "platform/core/Math.h"

using namespace hf;

namespace {
void ExpectVec(Vec3 a, Vec3 b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, PositiveTurnAboutUpIsARightTurn) {
  ExpectVec(Rotate(AngleAxis(90, kUp), kForward), kRight);
  ExpectVec(Rotate(Euler(0, 90, 0), kForward), kRight);
  ExpectVec(Rotate(AngleAxis(-90, kUp), kForward), -kRight);
  ExpectVec(Rotate(AngleAxis(90, kRight), kForward), -kUp);  // pitch down with +x
}

TEST(Math, EulerAppliesZThenXThenY) {
  const Quat q = Euler(90, 90, 0);
  // x = 90 takes +z to -y; the y turn leaves -y alone.
  ExpectVec(Rotate(q, kForward), -kUp);
  // z = 90 first takes +x to +y, then x = 90 takes +y to +z, then y = 90 takes +z to +x.
  ExpectVec(Rotate(Euler(90, 90, 90), kRight), kRight);
  const Vec3 e = EulerAngles(Euler(10, 20, 30));
  ExpectVec(e, {10, 20, 30}, 1e-3f);
}

TEST(Math, ZeroQuaternionLeavesVectorUnchanged) {
  ExpectVec(Rotate(Quat(0, 0, 0, 0), Vec3(1, 2, 3)), Vec3(1, 2, 3));
}

TEST(Math, LookRotation) {
  const Quat q = LookRotation(kRight, kUp);
  ExpectVec(Rotate(q, kForward), kRight);
  ExpectVec(Rotate(q, kUp), kUp);
  ExpectVec(Rotate(q, kRight), -kForward);
  const Quat diag = LookRotation(Vec3(1, 0, 1), kUp);
  ExpectVec(Rotate(diag, kForward), glm::normalize(Vec3(1, 0, 1)));
  // Straight up: forward is up, still a valid rotation.
  ExpectVec(Rotate(LookRotation(kUp, kUp), kForward), kUp);
  // Zero forward: identity.
  ExpectVec(Rotate(LookRotation(Vec3(0), kUp), kForward), kForward);
}

TEST(Math, SlerpClampsItsFactor) {
  const Quat a = QuatIdentity(), b = AngleAxis(90, kUp);
  EXPECT_NEAR(AngleBetween(Slerp(a, b, -1), a), 0, 1e-2f);
  EXPECT_NEAR(AngleBetween(Slerp(a, b, 2), b), 0, 1e-2f);
  EXPECT_NEAR(AngleBetween(Slerp(a, b, 0.5f), AngleAxis(45, kUp)), 0, 1e-2f);
}

TEST(Math, RotateAboutLocalAndWorldAxes) {
  const Quat pitched = AngleAxis(90, kRight);  // forward now points down
  // Local up of the pitched rotation is world +z: turning about it rolls forward toward +x? no:
  // local turn about local up keeps local up fixed and swings forward (-y) about +z.
  const Quat local = RotateAbout(pitched, kUp, 90, ESpace::Self);
  const Quat world = RotateAbout(pitched, kUp, 90, ESpace::World);
  ExpectVec(Rotate(local, kUp), Rotate(pitched, kUp));
  ExpectVec(Rotate(world, kForward), -kUp);  // world up turn leaves a downward forward pointing down
  ExpectVec(Rotate(world, kUp), kRight);     // and swings local up (+z) to +x
}

#include "platform/core/Camera.h"
#include "platform/core/Scene.h"

TEST(Camera, WorldToScreenPointCentreAndDepth) {
  Scene scene;
  GameObject& cam = scene.CreateObject("cam");
  Camera& c = cam.AddComponent<Camera>();
  cam.transform.SetPosition({0, 0, -10});
  const Vec2 screen(1920, 1080);
  const Vec3 centre = c.WorldToScreenPoint({0, 0, 0}, screen);
  EXPECT_NEAR(centre.x, 960, 1e-3f);
  EXPECT_NEAR(centre.y, 540, 1e-3f);
  EXPECT_NEAR(centre.z, 10, 1e-4f);
  // A point to the right and above lands right of and above the centre (bottom-left origin).
  const Vec3 p = c.WorldToScreenPoint({1, 1, 0}, screen);
  EXPECT_GT(p.x, 960);
  EXPECT_GT(p.y, 540);
  EXPECT_LT(c.WorldToScreenPoint({0, 0, -20}, screen).z, 0);  // behind
  const Vec3 back = c.ScreenToWorldPoint(p, screen);
  ExpectVec(back, {1, 1, 0}, 1e-3f);
}
