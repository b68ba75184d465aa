// The bot's steering arithmetic: turns, village drags and war pad offsets.
#include <gtest/gtest.h>

#include "tools/autoplay/Steering.h"

namespace hf {
namespace {

TEST(Steering, TurnsArePositiveToTheRightAndTakeTheShortWay) {
  struct Case {
    Vec3 from, to;
    float degrees;
  };
  const Case cases[] = {
      {{0, 0, 1}, {1, 0, 0}, 90},          // north to east: a right turn
      {{0, 0, 1}, {-1, 0, 0}, -90},
      {{0, 0, 1}, {0, 0, -1}, 180},        // straight behind: either way, 180
      {{-1, 0, -1}, {-1, 0, 1}, 90},       // south-west to north-west turns right across the west
      {{0, 0, 1}, {-1, 0, -0.01f}, -90.57f}, // just past west: left, not 269.4 to the right
      {{0, 0, 1}, {0, 5, 2}, 0},           // height does not count
      {{0, 0, 1}, {0, 3, 0}, 0},           // nothing on the ground: no turn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.to.x << "," << c.to.z);
    if (std::abs(c.degrees) < 179) {
      EXPECT_NEAR(TurnBetween(c.from, c.to), c.degrees, 0.05f);
    } else {
      EXPECT_NEAR(std::abs(TurnBetween(c.from, c.to)), 180, 0.05f);
    }
  }
}

TEST(Steering, AVillageDragPointsScreenRightEastAndScreenUpNorth) {
  EXPECT_EQ(VillageDragOffset({1, 0}, 60), Vec2(60, 0));
  EXPECT_EQ(VillageDragOffset({0, 2}, 60), Vec2(0, 60)) << "the length is the drag's, not the direction's";
  const Vec2 d = VillageDragOffset({-3, -4}, 50);
  EXPECT_NEAR(d.x, -30, 1e-4f);
  EXPECT_NEAR(d.y, -40, 1e-4f);
  EXPECT_EQ(VillageDragOffset({0, 0}, 60), Vec2(0, 0));
}

TEST(Steering, PadOffsetsReachTheEdgeAtFullDeflectionAndNoFurther) {
  const Vec2 pad(280, 200);
  EXPECT_EQ(PadOffset({kPadFullDeflection, -kPadFullDeflection}, pad), Vec2(140, -100));
  EXPECT_EQ(PadOffset({1, 0}, pad), Vec2(140, 0)) << "clamped like the pad clamps its knob";
  EXPECT_EQ(PadOffset({0.125f, 0}, pad), Vec2(70, 0));
  EXPECT_EQ(TurnDeflection(30, 60), kPadFullDeflection / 2);
  EXPECT_EQ(TurnDeflection(-200, 60), -kPadFullDeflection);
  EXPECT_EQ(TurnDeflection(10, 0), 0.0f);
}

}  // namespace
}  // namespace hf
