// What the renderer shows a player: the pick-ups turning in plain sight of the village camera, arrows
// in flight big enough to read, and the game's own village and war drawn through its cameras.
// Set HORNFALL_SHOTS_DIR to keep the pictures the game tests look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OwnDisplay.h"
#include "TestWindow.h"
#include "game/GameTestContext.h"
#include "game/units/UnitConstants.h"
#include "platform/content/StaticGeometry.h"
#include "platform/core/Camera.h"
#include "platform/core/GameObject.h"
#include "platform/core/ModelDesc.h"
#include "platform/core/Scene.h"
#include "platform/shell/Renderer.h"
#include "platform/shell/Screenshot.h"
#include "platform/shell/Window.h"

namespace hf {
namespace {

::testing::Environment* const kDisplay = ::testing::AddGlobalTestEnvironment(new test::OwnDisplay);

constexpr int kWidth = 1280, kHeight = 720;

/// One drawn frame, rows from the top, RGBA.
struct Picture {
  glm::ivec2 size{0};
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int yFromBottom) const {
    return &rgba[(size_t(size.y - 1 - yFromBottom) * size_t(size.x) + size_t(x)) * 4];
  }
};

Picture Draw(Renderer& renderer, const Scene& scene, const Window& window, RenderStats* stats = nullptr) {
  Picture p;
  p.size = window.drawableSize();
  const RenderStats s = renderer.Draw(scene, p.size);
  if (stats) *stats = s;
  p.rgba = ReadFramebuffer(p.size);
  return p;
}

/// Keeps the picture when HORNFALL_SHOTS_DIR names a folder.
void Keep(const Picture& p, const std::string& name) {
  const char* dir = std::getenv("HORNFALL_SHOTS_DIR");
  if (!dir || !*dir) return;
  const Status s = WritePng(std::filesystem::path(dir) / name, p.rgba, p.size);
  EXPECT_TRUE(s) << (s ? "" : s.error());
}

/// A box of `half` pixels around a screen point (from the bottom-left), clipped to the picture.
struct Box {
  int x0, y0, x1, y1;
  Box(const Picture& p, Vec3 screen, int half)
      : x0(std::max(0, int(screen.x) - half)),
        y0(std::max(0, int(screen.y) - half)),
        x1(std::min(p.size.x, int(screen.x) + half)),
        y1(std::min(p.size.y, int(screen.y) + half)) {}
};

bool Gold(const uint8_t* c) { return c[0] > 150 && c[1] > 95 && c[2] < 120 && c[0] > c[2] + 90; }

int CountGold(const Picture& p, const Box& b) {
  int n = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) n += Gold(p.At(x, y));
  return n;
}

int CountChanged(const Picture& a, const Picture& b, const Box& box) {
  int n = 0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) {
      const uint8_t *p = a.At(x, y), *q = b.At(x, y);
      n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 40;
    }
  return n;
}

GameObject& Prop(Scene& scene, const char* kind, Vec3 at, Quat rotation = QuatIdentity()) {
  GameObject& o = scene.CreateObject(kind);
  o.transform.SetPositionAndRotation(at, rotation);
  o.AddComponent<ModelDesc>().kind = kind;
  return o;
}

/// The window and the renderer every test here draws with.
class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = test::OpenWindow(kWidth, kHeight);
    ASSERT_TRUE(window);
    ASSERT_TRUE(renderer.Init());
  }

  std::unique_ptr<Window> window;
  Renderer renderer;  ///< after the window: let go of before the window's context
};

TEST_F(RendererTest, CoinsAndTheHelmetTurnInPlainSightOfTheVillageCameraAndArrowsInFlightRead) {
  Scene scene;
  // The village camera's place over the leader: up and back, looking down at him.
  GameObject& eye = scene.CreateObject("eye");
  const float pitch = glm::degrees(std::atan2(kCrowdCameraUp, kCrowdCameraBack));
  eye.transform.SetPositionAndRotation({0, kCrowdCameraUp, -kCrowdCameraBack}, Euler(pitch, 0, 0));
  const Camera& cam = eye.AddComponent<Camera>();
  const Vec3 coinAt{-2.5f, 0.6f, 0}, helmetAt{2.5f, 0.5f, 0}, arrowAt{0, 1.4f, 2.5f};
  Prop(scene, "coin", coinAt);
  Prop(scene, "helmet", helmetAt);
  GameObject& arrow = Prop(scene, "arrow", arrowAt, Euler(0, 30, 0));
  const Vec2 screen(kWidth, kHeight);
  const Vec3 coin = cam.WorldToScreenPoint(coinAt, screen), helmet = cam.WorldToScreenPoint(helmetAt, screen),
             flying = cam.WorldToScreenPoint(arrowAt, screen);

  // A turn of frames: the coin shows its face all the way round and every step changes the picture.
  std::vector<Picture> turn;
  for (int i = 0; i < 8; ++i) {
    scene.Tick(0.3f);
    turn.push_back(Draw(renderer, scene, *window));
  }
  int leastGold = 1 << 30;
  for (size_t i = 0; i < turn.size(); ++i) {
    const int gold = CountGold(turn[i], Box(turn[i], coin, 60));
    leastGold = std::min(leastGold, gold);
    if (i > 0) {
      EXPECT_GT(CountChanged(turn[i - 1], turn[i], Box(turn[i], coin, 60)), 80) << "the coin stands still";
      EXPECT_GT(CountChanged(turn[i - 1], turn[i], Box(turn[i], helmet, 70)), 80) << "the helmet stands still";
    }
  }
  EXPECT_GT(leastGold, 600) << "the coin turns edge-on to the village camera (or is too small to see)";
  EXPECT_GT(CountGold(turn.back(), Box(turn.back(), helmet, 70)), 600) << "the helmet is hard to see";

  // The arrow: what it adds to the picture.
  arrow.GetComponent<ModelDesc>()->enabled = false;
  const Picture without = Draw(renderer, scene, *window);
  EXPECT_GT(CountChanged(turn.back(), without, Box(without, flying, 80)), 250) << "an arrow this near is a hair";
}

TEST_F(RendererTest, ThingsStandingInTheSunCastShadowsAwayFromIt) {
  Scene scene;
  GameObject& ground = scene.CreateObject("ground");
  ground.transform.SetPosition({-20, 0, -20});
  StaticGeometry& flat = ground.AddComponent<StaticGeometry>();
  flat.shape = EStaticShape::Terrain;
  flat.columns = flat.rows = 21;
  flat.cellSize = 2;
  flat.heights.assign(size_t(21 * 21), 0.0f);
  GameObject& post = scene.CreateObject("post");
  StaticGeometry& box = post.AddComponent<StaticGeometry>();
  box.size = {1, 4, 1};
  box.center = {0, 2, 0};
  GameObject& eye = scene.CreateObject("eye");
  eye.transform.SetPositionAndRotation({0, 14, -6}, Euler(66, 0, 0));
  const Camera& cam = eye.AddComponent<Camera>();
  scene.Tick(1.0f / 60);
  const Picture p = Draw(renderer, scene, *window);
  Keep(p, "shadow-post.png");
  // The post's shadow lies along the sunlight from its middle height down to the ground; the ground as far
  // on the other side is in full sun.
  const Vec2 screen(kWidth, kHeight);
  auto brightness = [&](Vec3 at) {
    const Vec3 s = cam.WorldToScreenPoint(at, screen);
    const uint8_t* c = p.At(int(s.x), int(s.y));
    return int(c[0]) + int(c[1]) + int(c[2]);
  };
  const Vec3 sun = Renderer::SunDirection();
  const Vec3 away = Vec3(0, 2, 0) + sun * (2 / -sun.y), toward(-away.x, 0, -away.z);
  ASSERT_GT(glm::length(Vec3(away.x, 0, away.z)), 0.9f) << "the sun stands too high to test by";
  EXPECT_LT(brightness(away) * 10, brightness(toward) * 8) << "no shadow behind the post";
  EXPECT_NEAR(brightness(Vec3(6, 0, 6)), brightness(toward), 30) << "the sunlit ground is not even";
}

/// The leader walks toward `target` on the village pad (pressed on the right half, dragged its way)
/// until he is within `near` of it; false if he never got there.
bool WalkInTheVillage(test::GameTestContext& ctx, Vec3 target, float near, float seconds) {
  CanvasUI& d = ctx.director();
  const Vec2 press{1000, 300};
  const Vec2 begin = press + Vec2(20, 0);
  ctx.PointerDown(1, press);
  ctx.Step();
  ctx.PointerMove(1, begin);
  ctx.Step();
  const float full = d.maxDistanceInInch * d.dpi;
  const bool arrived = ctx.RunUntil(
      [&] {
        const Vec3 to = target - d.player->transform().position();
        const Vec2 flat(to.x, to.z);
        if (glm::length(flat) < near) return true;
        ctx.PointerMove(1, begin + glm::normalize(flat) * full);
        return false;
      },
      seconds);
  ctx.PointerUp(1, begin);
  ctx.Step(30);  // he stops
  return arrived;
}

TEST_F(RendererTest, TheGamesVillageAndWarAsAPlayerSeesThem) {
  test::GameTestOptions o;
  o.content = true;
  o.save = test::VillageSave(5, 0, 0, test::kContentStart);
  o.save->gold = 6 * kSoldierPrice + 4 * kArcherPrice;
  test::GameTestContext ctx(o);
  ASSERT_TRUE(ctx.input().SetScreenSize(kWidth, kHeight));
  CanvasUI& d = ctx.director();
  ctx.Enter(false);
  ASSERT_TRUE(d.player);
  const Vec2 screen(kWidth, kHeight);

  // The village camera looks down at the leader at the content's angle (73 degrees, not straight down):
  // he stands in the middle of the picture and the ground ahead of him is in view.
  const Camera& crowd = *d.crowdCamera;
  const Vec3 forward = crowd.transform().rotation() * Vec3(0, 0, 1);
  EXPECT_NEAR(glm::degrees(std::asin(-forward.y)), glm::degrees(std::atan2(kCrowdCameraUp, kCrowdCameraBack)), 0.5f);
  const Vec3 leader = crowd.WorldToScreenPoint(d.player->transform().position(), screen);
  EXPECT_NEAR(leader.x, kWidth / 2.0f, kWidth * 0.02f);
  EXPECT_NEAR(leader.y, kHeight / 2.0f, kHeight * 0.03f);
  const Vec3 ahead = crowd.WorldToScreenPoint(d.player->transform().position() + Vec3(0, 0, 6), screen);
  EXPECT_GT(ahead.y, kHeight * 0.6f);
  EXPECT_LT(ahead.y, kHeight * 1.0f);
  const Picture start = Draw(renderer, ctx.scene, *window);
  Keep(start, "village-start.png");
  // He starts on the west road: packed earth beside him, grass a few steps north of it.
  const Vec3 road = crowd.WorldToScreenPoint(d.player->transform().position() + Vec3(-4, 0, 0), screen);
  const Vec3 grass = crowd.WorldToScreenPoint(d.player->transform().position() + Vec3(-4, 0, 5.5f), screen);
  const uint8_t* earth = start.At(int(road.x), int(road.y));
  const uint8_t* green = start.At(int(grass.x), int(grass.y));
  EXPECT_GT(earth[0], earth[1] + 10) << "no road under the leader";
  EXPECT_GT(green[1], green[0] + 20) << "the road is everywhere";

  // Up to the door of the house north of the road.
  const GameObject* house = ctx.scene.Find("houseWest1");
  ASSERT_NE(house, nullptr);
  EXPECT_TRUE(WalkInTheVillage(ctx, house->transform.position() - Vec3(0, 0, 4.5f), 1.5f, 20));
  Keep(Draw(renderer, ctx.scene, *window), "village-house.png");

  // Up to the helmet on its stand: it turns in front of the leader.
  const GameObject* helmet = nullptr;
  ctx.scene.ForEachObject([&](GameObject& obj) {
    const ModelDesc* m = obj.GetComponent<ModelDesc>();
    if (!obj.isTemplate() && obj.activeInHierarchy() && m && m->kind == "helmet") helmet = &obj;
  });
  ASSERT_NE(helmet, nullptr) << "the village has no helmet to win";
  const Vec3 helmetAt = helmet->transform.position();
  ASSERT_TRUE(WalkInTheVillage(ctx, helmetAt, 4.5f, 30)) << "the leader never reached the helmet";
  const Picture a = Draw(renderer, ctx.scene, *window);
  ctx.Step(12);
  const Picture b = Draw(renderer, ctx.scene, *window);
  Keep(b, "village-helmet.png");
  const Vec3 at = crowd.WorldToScreenPoint(helmetAt, screen);
  ASSERT_GT(at.z, 0);
  EXPECT_GT(CountGold(b, Box(b, at, 70)), 500) << "the helmet is not in view";
  EXPECT_GT(CountChanged(a, b, Box(b, at, 70)), 80) << "the helmet stands still";

  // Down the road to the commander by the barracks: houses, roofs and the square in view.
  const GameObject* commander = ctx.scene.Find("missionCommander");
  ASSERT_NE(commander, nullptr);
  EXPECT_TRUE(WalkInTheVillage(ctx, commander->transform.position(), 5.0f, 30)) << "the leader never reached the commander";
  Keep(Draw(renderer, ctx.scene, *window), "village-square.png");

  // The war: followers bought, War, and the leader walks at the undead until his archers shoot.
  ctx.Recruit(6, 4);
  d.ShowPnlWar();
  ctx.Click(d.btWar);
  ASSERT_FALSE(d.isCrowdMode);
  ASSERT_TRUE(ctx.RunUntil([&] { return d.gameStatus == EGameStatus::PLAYING; }, 60)) << "the intro never ended";
  auto arrowsInFlight = [&] {
    std::vector<GameObject*> arrows;
    ctx.scene.ForEachObject([&](GameObject& obj) {
      const ModelDesc* m = obj.GetComponent<ModelDesc>();
      if (!obj.isTemplate() && obj.activeInHierarchy() && m && m->kind == "arrow") arrows.push_back(&obj);
    });
    return arrows;
  };
  // Up the arrow key, turning with the side keys toward the nearest of the undead.
  ctx.Key(EKey::UpArrow, true);
  const bool shooting = ctx.RunUntil(
      [&] {
        CombatUnit* me = d.player.get();
        if (!me) return false;
        const Vec3 at = me->transform().position();
        const CombatUnit* nearest = nullptr;
        for (CombatUnit* u : d.combatUnits.Alive())
          if (u->playerType == EPlayerType::Enemy &&
              (!nearest || Distance(u->transform().position(), at) < Distance(nearest->transform().position(), at)))
            nearest = u;
        if (nearest) {
          const Vec3 to = nearest->transform().position() - at, ahead = me->transform().forward();
          const float side = ahead.z * to.x - ahead.x * to.z;  // > 0: the target is to the right
          ctx.Key(EKey::RightArrow, side > 0.5f);
          ctx.Key(EKey::LeftArrow, side < -0.5f);
        }
        return arrowsInFlight().size() >= 3;
      },
      60);
  ctx.Key(EKey::UpArrow, false);
  ctx.Key(EKey::LeftArrow, false);
  ctx.Key(EKey::RightArrow, false);
  ASSERT_TRUE(shooting) << "no volley in a minute of walking at the enemy";
  // Over a second of the fight: what the arrows in flight add to the picture at their best moment (the
  // HUD's markers may cover some at any one frame).
  const Camera& warCam = *d.warCamera;
  int best = 0;
  Picture kept;
  RenderStats stats;
  for (int i = 0; i < 10; ++i) {
    ctx.Step(6);
    const Picture war = Draw(renderer, ctx.scene, *window, &stats);
    const std::vector<GameObject*> flying = arrowsInFlight();
    int inView = 0;
    for (GameObject* arrow : flying) {
      const Vec3 s = warCam.WorldToScreenPoint(arrow->transform.position(), screen);
      inView += s.z > 0 && s.x >= 0 && s.y >= 0 && s.x < kWidth && s.y < kHeight;
      arrow->GetComponent<ModelDesc>()->enabled = false;
    }
    const Picture bare = Draw(renderer, ctx.scene, *window);
    for (GameObject* arrow : flying) arrow->GetComponent<ModelDesc>()->enabled = true;
    const int added = CountChanged(war, bare, Box(war, Vec3(kWidth / 2.0f, kHeight / 2.0f, 0), kWidth));
    if (inView > 0 && added > best) {
      best = added;
      kept = war;
    }
  }
  if (!kept.rgba.empty()) Keep(kept, "war-arrows.png");
  EXPECT_GT(best, 150) << "the arrows in flight are too thin to see from the war camera";
  EXPECT_LT(stats.drawCalls, 40);
}

}  // namespace
}  // namespace hf
