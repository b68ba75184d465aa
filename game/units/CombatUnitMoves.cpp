// The player's walking and turning orders and the starts of the special moves.
#include "game/units/CombatUnit.h"
#include "game/units/UnitConstants.h"
#include "game/units/UnitDirector.h"
#include "platform/core/Scene.h"

namespace hf {

// Only stores the deflection for later use; no vector counts as a released control, so both axes
// fall back to 0 and an old order can't linger.
void CombatUnit::Move(std::optional<Vec2> v) {
  moveY = v ? v->y : 0.0f;
  moveX = v ? v->x : 0.0f;
}

void CombatUnit::Rotate(std::optional<Vec2> v) { rotate = v ? v->x : 0.0f; }

// Refused during any special or plain attack, its own clip included, and at zero energy or less.
// Spr, Flp and Back leave their own clip out of the same test, so repeating one of those orders
// reaches Play again.
bool CombatUnit::AtkF1() {
  if (IsPlaying(sprintingAnimName) || IsPlaying(flipAnimName) || IsPlaying(backAnimName) ||
      IsPlaying(attackAAnimName) || IsPlaying(attackBAnimName) || IsPlaying(attackF1AnimName) || energy <= 0)
    return false;
  // Re-arms the spin's single hit: UpdateCrowdPlayer sets this flag when it deals the damage, so
  // without the reset a second spin would hurt nobody.
  isF1 = false;
  Play(attackF1AnimName);
  return true;
}

bool CombatUnit::Spr() {
  if (IsPlaying(attackF1AnimName) || IsPlaying(flipAnimName) || IsPlaying(backAnimName) ||
      IsPlaying(attackAAnimName) || IsPlaying(attackBAnimName) || energy <= 0)
    return false;
  Play(sprintingAnimName);
  return true;
}

bool CombatUnit::Flp() {
  if (IsPlaying(attackF1AnimName) || IsPlaying(sprintingAnimName) || IsPlaying(backAnimName) ||
      IsPlaying(attackAAnimName) || IsPlaying(attackBAnimName) || energy <= 0)
    return false;
  Play(flipAnimName);
  return true;
}

bool CombatUnit::Back() {
  if (IsPlaying(attackF1AnimName) || IsPlaying(flipAnimName) || IsPlaying(sprintingAnimName) ||
      IsPlaying(attackAAnimName) || IsPlaying(attackBAnimName) || energy <= 0)
    return false;
  Play(backAnimName);
  return true;
}

// Queues a plain attack instead of starting it; UpdateCrowdPlayer calls AttackA once neither plain
// clip is playing.
void CombatUnit::AtkA() {
  if (IsPlaying(attackF1AnimName) || IsPlaying(sprintingAnimName) || IsPlaying(flipAnimName) ||
      IsPlaying(backAnimName) || energy <= 0)
    return;
  const bool a = IsPlaying(attackAAnimName);
  if (a || IsPlaying(attackBAnimName)) {
    // Presses early in a swing are dropped: at normalised time 0.5 nothing is queued, at 0.8 the
    // next swing is.
    if (!(NormalizedTime(a ? attackAAnimName : attackBAnimName) > kPlainAttackGate)) return;
  }
  isAttackA = true;
}

void CombatUnit::AttackA() {
  isA = false;
  Play(scene().random().RangeInt(0, 1) == 0 ? attackAAnimName : attackBAnimName);
  UnitDirector* d = canvasUI.get();
  if (!d) return;
  const std::optional<TargetOpponent> near = d->FindTargetOpponentForCrowd(*this, false);
  if (near && near->distance <= kMeleeReach) {
    const Vec3 here = transform().position();
    const Vec3 there = near->combatUnit->transform().position();
    // The target's height is replaced by the unit's own, so it turns level and doesn't tilt on a
    // slope.
    transform().LookAt(Vec3(there.x, here.y, there.z));
  }
}

}  // namespace hf
