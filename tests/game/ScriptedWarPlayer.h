// A scripted war player who only uses the screen pads and the buttons: he turns toward the nearest
// enemy with the right pad, walks at it with the left pad, calls his followers and spins when an enemy
// is close.
#pragma once

#include <cmath>

#include "game/GameTestContext.h"
#include "game/ScriptedMoves.h"
#include "game/director/PointMove.h"

namespace hf::test {

class ScriptedPlayer {
 public:
  explicit ScriptedPlayer(GameTestContext& ctx) : mCtx(ctx) {}

  /// One decision, then one frame.
  void Play() {
    CanvasUI& d = mCtx.director();
    CombatUnit* me = d.player.get();
    if (!me || me->energy <= 0 || d.gameStatus != EGameStatus::PLAYING) {
      Release();
      mCtx.Step();
      return;
    }
    if (!mCalled) {
      mCtx.Click(d.btCall);  // followers follow
      mCalled = true;
      return;
    }
    const std::optional<WarAim> aim = AimAtNearestEnemy(d);
    if (!aim) {
      Release();
      mCtx.Step();
      return;
    }
    Steer(aim->rightDegrees);
    const bool close = aim->close;
    Walk(!close);
    if (close && me->mana >= 10 && ++mSpinWait > 20) {
      // The walking thumb lets go of its pad, so the buttons on its side show, and spins.
      mSpinWait = 0;
      mCtx.Click(d.btAtkL);
      return;
    }
    mCtx.Step();
  }

 private:
  static constexpr int kMovePointer = 1, kTurnPointer = 2;

  /// Holds the right pad deflected toward `rightDegrees`.
  void Steer(float rightDegrees) {
    const Vec2 home(mCtx.director().imgPlayerRotate->firstPosition);
    if (std::abs(rightDegrees) < 8) {
      if (mTurning) mCtx.PointerUp(kTurnPointer, home);
      mTurning = false;
      return;
    }
    if (mTurning && !mCtx.director().isRightRotateDown) mCtx.PointerUp(kTurnPointer, home);  // let go by another press
    if (!mTurning || !mCtx.director().isRightRotateDown) mCtx.PointerDown(kTurnPointer, home);
    mTurning = true;
    mCtx.PointerMove(kTurnPointer, home + Vec2(rightDegrees > 0 ? 160.0f : -160.0f, 0));
  }

  /// Holds the left pad pushed forward.
  void Walk(bool on) {
    const Vec2 home(mCtx.director().imgPlayerMove->firstPosition);
    if (!on) {
      if (mWalking) mCtx.PointerUp(kMovePointer, home);
      mWalking = false;
      return;
    }
    if (mWalking && !mCtx.director().isLeftMoveDown) mCtx.PointerUp(kMovePointer, home);
    if (!mWalking || !mCtx.director().isLeftMoveDown) mCtx.PointerDown(kMovePointer, home);
    mWalking = true;
    mCtx.PointerMove(kMovePointer, home + Vec2(0, 200));
  }

  void Release() {
    Steer(0);
    Walk(false);
  }

  GameTestContext& mCtx;
  bool mTurning = false, mWalking = false, mCalled = false;
  int mSpinWait = 0;
};

}  // namespace hf::test
