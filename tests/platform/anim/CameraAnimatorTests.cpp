#include <gtest/gtest.h>

#include "platform/anim/CameraAnimator.h"
#include "platform/core/Scene.h"

using namespace hf;

namespace {

constexpr float kFrame = 1.0f / 60;

void Advance(Scene& scene, float seconds) {
  for (int i = 0, n = int(std::lround(seconds / kFrame)); i < n; ++i) scene.Tick(kFrame);
}

float Yaw(Quat q) {
  const Vec3 f = Rotate(q, kForward);
  return std::atan2(f.x, f.z) * kRadToDeg;
}

/// An intro path of 4 s: over the field, round to the side, down behind the army.
std::vector<CameraKey> IntroPath() {
  return {{0, {0, 20, -40}, Euler(30, 0, 0)},
          {2, {20, 15, -20}, Euler(30, -90, 0)},
          {4, {0, 8, -10}, Euler(15, 0, 0)}};
}

}  // namespace

TEST(CameraAnimator, RunsThePathAndReportsItsNormalisedTime) {
  Scene scene;
  GameObject& cam = scene.CreateObject("cameraAnim1");
  cam.SetActive(false);
  CameraAnimator& anim = cam.AddComponent<CameraAnimator>();
  anim.keys = IntroPath();

  cam.SetActive(true);  // shown: starts from its first pose at once
  EXPECT_EQ(anim.NormalizedTime(), 0);
  EXPECT_EQ(cam.transform.position(), Vec3(0, 20, -40));

  Advance(scene, 1);
  EXPECT_NEAR(anim.NormalizedTime(), 0.25f, 1e-3f);
  Advance(scene, 1);
  EXPECT_NEAR(anim.NormalizedTime(), 0.5f, 1e-3f);
  EXPECT_LT(Distance(cam.transform.position(), {20, 15, -20}), 1e-3f);  // through the middle key
  EXPECT_NEAR(Yaw(cam.transform.rotation()), -90, 0.1f);

  // A director waiting for "at least 1" sees it in the frame the path ends, and it stays so.
  int frames = 0;
  while (anim.NormalizedTime() < 1.0f && frames < 1000) {
    scene.Tick(kFrame);
    ++frames;
  }
  EXPECT_NEAR(float(frames) * kFrame, 2.0f, 2 * kFrame);
  Advance(scene, 1);
  EXPECT_NEAR(anim.NormalizedTime(), 1.25f, 1e-2f);
  EXPECT_EQ(cam.transform.position(), Vec3(0, 8, -10));  // holds the last key

  // Hidden and shown again for the next war: starts over.
  cam.SetActive(false);
  cam.SetActive(true);
  EXPECT_EQ(anim.NormalizedTime(), 0);
  EXPECT_EQ(cam.transform.position(), Vec3(0, 20, -40));
}

TEST(CameraAnimator, RotationTurnsSmoothlyBetweenKeys) {
  Scene scene;
  GameObject& cam = scene.CreateObject("cam");
  CameraAnimator& anim = cam.AddComponent<CameraAnimator>();
  anim.keys = {{0, {0, 0, 0}, Euler(0, 0, 0)}, {2, {10, 0, 0}, Euler(0, 90, 0)}};
  anim.Restart();
  Advance(scene, 1);
  EXPECT_NEAR(Yaw(cam.transform.rotation()), 45, 0.1f);
  // Two keys: the curve is the straight line, at constant speed.
  EXPECT_LT(Distance(cam.transform.position(), {5, 0, 0}), 1e-3f);
}

TEST(CameraAnimator, CurvedOrStraightBetweenKeys) {
  Scene scene;
  GameObject& cam = scene.CreateObject("cam");
  CameraAnimator& anim = cam.AddComponent<CameraAnimator>();
  anim.keys = {{0, {0, 0, 0}, QuatIdentity()}, {1, {10, 0, 0}, QuatIdentity()}, {2, {10, 0, 10}, QuatIdentity()}};
  anim.smooth = false;
  anim.Restart();
  Advance(scene, 0.5f);
  EXPECT_LT(Distance(cam.transform.position(), {5, 0, 0}), 1e-3f);
  anim.smooth = true;
  anim.Restart();
  Advance(scene, 0.5f);
  // The curve swings out towards the next key instead of cutting straight.
  EXPECT_GT(cam.transform.position().x, 5.0f);
  EXPECT_LT(cam.transform.position().z, -0.1f);
}

TEST(CameraAnimator, AwkwardPathsNeverLeaveTheDirectorWaiting) {
  struct Case {
    const char* name;
    std::vector<CameraKey> keys;
  };
  const Case cases[] = {
      {"no keys", {}},
      {"one key at 0", {{0, {1, 2, 3}, QuatIdentity()}}},
      {"only a non-finite time", {{NAN, {1, 2, 3}, QuatIdentity()}}},
  };
  for (const Case& c : cases) {
    Scene scene;
    GameObject& cam = scene.CreateObject("cam");
    cam.SetActive(false);
    CameraAnimator& anim = cam.AddComponent<CameraAnimator>();
    anim.keys = c.keys;
    cam.SetActive(true);
    EXPECT_GE(anim.NormalizedTime(), 1.0f) << c.name;
    scene.Tick(kFrame);
    EXPECT_GE(anim.NormalizedTime(), 1.0f) << c.name;
  }
}

TEST(CameraAnimator, KeysOutOfOrderAreSorted) {
  Scene scene;
  GameObject& cam = scene.CreateObject("cam");
  CameraAnimator& anim = cam.AddComponent<CameraAnimator>();
  anim.keys = {{2, {10, 0, 0}, QuatIdentity()}, {0, {0, 0, 0}, QuatIdentity()}, {NAN, {99, 99, 99}, QuatIdentity()}};
  anim.smooth = false;
  anim.Restart();
  EXPECT_EQ(anim.keys.size(), 2u);
  EXPECT_EQ(cam.transform.position(), Vec3(0, 0, 0));
  Advance(scene, 1);
  EXPECT_LT(Distance(cam.transform.position(), {5, 0, 0}), 1e-3f);
  EXPECT_NEAR(anim.NormalizedTime(), 0.5f, 1e-3f);
}
