// A unit's life: start, floating bar, damage hand-over with the helmet, regeneration, death, the body's
// removal, the horn step, the trigger contact.
#include <gtest/gtest.h>

#include "game/GameTestContext.h"
#include "game/props/SimpleBarS.h"
#include "game/units/UnitConstants.h"
#include "platform/core/Camera.h"
#include "platform/ui/UiBar.h"

namespace hf {
namespace {

using test::GameTestContext;
using test::Pin;

// Follows single units through damage, healing, death and contact. Damage only adds to a pending
// amount; the next update while playing takes it from energy, shows the bar and starts a hit
// reaction or death. Tests therefore call Damage first and then either step the whole context or
// call MainUpdate on one unit for exact timing. BarOf gives null when the unit's bar is missing or
// of another kind.
const UiBar* BarOf(const CombatUnit& u) {
  const auto* holder = dynamic_cast<const SimpleBarS*>(u.simpleBarEnergy.get());
  return holder ? holder->bar.get() : nullptr;
}
// A unit without a bar counts as not showing one, so tests that expect a hidden bar first assert
// that it exists.
bool BarShown(const CombatUnit& u) { return u.simpleBarEnergy && u.simpleBarEnergy->gameObject().activeSelf(); }

TEST(UnitLife, FriendsGetABlueBarEnemiesAGreenOneHiddenUntilTheFirstHit) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& friendly = ctx.Spawn(d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::CrowdCommander, {0, 0, 0});
  CombatUnit& enemy = ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdCommander, {30, 0, 0});
  ctx.Step();
  ASSERT_TRUE(friendly.simpleBarEnergy);
  ASSERT_TRUE(enemy.simpleBarEnergy);
  EXPECT_EQ(friendly.simpleBarEnergy->gameObject().name, "simpleBarSBluePrefab");
  EXPECT_EQ(enemy.simpleBarEnergy->gameObject().name, "simpleBarSGreenPrefab");
  EXPECT_FALSE(BarShown(friendly));
  EXPECT_FALSE(BarShown(enemy));
}

TEST(UnitLife, TheBarShowsAtTheFirstHitAndHidesThreeSecondsAfterTheLast) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& u = ctx.Spawn(d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::CrowdCommander, {0, 0, 0});
  ctx.Step();
  u.Damage(10);
  ctx.Step();
  EXPECT_TRUE(BarShown(u));
  ASSERT_NE(BarOf(u), nullptr);
  EXPECT_FLOAT_EQ(BarOf(u)->value, 90);
  ctx.Simulate(2.0f);
  u.Damage(5);  // a later hit restarts the three seconds
  ctx.Step();
  // 4.9 s after the first hit but only 2.9 s after the second: the bar would be gone already if
  // the later hit had not restarted the time.
  ctx.Simulate(2.9f);
  EXPECT_TRUE(BarShown(u));
  ctx.Simulate(0.2f);
  EXPECT_FALSE(BarShown(u));
}

TEST(UnitLife, AnEditedEnergyIsTheMaximumOfTheBar) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  // The template is changed before spawning, because the unit takes its energy and maximum from
  // it.
  d.elfInfantryPrefab->energy = 250;
  CombatUnit& u = ctx.Spawn(d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::CrowdCommander, {0, 0, 0});
  ctx.Step();
  EXPECT_FLOAT_EQ(u.maxEnergy, 250);
  u.Damage(50);
  ctx.Step();
  EXPECT_FLOAT_EQ(BarOf(u)->value, 200);
  EXPECT_FLOAT_EQ(BarOf(u)->maxValue, 250);
}

TEST(UnitLife, TwoBlowsOfTwentyWithTheHelmetTakeTwentySix) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& u = ctx.Spawn(d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::CrowdCommander, {0, 0, 0});
  ctx.Step();
  // Less than the full 40 of the two blows, so the unit would not survive them without the helmet.
  u.energy = 35;
  u.WearHelmet2();
  u.Damage(20);
  u.Damage(20);
  u.MainUpdate(test::kFrame);
  // The helmet lets 65% through: 40 * 0.65 = 26, and 35 - 26 = 9. Both blows were added up before
  // the single update.
  EXPECT_NEAR(u.energy, 9.0f, 1e-4f);
  // The pending damage is cleared once taken, or the next frame would apply it again.
  EXPECT_FLOAT_EQ(u.damage, 0);
}

TEST(UnitLife, AHitDuringASwingPlaysNoHitReactionAndTheUnitFightsOn) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& me = ctx.Spawn(d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::Sword, {0, 0, 0});
  CombatUnit& foe = ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdCommander, {0, 0, 1.5f});
  ctx.Step();
  Pin(me);
  Pin(foe);
  // The foe stands 1.5 away, within reach, so this update starts a swing.
  me.MainUpdate(test::kFrame);
  ASSERT_TRUE(me.IsAttack());
  const std::string swing = me.attackName;
  me.Damage(5);
  me.MainUpdate(test::kFrame);
  EXPECT_FALSE(ctx.Playing(me, me.damageAnimName));
  EXPECT_TRUE(ctx.Playing(me, swing));
  // Without a swing the hit reaction plays and stops everything else until it ends.
  me.anim->Stop();
  // Moves the foe out of reach, otherwise the next update could begin a new swing and suppress the
  // reaction again.
  foe.transform().SetPosition({0, 0, 10});
  me.Damage(5);
  me.MainUpdate(test::kFrame);
  EXPECT_TRUE(ctx.Playing(me, me.damageAnimName));
}

TEST(UnitLife, RegenerationStopsAtOneHundredAndLeavesMoreAlone) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& low = ctx.Spawn(d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::CrowdCommander, {0, 0, 0});
  CombatUnit& high = ctx.Spawn(d.elfMagePrefab, EPlayerType::Friend, EWarriorType::CrowdKing, {5, 0, 0});
  ctx.Step();
  low.energy = 99.9f;
  high.energy = 1000;
  // The rate is 0.25 per second: 0.2 * 0.25 = 0.05.
  low.MainUpdate(0.2f);  // + 0.05
  EXPECT_NEAR(low.energy, 99.95f, 1e-4f);
  // A full second would add 0.25 and reach 100.2, so the result is held at 100.
  low.MainUpdate(1.0f);
  EXPECT_FLOAT_EQ(low.energy, 100.0f);
  high.MainUpdate(1.0f);
  EXPECT_FLOAT_EQ(high.energy, 1000.0f);
}

TEST(UnitLife, NothingHappensOutsidePlayingAndDamageWaits) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& u = ctx.Spawn(d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::Sword, {0, 0, 0});
  ctx.Step();
  d.gameStatus = EGameStatus::PAUSE;
  // Given during the pause, this damage is kept and taken in the first frame after play resumes.
  u.Damage(30);
  ctx.Step(10);
  EXPECT_FLOAT_EQ(u.energy, 100);
  EXPECT_TRUE(ctx.Playing(u, u.idleAnimName));
  d.gameStatus = EGameStatus::PLAYING;
  ctx.Step();
  // The tolerance leaves room for the little that one frame of healing may add.
  EXPECT_NEAR(u.energy, 70, 0.01f);
}

TEST(UnitLife, ADeadBodyIsCountedForFiveSecondsNeverTargetedThenRemovedEverywhere) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& leader = ctx.Spawn(d.undeadSpearmanPrefab, EPlayerType::Enemy, EWarriorType::CrowdCommander, {20, 0, 0});
  CombatUnit& victim = *leader.CreateOwnUnitOne(*d.undeadInfantryPrefab, EPlayerType::Enemy,
                                                EWarriorType::CrowdCommander, d.combatUnits, Vec3(0, 0, 1));
  CombatUnit& me = ctx.Spawn(d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::CrowdCommander, {0, 0, 0});
  ctx.Step();
  // Becomes false when the body is destroyed, so it can be asked after victim itself is no longer
  // valid.
  const ObjectRef body = victim.gameObject();
  victim.Damage(1000);
  ctx.Step();
  ASSERT_LE(victim.energy, 0);
  EXPECT_TRUE(victim.deathTime.has_value());
  // A dead unit stays in the list until its body is removed, so code that walks the list must
  // expect it.
  EXPECT_TRUE(d.combatUnits.Contains(victim));
  const auto target = d.FindTargetOpponent(me, false);
  ASSERT_TRUE(target.has_value());
  // The body is 1 unit away and the leader 20, so choosing by distance alone would have picked the
  // body.
  EXPECT_EQ(target->combatUnit, &leader) << "the body is never a target";
  const float y0 = victim.transform().position().y;
  ctx.Simulate(4.9f);
  EXPECT_TRUE(body) << "still lying there";
  // 4.9 s at 0.1 per second is 0.49, comfortably more than the 0.4 asked for.
  EXPECT_LT(victim.transform().position().y, y0 - 0.4f) << "sinking at 0.1 per second";
  ctx.Simulate(0.3f);
  EXPECT_FALSE(body);
  // The leader and the friend remain; the removed body has also left its leader's units list.
  EXPECT_EQ(d.combatUnits.size(), 2u);
  EXPECT_TRUE(leader.units.empty());
}

TEST(UnitLife, WhenThePlayersWarriorDiesTheWarCameraStaysWhereItWas) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& p = *d.CreateLeader(*d.elfSpearmanPrefab, EPlayerType::Friend, true, SpawnPose{{0, 0, 0}, QuatIdentity()});
  ctx.Step();
  Camera& cam = *d.warCamera;
  EXPECT_EQ(cam.transform().parent(), p.forCamera.get());
  p.Damage(500);
  ctx.Step();
  // The camera is detached at death. As a child it would sink with the body and be affected by its
  // removal.
  EXPECT_EQ(cam.transform().parent(), nullptr);
  const Vec3 at = cam.transform().position();
  ctx.Simulate(1.0f);
  EXPECT_EQ(cam.transform().position(), at);
}

TEST(UnitLife, AfterAHornAFollowerWithoutALeaderIdlesForSixSecondsThenResumes) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& me = ctx.Spawn(d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::Sword, {0, 0, 0});
  ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdCommander, {0, 0, 1.5f});
  Pin(me);
  ctx.Step();
  // Stops any clip the step may have started, since a swing still running would fail the check in
  // the first frame.
  me.anim->Stop();
  // Set directly, as there is no leader to blow the horn.
  me.hornTime = 0.0f;
  // 355 frames are about 5.92 s, just short of six; the ten below bring it to about 6.08 s. The
  // enemy at 1.5 is in reach all along, so only the horn holds the unit back.
  for (int i = 0; i < 355; ++i) {
    me.MainUpdate(1.0f / 60.0f);
    ASSERT_FALSE(me.IsAttack()) << "frame " << i;
  }
  for (int i = 0; i < 10; ++i) me.MainUpdate(1.0f / 60.0f);
  EXPECT_FALSE(me.hornTime.has_value());
  EXPECT_TRUE(me.IsAttack()) << "back to its role";
}

TEST(UnitLife, OnlyTheVillageLeaderOpensPanelsByContact) {
  GameTestContext ctx;
  ctx.Enter(false);
  CanvasUI& d = ctx.director();
  CombatUnit& king = ctx.Spawn(d.elfMagePrefab, EPlayerType::Friend, EWarriorType::CrowdKing, {0, 0, 0}, 0,
                               &d.combatUnitsForCrowd);
  CombatUnit& commander = ctx.Spawn(d.humanPirestPrefab, EPlayerType::Friend, EWarriorType::CrowdCommander,
                                    {10, 0, 0}, 0, &d.combatUnitsForCrowd);
  CombatUnit& follower = ctx.Spawn(d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::CrowdSword, {20, 0, 0}, 0,
                                   &d.combatUnitsForCrowd);
  CombatUnit& enemy = ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdSword, {30, 0, 0}, 0,
                                &d.combatUnitsForCrowd);
  CombatUnit& leader = ctx.Spawn(d.elfSpearmanPrefab, EPlayerType::Friend, EWarriorType::CrowdPlayer, {40, 0, 0}, 0,
                                 &d.combatUnitsForCrowd);
  ctx.Step();
  // One visitor has the right side but not the role, the other has neither. Both panels must stay
  // closed before the leader tries.
  for (CombatUnit* visitor : {&follower, &enemy}) {
    king.OnTriggerEnter(visitor->gameObject());
    commander.OnTriggerEnter(visitor->gameObject());
  }
  EXPECT_FALSE(d.pnlWar->activeSelf());
  EXPECT_FALSE(d.pnlBuySoldier->activeSelf());
  // The contact is called by hand, so the distance between the units plays no part.
  king.OnTriggerEnter(leader.gameObject());
  EXPECT_TRUE(d.pnlWar->activeSelf());
  commander.OnTriggerEnter(leader.gameObject());
  EXPECT_TRUE(d.pnlBuySoldier->activeSelf());
}

TEST(UnitLife, UnitsIsTheLiveList) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  CombatUnit& leader = ctx.Spawn(d.elfSpearmanPrefab, EPlayerType::Friend, EWarriorType::Leader, {0, 0, 0});
  CombatUnit& other = ctx.Spawn(d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::Sword, {1, 0, 0});
  // Units() hands out the list itself and not a copy, so an addition through it appears in units.
  leader.Units().emplace_back(other);
  ASSERT_EQ(leader.units.size(), 1u);
  EXPECT_EQ(leader.units[0].get(), &other);
  // Being in a leader's list does not set the follower's own leader reference; SetLeader does that
  // separately.
  EXPECT_FALSE(other.UniqLeaderId().has_value());
  other.SetLeader(leader);
  EXPECT_EQ(other.UniqLeaderId(), leader.uniqId);
  leader.Destroy();
  ctx.Step();
  EXPECT_FALSE(other.UniqLeaderId().has_value()) << "a destroyed leader counts as none";
}

}  // namespace
}  // namespace hf
