// The four war behaviours: reach, chase range, the leader's two searches and its specials, the call interval.
#include <gtest/gtest.h>

#include "game/GameTestContext.h"
#include "game/units/UnitConstants.h"

namespace hf {
namespace {

using test::GameTestContext;

using test::Pin;

// Every row keeps the foe inside chase range, so a unit that does not attack has to run. There is
// no third outcome to allow for.
struct ReachCase {
  const char* name;
  bool archer;
  float distance;
  bool attacks;  ///< strikes or shoots rather than runs
};

class Reach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(Reach, StrikesOnlyStrictlyInsideItsReach) {
  const ReachCase& c = GetParam();
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& me = ctx.Spawn(c.archer ? d.elfArcherPrefab : d.elfInfantryPrefab, EPlayerType::Friend,
                             c.archer ? EWarriorType::Archer : EWarriorType::Sword, {0, 0, 0});
  // The foe stands still: only `me` acts.
  CombatUnit& foe = ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdCommander,
                              {0, 0, c.distance}, 180);
  Pin(me);
  Pin(foe);
  ctx.Step();  // start steps
  // The start step may have begun an attack or a run already. Stopping it makes the clip seen
  // below the choice of this one update.
  me.anim->Stop();
  me.MainUpdate(test::kFrame);
  EXPECT_EQ(me.IsAttack(), c.attacks);
  // Checked together with the attack, so that a unit which does neither, or both, fails.
  EXPECT_EQ(ctx.Playing(me, me.runAnimName), !c.attacks);
}

// Both reaches are exclusive: 1.99 strikes and 2 runs, 7.9 shoots and 8 runs. The last row keeps a
// sword chasing at 14.9. The next test puts the foe at 15, where the chase is over.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Reach,
    ::testing::Values(ReachCase{"SwordAt1_99", false, 1.99f, true}, ReachCase{"SwordAt2", false, 2.0f, false},
                      ReachCase{"ArcherAt7_9", true, 7.9f, true}, ReachCase{"ArcherAt8", true, 8.0f, false},
                      ReachCase{"SwordAt14_9", false, 14.9f, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WarBehaviour, SoldierBeyondChaseRangeWalksToItsSlotOrStands) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& me = ctx.Spawn(d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::Sword, {0, 0, 0});
  // Exactly 15 away, the first distance at which the soldier lets the foe be.
  ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdCommander, {0, 0, 15});
  ctx.Step();
  Pin(me);
  // With no slot given and the foe out of range nothing is left to do, so it idles.
  me.MainUpdate(test::kFrame);
  EXPECT_TRUE(ctx.Playing(me, me.idleAnimName));
  // The same unit now gets a slot five units to the side. The run has to replace the idle clip in
  // the very next update.
  me.targetPosition = Vec3(5, 0, 0);
  me.MainUpdate(test::kFrame);
  EXPECT_TRUE(ctx.Playing(me, me.runAnimName));
}

TEST(WarBehaviour, LeaderWithNoEnemyWithin15GoesForTheNearestEnemyLeader) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& me = ctx.Spawn(d.elfSpearmanPrefab, EPlayerType::Friend, EWarriorType::Leader, {0, 0, 0});
  // At 20 this soldier is too far for the first search, which takes any enemy within 15, and it is
  // not a leader, so the second search passes over it too.
  CombatUnit& soldier = ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::Sword, {0, 0, 20});
  Pin(me);
  Pin(soldier);
  ctx.Step();
  me.MainUpdate(test::kFrame);
  // Only a soldier farther than 15: the leaders-only search finds none, so the leader idles.
  EXPECT_TRUE(ctx.Playing(me, me.idleAnimName));
  EXPECT_FALSE(me.animTime.has_value());

  // Twice as far as the soldier and still chosen, which shows that the second search looks for
  // leaders at any such distance and does not simply take the nearest enemy.
  CombatUnit& chief = ctx.Spawn(d.undeadSpearmanPrefab, EPlayerType::Enemy, EWarriorType::Leader, {0, 0, 40});
  Pin(chief);
  me.MainUpdate(test::kFrame);
  EXPECT_TRUE(me.animTime.has_value()) << "the special timer starts when it goes for a leader";
  // Three clips are allowed, because the update that starts the timer may also roll a flip or a
  // sprint in place of the plain run.
  EXPECT_TRUE(ctx.Playing(me, me.runAnimName) || ctx.Playing(me, me.flipAnimName) ||
              ctx.Playing(me, me.sprintingAnimName));
}

TEST(WarBehaviour, LeaderTriesAFlipOrSprintAtMostEveryThreeSecondsWithOneInThreeChance) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& me = ctx.Spawn(d.elfSpearmanPrefab, EPlayerType::Friend, EWarriorType::Leader, {0, 0, 0});
  // At 60 the chief stays far beyond 15 for the whole run, so each update takes the leaders-only
  // branch where the specials are tried.
  CombatUnit& chief = ctx.Spawn(d.undeadSpearmanPrefab, EPlayerType::Enemy, EWarriorType::Leader, {0, 0, 60});
  Pin(me);
  Pin(chief);
  ctx.Step();
  // The start step may have started the timer. Emptied, it makes the first frame of the loop a
  // try.
  me.animTime.reset();
  me.anim->Stop();
  int tries = 0, specials = 0;
  for (int i = 0; i < 3000; ++i) {
    me.MainUpdate(1.0f / 60.0f);
    // A try sets the timer to 0 (in the frame the old one ran out, or the first time).
    if (me.animTime && *me.animTime == 0.0f) {
      ++tries;
      if (me.IsPlaying(me.flipAnimName) || me.IsPlaying(me.sprintingAnimName)) ++specials;
    }
    me.anim->Stop();  // no clip runs on, so every try is visible
    // Put back every frame, or 50 seconds of running and sprinting would bring the leader to the
    // chief and into another branch.
    me.transform().SetPosition({0, 0, 0});
  }
  // 3000 frames of 1/60 s are 50 s: a try every 3 s at most (the timer clears after 3 s, the next
  // frame tries again), so 16 or 17 tries.
  EXPECT_GE(tries, 16);
  EXPECT_LE(tries, 17);
  // With a chance of one in three, 16 tries all fail about 0.15 % of the time, so the bounds on
  // the specials are kept this loose.
  EXPECT_GE(specials, 1);
  EXPECT_LE(specials, tries);
}

TEST(WarBehaviour, LeaderCallsItsFollowersOncePerSecond) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& me = ctx.Spawn(d.elfSpearmanPrefab, EPlayerType::Friend, EWarriorType::Leader, {0, 0, 0});
  // Made through the leader, which makes it one of the leader's own units and so one that its
  // calls reach.
  CombatUnit& follower = *me.CreateOwnUnitOne(*d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::Sword,
                                              d.combatUnits, Vec3(0, 0, -1.2f));
  Pin(me);
  ctx.Step();
  // An empty timer lets the first frame of the loop call at once, so the count starts from a known
  // point.
  me.followTime.reset();
  int calls = 0;
  for (int i = 0; i < 120; ++i) {  // two seconds
    // Emptied before each update, so a slot found afterwards was given in that frame. The calls
    // fall at frames 0 and about 61. A third would come near 122, after the loop.
    follower.targetPosition.reset();
    me.MainUpdate(1.0f / 60.0f);
    if (follower.targetPosition) ++calls;
  }
  // Called at 0, then the timer clears once it is more than 1 s old: about every 61 frames.
  EXPECT_EQ(calls, 2);
}

// One condition changes per update: first neither moving nor call mode, then moving alone, then
// both. The move is given once and still holds in the last update, so the call there is due to the
// flag alone.
TEST(WarBehaviour, PlayerCallsFollowersOnlyWhileMovingWithCallOn) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& me = ctx.Spawn(d.elfSpearmanPrefab, EPlayerType::Friend, EWarriorType::Player, {0, 0, 0});
  CombatUnit& follower = *me.CreateOwnUnitOne(*d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::Sword,
                                              d.combatUnits, Vec3(0, 0, -1.2f));
  ctx.Step();
  me.MainUpdate(test::kFrame);
  EXPECT_FALSE(follower.targetPosition.has_value()) << "standing still";
  me.Move(Vec2(0, 0.25f));
  me.MainUpdate(test::kFrame);
  EXPECT_FALSE(follower.targetPosition.has_value()) << "moving without call mode";
  me.isCall = true;
  me.MainUpdate(test::kFrame);
  EXPECT_TRUE(follower.targetPosition.has_value()) << "moving with call mode";
}

TEST(WarBehaviour, PlayerWalksTwentyTimesTheDeflectionPerSecondAndTurns270) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& me = ctx.Spawn(d.elfSpearmanPrefab, EPlayerType::Friend, EWarriorType::Player, {0, 0, 0});
  ctx.Step();
  Pin(me);
  // A deflection of 0.25 times 20 is 5 units per second, so the 60 frames below end at x = 5.
  me.Move(Vec2(0.25f, 0.0f));
  for (int i = 0; i < 60; ++i) me.MainUpdate(1.0f / 60.0f);
  EXPECT_NEAR(me.transform().position().x, 5.0f, 1e-3f);
  EXPECT_TRUE(ctx.Playing(me, me.runAnimName));
  // An empty move ends the walk, so the second half tests turning alone.
  me.Move(std::nullopt);
  // Only the sideways part may turn the player: 0.25 × 270 is 67.5 degrees in one second. The
  // large 0.9 is there to show that the other part has no effect.
  me.Rotate(Vec2(0.25f, 0.9f));
  for (int i = 0; i < 60; ++i) me.MainUpdate(1.0f / 60.0f);
  const Vec3 f = me.transform().forward();
  EXPECT_NEAR(std::atan2(f.x, f.z) * kRadToDeg, 67.5f, 0.05f) << "a right turn of 270 × 0.25 degrees";
}

}  // namespace
}  // namespace hf
