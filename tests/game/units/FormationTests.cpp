// The formation grid: ten slots in two rows of five in front of (or behind) the leader.
#include <gtest/gtest.h>

#include "game/units/Formation.h"

namespace hf {
namespace {

// Checks how a slot number becomes a row and a column, and how these become a place relative to
// the leader. The table amounts to row = slot / 5 and column = slot % 5 - 2, with 1.2 units
// between neighbours. The first test uses the world axes, the second a turned leader.
TEST(Formation, SlotsZeroToNineLieInTwoRowsOfFive) {
  struct Case {
    int slot;
    int row;
    int column;
  };
  const Case cases[] = {{0, 0, -2}, {1, 0, -1}, {2, 0, 0}, {3, 0, 1}, {4, 0, 2},
                        {5, 1, -2}, {6, 1, -1}, {7, 1, 0}, {8, 1, 1}, {9, 1, 2}};
  const Vec3 leader{10, 0, 5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(FormationRow(c.slot), c.row);
    EXPECT_EQ(FormationColumn(c.slot), c.column);
    const Vec3 front = FormationFrontSlot(c.slot, leader, kForward, kRight);
    const Vec3 back = FormationBackSlot(c.slot, leader, kForward, kRight);
    // Row 0 is already one step away from the leader: slots 0 to 4 lie 1.2 ahead, slots 5 to 9 lie
    // 2.4 ahead.
    EXPECT_NEAR(front.z - leader.z, 1.2f * float(c.row + 1), 1e-5f);
    EXPECT_NEAR(back.z - leader.z, -1.2f * float(c.row + 1), 1e-5f);
    EXPECT_NEAR(front.x - leader.x, 1.2f * float(c.column), 1e-5f);
    // The sideways offset keeps its sign behind the leader, so the back grid is not mirrored.
    EXPECT_NEAR(back.x - leader.x, 1.2f * float(c.column), 1e-5f);
  }
}

TEST(Formation, SlotSevenIsStraightAheadAndStraightBehindAtTwoPointFour) {
  const Quat facing = AngleAxis(90, kUp);  // the leader faces +x
  const Vec3 f = Rotate(facing, kForward), r = Rotate(facing, kRight);
  const Vec3 front = FormationFrontSlot(7, {0, 0, 0}, f, r);
  const Vec3 back = FormationBackSlot(7, {0, 0, 0}, f, r);
  EXPECT_NEAR(front.x, 2.4f, 1e-5f);
  EXPECT_NEAR(front.z, 0.0f, 1e-5f);
  EXPECT_NEAR(back.x, -2.4f, 1e-5f);
  EXPECT_NEAR(back.z, 0.0f, 1e-5f);
}

}  // namespace
}  // namespace hf
