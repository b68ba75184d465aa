// The village's pointer controls: only the right half steers, split at the integer half width; the
// rotation pad's drag sets the running direction; the main and buy panels swallow presses.
#include <gtest/gtest.h>

#include "game/GameTestContext.h"
#include "game/director/PointMove.h"
#include "platform/ui/PointerEventData.h"

namespace hf {
namespace {

using test::GameTestContext;

struct HalfCase {
  int width;
  float x;
  bool right;
};

class VillageHalves : public ::testing::TestWithParam<HalfCase> {};

TEST_P(VillageHalves, OnlyThePressesOfTheRightHalfHoldTheRotationPad) {
  const HalfCase& c = GetParam();
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  ASSERT_TRUE(ctx.input().SetScreenSize(c.width, 720));
  ctx.Enter(false);
  const Vec2 home(d.imgPlayerRotateCrowd->firstPosition);
  const Vec2 at{c.x, 360};
  ctx.PointerDown(1, at);
  ctx.Step();
  EXPECT_EQ(d.IsDown, c.right);
  const Vec2 padAt = d.imgPlayerRotateCrowd->gameObject().GetComponent<RectTransform>()->screenPosition();
  EXPECT_LT(Distance(Vec3(padAt, 0), Vec3(c.right ? at : home, 0)), 0.5f) << "the pad goes under the finger";
  ctx.PointerUp(1, at);
  ctx.Step();
  EXPECT_FALSE(d.IsDown);
}

INSTANTIATE_TEST_SUITE_P(Widths, VillageHalves,
                         ::testing::Values(HalfCase{1280, 640, true}, HalfCase{1280, 639, false},
                                           HalfCase{1081, 540, true}, HalfCase{1081, 539.5f, false}));

TEST(VillageControls, TheRotationPadsDragGivesTheDirectionAndItsDeflection) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  ctx.Enter(false);
  const Vec2 press{1500, 500};
  const Vec2 begin = press + Vec2(20, 0);  // the drag begins here: the pointer passed the drag threshold
  ctx.PointerDown(1, press);
  ctx.Step();
  ctx.PointerMove(1, begin);
  ctx.Step();
  ASSERT_TRUE(d.IsDown);
  EXPECT_EQ(d.eulerRotation, Vec3(0)) << "back where the drag began: no direction, the leader runs straight on";
  const float full = d.maxDistanceInInch * d.dpi;  // 28.8 pixels
  struct Drag {
    Vec2 offset;
    Vec3 expected;
  };
  for (const Drag& drag : {Drag{{full, 0}, {1, 0, 0}}, Drag{{-full / 2, 0}, {-0.5f, 0, 0}},
                           Drag{{0, full / 2}, {0, 0, 0.5f}}, Drag{{300, 0}, {1, 0, 0}},
                           Drag{{0.0f, 0.0f}, {0, 0, 0}}}) {
    ctx.PointerMove(1, begin + drag.offset);
    ctx.Step();
    EXPECT_NEAR(d.eulerRotation.x, drag.expected.x, 1e-4f) << drag.offset.x << ", " << drag.offset.y;
    EXPECT_FLOAT_EQ(d.eulerRotation.y, 0);
    EXPECT_NEAR(d.eulerRotation.z, drag.expected.z, 1e-4f) << drag.offset.x << ", " << drag.offset.y;
  }
  ctx.PointerMove(1, begin + Vec2(full, 0));
  ctx.Step();
  ctx.PointerUp(1, begin + Vec2(full, 0));
  ctx.Step();
  EXPECT_FALSE(d.IsDown);
  EXPECT_EQ(d.eulerRotation, Vec3(1, 0, 0)) << "a release keeps the direction";
}

TEST(VillageControls, TheMainAndBuyPanelsSwallowPressesAndOpeningAPanelLetsThePadGo) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  PointerEventData press;
  press.position = press.pressPosition = {1500, 500};
  d.OnPointerDown(press);  // the main panel is up
  EXPECT_FALSE(d.IsDown);
  ctx.Enter(false);
  d.OnPointerDown(press);
  EXPECT_TRUE(d.IsDown);
  d.ShowPnlBuySoldier();
  EXPECT_FALSE(d.IsDown) << "the buy panel lets the pad go";
  EXPECT_EQ(d.imgPlayerRotateCrowd->gameObject().GetComponent<RectTransform>()->screenPosition(),
            Vec2(d.imgPlayerRotateCrowd->firstPosition));
  d.OnPointerDown(press);
  EXPECT_FALSE(d.IsDown) << "presses while the buy panel shows are ignored";
  ctx.PointerDown(1, press.position);  // a player's press lands on the panel's backdrop
  ctx.Step();
  EXPECT_FALSE(d.IsDown);
  ctx.PointerUp(1, press.position);
  ctx.Step();
}

}  // namespace
}  // namespace hf
