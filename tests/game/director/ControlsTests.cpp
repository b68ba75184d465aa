// The player's controls in war: the screen halves, the pads, the keys and the paid buttons.
#include <gtest/gtest.h>

#include "game/GameTestContext.h"
#include "game/director/PointMove.h"
#include "platform/ui/UiText.h"

namespace hf {
namespace {

using test::GameTestContext;

// Starts a war and waits until the intro is over, so that each test begins with the controls live.
// `ctx` must stay declared before `d`, which refers to the director inside it.
struct War {
  GameTestContext ctx;
  CanvasUI& d;
  CombatUnit* me;
  War() : d(ctx.director()) {
    ctx.StartWar();
    // EXPECT rather than ASSERT, since a constructor cannot use the fatal form. After a failure
    // here the test body still runs.
    EXPECT_TRUE(ctx.RunUntil([this] { return d.gameStatus == EGameStatus::PLAYING; }, 5)) << "the intro never ended";
    me = d.player.get();
  }
  Vec2 Size() const { return d.ScreenSize(); }
};

TEST(Controls, APressAtHalfTheWidthBelongsToTheRightHalf) {
  War w;
  // Half the width is rounded down to a whole pixel: a width of 1281 gives 640, and that pixel
  // already counts as right. One pixel less, pressed below by a second finger while the first
  // stays down, counts as left.
  const float middle = float(int(w.Size().x) / 2);
  w.ctx.PointerDown(1, {middle, 200});
  w.ctx.Step();
  EXPECT_TRUE(w.d.isRightRotateDown);
  EXPECT_FALSE(w.d.isLeftMoveDown);
  EXPECT_FALSE(w.d.btAtk->gameObject().activeSelf()) << "the right group hides under the right thumb";
  EXPECT_TRUE(w.d.btAtkL->gameObject().activeSelf());
  w.ctx.PointerDown(2, {middle - 1, 200});
  w.ctx.Step();
  EXPECT_TRUE(w.d.isLeftMoveDown);
}

TEST(Controls, TheMovePadClampsEachAxisAndReleasingStopsTheWalk) {
  War w;
  const Vec2 press(w.d.imgPlayerMove->firstPosition);  // on the pad's home: no button there
  w.ctx.PointerDown(1, press);
  w.ctx.PointerMove(1, press + Vec2(1000, 1000));  // far beyond the corner
  w.ctx.Step();
  const PointMove& pad = *w.d.imgPlayerMove;
  // Each axis is limited by itself, so a far diagonal drag reads 0.25 on both. A limit on the
  // length would give about 0.18 each.
  EXPECT_FLOAT_EQ(pad.XW(), 0.25f);
  EXPECT_FLOAT_EQ(pad.YW(), 0.25f);
  EXPECT_FLOAT_EQ(w.me->moveX, 0.25f) << "the war frame passes the pad to Move";
  EXPECT_FLOAT_EQ(w.me->moveY, 0.25f);
  w.ctx.PointerMove(1, press + Vec2(20, -1000));  // beyond one edge only
  w.ctx.Step();
  EXPECT_LT(pad.XW(), 0.25f);
  EXPECT_FLOAT_EQ(pad.YW(), -0.25f);
  w.ctx.PointerUp(1, press + Vec2(20, -1000));
  w.ctx.Step();
  EXPECT_FALSE(w.d.isLeftMoveDown);
  // The walk has to end on release although the pad is not reset, so its reading alone must not be
  // taken as a sign that the player is moving.
  EXPECT_EQ(w.me->moveX, 0.0f);
  EXPECT_EQ(w.me->moveY, 0.0f);
  EXPECT_TRUE(w.d.btAtkL->gameObject().activeSelf());
  EXPECT_LT(pad.XW(), 0.25f) << "the pad keeps its last deflection after release";
}

TEST(Controls, KeysWalkAndTurnDownAndRightWinAndActionKeysFreezeTheArrows) {
  War w;
  w.ctx.Key(EKey::UpArrow, true);
  w.ctx.Key(EKey::DownArrow, true);
  w.ctx.Key(EKey::LeftArrow, true);
  w.ctx.Key(EKey::RightArrow, true);
  w.ctx.Step();
  EXPECT_FLOAT_EQ(w.me->moveKeyY, -0.2f);
  EXPECT_FLOAT_EQ(w.me->rotateKey, 0.7f);
  // Up is still held, so if the arrows were read in the next frame the walk would turn forward.
  // That it stays at -0.2 shows that the last value is frozen.
  w.ctx.Key(EKey::DownArrow, false);
  w.ctx.Key(EKey::Q, true);
  // With no mana at all, the attack can only start if keys are free of charge.
  w.me->mana = 0;
  w.ctx.Step();
  EXPECT_FLOAT_EQ(w.me->moveKeyY, -0.2f) << "not read while Q is held";
  EXPECT_TRUE(w.me->IsPlaying(w.me->attackF1AnimName)) << "keys cost no mana";
}

TEST(Controls, PaidButtonsChargeOnlyForMovesThatStart) {
  War w;
  // A flip costs 5 but needs 10 to start. The first click takes 10 down to 5, and the second is
  // refused with 5 left.
  w.me->mana = 10;
  w.ctx.Click(w.d.btFlp);
  EXPECT_NEAR(w.me->mana, 5, 0.1f);
  EXPECT_TRUE(w.me->IsPlaying(w.me->flipAnimName));
  w.ctx.Click(w.d.btFlp);
  EXPECT_NEAR(w.me->mana, 5, 0.1f) << "below 10 mana nothing starts";
  EXPECT_EQ(w.d.lblWarning->text, "Not enough mana!");
  EXPECT_TRUE(w.d.lblWarning->gameObject().activeSelf());
  // The flip has to be over first, because an action in progress can make the next one be refused,
  // as the second spin below shows.
  w.ctx.Simulate(1.0f);  // the flip ends
  w.me->mana = 10;
  w.ctx.Click(w.d.btAtk);
  EXPECT_NEAR(w.me->mana, 0, 0.1f);
  // Refilled well above the price of 10, so the refusal can only come from the spin still running
  // and not from a lack of mana.
  w.me->mana = 50;
  w.ctx.Click(w.d.btAtk);
  EXPECT_NEAR(w.me->mana, 50, 0.1f) << "a spin during a spin is refused and costs nothing";
}

TEST(Controls, TheCallButtonFlipsCallModeAndCallsTheFollowers) {
  War w;
  // The player needs a follower of its own, or call mode would have nobody to send to a slot.
  CombatUnit& f = *w.me->CreateOwnUnitOne(*w.d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::Sword,
                                          w.d.combatUnits, Vec3(0, 0, -3));
  w.ctx.Click(w.d.btCall);
  EXPECT_TRUE(w.me->isCall);
  EXPECT_EQ(w.d.btCall->caption()->text, "Wait");
  EXPECT_EQ(w.d.btCallL->caption()->text, "Wait");
  EXPECT_TRUE(f.targetPosition.has_value()) << "call mode on: the followers are called to their slots";
  w.ctx.Click(w.d.btCall);
  EXPECT_FALSE(w.me->isCall);
  EXPECT_EQ(w.d.btCall->caption()->text, "Call");
  EXPECT_FALSE(w.d.gameData.isCall) << "in war the call mode is not saved";
}

}  // namespace
}  // namespace hf
