/*
 * Pins down the values the save records rest on: what a new record holds, the numbers behind the
 * enumerators and how a list's capacity grows.
 */
#include <gtest/gtest.h>

#include "game/records/AdsData.h"
#include "game/records/GameData.h"

using namespace hf;

TEST(Records, NewGameDefaults) {
  const GameData g;
  EXPECT_EQ(g.gold, 300);
  EXPECT_EQ(g.warLevel, 1);
  EXPECT_FALSE(g.isCall);
  EXPECT_EQ(g.gameTimerCrowd, 0);
  EXPECT_EQ(g.unitsTimerCrowd, 0);
  EXPECT_EQ(g.goldTimerCrowd, 0);
  EXPECT_FALSE(g.isHelmet2);
  EXPECT_TRUE(g.combatUnitDatas.empty());
  EXPECT_EQ(g.combatUnitDatas.capacity(), 0);

  const CombatUnitData u;
  EXPECT_FALSE(u.uniqId && u.uniqLeaderId);
  EXPECT_EQ(u.warriorType, EWarriorType::Player);
  EXPECT_EQ(u.playerType, EPlayerType::Friend);
  EXPECT_EQ(u.race, ERace::Human);
  EXPECT_FALSE(u.firstPosition.has_value());
  EXPECT_TRUE(AdsData().dicAds.empty());
}

// Units are saved with their warrior type, side and race as numbers, so moving an enumerator would
// change what existing saves mean.
TEST(Records, EnumerationNumbers) {
  EXPECT_EQ(int(EWarriorType::CrowdCommander), 8);
  EXPECT_EQ(int(EWarriorType::CrowdPlayer), 4);
  EXPECT_EQ(int(ERace::Undead), 3);
  EXPECT_EQ(int(EGameStatus::WIN), 4);
  EXPECT_EQ(int(EGameStatus::CROWDLOST), 3);
  EXPECT_EQ(int(EAndroidPlatformType::OPPO), 4);
  EXPECT_EQ(int(EVideoType::Revive), 1);
}

// Capacity starts at 4 and doubles when full: entry 5 makes it 8, entry 9 makes it 16. It matters
// because the saved array has the length of the capacity, not of the count. Clearing keeps it, and
// from a set capacity of 2 the third entry gives 4.
TEST(Records, ListCapacityGrowsLikeTheSavedArray) {
  RecordList<int> list;
  const int expected[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
  for (int i = 0; i < 9; ++i) {
    list.push_back(i);
    EXPECT_EQ(list.capacity(), expected[i]) << "after entry " << i + 1;
  }
  list.clear();
  EXPECT_EQ(list.capacity(), 16);
  list.SetCapacity(2);
  EXPECT_EQ(list.capacity(), 2);
  list.push_back(1);
  list.push_back(2);
  list.push_back(3);
  EXPECT_EQ(list.capacity(), 4);
}

TEST(Records, GoldStaysSigned) {
  GameData g;
  g.gold -= 1000;
  EXPECT_EQ(g.gold, -700);
  EXPECT_EQ(std::to_string(g.gold), "-700");
}
