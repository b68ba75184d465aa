// The player's orders and special moves, and the war spin that hurts once.
#include <gtest/gtest.h>

#include "game/GameTestContext.h"

namespace hf {
namespace {

using test::GameTestContext;
using test::Pin;

// Spawns one player unit and drives its moves by hand, so that each test decides how far a clip
// has run before the next order. Clips advances the animation alone, while the tests that need
// hits or movement also call MainUpdate after it in each frame. Orders report acceptance through
// their return value, except the plain attack, which shows it in isAttackA.
struct Player {
  GameTestContext ctx;
  CombatUnit* me = nullptr;
  Player() {
    ctx.Enter(true);
    me = &ctx.Spawn(ctx.director().elfSpearmanPrefab, EPlayerType::Friend, EWarriorType::Player, {0, 0, 0});
    ctx.Step();
    Pin(*me);
  }
  /// Advances the clips only.
  void Clips(float seconds) {
    // Runs whole frames, so the clip may end up to one frame past the requested time.
    for (float t = 0; t < seconds; t += test::kFrame) me->anim->Update(test::kFrame);
  }
};

TEST(Moves, MoveAndRotateTakeTheirAxesAndResetWithoutAValue) {
  Player p;
  p.me->Move(Vec2(0.1f, -0.2f));
  EXPECT_FLOAT_EQ(p.me->moveX, 0.1f);
  EXPECT_FLOAT_EQ(p.me->moveY, -0.2f);
  p.me->Rotate(Vec2(0.0f, 0.25f));
  EXPECT_FLOAT_EQ(p.me->rotate, 0.0f) << "a purely vertical drag turns nothing";
  p.me->Rotate(Vec2(-0.2f, 0.25f));
  EXPECT_FLOAT_EQ(p.me->rotate, -0.2f);
  p.me->Move(std::nullopt);
  p.me->Rotate(std::nullopt);
  EXPECT_EQ(p.me->moveX, 0.0f);
  EXPECT_EQ(p.me->moveY, 0.0f);
  EXPECT_EQ(p.me->rotate, 0.0f);
}

TEST(Moves, ASpinDuringASpinIsRefusedAndKeepsItsHit) {
  Player p;
  ASSERT_TRUE(p.me->AtkF1());
  p.Clips(0.6f);
  // Set by hand to show that a refused spin does not clear the flag of the one still running.
  p.me->isF1 = true;
  EXPECT_FALSE(p.me->AtkF1());
  EXPECT_TRUE(p.me->isF1);
}

TEST(Moves, ASprintDuringASprintIsAcceptedAndNotProlonged) {
  Player p;
  ASSERT_TRUE(p.me->Spr());
  p.Clips(0.4f);
  const float before = p.me->anim->NormalizedTime(p.me->sprintingAnimName);
  EXPECT_TRUE(p.me->Spr());
  // An unchanged clip time shows that the accepted second call did not start the sprint again.
  EXPECT_FLOAT_EQ(p.me->anim->NormalizedTime(p.me->sprintingAnimName), before);
  EXPECT_FALSE(p.me->Flp()) << "a flip waits for the sprint";
  EXPECT_FALSE(p.me->AtkF1());
}

TEST(Moves, APlainAttackQueuesOnlyLateInASwingAndNeverDuringSpecials) {
  Player p;
  p.me->Play(p.me->attackAAnimName);
  p.Clips(0.6f);  // attack A lasts 1 s
  p.me->AtkA();
  EXPECT_FALSE(p.me->isAttackA);
  // Now at about 0.8 s. The order is dropped at 0.6 s and queued here, so the window opens
  // somewhere between the two.
  p.Clips(0.2f);
  p.me->AtkA();
  EXPECT_TRUE(p.me->isAttackA);
  // Clears the flag and the swing, so that the flip can start and a later true could only come
  // from the new order.
  p.me->isAttackA = false;
  p.me->anim->Stop();
  ASSERT_TRUE(p.me->Flp());
  p.me->AtkA();
  EXPECT_FALSE(p.me->isAttackA);
}

TEST(Moves, AUnitWithoutEnergyStartsNoMove) {
  Player p;
  p.me->energy = 0;
  EXPECT_FALSE(p.me->AtkF1());
  EXPECT_FALSE(p.me->Spr());
  EXPECT_FALSE(p.me->Flp());
  EXPECT_FALSE(p.me->Back());
  p.me->AtkA();
  EXPECT_FALSE(p.me->isAttackA);
}

TEST(Moves, TheWarSpinHurtsEveryOpponentStrictlyWithinTwoOncePerSpin) {
  Player p;
  CanvasUI& d = p.ctx.director();
  CombatUnit& inside = p.ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdCommander, {0, 0, 1.99f});
  // Exactly 2 away must be spared while 1.99 is hit, which pins the comparison as strict.
  CombatUnit& edge = p.ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdCommander, {0, 0, -2.0f});
  CombatUnit& mate = p.ctx.Spawn(d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::CrowdCommander, {1, 0, 0});
  p.ctx.Step();
  ASSERT_TRUE(p.me->AtkF1());
  float dealt = 0;
  int hits = 0;
  for (int i = 0; i < 70; ++i) {  // the whole 1 s spin and a little more
    p.me->anim->Update(test::kFrame);
    p.me->MainUpdate(test::kFrame);
    // The enemies are not updated in this loop, so damage stays where the spin put it. Resetting
    // it to 0 makes a second hit in the same spin countable.
    if (inside.damage > 0) {
      ++hits;
      dealt = inside.damage;
      inside.damage = 0;
    }
  }
  EXPECT_EQ(hits, 1);
  EXPECT_GE(dealt, 30.0f);
  EXPECT_LE(dealt, 50.0f);
  EXPECT_EQ(edge.damage, 0.0f);
  EXPECT_EQ(mate.damage, 0.0f);
}

TEST(Moves, DashesMoveFiveUnitsPerSecondForwardOrBack) {
  Player p;
  ASSERT_TRUE(p.me->Back());  // back-step lasts 0.6 s
  for (int i = 0; i < 30; ++i) {
    p.me->anim->Update(test::kFrame);
    p.me->MainUpdate(test::kFrame);
  }
  // 30 frames make 0.5 s, still inside the 0.6 s clip: 5 * 0.5 = 2.5 units backwards. The
  // tolerance covers about one frame of travel.
  EXPECT_NEAR(p.me->transform().position().z, -2.5f, 0.1f);
}

}  // namespace
}  // namespace hf
