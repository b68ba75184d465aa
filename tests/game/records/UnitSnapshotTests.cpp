/*
 * Checks how SnapshotCombatUnits turns live units into the unit list of a saved game. Live makes a
 * unit with fixed values, and the tests change only what they look at. The first test follows
 * single fields into the list entries; the second fills one list three times, because its capacity
 * and version outlast each refill and end up in the saved bytes.
 */
#include <gtest/gtest.h>

#include "game/records/SaveReader.h"
#include "game/records/SaveWriter.h"
#include "game/records/UnitSnapshot.h"

using namespace hf;

namespace {
// Leaves the leader and the first position unset, so units made here also show what an absent
// value becomes. An energy of 0 or less makes a unit that the snapshot drops.
UnitSnapshot Live(std::string id, float energy) {
  UnitSnapshot s;
  s.uniqId = std::move(id);
  s.energy = energy;
  s.mana = 5;
  s.position = Vec3(1, 2, 3);
  s.rotation = QuatXYZW(0.1f, 0.2f, 0.3f, 0.9f);
  s.warriorType = EWarriorType::CrowdSword;
  s.playerType = EPlayerType::Enemy;
  s.race = ERace::Undead;
  return s;
}
}  // namespace

TEST(UnitSnapshot, KeepsLivingUnitsInOrderWithTheirState) {
  // Energies 10, 0, 0.5, -3 and 7: whatever is above zero stays, even half a point, so a, b and c
  // move up to places 0, 1 and 2.
  std::vector<UnitSnapshot> units = {Live("a", 10), Live("dead", 0), Live("b", 0.5f), Live("gone", -3), Live("c", 7)};
  units[2].leaderUniqId = std::string(1, 'a');
  units[2].isStatic = true;
  units[2].showIndicator = true;
  units[2].firstPosition = Vec3(7, 8, 9);
  RecordList<CombatUnitData> list;
  SnapshotCombatUnits(units, list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].uniqId, "a");
  EXPECT_EQ(list[1].uniqId, "b");
  EXPECT_EQ(list[2].uniqId, "c");
  const CombatUnitData& b = list[1];
  EXPECT_EQ(b.uniqLeaderId, "a");
  EXPECT_FALSE(list[0].uniqLeaderId.has_value());
  EXPECT_EQ(b.x, 1);
  EXPECT_EQ(b.y, 2);
  EXPECT_EQ(b.z, 3);
  // Exact comparison is right for these floats, as they are copied without any arithmetic.
  EXPECT_EQ(b.xw, 0.1f);
  EXPECT_EQ(b.yw, 0.2f);
  EXPECT_EQ(b.zw, 0.3f);
  EXPECT_EQ(b.w, 0.9f);
  EXPECT_EQ(b.warriorType, EWarriorType::CrowdSword);
  EXPECT_EQ(b.playerType, EPlayerType::Enemy);
  EXPECT_EQ(b.race, ERace::Undead);
  EXPECT_EQ(b.energy, 0.5f);
  EXPECT_EQ(b.mana, 5);
  EXPECT_TRUE(b.isStatic);
  EXPECT_TRUE(b.showIndicator);
  ASSERT_TRUE(b.firstPosition.has_value());
  EXPECT_EQ(b.firstPosition->z, 9);
  EXPECT_FALSE(list[0].firstPosition.has_value());
  EXPECT_FALSE(list[0].showIndicator);
}

TEST(UnitSnapshot, RefillingKeepsTheListCapacity) {
  GameData g;
  std::vector<UnitSnapshot> village;
  for (int i = 0; i < 6; ++i) village.push_back(Live(std::string("u").append(std::to_string(i)), 10));
  SnapshotCombatUnits(village, g.combatUnitDatas);
  // The sixth unit no longer fits into four slots, so they double to eight.
  EXPECT_EQ(g.combatUnitDatas.capacity(), 8);
  village.resize(2);
  SnapshotCombatUnits(village, g.combatUnitDatas);
  EXPECT_EQ(g.combatUnitDatas.size(), 2u);
  EXPECT_EQ(g.combatUnitDatas.capacity(), 8);
  // The first clearing counts although the list was still empty: 1 + 6, then 1 + 2, makes 10.
  EXPECT_EQ(g.combatUnitDatas.version(), 6 + 1 + 1 + 2);  // two clearings and eight entries
  // Stored, the array keeps its eight slots, and the record reads back the same.
  Result<GameData> back = ReadGameData(WriteSave(g));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back.value().combatUnitDatas.capacity(), 8);
  EXPECT_EQ(back.value().combatUnitDatas.size(), 2u);
  EXPECT_EQ(WriteSave(back.value()), WriteSave(g));

  // No units at all still empties the list, so nothing of the previous snapshot stays behind.
  SnapshotCombatUnits({}, g.combatUnitDatas);
  EXPECT_TRUE(g.combatUnitDatas.empty());
  EXPECT_EQ(g.combatUnitDatas.capacity(), 8);
}
