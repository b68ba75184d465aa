// The unit markers in the game scene: made by the director's spawning from the HUD's indicator template,
// placed by their fixed step above the unit while it is on screen, on the screen edge toward it while
// it is not.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/GameTestContext.h"
#include "game/props/Indicator.h"
#include "game/props/LocationIndicator.h"
#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiText.h"

namespace hf::test {
namespace {

/// Difference of two angles folded into [-180, 180] [degrees].
float AngleBetween(float a, float b) { return std::remainder(a - b, 360.0f); }

/// The marker parts of a unit's indicator.
struct Marker {
  // Plain pointers into the scene, owning nothing. Any that could not be found stays null.
  Indicator* indicator = nullptr;
  LocationIndicator* location = nullptr;
  RectTransform* fixedPart = nullptr;
  RectTransform* arrow = nullptr;
};

// Follows the chain from the unit to its indicator, the location part and the two screen elements,
// and stops at the first gap. The parts found so far are kept, so a test asserts just the pointers
// it uses.
Marker MarkerOf(const CombatUnit& unit) {
  Marker m;
  // The unit refers to its indicator through a more general type, so the cast also gives null for
  // an object of another kind.
  m.indicator = dynamic_cast<Indicator*>(unit.indicator.get());
  if (!m.indicator) return m;
  m.location = m.indicator->locationIndicator.get();
  if (!m.location) return m;
  m.fixedPart = m.location->UiStational.get();
  m.arrow = m.location->UiRotational.get();
  return m;
}

TEST(Indicator, OnScreenTheMarkerSitsOverItsUnitWithItsCountNameAndColour) {
  GameTestContext ctx;
  CombatUnit* leader = StartWarAndTakeTheEnemyLeader(ctx);
  ASSERT_NE(leader, nullptr);
  CombatUnit& unit = *leader;
  // The markers are placed in the fixed step, which need not run in every frame; three frames give
  // it time to place this one.
  ctx.Step(3);
  const Marker m = MarkerOf(unit);
  ASSERT_TRUE(m.indicator && m.fixedPart && m.arrow);
  EXPECT_EQ(m.indicator->onScreenText->text, "10");
  EXPECT_EQ(m.indicator->onScreenName->text, unit.leaderName);
  EXPECT_EQ(m.indicator->onScreenName->colour, unit.color);
  EXPECT_NE(m.indicator->onScreenText->colour, unit.color) << "the count keeps the template's colour";

  CanvasUI& d = ctx.director();
  // The marker aims 1.5 units above the unit's position, so the expected point is projected from
  // there with the same camera and screen size.
  const Vec3 p = d.GetMainCam()->WorldToScreenPoint(unit.transform().position() + Vec3(0, 1.5f, 0), d.ScreenSize());
  ASSERT_TRUE(m.location->OnScreen(p));
  const Vec2 over = Vec2(p) + Vec2(m.location->onScreenPositionOffset);
  EXPECT_NEAR(m.fixedPart->screenPosition().x, over.x, 0.5f);
  EXPECT_NEAR(m.fixedPart->screenPosition().y, over.y, 0.5f);
  EXPECT_NEAR(m.arrow->screenPosition().x, over.x, 0.5f);
  EXPECT_NEAR(m.arrow->screenPosition().y, over.y, 0.5f);
  // 180 and -180 degrees are the same direction and folding may give either, so the size alone is
  // compared.
  EXPECT_NEAR(std::fabs(AngleBetween(m.arrow->screenAngle(), 0)), 180, 0.01f) << "the arrow points down";
}

TEST(Indicator, TheCountIsTenForWarLeadersAndOneInTheVillage) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  CombatUnit* enemyLeader = StartWarAndTakeTheEnemyLeader(ctx);
  ASSERT_TRUE(enemyLeader && d.player);
  const Marker enemy = MarkerOf(*enemyLeader), own = MarkerOf(*d.player);
  ASSERT_TRUE(enemy.indicator && own.indicator);
  EXPECT_EQ(enemy.indicator->onScreenText->text, "10");
  EXPECT_EQ(own.indicator->onScreenText->text, "10") << "the player's own warrior is marked too";

  // A unit made for the village takes a CapsuleWarrior as its post, so a bare one with an id is
  // enough to spawn it here.
  CapsuleWarrior& post = ctx.scene.CreateObject("post").AddComponent<CapsuleWarrior>();
  post.uniqId = "village-sword-1";
  CombatUnit& villager = *d.CreatePrefabForCrowd(*d.humanSwordPrefab, EPlayerType::Enemy, post, {0, 0, 40}, true);
  const Marker village = MarkerOf(villager);
  ASSERT_TRUE(village.indicator);
  EXPECT_EQ(village.indicator->onScreenText->text, "1");
  EXPECT_EQ(village.indicator->gameObject().transform.parent(), d.pnlCrowd.get()) << "on the village HUD";
}

TEST(Indicator, OffScreenTheMarkerSitsOnTheEdgeTowardTheTarget) {
  // 1920 x 1080: centre (960, 540); the edge rectangle is the whole screen at scale 1, 35 pixels inside
  // its edges, or a rectangle 10 % smaller at scale 0.9 (half-size 864 x 486).
  struct Case {
    const char* what;
    Vec3 target;  ///< the target's screen point
    Vec2 marker;
    float arrow;  ///< [degrees], counter-clockwise from up
    float scale = 1;  ///< offScreenPositionOffset
  };
  // The direction from the centre is stretched to the rectangle's edge, then moved 35 pixels
  // inward. At 45 degrees (1000, 1000) shrinks to (540, 540), giving (1500, 1080) and then (1500,
  // 1045). At scale 0.9 the half-height is 486, giving (1446, 1026) and then (1446, 991). Behind
  // the camera the offset (240, -240) is first turned into (-240, 240), which leads to (420,
  // 1045).
  const Case cases[] = {
      {"straight up", {960, 1500, 20}, {960, 1045}, 0},
      {"straight right", {2600, 540, 20}, {1885, 540}, -90},
      {"straight left", {-700, 540, 20}, {35, 540}, 90},
      {"straight down", {960, -300, 20}, {960, 35}, 180},
      {"up and right at 45 degrees", {1960, 1540, 20}, {1500, 1045}, -45},
      {"behind the camera, mirrored through the centre", {1200, 300, -20}, {420, 1045}, 45},
      {"on the left border", {0, 540, 20}, {35, 540}, 90},
      {"on the top border", {960, 1080, 20}, {960, 1045}, 0},
      {"nearer than the near plane", {960, 700, 0.1f}, {960, 1045}, 0},
      {"beyond the far plane", {1200, 540, 5000}, {1885, 540}, -90},
      {"straight up, smaller rectangle", {960, 1500, 20}, {960, 991}, 0, 0.9f},
      {"straight left, smaller rectangle", {-700, 540, 20}, {131, 540}, 90, 0.9f},
      {"up and right at 45 degrees, smaller rectangle", {1960, 1540, 20}, {1446, 991}, -45, 0.9f},
  };
  GameTestContext ctx;
  CombatUnit* leader = StartWarAndTakeTheEnemyLeader(ctx);
  ASSERT_NE(leader, nullptr);
  const Marker m = MarkerOf(*leader);
  ASSERT_TRUE(m.location && m.fixedPart && m.arrow);
  // The expected points in the table hold for this screen size only.
  ASSERT_EQ(ctx.director().ScreenSize(), Vec2(1920, 1080));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one marker, so the scale is set each time and none is carried over from the
    // case before.
    m.location->offScreenPositionOffset = c.scale;
    // A point exactly on the border counts as off screen, and so does one inside the screen whose
    // depth is outside the camera's near and far planes.
    EXPECT_FALSE(m.location->OnScreen(c.target));
    // Called directly and with no frame stepped before the checks, so the regular placement cannot
    // move the marker back to its real unit.
    m.location->UpdateOffScreen(c.target);
    EXPECT_NEAR(m.fixedPart->screenPosition().x, c.marker.x, 0.01f);
    EXPECT_NEAR(m.fixedPart->screenPosition().y, c.marker.y, 0.01f);
    EXPECT_NEAR(m.arrow->screenPosition().x, c.marker.x, 0.01f);
    EXPECT_NEAR(m.arrow->screenPosition().y, c.marker.y, 0.01f);
    // The difference is folded, so an arrow at -180 degrees still matches the 180 of the
    // straight-down case.
    EXPECT_NEAR(AngleBetween(m.arrow->screenAngle(), c.arrow), 0, 0.01f);
  }
}

TEST(Indicator, InTheVillageTheMarkerFollowsTheVillageCameraAndStaysOnTheBodyWhileItLies) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  ctx.Enter(false);
  ctx.MakeVillagePlayer(0, 0);
  ctx.Step();
  CapsuleWarrior& post = ctx.scene.CreateObject("post").AddComponent<CapsuleWarrior>();
  post.uniqId = "village-sword-1";
  CombatUnit& villager = *d.CreatePrefabForCrowd(*d.humanSwordPrefab, EPlayerType::Enemy, post, {4, 0, 6}, true);
  Pin(villager);
  ctx.Step(3);
  const Marker m = MarkerOf(villager);
  ASSERT_TRUE(m.location && m.fixedPart && m.arrow);
  ASSERT_EQ(d.GetMainCam(), d.crowdCamera.get());
  // Works out the expected point afresh from the unit's present position and the camera at each
  // call, so the same check serves before and after a move and after death.
  auto expectOver = [&](const char* when) {
    SCOPED_TRACE(when);
    const Vec3 p = d.crowdCamera->WorldToScreenPoint(villager.transform().position() + Vec3(0, 1.5f, 0), d.ScreenSize());
    ASSERT_TRUE(m.location->OnScreen(p)) << "the village camera sees the unit";
    const Vec2 over = Vec2(p) + Vec2(m.location->onScreenPositionOffset);
    EXPECT_NEAR(m.fixedPart->screenPosition().x, over.x, 0.5f);
    EXPECT_NEAR(m.fixedPart->screenPosition().y, over.y, 0.5f);
    EXPECT_NEAR(std::fabs(AngleBetween(m.arrow->screenAngle(), 0)), 180, 0.01f);
  };
  expectOver("standing");
  // Moved within view: the marker follows at the next placement.
  villager.transform().SetPosition({-3, 0, 5});
  // The marker is moved by the next fixed step and not by SetPosition, so frames have to pass
  // before the check.
  ctx.Step(2);
  expectOver("moved");

  villager.Damage(1e6f);
  // Two seconds are long enough for the unit to be down and short enough for its body to be there
  // still.
  ctx.Simulate(2);
  ASSERT_FALSE(villager.alive());
  EXPECT_TRUE(m.indicator->gameObject().activeInHierarchy()) << "the body keeps its marker";
  expectOver("lying dead");
}

TEST(Indicator, AUnitOutOfViewIsMarkedOnTheEdgeByThePlacementStep) {
  GameTestContext ctx;
  CombatUnit* leader = StartWarAndTakeTheEnemyLeader(ctx);
  ASSERT_NE(leader, nullptr);
  CombatUnit& unit = *leader;
  const Marker m = MarkerOf(unit);
  ASSERT_TRUE(m.fixedPart && m.arrow);
  // Kept so the unit can be put back exactly where the camera saw it.
  const Vec3 home = unit.transform().position();
  // Far to the right of the war camera's view: the marker goes to the right edge, its arrow pointing right.
  unit.transform().SetPosition(home + ctx.director().GetMainCam()->transform().right() * 400.0f);
  ctx.Step(2);
  // The right edge is 1920 - 35 = 1885. Only x is checked, because the height depends on where the
  // unit stood before the move.
  EXPECT_NEAR(m.fixedPart->screenPosition().x, 1885, 0.01f);
  EXPECT_NEAR(m.arrow->screenPosition().x, 1885, 0.01f);
  // Right is -90 degrees, counted counter-clockwise from up. The unit need not be level with the
  // screen's centre, so the angle is only bounded.
  EXPECT_LT(m.arrow->screenAngle(), -45) << "turned toward the right";
  // Back in view: over the unit again, arrow down.
  unit.transform().SetPosition(home);
  ctx.Step(2);
  EXPECT_LT(m.fixedPart->screenPosition().x, 1885 - 100);
  EXPECT_NEAR(std::fabs(AngleBetween(m.arrow->screenAngle(), 0)), 180, 0.01f);
}

TEST(Indicator, AMarkerWhoseTargetIsGoneSaysSoOnceAndStaysPut) {
  GameTestContext ctx;
  CombatUnit* leader = StartWarAndTakeTheEnemyLeader(ctx);
  ASSERT_NE(leader, nullptr);
  CombatUnit& unit = *leader;
  const Marker m = MarkerOf(unit);
  ASSERT_TRUE(m.fixedPart);
  // Copied before the unit is destroyed, for building the expected log line.
  const std::string name = m.indicator->gameObject().name;
  Log::Clear();
  // The unit's object goes without its Destroy, so the marker outlives it.
  ctx.scene.Destroy(unit.gameObject());
  ctx.Step();
  const Vec2 before = m.fixedPart->screenPosition();
  // One second holds many placement steps, so a line written at each of them would push the count
  // well above 1.
  ctx.Simulate(1);
  int lines = 0;
  // The whole text is compared, so lines about other markers are not counted.
  for (const LogLine& line : Log::Lines()) lines += line.text == "Attached to " + name ? 1 : 0;
  EXPECT_EQ(lines, 1) << "one line for the loss, not one per placement step";
  EXPECT_EQ(m.fixedPart->screenPosition(), before);
}

}  // namespace
}  // namespace hf::test
