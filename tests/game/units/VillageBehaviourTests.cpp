// The village roles: the soldier's and archer's choices between striking, chasing, walking home and
// standing, the leash and the way home, the walk to a called slot, and the leader under the player's
// pad, keys and moves (dashes, spin, swing, the hold at `pos`).
#include <gtest/gtest.h>

#include <cmath>

#include "game/GameTestContext.h"
#include "game/units/UnitConstants.h"
#include "platform/core/Camera.h"

namespace hf {
namespace {

using test::GameTestContext;
using test::kFrame;
using test::Pin;

/// Yaw of `u`'s facing [degrees, 0 = +z, 90 = +x].
float Yaw(const CombatUnit& u) {
  // The angle comes out between -180 and 180, so a difference of two yaws jumps by 360 when a turn
  // crosses south. Callers that measure a long turn have to wrap it themselves, as the spin test
  // does.
  const Vec3 f = u.transform().forward();
  return std::atan2(f.x, f.z) * kRadToDeg;
}

// Height is left out, so ground level or an agent's offset cannot make two points look apart when
// they share a spot on the map.
float Flat(Vec3 a, Vec3 b) { return Distance(Vec3(a.x, 0, a.z), Vec3(b.x, 0, b.z)); }

struct Village {
  // This has to stay declared before the reference below it: members are initialised in
  // declaration order, and `d` is bound to the director that `ctx` owns. Enter runs last, in the
  // constructor body, once both exist.
  GameTestContext ctx;
  CanvasUI& d;
  Village() : d(ctx.director()) { ctx.Enter(false); }

  /// A village unit made at a marker of its own at `home`, facing `yaw`, as the village's markers make them.
  CombatUnit& AtMarker(const Ref<CombatUnit>& tpl, EPlayerType side, EWarriorType role, Vec3 home, float yaw = 0,
                       bool isStatic = false) {
    // Each unit gets its own marker object, so its home, facing, role and static flag can be set
    // without touching the village's other markers.
    GameObject& obj = ctx.scene.CreateObject("marker", d.village.get());
    obj.transform.SetPositionAndRotation(home, AngleAxis(yaw, kUp));
    CapsuleWarrior& marker = obj.AddComponent<CapsuleWarrior>();
    marker.warriorType = role;
    marker.isStatic = isStatic;
    // A fresh id per marker keeps two units of one test from sharing an identity.
    marker.uniqId = ctx.scene.random().Uuid();
    // The marker is complete by now: pose, role, static flag and id are all set before it is
    // handed over. The result is dereferenced without a check, so the template has to be one that
    // yields a unit.
    return *d.CreatePrefabForCrowd(*tpl, side, marker, home, false);
  }
  /// A unit that only stands there to be found (a commander idles and never moves).
  CombatUnit& Dummy(EPlayerType side, Vec3 at, bool isStatic = false) {
    // The side picks the matching infantry prefab, and the commander role keeps the unit from
    // striking back or wandering, so distances set by a test still hold when they are measured.
    CombatUnit& u = AtMarker(side == EPlayerType::Friend ? d.elfInfantryPrefab : d.undeadInfantryPrefab, side,
                             EWarriorType::CrowdCommander, at, 0, isStatic);
    Pin(u);
    return u;
  }
};

/// Puts `u` mid-way through clip `name` at normalised time `at`, its hit not yet dealt.
void MidClip(CombatUnit& u, const std::string& name, float at) {
  // The running clip is stopped first, so that the wanted one begins from a known state. An ASSERT
  // in a helper leaves only the helper: if the clip does not play, the calling test still goes on.
  u.anim->Stop();
  ASSERT_TRUE(u.anim->Play(name));
  // The fraction becomes seconds here: 0.6 of a clip 1.5 s long advances it by 0.9 s.
  u.anim->Update(at * u.anim->FindClip(name)->length);
  // Playing the clip alone is not enough for a swing under way. The unit also has to know which
  // attack it is in and that the hit is still to come, or the next update would have nothing to
  // deal.
  u.attackName = name;
  u.isFire = false;
}

// ---- Soldiers and archers: one decision each ---------------------------------------------------------------

enum class Choice { Strike, Chase, Hold, GoHome, Stand, Pause };

// Rows fill this by position, so a new field in the middle shifts the flags of every row below. As
// an example, {"WalkingHomeIgnoresAChase", false, 5.0f, 10, false, true, false, false, GoHome} is
// a sword with its foe at z = 5 and its home at z = -10, already turned back.
struct FighterCase {
  const char* name;
  bool archer;
  std::optional<float> foe;  ///< distance of the opponent straight ahead (+z); none: no opponent at all
  float fromHome;            ///< the unit stands this far from its home, which lies behind it (−z)
  bool midSwing = false;     ///< an attack (archer: a shot) is already playing, its hit not yet dealt
  bool walkingHome = false;  ///< it has turned back for home already
  bool foeStatic = false;
  bool meStatic = false;
  Choice choice = Choice::Stand;
};

class VillageFighter : public ::testing::TestWithParam<FighterCase> {};

// Each case builds a fresh village, puts the unit at the origin between home and foe, wipes what
// the start step left behind and runs a single update. The choice is then read from four traces:
// the clip, the agent's destination, the way-home point and the yaw.
TEST_P(VillageFighter, ChoosesByDistanceSwingLeashAndHome) {
  const FighterCase& c = GetParam();
  Village v;
  // Home and foe lie on opposite sides of the origin, so a chase and a walk home head in opposite
  // directions and cannot be mistaken for each other. With `fromHome` at 0 the unit stands on its
  // home.
  const Vec3 home(0, 0, -c.fromHome);
  // It faces east: a strike or a shot turns it to the opponent in the north. It guards for the friendly
  // side: the village Play made holds friends only (the leader, the king), so its one opponent is the case's.
  CombatUnit& me = v.AtMarker(c.archer ? v.d.elfArcherPrefab : v.d.elfInfantryPrefab, EPlayerType::Friend,
                              c.archer ? EWarriorType::CrowdArcher : EWarriorType::CrowdSword, home, 90, c.meStatic);
  // The unit is made at home and moved afterwards. Made at the origin, it would take the origin as
  // its home, and no leash or wander distance could be tested.
  me.transform().SetPosition({0, 0, 0});
  CombatUnit* foe = c.foe ? &v.Dummy(EPlayerType::Enemy, {0, 0, *c.foe}, c.foeStatic) : nullptr;
  // The start step already lets the units act, so by its end this one may have turned, picked a
  // destination or begun its way home. That is why the lines after it set everything again.
  v.ctx.Step();  // start steps
  // The decision under test, from a clean state.
  me.transform().SetPositionAndRotation({0, 0, 0}, AngleAxis(90, kUp));
  // Without these resets a leftover could pass for the decision: at `kLeash + 0.5` the start step
  // may already have set the way-home point that the case wants to see set.
  me.anim->Stop();
  me.SetDestination(me.transform().position());
  me.firstTargetPoint.reset();
  // The walk home is faked by setting its point by hand, which is the state the unit itself keeps
  // while it is on its way.
  if (c.walkingHome) me.firstTargetPoint = me.firstPosition;
  // The sword is put far enough into its clip for one update to deal the hit, which the mid-swing
  // Strike case checks. The archer's cases need just a shot under way.
  if (c.midSwing) MidClip(me, c.archer ? me.fireAnimName : me.attackAAnimName, c.archer ? 0.3f : 0.6f);
  // Cleared after the start step, so any damage read below comes from the one update under test.
  if (foe) foe->damage = 0;

  // Called directly instead of stepping the scene, so no other unit acts in between and the foe
  // cannot move or answer.
  me.MainUpdate(kFrame);

  // One frame moves a unit hardly at all, so its intention is read from where the agent is headed,
  // not from where the unit stands.
  const Vec3 heading = me.navMeshAgent->destination();
  // The unit began at yaw 90, so a yaw within one degree of 0 can only mean that this update
  // turned it to the foe.
  const bool facesFoe = Yaw(me) > -1 && Yaw(me) < 1;
  switch (c.choice) {
    // An attack needs all three signs together: an attack clip, the turn to the foe, and a
    // destination at the unit's own feet, so that it does not slide forward while striking.
    case Choice::Strike:
      EXPECT_TRUE(me.IsAttack());
      EXPECT_TRUE(facesFoe) << "yaw " << Yaw(me);
      EXPECT_LT(Flat(heading, {0, 0, 0}), 0.1f) << "it stands while it fights";
      if (c.midSwing && !c.archer) {
        EXPECT_GT(foe->damage, 0) << "the swing under way lands";
      }
      if (c.archer) {
        EXPECT_TRUE(me.IsPlaying(me.fireAnimName));
      }
      break;
    // The chase aims at the foe's own position, and no way-home point may exist beside it, since
    // that would send the unit back instead.
    case Choice::Chase:
      EXPECT_TRUE(me.IsPlaying(me.runAnimName));
      EXPECT_LT(Flat(heading, {0, 0, *c.foe}), 0.1f);
      EXPECT_FALSE(me.firstTargetPoint.has_value());
      break;
    // The foe is too far for the swing to count but the clip has not ended. The unit then neither
    // turns, hits nor runs: the yaw stays at 90, and the chase has to wait for the clip's end.
    case Choice::Hold:
      EXPECT_TRUE(me.IsAttack()) << "the swing plays on";
      EXPECT_FALSE(facesFoe);
      EXPECT_EQ(foe->damage, 0);
      EXPECT_FALSE(me.IsPlaying(me.runAnimName));
      break;
    case Choice::GoHome:
      // ASSERT and not EXPECT, because the next line dereferences the point.
      ASSERT_TRUE(me.firstTargetPoint.has_value());
      EXPECT_LT(Distance(*me.firstTargetPoint, home), 1e-4f);
      EXPECT_LT(Flat(heading, home), 0.1f);
      EXPECT_TRUE(me.IsPlaying(me.runAnimName));
      break;
    // Both look the same from outside, idle with no way to go. What tells them apart is the
    // way-home point: Pause keeps it, so the walk is suspended and not given up, while Stand has
    // none.
    case Choice::Stand:
    case Choice::Pause:
      EXPECT_TRUE(me.IsPlaying(me.idleAnimName));
      EXPECT_LT(Flat(heading, {0, 0, 0}), 0.1f);
      EXPECT_EQ(me.firstTargetPoint.has_value(), c.choice == Choice::Pause) << "the walk home waits, or there is none";
      break;
  }
}

// The rows below are written relative to the shared constants, so they keep testing the edge
// itself if the ranges are retuned.
constexpr float kLeash = kLeashRange;
constexpr float kWander = kHomeWander;

// The rows sit in pairs around each limit. A swing under way reaches farther than the start of
// one: 2.2 still strikes, 2.6 does not. The leash is exclusive, as a unit at exactly `kLeash`
// still chases. A foe 40 away is out of chase range, yet its presence matters: beyond `kWander`
// the unit walks back with it, and stands where it is with no foe at all.
INSTANTIATE_TEST_SUITE_P(
    Sword, VillageFighter,
    ::testing::Values(
        FighterCase{"At1_9Strikes", false, 1.9f, 0, false, false, false, false, Choice::Strike},
        FighterCase{"At5Chases", false, 5.0f, 0, false, false, false, false, Choice::Chase},
        FighterCase{"At5MidSwingDoesNothing", false, 5.0f, 0, true, false, false, false, Choice::Hold},
        FighterCase{"At2_2MidSwingKeepsAttacking", false, 2.2f, 0, true, false, false, false, Choice::Strike},
        FighterCase{"At2_6MidSwingDoesNothing", false, 2.6f, 0, true, false, false, false, Choice::Hold},
        FighterCase{"StaticFoeIsNotSeen", false, 1.5f, 0, false, false, true, false, Choice::Stand},
        FighterCase{"ChasesAtTheLeash", false, 5.0f, kLeash, false, false, false, false, Choice::Chase},
        FighterCase{"PastTheLeashTurnsBack", false, 5.0f, kLeash + 0.5f, false, false, false, false,
                    Choice::GoHome},
        FighterCase{"WalkingHomeIgnoresAChase", false, 5.0f, 10, false, true, false, false, Choice::GoHome},
        FighterCase{"WalkingHomeStillStrikesInReach", false, 1.5f, 10, false, true, false, false, Choice::Strike},
        FighterCase{"FarFoe4FromHomeStands", false, 40.0f, kWander - 1, false, false, false, false, Choice::Stand},
        FighterCase{"FarFoe6FromHomeWalksBack", false, 40.0f, kWander + 1, false, false, false, false,
                    Choice::GoHome},
        FighterCase{"NoFoeAtAllStandsAwayFromHome", false, std::nullopt, kWander + 1, false, false, false, false,
                    Choice::Stand},
        FighterCase{"NoFoeAtAllPausesTheWalkHome", false, std::nullopt, 10, false, true, false, false,
                    Choice::Pause}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike swords, archers do shoot a static foe, but they do not go after one. At 10 a moving foe
// is chased, while a static archer, or one in the middle of a shot, shoots at that same distance.
// At 15 the foe no longer counts and the wander rule sends the archer home.
INSTANTIATE_TEST_SUITE_P(
    Archer, VillageFighter,
    ::testing::Values(
        FighterCase{"StaticFoeAt7_9Shoots", true, 7.9f, 0, false, false, true, false, Choice::Strike},
        FighterCase{"StaticFoeAt10GoesHome", true, 10.0f, kWander + 1, false, false, true, false, Choice::GoHome},
        FighterCase{"MovingFoeAt10Chases", true, 10.0f, kWander + 1, false, false, false, false, Choice::Chase},
        FighterCase{"MovingFoeAt10StaticArcherShoots", true, 10.0f, 0, false, false, false, true, Choice::Strike},
        FighterCase{"MovingFoeAt10MidShotShoots", true, 10.0f, 0, true, false, false, false, Choice::Strike},
        FighterCase{"MovingFoeAt10PastTheLeashTurnsBack", true, 10.0f, kLeash + 1, false, false, false, false,
                    Choice::GoHome},
        FighterCase{"FoeAt15GoesHome", true, 15.0f, kWander + 1, false, false, false, false, Choice::GoHome},
        FighterCase{"NoFoeAtAllStands", true, std::nullopt, kWander + 1, false, false, false, false,
                    Choice::Stand}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The way home and the way to a slot, walked ------------------------------------------------------------

TEST(VillageFighterWalks, ALuredSwordWalksHomeTakesItsFacingAndGuardsAgain) {
  Village v;
  CombatUnit& me = v.AtMarker(v.d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdSword, {0, 0, 0}, 90);
  // One unit past the leash, so the first step has to turn it back although the bait stands five
  // units ahead of it.
  me.transform().SetPosition({0, 0, kLeashRange + 1});
  CombatUnit& bait = v.Dummy(EPlayerType::Friend, {0, 0, kLeashRange + 6});  // within its chase range
  v.ctx.Step();
  ASSERT_TRUE(me.firstTargetPoint.has_value()) << "past the leash it turns back at once";
  // The unit clears this point itself on arrival, so waiting for it to go empty waits for the
  // unit's own judgement that it is home.
  ASSERT_TRUE(v.ctx.RunUntil([&] { return !me.firstTargetPoint; }, 20));
  EXPECT_LT(Distance(me.transform().position(), *me.firstPosition), kHomeReached);
  // It walks home toward -z, which is yaw 180, and was placed at yaw 90. The right facing is thus
  // something it has to take up on arrival, not a leftover of the walk.
  EXPECT_LT(AngleBetween(me.transform().rotation(), *me.firstQuaternion), 0.5f) << "it faces as it was placed";
  EXPECT_EQ(bait.energy, bait.maxEnergy) << "it chased nobody on the way";
  // The bait is still there, `kLeashRange + 6` from home. A further second shows that the unit
  // does not set off after it again and start going back and forth.
  v.ctx.Simulate(1);
  EXPECT_FALSE(me.firstTargetPoint.has_value()) << "home again, it guards";
  EXPECT_LT(Distance(me.transform().position(), *me.firstPosition), kHomeReached);
}

TEST(VillageFighterWalks, ACalledFollowerStopsAtItsSlotTakesTheLeadersFacingAndForgetsIt) {
  Village v;
  CombatUnit& leader = v.ctx.MakeVillagePlayer(1, 0, 90);
  // Turned away from the default facing, so a follower that merely kept its own rotation would
  // fail the comparison below.
  leader.transform().SetRotation(AngleAxis(90, kUp));
  CombatUnit& follower = *leader.units.at(0).get();
  v.ctx.Step();
  // Goes through the director's button handler, so the whole way from the click to the follower's
  // slot is covered.
  v.d.OnClickCall();
  ASSERT_TRUE(follower.targetPosition.has_value()) << "call mode on calls the followers";
  // Copied now, because the follower empties its `targetPosition` when it arrives and the slot is
  // still needed for the distance check.
  const Vec3 slot = *follower.targetPosition;
  ASSERT_TRUE(v.ctx.RunUntil([&] { return !follower.targetPosition; }, 10));
  EXPECT_LT(Distance(follower.transform().position(), slot), kPlaceReached);
  EXPECT_LT(AngleBetween(follower.transform().rotation(), leader.transform().rotation()), 0.5f);
  // The extra second covers the time after arrival, when leftover motion could still turn the
  // follower away from the leader's facing.
  v.ctx.Simulate(1);
  EXPECT_LT(AngleBetween(follower.transform().rotation(), leader.transform().rotation()), 0.5f)
      << "it keeps that facing while it comes to a stop";
  EXPECT_FALSE(follower.targetRotation.has_value());
}

TEST(VillageFighterWalks, AFollowerHalfAUnitFromItsSlotStillWalks) {
  Village v;
  CombatUnit& leader = v.ctx.MakeVillagePlayer(1, 0, 90);
  CombatUnit& follower = *leader.units.at(0).get();
  v.ctx.Step();
  Pin(follower);
  // This first call just reveals where the slot is. The leader does not move afterwards, so later
  // calls name the same place.
  leader.Call();
  const Vec3 slot = *follower.targetPosition;
  // Arrival is strict: exactly `kPlaceReached` away still counts as walking, 0.01 less counts as
  // there.
  for (const auto& [off, arrives] : {std::pair{kPlaceReached, false}, std::pair{kPlaceReached - 0.01f, true}}) {
    // Called again for each offset, since an arrival clears the target and the next round would
    // otherwise start without one.
    leader.Call();
    follower.transform().SetPosition(slot + Vec3(off, 0, 0));
    follower.MainUpdate(kFrame);
    EXPECT_EQ(!follower.targetPosition.has_value(), arrives) << off << " from the slot";
  }
}

// ---- The leader under the player's controls ----------------------------------------------------------------

struct Leader {
  // Declared before `me`, which is a reference to a unit that lives in this village's scene.
  Village v;
  CombatUnit& me;
  explicit Leader(float yaw = 0) : me(v.ctx.MakeVillagePlayer(0, 0)) {
    // The leader walks by its character mover only; its navigation agent is off, as when the village makes it.
    me.navMeshAgent->enabled = false;
    // Set before the first step, so the start steps already see the facing the test asked for.
    me.transform().SetRotation(AngleAxis(yaw, kUp));
    v.ctx.Step();
  }
  // Three quarters across and half way up: on a 1600 by 900 screen that is (1200, 450), well
  // inside the half that holds the pad.
  Vec2 RightHalf() const { return v.d.ScreenSize() * Vec2(0.75f, 0.5f); }
  // The key is down for exactly one step. Its release is queued afterwards and noticed by the next
  // step, so a test can look at the unit right after the press.
  void Press(EKey key) {
    v.ctx.Key(key, true);
    v.ctx.Step();
    v.ctx.Key(key, false);
  }
  /// Energy `u` lost so far (units above 100 energy do not regenerate).
  static float Lost(const CombatUnit& u) { return u.maxEnergy - u.energy; }
};

TEST(VillageLeader, ThePadHeldAtTheZeroVectorRunsStraightOnAndTheCameraFollows) {
  Leader l(30);
  const Vec3 start = l.me.transform().position();
  const Vec3 forward = l.me.transform().forward();
  l.v.ctx.PointerDown(1, l.RightHalf());
  // Sixty frames are one second, so the distance expected below is `crowdSpeed` itself.
  l.v.ctx.Step(60);
  ASSERT_TRUE(l.v.d.IsDown);
  const Vec3 moved = l.me.transform().position() - start;
  // The projection on the first facing measures travel along it, and sideways drift would shorten
  // it.
  EXPECT_NEAR(glm::dot(moved, forward), l.me.crowdSpeed * 60 * kFrame, 0.05f);
  EXPECT_NEAR(Yaw(l.me), 30, 0.01f) << "no direction: no turn";
  EXPECT_TRUE(l.v.ctx.Playing(l.me, l.me.runAnimName));
  const Vec3 cam = l.v.d.crowdCamera->transform().position();
  // The offset backward uses the world's forward, not the leader's. At yaw 30 the two differ, so a
  // camera that turned with the leader would fail here.
  const Vec3 want = l.me.transform().position() - kForward * 3.0f + l.me.transform().up() * 10.0f;
  EXPECT_LT(Distance(cam, want), 1e-3f) << "10 up and 3 toward the world's back";
  l.v.ctx.PointerUp(1, l.RightHalf());
  l.v.ctx.Step();
  EXPECT_FALSE(l.v.d.IsDown);
  // Taken one step after the release, which is when the stop takes effect. From then on the
  // position has to stay exactly equal, without any glide.
  const Vec3 stopped = l.me.transform().position();
  l.v.ctx.Step(10);
  EXPECT_EQ(l.me.transform().position(), stopped);
  EXPECT_TRUE(l.v.ctx.Playing(l.me, l.me.idleAnimName));
}

TEST(VillageLeader, DraggingThePadTurnsTheLeaderThatWayAndRunsItThere) {
  Leader l(0);
  const Vec2 at = l.RightHalf();
  const Vec3 start = l.me.transform().position();
  l.v.ctx.PointerDown(1, at);
  l.v.ctx.PointerMove(1, at + Vec2(12, 0));  // the drag begins here
  l.v.ctx.Step();
  l.v.ctx.PointerMove(1, at + Vec2(212, 0));  // screen right is world east
  // Thirty frames are run but 25 frames' worth of distance is enough, which leaves room for the
  // turn at the start.
  l.v.ctx.Step(30);
  EXPECT_NEAR(Yaw(l.me), 90, 1);
  EXPECT_GT(l.me.transform().position().x - start.x, l.me.crowdSpeed * 25 * kFrame);
  EXPECT_NEAR(l.me.transform().position().z, start.z, 0.2f);
}

TEST(VillageLeader, KeysWalkAtTheirSpeedAndTurn270PerUnitWhileThePadIsReleased) {
  Leader l(0);
  const Vec3 start = l.me.transform().position();
  l.v.ctx.Key(EKey::UpArrow, true);
  l.v.ctx.Step(60);
  // Read back from the unit so that the check covers the unit's own formula, whatever deflection
  // the director gives a key.
  const float walk = l.me.moveKeyY;  // as the director set it
  ASSERT_GT(walk, 0);
  EXPECT_NEAR(l.me.transform().position().z - start.z, walk * l.me.speed * 60 * kFrame, 0.05f);
  EXPECT_TRUE(l.v.ctx.Playing(l.me, l.me.runAnimName));
  l.v.ctx.Key(EKey::UpArrow, false);
  l.v.ctx.Key(EKey::RightArrow, true);
  // One step lets the released arrow and the new one take effect before the starting yaw and
  // position are noted.
  l.v.ctx.Step();
  const float turn = l.me.rotateKey;
  const Vec3 there = l.me.transform().position();
  const float yaw = Yaw(l.me);
  l.v.ctx.Step(20);
  // At 270 degrees per unit, a `rotateKey` of 0.5 over 20 frames gives 0.5 × 270 × 20 / 60 = 45
  // degrees.
  EXPECT_NEAR(Yaw(l.me) - yaw, turn * kTurnRate * 20 * kFrame, 0.05f);
  EXPECT_EQ(l.me.transform().position(), there) << "turning on the spot";
  EXPECT_TRUE(l.v.ctx.Playing(l.me, l.me.runAnimName));
}

// The clip is a pointer to member, because clip names belong to the unit and can be read only once
// the test has made one.
struct DashCase {
  const char* name;
  EKey key;
  std::string CombatUnit::*clip;
  float direction;  ///< +1 forward, -1 backward
};

class VillageDash : public ::testing::TestWithParam<DashCase> {};

TEST_P(VillageDash, MovesFivePerSecondAlongItsFacingForTheClipAndStaysThere) {
  const DashCase& c = GetParam();
  // A diagonal facing, so a dash along a world axis would show up as sideways drift.
  Leader l(45);
  const Vec3 start = l.me.transform().position();
  const Vec3 forward = l.me.transform().forward();
  l.Press(c.key);
  ASSERT_TRUE(l.me.IsPlaying(l.me.*c.clip));
  const float length = l.me.anim->FindClip(l.me.*c.clip)->length;
  // Half a second beyond the clip's end, so a dash that failed to stop with its clip would
  // overshoot the expected distance.
  l.v.ctx.Simulate(length + 0.5f);
  const Vec3 moved = l.me.transform().position() - start;
  // A clip of 1.2 s at 5 per second makes 6 units. The tolerance is two frames of dash, about
  // 0.17, for the frames in which the clip starts and ends.
  EXPECT_NEAR(glm::dot(moved, forward), c.direction * kDashSpeed * length, kDashSpeed * 2 * kFrame);
  EXPECT_NEAR(Flat(moved, forward * glm::dot(moved, forward)), 0, 0.01f) << "straight along its facing";
  // The dash has to leave its end point in `pos`. With the old point there, the hold would pull
  // the leader back to where it began.
  ASSERT_TRUE(l.me.pos.has_value());
  EXPECT_EQ(l.me.transform().position(), *l.me.pos);
}

INSTANTIATE_TEST_SUITE_P(Moves, VillageDash,
                         ::testing::Values(DashCase{"Sprint", EKey::R, &CombatUnit::sprintingAnimName, 1},
                                           DashCase{"Flip", EKey::E, &CombatUnit::flipAnimName, 1},
                                           DashCase{"Back", EKey::F, &CombatUnit::backAnimName, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VillageLeader, StandingStillItIsHeldAtItsLastPointWhenPushed) {
  Leader l(0);
  l.v.ctx.Key(EKey::UpArrow, true);
  // The leader walks first, so the point it is held at is a new one and not the place where it was
  // made.
  l.v.ctx.Step(20);
  l.v.ctx.Key(EKey::UpArrow, false);
  l.v.ctx.Step();
  ASSERT_TRUE(l.me.pos.has_value());
  const Vec3 held = *l.me.pos;
  l.me.characterController->Move({1.5f, 0, 0.5f});  // shoved by someone
  l.v.ctx.Step();
  EXPECT_EQ(l.me.transform().position(), held);
  // The second shove moves the transform directly, past the character mover. Both kinds have to be
  // undone, and exactly, so repeated pushes cannot add up.
  l.me.transform().Translate({-2, 0, 0});
  l.v.ctx.Step(5);
  EXPECT_EQ(l.me.transform().position(), held);
}

TEST(VillageLeader, TheSpinHitsEveryOpponentNearerThanTwoOnceAndTurnsOnTheSpot) {
  Leader l(0);
  struct Target {
    Vec3 at;
    bool hit;
  };
  const Target targets[] = {{{0, 0, 1}, true},
                            {{kSpinRadius - 0.1f, 0, 0}, true},
                            {{0, 0, -kSpinRadius}, false},  // exactly at the radius: not nearer
                            {{-3, 0, 0}, false}};
  std::vector<CombatUnit*> foes;
  for (const Target& t : targets) foes.push_back(&l.v.Dummy(EPlayerType::Enemy, t.at));
  // About 0.71 away, well inside the radius, so nothing but its side can spare it.
  CombatUnit& friendNear = l.v.Dummy(EPlayerType::Friend, {0.5f, 0, 0.5f});
  l.v.ctx.Step();
  const Vec3 start = l.me.transform().position();
  l.Press(EKey::Q);
  ASSERT_TRUE(l.me.IsPlaying(l.me.attackF1AnimName));
  // Taken after the press, since the step inside it may already have turned the leader.
  const float yaw0 = Yaw(l.me);
  l.v.ctx.Step(6);
  // The sum is wrapped into 0 to 360: a turn from 170 to -150 gives -320, plus 360 is 40.
  EXPECT_NEAR(std::fmod(Yaw(l.me) - yaw0 + 360.0f, 360.0f), kSpinTurnRate * 6 * kFrame, 0.5f);
  l.v.ctx.Simulate(l.me.anim->FindClip(l.me.attackF1AnimName)->length + 0.2f);
  EXPECT_TRUE(l.me.isF1);
  for (size_t i = 0; i < foes.size(); ++i) {
    if (targets[i].hit) {
      EXPECT_GE(Leader::Lost(*foes[i]), kCrowdSpinDamageMin) << i;
      EXPECT_LE(Leader::Lost(*foes[i]), kCrowdSpinDamageMax) << i << ": one hit per spin";
    } else {
      EXPECT_EQ(Leader::Lost(*foes[i]), 0) << i;
    }
  }
  EXPECT_GE(friendNear.energy, 100 - 1e-3f) << "friends are not hurt";
  EXPECT_LT(Flat(l.me.transform().position(), start), 1e-3f) << "a spin does not travel";
}

struct SwingCase {
  const char* name;
  std::optional<float> nearest;  ///< distance of the nearest opponent; none: nobody in the village
  bool hurts;
};

class VillageSwing : public ::testing::TestWithParam<SwingCase> {};

TEST_P(VillageSwing, HitsTheNearestOpponentOnceAndOnlyWithinReach) {
  const SwingCase& c = GetParam();
  Leader l(0);
  CombatUnit* nearest = c.nearest ? &l.v.Dummy(EPlayerType::Enemy, {0, 0, *c.nearest}) : nullptr;
  // Only 0.05 farther than the first, so in the first row it is within reach too. What spares it
  // there is the rule that one foe is hit, not the distance.
  CombatUnit* second = c.nearest ? &l.v.Dummy(EPlayerType::Enemy, {*c.nearest + 0.05f, 0, 0}) : nullptr;
  l.v.ctx.Step();
  l.Press(EKey::Space);  // asks for a plain attack; the leader's next step starts it
  l.v.ctx.Step();
  // Either clip is accepted, as the test does not fix which of the two the leader picks.
  ASSERT_TRUE(l.me.IsPlaying(l.me.attackAAnimName) || l.me.IsPlaying(l.me.attackBAnimName))
      << "the swing plays with or without an opponent";
  l.v.ctx.Simulate(1.5f);
  EXPECT_TRUE(l.me.isA);
  // With nobody in the village `second` is null as well, so the checks below must not run.
  if (!nearest) return;
  if (c.hurts) {
    EXPECT_GE(Leader::Lost(*nearest), kSwingDamageMin);
    EXPECT_LE(Leader::Lost(*nearest), kSwingDamageMax);
  } else {
    EXPECT_EQ(Leader::Lost(*nearest), 0);
  }
  EXPECT_EQ(Leader::Lost(*second), 0) << "only the nearest is hit";
}

// A tenth on each side of the reach, and an empty village, where the swing still has to run
// through without a target.
INSTANTIATE_TEST_SUITE_P(Reach, VillageSwing,
                         ::testing::Values(SwingCase{"NearestWithinReach", kSwingReach - 0.1f, true},
                                           SwingCase{"NearestBeyondReach", kSwingReach + 0.1f, false},
                                           SwingCase{"NobodyInTheVillage", std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hf
