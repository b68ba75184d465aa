// Squads: making followers, the formation, the call, the horn, the hand-over and war casualties.
#include <gtest/gtest.h>

#include <set>

#include "game/GameTestContext.h"
#include "game/units/Formation.h"

namespace hf {
namespace {

using test::GameTestContext;
using test::Pin;

// Builds a leader with followers and checks how orders pass from the leader's units list to the
// single followers. A follower's index in that list decides its formation slot, so tests compare
// positions with FormationFrontSlot or FormationBackSlot for the same index. Call and Horn work on
// that list, ChangeLeader passes its members to another leader, and SetEnergyFromWar looks a
// follower up by uniqId. Tests that need time to pass enter play first; the others inspect the
// state right after the call.
struct Squad {
  CombatUnit* leader;
  std::vector<CombatUnit*> followers;
};

// The followers vector has the same order as leader->units until a follower is dropped from the
// latter. No position is passed, so followers stand where the template stood until a test moves
// them. The pointers are plain and hold only while the units live.
Squad MakeSquad(GameTestContext& ctx, int followers, Vec3 at = {0, 0, 0}, float yaw = 0) {
  CanvasUI& d = ctx.director();
  Squad s;
  s.leader = &ctx.Spawn(d.elfSpearmanPrefab, EPlayerType::Friend, EWarriorType::Leader, at, yaw);
  for (int i = 0; i < followers; ++i)
    s.followers.push_back(s.leader->CreateOwnUnitOne(*d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::Sword,
                                                     d.combatUnits));
  return s;
}

TEST(Squad, ALeaderWithoutFollowersChangesNothing) {
  GameTestContext ctx;
  Squad s = MakeSquad(ctx, 0);
  s.leader->Call();
  s.leader->Horn();
  s.leader->SetUnitsBackDirect();
  EXPECT_TRUE(s.leader->units.empty());
  EXPECT_EQ(s.leader->transform().position(), Vec3(0, 0, 0));
}

TEST(Squad, CreateOwnUnitOneMakesAFollowerWithAFreshIdTheLeadersFacingAndBothLists) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  CombatUnit& leader = ctx.Spawn(d.elfSpearmanPrefab, EPlayerType::Friend, EWarriorType::Leader, {3, 0, 3}, 90);
  UnitList list;
  // The leader is a Friend but Enemy is asked for, so the check below shows that the side comes
  // from the argument and not from the leader.
  CombatUnit* f = leader.CreateOwnUnitOne(*d.elfArcherPrefab, EPlayerType::Enemy, EWarriorType::Archer, list,
                                          Vec3(5, 0, 5));
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(test::IsUuidV4(f->uniqId)) << f->uniqId;
  EXPECT_EQ(f->parentPrefabUnit.get(), d.elfArcherPrefab.get());
  EXPECT_EQ(f->leader.get(), &leader);
  EXPECT_EQ(f->playerType, EPlayerType::Enemy);
  EXPECT_EQ(f->warriorType, EWarriorType::Archer);
  EXPECT_EQ(f->transform().position(), Vec3(5, 0, 5));
  EXPECT_LT(AngleBetween(f->transform().rotation(), leader.transform().rotation()), 1e-3f);
  EXPECT_TRUE(f->gameObject().activeInHierarchy());
  EXPECT_EQ(leader.units.back().get(), f);
  EXPECT_TRUE(list.Contains(*f));
  EXPECT_FALSE(f->firstPosition.has_value());
  EXPECT_FLOAT_EQ(f->arrowPower, 2);
  // A given id is taken over unchanged instead of a fresh one being made.
  CombatUnit* named = leader.CreateOwnUnitOne(*d.elfArcherPrefab, EPlayerType::Enemy, EWarriorType::Archer, list,
                                              std::nullopt, nullptr, std::string("abc"));
  EXPECT_EQ(named->uniqId, "abc");
}

TEST(Squad, SetUnitsBackDirectPutsTenInTheBackPlacesAndLeavesTheRestWhereTheTemplateStood) {
  GameTestContext ctx;
  // An off-centre leader turned by 90 degrees makes the test depend on both his position and his
  // facing.
  Squad s = MakeSquad(ctx, 12, {10, 0, 20}, 90);
  s.leader->SetUnitsBackDirect();
  const Transform& t = s.leader->transform();
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    const Vec3 want = FormationBackSlot(k, t.position(), t.forward(), t.right());
    EXPECT_LT(Distance(s.followers[size_t(k)]->transform().position(), want), 1e-4f);
  }
  const Vec3 templateSpot = ctx.director().elfInfantryPrefab->transform().position();
  EXPECT_EQ(s.followers[10]->transform().position(), templateSpot);
  EXPECT_EQ(s.followers[11]->transform().position(), templateSpot);
}

TEST(Squad, CallGivesTheFirstTenTheirFrontSlotsAfterDroppingTheDead) {
  GameTestContext ctx;
  Squad s = MakeSquad(ctx, 12, {0, 0, 0}, 0);
  s.followers[3]->energy = 0;
  s.leader->Call();
  // The dead follower is removed before slots are given out: 12 - 1 = 11.
  ASSERT_EQ(s.leader->units.size(), 11u);
  // Followers from index 4 on moved up one slot; the twelfth (now eleventh) gets slot 9's neighbour: none.
  const Transform& t = s.leader->transform();
  for (int k = 0; k < 10; ++k) {
    CombatUnit* f = s.leader->units[size_t(k)].get();
    ASSERT_TRUE(f->targetPosition.has_value()) << k;
    EXPECT_LT(Distance(*f->targetPosition, FormationFrontSlot(k, t.position(), t.forward(), t.right())), 1e-4f);
    EXPECT_LT(AngleBetween(*f->targetRotation, t.rotation()), 1e-3f);
  }
  // He was at index 11 and moved to index 10, one past the last slot.
  EXPECT_FALSE(s.followers[11]->targetPosition.has_value()) << "the eleventh has no slot";
  EXPECT_FALSE(s.followers[3]->targetPosition.has_value());
  // Index 4 became index 3 once the dead one was gone, so he gets slot 3.
  EXPECT_LT(Distance(*s.followers[4]->targetPosition, FormationFrontSlot(3, t.position(), t.forward(), t.right())),
            1e-4f);
}

TEST(Squad, FindMyPositionCountsTheDeadAndOnlyTheFirstTen) {
  GameTestContext ctx;
  Squad s = MakeSquad(ctx, 12);
  s.followers[3]->energy = 0;
  const Transform& t = s.leader->transform();
  const auto slot4 = s.leader->FindMyPosition(*s.followers[4]);
  ASSERT_TRUE(slot4.has_value());
  // Unlike after Call, the dead follower at index 3 still counts, so this one keeps slot 4.
  EXPECT_LT(Distance(*slot4, FormationFrontSlot(4, t.position(), t.forward(), t.right())), 1e-4f);
  EXPECT_TRUE(s.leader->FindMyPosition(*s.followers[3]).has_value()) << "the dead keep their slot here";
  EXPECT_FALSE(s.leader->FindMyPosition(*s.followers[10]).has_value());
  // The leader is not in his own list and so has no slot.
  EXPECT_FALSE(s.leader->FindMyPosition(*s.leader).has_value());
  EXPECT_EQ(s.leader->units.size(), 12u) << "FindMyPosition drops nobody";
}

TEST(Squad, HornSendsFollowersToTheirSlotsForSixSecondsAndTheEleventhStandsStill) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  Squad s = MakeSquad(ctx, 11, {0, 0, 0});
  s.leader->SetUnitsBackDirect();
  // The back slots lie at z -1.2 and -2.4, so this enemy stands close behind the squad and would
  // draw it into a fight without the horn.
  ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdCommander, {0, 0, -4});
  ctx.Step();
  Pin(*s.leader);
  s.leader->Horn();
  // Zero means the horn has just started and an empty value means no horn. The eleventh follower
  // gets it too, though he has no slot to run to.
  for (CombatUnit* f : s.followers) EXPECT_EQ(f->hornTime, 0.0f);
  ctx.Step();
  // Slot holders run to their front slots instead of fighting the enemy behind them.
  EXPECT_TRUE(ctx.Playing(*s.followers[0], s.followers[0]->runAnimName));
  EXPECT_FALSE(s.followers[0]->IsAttack());
  EXPECT_TRUE(ctx.Playing(*s.followers[10], s.followers[10]->idleAnimName));
  ctx.Simulate(5.0f);
  const Transform& t = s.leader->transform();
  EXPECT_LT(Distance(s.followers[2]->transform().position(), FormationFrontSlot(2, t.position(), t.forward(), t.right())),
            0.8f);
  // One step, 5 s and 1.2 s add up to just over 6.2 s, past the end of the horn.
  ctx.Simulate(1.2f);
  for (CombatUnit* f : s.followers) EXPECT_FALSE(f->hornTime.has_value());
}

TEST(Squad, ASecondHornRestartsTheSixSeconds) {
  GameTestContext ctx;
  ctx.Enter(true);
  Squad s = MakeSquad(ctx, 1);
  ctx.Step();
  s.leader->Horn();
  ctx.Simulate(4.0f);
  s.leader->Horn();
  // 8 s after the first horn but only 4 s after the second, so hornTime is still set only if the
  // second one restarted it. Another 2.2 s makes 6.2 s and ends it.
  ctx.Simulate(4.0f);
  EXPECT_TRUE(s.followers[0]->hornTime.has_value());
  ctx.Simulate(2.2f);
  EXPECT_FALSE(s.followers[0]->hornTime.has_value());
}

TEST(Squad, ChangeLeaderAppendsAfterTheNewLeadersOwnFollowersAndCopiesCallMode) {
  GameTestContext ctx;
  Squad old = MakeSquad(ctx, 2);
  Squad fresh = MakeSquad(ctx, 1, {5, 0, 0});
  old.leader->isCall = true;
  old.leader->ChangeLeader(*fresh.leader);
  ASSERT_EQ(fresh.leader->units.size(), 3u);
  EXPECT_EQ(fresh.leader->units[0].get(), fresh.followers[0]);
  EXPECT_EQ(fresh.leader->units[1].get(), old.followers[0]);
  EXPECT_EQ(fresh.leader->units[2].get(), old.followers[1]);
  EXPECT_EQ(old.followers[1]->leader.get(), fresh.leader);
  EXPECT_TRUE(fresh.leader->isCall);
  // The handed-over followers now stand in both lists, but their leader reference names only the
  // new one.
  EXPECT_EQ(old.leader->units.size(), 2u) << "the old list stays";
}

TEST(Squad, SetEnergyFromWarKillsOnlyTheFirstFollowerWithTheId) {
  GameTestContext ctx;
  Squad village = MakeSquad(ctx, 3);
  // Two followers share an id on purpose, to show that the search stops at the first match.
  village.followers[1]->uniqId = "same";
  village.followers[2]->uniqId = "same";
  CombatUnit& fallen = ctx.Spawn(ctx.director().elfInfantryPrefab, EPlayerType::Friend, EWarriorType::Sword, {9, 0, 9});
  fallen.uniqId = "same";
  village.leader->SetEnergyFromWar(fallen);
  EXPECT_FLOAT_EQ(village.followers[0]->damage, 0);
  // The blow is only noted in damage; no frame runs in this test, so energy is not yet reduced.
  EXPECT_FLOAT_EQ(village.followers[1]->damage, 100000);
  EXPECT_FLOAT_EQ(village.followers[2]->damage, 0);
  fallen.uniqId = "nobody";
  village.leader->SetEnergyFromWar(fallen);
  EXPECT_FLOAT_EQ(village.followers[0]->damage, 0);
}

TEST(Squad, WarCopiesOfTheVillageCrowdKeepIdsAndTakeTheirWarRoles) {
  test::GameTestOptions o;
  o.save = test::VillageSave(1, 2, 1);
  GameTestContext ctx(o);
  CanvasUI& d = ctx.director();
  ctx.Play();
  CombatUnit& villageLeader = *d.player;
  CombatUnit& warLeader = ctx.Spawn(d.elfSpearmanPrefab, EPlayerType::Friend, EWarriorType::Player, {0, 0, 0});
  warLeader.CreateOwnUnit(villageLeader.units, d.combatUnits);
  ASSERT_EQ(warLeader.units.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const CombatUnit& v = *villageLeader.units[i];
    const CombatUnit& w = *warLeader.units[i];
    // The shared id links a war copy to its villager; SetEnergyFromWar finds the follower to kill
    // by it.
    EXPECT_EQ(w.uniqId, v.uniqId);
    EXPECT_EQ(w.parentPrefabUnit.get(), v.parentPrefabUnit.get());
    // CrowdArcher becomes Archer and every other crowd role here becomes Sword. The order of the
    // village list is kept.
    EXPECT_EQ(w.warriorType, v.warriorType == EWarriorType::CrowdArcher ? EWarriorType::Archer : EWarriorType::Sword);
    EXPECT_NE(&w, &v);
  }
  EXPECT_EQ(warLeader.units[2]->warriorType, EWarriorType::Archer);
}

TEST(Squad, TenFollowersOfATemplateOrARecipeEachInOrder) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  CombatUnit& a = ctx.Spawn(d.undeadSpearmanPrefab, EPlayerType::Enemy, EWarriorType::Leader, {0, 0, 0});
  a.CreateOwnUnit(*d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::Sword, d.combatUnits);
  EXPECT_EQ(a.units.size(), 10u);
  CombatUnit& b = ctx.Spawn(d.undeadSpearmanPrefab, EPlayerType::Enemy, EWarriorType::Leader, {20, 0, 0});
  // Entries are worked off in order and a count of 0 makes nobody: 2 + 0 + 1 = 3, so index 2 is
  // the archer of the last entry.
  b.CreateOwnUnit({{d.undeadInfantryPrefab.get(), EWarriorType::Sword, 2}, {d.undeadArcherPrefab.get(),
                   EWarriorType::Archer, 0}, {d.undeadArcherPrefab.get(), EWarriorType::Archer, 1}},
                  d.combatUnits);
  ASSERT_EQ(b.units.size(), 3u);
  EXPECT_EQ(b.units[0]->warriorType, EWarriorType::Sword);
  EXPECT_EQ(b.units[2]->warriorType, EWarriorType::Archer);
  // The recipe names no side; the followers come out on the side of their leader.
  EXPECT_EQ(b.units[2]->playerType, EPlayerType::Enemy);
  std::set<std::string> ids;
  for (const auto& u : a.units) ids.insert(u->uniqId);
  // A set drops duplicates, so ten entries prove ten different ids.
  EXPECT_EQ(ids.size(), 10u) << "fresh ids";
}

}  // namespace
}  // namespace hf
