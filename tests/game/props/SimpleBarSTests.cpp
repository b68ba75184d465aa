// A unit's floating energy bar: under the HUD of the current mode, over the unit as that mode's camera
// sees it, following it while shown, with the unit's energy against its maximum.
#include <gtest/gtest.h>

#include "game/GameTestContext.h"
#include "game/props/SimpleBarS.h"
#include "game/units/UnitConstants.h"
#include "platform/core/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBar.h"

namespace hf::test {
namespace {

/// Checks that `unit`'s bar is shown under `panel` at the unit's point raised by the bar height, as the
/// director's current camera sees it, showing its energy against its maximum.
void ExpectBarOver(GameTestContext& ctx, const CombatUnit& unit, const GameObject* panel) {
  CanvasUI& d = ctx.director();
  const auto* holder = dynamic_cast<const SimpleBarS*>(unit.simpleBarEnergy.get());
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(holder->bar);
  EXPECT_TRUE(holder->gameObject().activeSelf());
  EXPECT_EQ(holder->gameObject().transform.parent(), panel);
  const Vec3 p = d.GetMainCam()->WorldToScreenPoint(unit.transform().position() + kUp * kBarHeight, d.ScreenSize());
  const RectTransform* rect = holder->gameObject().GetComponent<RectTransform>();
  ASSERT_NE(rect, nullptr);
  EXPECT_NEAR(rect->screenPosition().x, p.x, 0.5f);
  EXPECT_NEAR(rect->screenPosition().y, p.y, 0.5f);
  EXPECT_FLOAT_EQ(holder->bar->value, unit.energy);
  EXPECT_FLOAT_EQ(holder->bar->maxValue, unit.maxEnergy);
}

TEST(SimpleBarS, AHitUnitsBarFloatsOverItOnTheWarHudAndFollowsIt) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  CombatUnit* foe = StartWarAndTakeTheEnemyLeader(ctx);
  ASSERT_NE(foe, nullptr);
  ASSERT_EQ(d.GetMainCam(), d.warCamera.get());
  foe->Damage(7);
  ctx.Step();
  {
    SCOPED_TRACE("hit");
    ExpectBarOver(ctx, *foe, d.pnlGame.get());
  }
  foe->transform().SetPosition(foe->transform().position() + Vec3(2, 0, -1));
  ctx.Step();
  SCOPED_TRACE("moved");
  ExpectBarOver(ctx, *foe, d.pnlGame.get());
}

TEST(SimpleBarS, InTheVillageTheBarIsOnTheVillageHudAndSeenByTheVillageCamera) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  ctx.Enter(false);
  ctx.MakeVillagePlayer(0, 0);
  ctx.Step();
  CombatUnit& foe = ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdCommander, {3, 0, 6}, 0,
                              &d.combatUnitsForCrowd);
  Pin(foe);
  ctx.Step();
  ASSERT_EQ(d.GetMainCam(), d.crowdCamera.get());
  foe.Damage(12);
  ctx.Step();
  ExpectBarOver(ctx, foe, d.pnlCrowd.get());
}

}  // namespace
}  // namespace hf::test
