// The village's population at Play, new from the content village's markers or restored from the save,
// the re-spawn of the roaming groups, and the village timers.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "game/GameTestContext.h"
#include "game/units/UnitIndicator.h"
#include "platform/ui/UiText.h"

namespace hf {
namespace {

using test::GameTestContext;
using test::Snapshot;

std::vector<CombatUnit*> Village(const CanvasUI& d) { return d.combatUnitsForCrowd.Alive(); }

CombatUnit* ById(const CanvasUI& d, const std::string& id) {
  for (CombatUnit* u : Village(d))
    if (u->uniqId == id) return u;
  return nullptr;
}

size_t CountRole(const CanvasUI& d, EWarriorType role) {
  size_t n = 0;
  for (const CombatUnit* u : Village(d)) n += u->warriorType == role;
  return n;
}

float FlatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

test::GameTestOptions Content() {
  test::GameTestOptions o;
  o.content = true;
  return o;
}

TEST(VillagePopulation, ANewGameFillsEveryMarkerAndAddsTheLeaderTheKingAndTheCommanders) {
  GameTestContext ctx(Content());
  CanvasUI& d = ctx.director();
  ctx.Play();
  EXPECT_FALSE(d.pnlMain->activeSelf());
  EXPECT_TRUE(d.pnlCrowd->activeSelf());
  EXPECT_TRUE(d.village->activeSelf());
  EXPECT_EQ(d.gameStatus, EGameStatus::PLAYING);
  EXPECT_EQ(d.lblGoldCrowd->text, "300");
  EXPECT_EQ(d.btCallCL->caption()->text, "Call");

  CombatUnit& leader = *d.player;
  EXPECT_EQ(leader.warriorType, EWarriorType::CrowdPlayer);
  EXPECT_EQ(leader.uniqId, d.capsuleColliderCrowd->uniqId);
  EXPECT_LT(FlatDistance(leader.transform().position(), d.capsuleColliderCrowd->transform().position()), 0.1f);
  EXPECT_FALSE(leader.navMeshAgent->enabled) << "the leader made at Play walks by the pads, not by navigation";
  EXPECT_TRUE(leader.units.empty());

  CombatUnit* king = ById(d, kKingId);
  ASSERT_NE(king, nullptr);
  EXPECT_EQ(king->warriorType, EWarriorType::CrowdKing);
  EXPECT_LT(FlatDistance(king->transform().position(), kKingPosition), 0.1f);
  EXPECT_TRUE(king->ShownIndicator());
  EXPECT_EQ(CountRole(d, EWarriorType::CrowdKing), 1u);

  // Every marker of the roaming groups made one enemy with its id; the village group made commanders.
  std::map<std::string, EWarriorType> expected;
  for (const auto* group : {&d.undeadCapsuleColliders, &d.humanCapsuleColliders, &d.humanJungleCapsuleColliders,
                            &d.humanBackHouseCapsuleColliders})
    for (const Ref<CapsuleWarrior>& m : *group)
      if (m->warriorType == EWarriorType::CrowdSword || m->warriorType == EWarriorType::CrowdArcher)
        expected[m->uniqId] = m->warriorType;
  ASSERT_GT(expected.size(), 30u);
  size_t commanders = 0;
  for (const Ref<CapsuleWarrior>& m : d.villageCapsuleColliders) {
    commanders += m->warriorType == EWarriorType::CrowdCommander;
    const CombatUnit* c = ById(d, m->uniqId);
    ASSERT_NE(c, nullptr) << m->uniqId;
    EXPECT_EQ(c->playerType, EPlayerType::Friend);
  }
  EXPECT_EQ(CountRole(d, EWarriorType::CrowdCommander), commanders);
  for (const auto& [id, role] : expected) {
    const CombatUnit* u = ById(d, id);
    ASSERT_NE(u, nullptr) << id;
    EXPECT_EQ(u->playerType, EPlayerType::Enemy) << id;
    EXPECT_EQ(u->warriorType, role) << id;
  }
  EXPECT_EQ(Village(d).size(), expected.size() + commanders + 2);
}

TEST(VillagePopulation, ARestoreLinksTheFollowersInSavedOrderAndTheFirstOfAnIdWins) {
  test::GameTestOptions o;
  o.save = test::VillageSave(3, 2, 1);
  GameData& g = *o.save;
  g.isCall = true;
  g.gold = 777;
  // A repeat of the second follower's id, elsewhere: it makes nothing.
  CombatUnitData repeat = g.combatUnitDatas[2];
  repeat.x += 20;
  g.combatUnitDatas.push_back(repeat);
  GameTestContext ctx(o);
  CanvasUI& d = ctx.director();
  ctx.Play();
  ctx.Step();  // the units' start steps

  CombatUnit& leader = *d.player;
  EXPECT_EQ(leader.uniqId, "P1");
  EXPECT_TRUE(leader.isCall);
  EXPECT_EQ(d.btCallCL->caption()->text, "Wait");
  EXPECT_FLOAT_EQ(leader.energy, kRestoredPlayerEnergy);
  EXPECT_FLOAT_EQ(leader.maxEnergy, kRestoredPlayerEnergy);
  EXPECT_EQ(d.lblGoldCrowd->text, "777");
  ASSERT_EQ(leader.units.size(), 3u) << "the repeated id is neither made nor linked again";
  const char* order[] = {"sword-0", "sword-1", "archer-0"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(leader.units[i]->uniqId, order[i]);
    EXPECT_EQ(leader.units[i]->leader.get(), &leader);
  }
  const CombatUnitData& second = g.combatUnitDatas[2];
  EXPECT_LT(FlatDistance(leader.units[1]->transform().position(), {second.x, second.y, second.z}), 0.5f);
  EXPECT_EQ(CountRole(d, EWarriorType::CrowdKing), 1u) << "a save without a king gets one";
  EXPECT_EQ(Village(d).size(), 5u);
}

struct RestoreCase {
  const char* name;
  bool withKing;
  bool withPlayer;
};

class Restore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(Restore, AddsTheFixedCharactersThatAreMissingOnce) {
  const RestoreCase& c = GetParam();
  test::GameTestOptions o;
  o.save = test::VillageSave(1, 2, 0);
  GameData& g = *o.save;
  if (!c.withPlayer) {
    g.combatUnitDatas.clear();
    for (const CombatUnitData& u : test::VillageSave(1, 2, 0).combatUnitDatas)
      if (u.warriorType != EWarriorType::CrowdPlayer) g.combatUnitDatas.push_back(u);
  }
  if (c.withKing)
    g.combatUnitDatas.push_back(
        Snapshot(kKingId, ERace::Elf, EWarriorType::CrowdKing, EPlayerType::Friend, kKingPosition + Vec3(0, 0, 3)));
  GameTestContext ctx(o);
  CanvasUI& d = ctx.director();
  ctx.Play();
  EXPECT_EQ(CountRole(d, EWarriorType::CrowdKing), 1u);
  EXPECT_EQ(CountRole(d, EWarriorType::CrowdPlayer), 1u);
  CombatUnit& leader = *d.player;
  EXPECT_EQ(leader.warriorType, EWarriorType::CrowdPlayer);
  if (c.withPlayer) {
    EXPECT_EQ(leader.units.size(), 2u);
  } else {
    // A new leader at his marker; the old leader's followers stay without one.
    EXPECT_LT(FlatDistance(leader.transform().position(), d.capsuleColliderCrowd->transform().position()), 0.1f);
    EXPECT_TRUE(leader.units.empty());
    EXPECT_FALSE(ById(d, "sword-0")->leader);
  }
  if (c.withKing) {
    EXPECT_LT(FlatDistance(ById(d, kKingId)->transform().position(), kKingPosition + Vec3(0, 0, 3)), 0.1f);
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, Restore,
                         ::testing::Values(RestoreCase{"WithoutKing", false, true}, RestoreCase{"WithKing", true, true},
                                           RestoreCase{"WithoutPlayer", false, false},
                                           RestoreCase{"WithKingWithoutPlayer", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VillagePopulation, TheRespawnMakesExactlyTheMissingMarkersUnit) {
  test::GameTestOptions o = Content();
  o.save = GameData{};
  o.save->gameTimerCrowd = kRespawnSeconds - 9;  // the re-spawn comes 9 s into this game
  GameTestContext ctx(o);
  CanvasUI& d = ctx.director();
  ctx.Play();
  const size_t before = Village(d).size();
  const CapsuleWarrior& marker = *d.undeadCapsuleColliders.back();
  ASSERT_EQ(marker.warriorType, EWarriorType::CrowdArcher);
  CombatUnit* victim = ById(d, marker.uniqId);
  ASSERT_NE(victim, nullptr);
  const ObjectRef victimObject = victim->gameObject();
  victim->Damage(1e6f);
  ASSERT_TRUE(ctx.RunUntil([&] { return !victimObject; }, 7)) << "the body is removed 5 s after the death";
  EXPECT_EQ(Village(d).size(), before - 1);
  EXPECT_EQ(ById(d, marker.uniqId), nullptr);
  ctx.Simulate(4);
  EXPECT_EQ(Village(d).size(), before) << "one unit comes back, no more";
  CombatUnit* back = ById(d, marker.uniqId);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->warriorType, EWarriorType::CrowdArcher);
  EXPECT_EQ(back->race, ERace::Undead);
  EXPECT_EQ(back->playerType, EPlayerType::Enemy);
  ASSERT_TRUE(back->firstQuaternion.has_value());
  const Quat q = *back->firstQuaternion, m = marker.transform().rotation();
  EXPECT_LT(glm::length(glm::vec4(q.x - m.x, q.y - m.y, q.z - m.z, q.w - m.w)), 1e-4f)
      << "it faces the marker's way";
}

/// A saved timer that one frame of kFrame brings exactly onto `threshold`; none when floats allow none.
std::optional<float> OneFrameBelow(float threshold) {
  float t = threshold - test::kFrame;
  for (int i = 0; i < 8; ++i) t = std::nextafter(t, 0.0f);
  for (int i = 0; i < 16; ++i, t = std::nextafter(t, threshold))
    if (t + test::kFrame == threshold) return t;
  return std::nullopt;
}

TEST(VillageTimers, StrictThresholdsKeepRunningAfterAVillageDefeat) {
  test::GameTestOptions o;
  o.save = test::VillageSave(1, 0, 0);
  const std::optional<float> gold = OneFrameBelow(kGoldIncomeSeconds), units = OneFrameBelow(kUnitSaveSeconds);
  ASSERT_TRUE(gold && units) << "the fixture needs timers that land exactly on their thresholds";
  o.save->goldTimerCrowd = *gold;
  o.save->unitsTimerCrowd = *units;
  GameTestContext ctx(o);
  CanvasUI& d = ctx.director();
  ctx.Play();  // the first village frame: both timers stand exactly on their thresholds, which do not fire
  EXPECT_EQ(d.gameData.gold, 300);
  EXPECT_EQ(test::ReadSave().unitsTimerCrowd, o.save->unitsTimerCrowd) << "no unit save yet";
  // The leader falls; in the same frame both timers pass their thresholds.
  d.player->Damage(1e6f);
  ctx.Step();
  ASSERT_EQ(d.gameStatus, EGameStatus::CROWDLOST);
  ASSERT_TRUE(d.pnlResult->activeSelf());
  EXPECT_EQ(d.gameData.gold, 300 - 15 + 1) << "the defeat's penalty and one gold of income";
  const GameData saved = test::ReadSave();
  EXPECT_EQ(saved.unitsTimerCrowd, 0) << "the units were saved";
  EXPECT_FALSE(saved.combatUnitDatas.empty());
  // Behind the result panel the village clocks keep going.
  ctx.Simulate(kGoldIncomeSeconds + 0.1f);
  EXPECT_EQ(d.gameData.gold, 300 - 15 + 2);
  EXPECT_EQ(d.lblGoldCrowd->text, std::to_string(300 - 15 + 2));
}

}  // namespace
}  // namespace hf
