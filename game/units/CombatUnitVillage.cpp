// The village roles: the leader the player steers, the soldiers and archers of both sides that guard
// their home on a leash and walk to the slot their leader called them to, the king and the commanders.
#include <algorithm>

#include "game/units/CombatUnit.h"
#include "game/units/UnitConstants.h"
#include "game/units/UnitDirector.h"
#include "platform/core/Camera.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"

namespace hf {

void CombatUnit::StandIdle() {
  SetDestination(transform().position());
  Play(idleAnimName);
}

void CombatUnit::RunTo(Vec3 destination) {
  SetDestination(destination);
  Play(runAnimName);
}

void CombatUnit::CrowdMove(Vec3 delta) {
  MoveBy(delta);
  pos = transform().position();
  SetCam();
}

// ---- The leader --------------------------------------------------------------------------------------------

void CombatUnit::UpdateCrowdPlayer(float time) {
  UnitDirector* d = director();
  // 1. A queued plain attack starts once the current one is over.
  if (isAttackA && !IsPlaying(attackAAnimName) && !IsPlaying(attackBAnimName)) {
    isAttackA = false;
    AttackA();
  }
  TimerFollow(time);

  // 2. A move or an attack in progress ("acting") carries itself out; pad and keys wait for it.
  bool acting = true;
  if (IsPlaying(sprintingAnimName) || IsPlaying(flipAnimName)) {
    CrowdMove(transform().forward() * (kDashSpeed * time));
  } else if (IsPlaying(backAnimName)) {
    CrowdMove(transform().forward() * (-kDashSpeed * time));
  } else if (IsPlaying(attackF1AnimName)) {
    transform().Rotate(kUp, kSpinTurnRate * time, ESpace::Self);
    if (!isF1 && NormalizedTime(attackF1AnimName) > kHitMoment) {
      isF1 = true;
      if (d)
        for (const TargetOpponent& t : d->FindTargetOpponentsForCrowd(*this, kSpinRadius))
          t.combatUnit->damage += scene().random().Range(kCrowdSpinDamageMin, kCrowdSpinDamageMax);
    }
  } else if (const bool a = IsPlaying(attackAAnimName); a || IsPlaying(attackBAnimName)) {
    if (!isA && NormalizedTime(a ? attackAAnimName : attackBAnimName) > kHitMoment) {
      isA = true;
      const std::optional<TargetOpponent> near = d ? d->FindTargetOpponentForCrowd(*this, false) : std::nullopt;
      if (near && near->distance <= kSwingReach)
        near->combatUnit->damage += scene().random().Range(kSwingDamageMin, kSwingDamageMax);
    }
  } else {
    acting = false;
  }

  if (!acting) {
    if (d && d->CrowdPadDown()) {
      // 3. The rotation pad: turn toward where it points and run on at the walking speed.
      const Vec3 direction = d->CrowdPadDirection();
      if (glm::dot(direction, direction) >= kPadDeadZone) {
        const Quat want = LookRotation(direction, kUp);
        transform().SetRotation(Slerp(transform().rotation(), want, std::min(kPadTurnFactor * time, 1.0f)));
      }
      CrowdMove(transform().forward() * (crowdSpeed * time));
      Play(runAnimName);
      if (isCall) Follow();
      return;
    }
    // 4. The keys, while the pad is released.
    bool moved = false;
    if (moveKeyX != 0 || moveKeyY != 0) {
      CrowdMove((transform().right() * moveKeyX + transform().forward() * moveKeyY) * (speed * time));
      moved = true;
    }
    if (rotateKey != 0) {
      transform().Rotate(kUp, rotateKey * time * kTurnRate, ESpace::Self);
      Play(runAnimName);
    } else {
      Play(moved ? runAnimName : idleAnimName);
    }
  }
  // 5. The leader stays where its own moves took it: pushes between them are undone.
  if (pos) transform().SetPosition(*pos);
}

// ---- Soldiers and archers ----------------------------------------------------------------------------------

void CombatUnit::ReturnStep() {
  if (targetPosition)
    TargetPositionControl();
  else
    WaitFirstPoint();
}

void CombatUnit::UpdateCrowdSword(float time) {
  (void)time;
  UnitDirector* d = director();
  const std::optional<TargetOpponent> near = d ? d->FindTargetOpponentForCrowd(*this, false) : std::nullopt;
  if (near) {
    CombatUnit& foe = *near->combatUnit;
    const float dist = near->distance;
    if (dist < kMeleeReach) {
      Attack(foe);
    } else if (IsAttack()) {
      // Mid-swing: finish on an opponent that is still close, otherwise let the swing play out.
      if (dist < kCrowdKeepSwinging) Attack(foe);
    } else if (dist < kCrowdChaseRange) {
      RunFirstPoint([this, &foe] { RunTo(foe.transform().position()); });
    } else {
      RunFirstPoint([this] { ReturnStep(); });
    }
    return;
  }
  if (IsAttack()) return;
  if (targetPosition)
    TargetPositionControl();
  else
    StandIdle();
}

void CombatUnit::UpdateCrowdArcher(float time) {
  (void)time;
  UnitDirector* d = director();
  const std::optional<TargetOpponent> near = d ? d->FindTargetOpponentForCrowd(*this, false) : std::nullopt;
  if (!near) {
    if (targetPosition)
      TargetPositionControl();
    else
      StandIdle();
    return;
  }
  CombatUnit& foe = *near->combatUnit;
  const float dist = near->distance;
  if (dist < kArcherReach) {
    AttackArrow(foe);
  } else if (dist < kChaseRange && !foe.isStatic) {
    if (IsAttack() || isStatic)
      AttackArrow(foe);
    else
      RunFirstPoint([this, &foe] { RunTo(foe.transform().position()); });
  } else {
    // A static opponent out of reach is not worth chasing; neither is one beyond the chase range.
    RunFirstPoint([this] { ReturnStep(); });
  }
}

void CombatUnit::UpdateCrowdKing(float time) {
  (void)time;
  Play(sittingAnimName);
}

void CombatUnit::UpdateCrowdCommander(float time) {
  (void)time;
  Play(idleAnimName);
}

// ---- The leash and the way home ----------------------------------------------------------------------------

void CombatUnit::RunFirstPoint(const std::function<void()>& step) {
  const Vec3 here = transform().position();
  if (firstTargetPoint) {
    // Walking home: nothing but the walk until it is back.
    if (!firstPosition) {
      StandIdle();
    } else if (Distance(here, *firstPosition) < kHomeReached) {
      SetDestination(here);
      if (firstQuaternion) transform().SetRotation(*firstQuaternion);
      Play(idleAnimName);
      firstTargetPoint.reset();
    } else {
      RunTo(*firstTargetPoint);
    }
    return;
  }
  if (!firstPosition || Distance(here, *firstPosition) <= kLeashRange) {
    step();
    return;
  }
  firstTargetPoint = firstPosition;
  RunTo(*firstTargetPoint);
}

void CombatUnit::WaitFirstPoint() {
  if (firstPosition && Distance(transform().position(), *firstPosition) > kHomeWander) {
    firstTargetPoint = firstPosition;
    RunTo(*firstTargetPoint);
  } else {
    StandIdle();
  }
}

void CombatUnit::TargetPositionControl() {
  if (!targetPosition) return;
  const Vec3 target = *targetPosition;
  if (NavAgent* agent = navMeshAgent.get()) {
    const Vec3 diff = agent->destination() - target;
    if (glm::dot(diff, diff) >= 1e-10f) RunTo(target);
  }
  if (Distance(transform().position(), target) >= kPlaceReached) {
    Play(runAnimName);
    return;
  }
  StandIdle();
  if (targetRotation) transform().SetRotation(*targetRotation);
  targetRotation.reset();
  targetPosition.reset();
}

void CombatUnit::SetCam() {
  UnitDirector* d = director();
  Camera* cam = d ? d->CrowdCamera() : nullptr;
  if (!cam) return;
  cam->transform().SetPosition(transform().position() - kForward * kCrowdCameraBack +
                               transform().up() * kCrowdCameraUp);
}

}  // namespace hf
