// The level recipe: squad size and squad counts per war level.
#include <gtest/gtest.h>

#include "game/director/LevelRecipe.h"

namespace hf {
namespace {

// Pins squad size and squad counts at chosen levels, then with a negative level and the largest
// int, where the results must stay within bounds. The functions take only the level, so the checks
// need no setup.
TEST(LevelRecipe, TheTableOfLevels) {
  struct Row {
    int level, swords, archers, enemySquads, alliedSquads;
  };
  const Row table[] = {
      {0, 0, 0, 1, 0},  {1, 1, 0, 1, 0},  {2, 1, 1, 1, 0},  {3, 2, 1, 1, 0},  {4, 3, 2, 1, 0},
      {5, 3, 2, 2, 1},  {6, 4, 2, 2, 1},  {7, 4, 3, 2, 1},  {8, 5, 3, 2, 1},  {9, 6, 4, 2, 1},
      {10, 6, 4, 3, 2}, {14, 6, 4, 3, 2}, {15, 6, 4, 4, 3}, {19, 6, 4, 4, 3}, {100, 6, 4, 21, 20},
  };
  for (const Row& r : table) {
    SCOPED_TRACE(r.level);
    const SquadSize s = SquadSizeForLevel(r.level);
    EXPECT_EQ(s.swords, r.swords);
    EXPECT_EQ(s.archers, r.archers);
    // The rows fit the level divided by five, rounded down, with one more squad for the enemy:
    // level 14 gives 2 allied and 3 enemy squads, level 15 gives 3 and 4.
    EXPECT_EQ(EnemySquadsForLevel(r.level), r.enemySquads);
    EXPECT_EQ(AlliedSquadsForLevel(r.level), r.alliedSquads);
  }
}

TEST(LevelRecipe, DamagedLevelsStayPlayable) {
  EXPECT_EQ(SquadSizeForLevel(-7).swords, 0);
  EXPECT_EQ(EnemySquadsForLevel(-7), 1) << "at least one enemy squad";
  EXPECT_EQ(AlliedSquadsForLevel(-7), 0);
  EXPECT_EQ(EnemySquadsForLevel(INT32_MAX), kMaxSquadsPerSide);
  EXPECT_EQ(AlliedSquadsForLevel(INT32_MAX), kMaxSquadsPerSide);
  EXPECT_EQ(SquadSizeForLevel(INT32_MAX).swords, 6);
}

}  // namespace
}  // namespace hf
