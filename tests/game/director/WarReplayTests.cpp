// A war replays exactly from its seed: the same armies, fights and unit positions frame for frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameTestContext.h"

namespace hf {
namespace {

struct UnitState {
  std::string id;
  Vec3 position;
  float energy;
  bool operator==(const UnitState&) const = default;
};

/// What a level-100 war in the content world looks like `frames` frames after the War button.
std::vector<UnitState> WarAfter(uint64_t seed, int frames) {
  test::GameTestOptions o;
  o.seed = seed;
  o.content = true;
  o.save = test::VillageSave(100, 3, 2, test::kContentStart);
  test::GameTestContext ctx(o);
  CanvasUI& d = ctx.director();
  ctx.StartWar();
  ctx.Step(frames);
  std::vector<UnitState> out;
  for (CombatUnit* u : d.combatUnits.Alive()) out.push_back({u->uniqId, u->transform().position(), u->energy});
  return out;
}

TEST(WarReplay, ALevelHundredWarGivesTheSameUnitsInTheSamePlacesFromTheSameSeed) {
  constexpr int kFrames = 150;
  const std::vector<UnitState> first = WarAfter(5, kFrames);
  const std::vector<UnitState> again = WarAfter(5, kFrames);
  ASSERT_GT(first.size(), 400u);  // both armies of a level-100 war
  ASSERT_EQ(first.size(), again.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i], again[i]) << first[i].id << " at " << first[i].position.x << "," << first[i].position.z
                                  << " and " << again[i].position.x << "," << again[i].position.z;
    if (!(first[i] == again[i])) break;
  }
  // Another seed is another war: the comparison above looks at something the seed decides.
  const std::vector<UnitState> other = WarAfter(6, kFrames);
  EXPECT_NE(first, other);
}

}  // namespace
}  // namespace hf
