// The unit's life (start, bar, damage hand-over, destruction, sound, indicator, helmet, trigger contact)
// and its frame step with the four war behaviours (the village roles are in CombatUnitVillage.cpp).
#include "game/units/CombatUnit.h"

#include <algorithm>

#include "game/units/Arrow.h"
#include "game/units/UnitBar.h"
#include "game/units/UnitConstants.h"
#include "game/units/UnitDirector.h"
#include "game/units/UnitIndicator.h"
#include "platform/anim/AnimationPlayer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsWorld.h"

namespace hf {

namespace {

/// Re-points a reference into a copied template at the same part of the copy.
template <class T>
void Repoint(Ref<T>& ref, const CloneMap& map) {
  // An unset or already destroyed reference stays as it is; there is nothing to look up for it.
  T* target = ref.get();
  if (!target) return;
  GameObject* original = nullptr;
  if constexpr (std::is_base_of_v<GameObject, T>) {
    original = target;
  } else {
    original = &target->gameObject();
  }
  // The clone map is keyed by the template's objects, so a component is looked up through the
  // object that owns it.
  auto it = map.find(original);
  if (it == map.end()) return;  // points outside the template: keep it
  if constexpr (std::is_base_of_v<GameObject, T>) {
    ref = Ref<T>(it->second);
  } else {
    // A component has no map entry of its own. It is found by its place in the owner's component
    // list, and the copy's component at the same place is taken: the third component of the
    // original gives the third of the copy. This relies on both lists having the same order.
    const auto& from = original->components();
    const auto& to = it->second->components();
    for (size_t k = 0; k < from.size() && k < to.size(); ++k) {
      if (from[k].get() == target) {
        ref = Ref<T>(dynamic_cast<T*>(to[k].get()));
        return;
      }
    }
    // The object was copied but holds no matching component, so the reference is cleared rather
    // than left pointing into the template.
    ref = Ref<T>();
  }
}

}  // namespace

// Reads none once the director is destroyed, so the callers test the result before using it.
UnitDirector* CombatUnit::director() const { return canvasUI.get(); }

Vec3 UnitDirector::ScreenPointOf(Vec3 world) const {
  const Camera* cam = GetMainCam();
  if (!cam) return {0, 0, -1};
  return cam->WorldToScreenPoint(world, ScreenSize());
}

// Covers the references to a unit's own parts. Without this a copy would animate, steer or show
// the parts of the unit it was made from. References to other units and to the director (`leader`,
// `units`, `canvasUI`) are not re-pointed here. A new field that refers to a part of the unit
// belongs in this list.
void CombatUnit::OnCloned(const CloneMap& map) {
  Repoint(characterController, map);
  Repoint(anim, map);
  Repoint(navMeshAgent, map);
  Repoint(audioSource, map);
  Repoint(forCamera, map);
  Repoint(arrow, map);
  Repoint(head1, map);
  Repoint(head2, map);
  Repoint(simpleBarEnergy, map);
  Repoint(indicator, map);
}

// ---- Life ------------------------------------------------------------------------------------------------

void CombatUnit::Start() {
  audioSource = gameObject().GetComponent<AudioSource>();
  characterController = gameObject().GetComponent<CharacterMover>();
  anim = gameObject().GetComponent<AnimationPlayer>();
  // An agent that was assigned beforehand is kept; the other parts are looked up afresh.
  if (!navMeshAgent) navMeshAgent = gameObject().GetComponent<NavAgent>();
  // The bars' maximum is whatever energy the unit has at this moment, so a template's or a rebuilt
  // unit's energy has to be set before the start.
  maxEnergy = energy;
  SetBaar();
}

void CombatUnit::SetBaar() {
  UnitDirector* d = director();
  if (!d) return;
  const GameObject* tpl = d->BarTemplate(playerType);
  if (!tpl) return;
  GameObject& bar = scene().Instantiate(*tpl);
  // Stored before PlaceBar runs, because PlaceBar reads the bar from this field.
  simpleBarEnergy = bar.GetComponent<UnitBar>();
  bar.transform.SetParent(d->BarPanel(), false);
  PlaceBar();
  // Hidden until the first hit; MainUpdate shows it on damage and hides it again after a quiet
  // spell.
  bar.SetActive(false);
}

void CombatUnit::PlaceBar() {
  UnitBar* bar = simpleBarEnergy.get();
  UnitDirector* d = director();
  if (!bar || !d) return;
  // The bar lives on a screen panel, so a point kBarHeight above the unit in the world is
  // projected to the screen. It has to be repeated while the bar is shown, since both unit and
  // camera move.
  bar->PlaceAt(d->ScreenPointOf(transform().position() + kUp * kBarHeight));
}

void CombatUnit::Damage(float amount) { damage += amount; }

void CombatUnit::Destroy() {
  // The indicator and the bar hang under other parents than the unit, so destroying the unit's
  // object would leave them on the screen.
  if (UnitIndicator* ind = indicator.get()) scene().Destroy(ind->gameObject());
  if (UnitBar* bar = simpleBarEnergy.get()) scene().Destroy(bar->gameObject());
  scene().Destroy(gameObject());
}

void CombatUnit::PlayAudio(const std::shared_ptr<const AudioClip>& clip) {
  AudioSource* src = audioSource.get();
  if (!src) return;
  // A unit has a single source, so a new sound cuts off the one before: the death sound, for one,
  // replaces a sword stroke still ringing.
  src->Stop();
  src->clip = clip;
  src->Play();
}

void CombatUnit::SetIndicator(int count, GameObject* parent) {
  UnitDirector* d = director();
  const GameObject* tpl = d ? d->IndicatorTemplate() : nullptr;
  if (!tpl) return;
  GameObject& obj = scene().Instantiate(*tpl);
  UnitIndicator* ind = obj.GetComponent<UnitIndicator>();
  indicator = ind;
  if (ind) ind->SetUp(*this);
  obj.transform.SetParent(parent, false);
  if (ind) ind->SetCount(count);
  // Activated last, once owner, parent and count are in place.
  obj.SetActive(true);
}

bool CombatUnit::ShownIndicator() const { return indicator.get() != nullptr; }

std::optional<std::string> CombatUnit::UniqLeaderId() const {
  if (const CombatUnit* l = leader.get()) return l->uniqId;
  return std::nullopt;
}

void CombatUnit::WearHelmet2() {
  // Which head is active is also the state the damage step reads: while the second head is active,
  // damage is scaled by kHelmetFactor.
  if (GameObject* h = head1.get()) h->SetActive(false);
  if (GameObject* h = head2.get()) h->SetActive(true);
}

void CombatUnit::OnTriggerEnter(GameObject& other) {
  const CombatUnit* visitor = other.GetComponent<CombatUnit>();
  // Only the village leader's contact opens a panel. `this` is the unit that was approached, and
  // its role decides which panel it is.
  if (!visitor || visitor->warriorType != EWarriorType::CrowdPlayer) return;
  UnitDirector* d = director();
  if (!d) return;
  if (warriorType == EWarriorType::CrowdKing) d->ShowPnlWar();
  else if (warriorType == EWarriorType::CrowdCommander) d->ShowPnlBuySoldier();
}

// ---- Helpers over the engine parts -----------------------------------------------------------------------

bool CombatUnit::IsPlaying(const std::string& name) const {
  const AnimationPlayer* a = anim.get();
  // An empty name counts as not playing, so units whose template lacks a clip pass such tests
  // without special cases.
  return a && !name.empty() && a->IsPlaying(name);
}

void CombatUnit::Play(const std::string& name) {
  if (AnimationPlayer* a = anim.get(); a && !name.empty()) a->Play(name);
}

float CombatUnit::NormalizedTime(const std::string& name) const {
  const AnimationPlayer* a = anim.get();
  return a ? a->NormalizedTime(name) : 0.0f;
}

// The behaviours also use this to stop a unit, by passing its own position as the destination.
void CombatUnit::SetDestination(Vec3 destination) {
  NavAgent* agent = navMeshAgent.get();
  if (!agent) return;
  // Told to stand, a unit keeps the facing its behaviour gives it (a slot's facing, an opponent)
  // instead of being turned after the last of its glide while it brakes.
  agent->updateRotation = Distance(destination, transform().position()) > kStandTolerance;
  agent->SetDestination(destination);
}

void CombatUnit::MoveBy(Vec3 delta) {
  // DeathStart disables the mover, so a mover that exists but is switched off is bypassed as well.
  if (CharacterMover* mover = characterController.get(); mover && mover->enabled)
    mover->Move(delta);
  else
    transform().Translate(delta);
}

// ---- Frame step ------------------------------------------------------------------------------------------

void CombatUnit::PrefetchStep(int pass) const {
  // A war frame step reads fields spread over the unit (more than a kilobyte), its object, its mover,
  // animation player and navigation agent, its bar and the bar's object: asked for level by level.
  switch (pass) {
    case 0:
      // Addresses inside the unit itself, spread over its length. Later passes follow references
      // that this pass has brought in, so the passes must run in the order 0, 1, 2. A prefetch is
      // only a hint: leaving out a field costs time, not correctness.
      for (const void* p : {static_cast<const void*>(&canvasUI), static_cast<const void*>(&characterController),
                            static_cast<const void*>(&idleAnimName), static_cast<const void*>(&runAnimName),
                            static_cast<const void*>(&attackAAnimName), static_cast<const void*>(&damageAnimName),
                            static_cast<const void*>(&fireAnimName), static_cast<const void*>(&anim),
                            static_cast<const void*>(&simpleBarEnergy), static_cast<const void*>(&navMeshAgent),
                            static_cast<const void*>(&attackF1AnimName), static_cast<const void*>(&head2),
                            static_cast<const void*>(&isFire), static_cast<const void*>(&targetPosition),
                            static_cast<const void*>(&hornTime)})
        __builtin_prefetch(p);
      break;
    case 1:
      __builtin_prefetch(&transform());
      gameObject().PrefetchFlags();
      characterController.PrefetchTarget();
      anim.PrefetchTarget();
      navMeshAgent.PrefetchTarget();
      simpleBarEnergy.Prefetch();  // the bar's object sits in a slot of its own
      break;
    default:
      if (const UnitBar* bar = simpleBarEnergy.get()) bar->gameObject().PrefetchFlags();
      break;
  }
}

void CombatUnit::Update(float dt) {
  // The comparison catches only movement made within this step. The unit is still read after
  // MainUpdate may have destroyed it, which works because destroyed objects stay until the frame's
  // end.
  const Vec3 before = transform().position();
  MainUpdate(dt);
  // Units that moved themselves keep the director's opponent search current within the frame.
  if (transform().position() != before)
    if (UnitDirector* d = director()) d->UnitMoved(*this);
}

void CombatUnit::MainUpdate(float time) {
  UnitDirector* d = director();
  // 1. Units act only while the game plays; pending damage waits.
  if (!d || d->GameStatus() != EGameStatus::PLAYING) {
    Play(idleAnimName);
    return;
  }
  // 2. Gravity.
  if (CharacterMover* mover = characterController.get(); mover && mover->enabled && !mover->isGrounded()) {
    const PhysicsWorld* world = scene().GetService<PhysicsWorld>();
    const Vec3 gravity = world ? world->gravity : Vec3(0, -9.81f, 0);
    // Moves at a constant fall speed instead of accelerating: nothing is carried over from frame
    // to frame, and the step is skipped once the mover reports ground contact.
    mover->Move(gravity * kGravityFactor * time);
  }
  // 3. A shown bar follows the unit.
  if (UnitBar* bar = simpleBarEnergy.get(); bar && bar->gameObject().activeSelf()) PlaceBar();
  // 4. Dead.
  if (energy <= 0) {
    // Comes before the damage step, so hits on a dead body pile up in `damage` without effect and
    // DeathStart cannot run a second time from here.
    DeadStep(time);
    return;
  }
  // 5.-6. Damage.
  if (dtDamageTime) *dtDamageTime += time;
  // All hits since the last step arrive as one sum. Two strikes of 6 and 4 are taken as 10, scaled
  // once by the helmet, and start one hit reaction.
  if (damage > 0) {
    if (const GameObject* h = head2.get(); h && h->activeSelf()) damage *= kHelmetFactor;
    energy -= damage;
    damage = 0;
    if (UnitBar* bar = simpleBarEnergy.get()) {
      bar->SetValue(energy, maxEnergy);
      bar->gameObject().SetActive(true);
    }
    if (warriorType == EWarriorType::CrowdPlayer) d->UpdateCrowdEnergyBar(energy, maxEnergy);
    // Each hit restarts the count, so the bar disappears kBarLingerSeconds after the last hit, not
    // the first.
    dtDamageTime = 0.0f;
    if (energy <= 0) {
      DeathStart();
      return;
    }
    // A melee swing is not broken off by a hit. The bow clip is not among these exceptions, so a
    // hit archer goes into the hit reaction.
    if (!IsPlaying(attackF1AnimName) && !IsPlaying(attackAAnimName) && !IsPlaying(attackBAnimName))
      Play(damageAnimName);
  } else if (dtDamageTime && *dtDamageTime >= kBarLingerSeconds) {
    dtDamageTime.reset();
    if (UnitBar* bar = simpleBarEnergy.get()) bar->gameObject().SetActive(false);
  }
  // 7. A hit unit does nothing else until its hit reaction ends.
  if (IsPlaying(damageAnimName)) return;
  // 8. Regeneration up to 100; more than 100 is left alone.
  if (energy < kRegenerationCap) energy = std::min(energy + time * kRegenerationPerSecond, kRegenerationCap);
  // 9. Horn, else the role's behaviour.
  if (hornTime) {
    // Takes the place of the role's behaviour, so a unit under the horn neither strikes nor
    // chases.
    HornStep(time);
    return;
  }
  switch (warriorType) {
    case EWarriorType::Player: UpdatePlayer(time); break;
    case EWarriorType::Leader: UpdateLeader(time); break;
    case EWarriorType::Sword: UpdateSword(time); break;
    case EWarriorType::Archer: UpdateArcher(time); break;
    case EWarriorType::CrowdPlayer: UpdateCrowdPlayer(time); break;
    case EWarriorType::CrowdKing: UpdateCrowdKing(time); break;
    case EWarriorType::CrowdSword: UpdateCrowdSword(time); break;
    case EWarriorType::CrowdArcher: UpdateCrowdArcher(time); break;
    case EWarriorType::CrowdCommander: UpdateCrowdCommander(time); break;
    default: break;
  }
}

// Runs once, in the step whose damage brings energy to 0 or below. Setting `deathTime` is what
// lets DeadStep sink and remove the body in the following frames.
void CombatUnit::DeathStart() {
  Play(scene().random().RangeInt(0, 1) == 0 ? deathAAnimName : deathBAnimName);
  // Agent, collider and mover are switched off so that nothing steers the body or holds it up
  // while DeadStep lowers it.
  if (NavAgent* agent = navMeshAgent.get()) agent->enabled = false;
  deathTime = 0.0f;
  PlayAudio(clipDeath);
  if (UnitBar* bar = simpleBarEnergy.get()) bar->gameObject().SetActive(false);
  if (BoxCollider* box = gameObject().GetComponent<BoxCollider>()) box->enabled = false;
  if (CharacterMover* mover = characterController.get()) mover->enabled = false;
  UnitDirector* d = director();
  if (warriorType == EWarriorType::Player && d) {
    // Detached with its place in the world kept; otherwise the camera would sink with the body and
    // be destroyed along with it.
    if (GameObject* cam = d->WarCameraObject()) cam->transform.SetParent(nullptr, true);
  }
  if (d) d->Killed(*this);
}

void CombatUnit::DeadStep(float time) {
  // A unit that reached 0 energy without DeathStart has no `deathTime`: it neither sinks nor is
  // removed here.
  if (!deathTime) return;
  *deathTime += time;
  transform().Translate(transform().up() * (-kSinkSpeed * time));
  if (*deathTime > kBodyRemovalSeconds) {
    if (UnitDirector* d = director()) d->Remove(*this);
    if (CombatUnit* l = leader.get()) {
      auto& list = l->units;
      for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == this) {
          // The erase invalidates the iterator, so the loop has to end here.
          list.erase(it);
          break;
        }
      }
    }
    Destroy();
    // Keeps a further step, should one come before the object is gone, from removing the unit
    // twice.
    deathTime.reset();
  }
}

void CombatUnit::HornStep(float time) {
  *hornTime += time;
  CombatUnit* l = leader.get();
  if (*hornTime >= kHornSeconds) {
    hornTime.reset();
  } else if (l && l->isCall) {
    // Every follower under the horn asks, but the leader's `followTime` lets only one call through
    // per interval.
    l->Follow();
  }
  if (!l) return;
  // Worked out anew each frame, so the slot moves with the leader. A follower beyond the first ten
  // gets none and stands idle.
  const std::optional<Vec3> place = l->FindMyPosition(*this);
  if (place && Distance(transform().position(), *place) >= kPlaceReached) {
    SetDestination(*place);
    Play(runAnimName);
    return;
  }
  SetDestination(transform().position());
  Play(idleAnimName);
}

// ---- War behaviours --------------------------------------------------------------------------------------

void CombatUnit::UpdatePlayer(float time) {
  TimerFollow(time);
  bool moved = false;
  // Runs once for the pads and once for the keys, so the two add up. At speed 20 and a 0.02 s
  // frame, full forward on one gives 0.4 units, on both 0.8.
  auto walkAndTurn = [&](float x, float y, float turn) {
    if (x != 0 || y != 0) {
      MoveBy(transform().right() * (speed * x * time) + transform().forward() * (speed * y * time));
      moved = true;
    }
    if (turn != 0) {
      transform().Rotate(kUp, turn * time * kTurnRate, ESpace::Self);
      moved = true;
    }
  };
  walkAndTurn(moveX, moveY, rotate);
  walkAndTurn(moveKeyX, moveKeyY, rotateKey);

  // The clip being played decides the motion: a dash lasts as long as its clip. Run and idle come
  // last in the chain because playing them earlier would replace a running move.
  if (IsPlaying(sprintingAnimName) || IsPlaying(flipAnimName)) {
    MoveBy(transform().forward() * (kDashSpeed * time));
  } else if (IsPlaying(backAnimName)) {
    MoveBy(transform().forward() * (-kDashSpeed * time));
  } else if (IsPlaying(attackF1AnimName)) {
    // `isF1` limits a spin to one round of damage, though the clip stays past the hit moment for
    // many frames. This step only sets it, so it must be cleared before the next spin.
    if (!isF1 && NormalizedTime(attackF1AnimName) > kHitMoment) {
      isF1 = true;
      if (UnitDirector* d = director()) {
        for (const TargetOpponent& t : d->FindTargetOpponents(*this, kSpinRadius))
          t.combatUnit->damage += scene().random().Range(kSpinDamageMin, kSpinDamageMax);
      }
    }
  } else if (moved) {
    Play(runAnimName);
    // Only a moving player renews the call; while he stands, the followers keep the slots they
    // were last given.
    if (isCall) Follow();
  } else {
    Play(idleAnimName);
  }
}

void CombatUnit::UpdateLeader(float time) {
  if (animTime) {
    *animTime += time;
    if (*animTime >= kLeaderSpecialSeconds) animTime.reset();
  }
  TimerFollow(time);
  if (IsPlaying(sprintingAnimName) || IsPlaying(flipAnimName)) {
    MoveBy(transform().forward() * (kDashSpeed * time));
    // Leaves before the search and the call: a dashing leader neither strikes nor sends his
    // followers to new slots.
    return;
  }
  if (IsPlaying(backAnimName)) {
    MoveBy(transform().forward() * (-kDashSpeed * time));
    return;
  }
  UnitDirector* d = director();
  // Only an opponent within the chase range is struck or chased; beyond it the leader heads for the nearest
  // chief, and with no opponent at all there is no chief either, so the first search need not look farther.
  const std::optional<TargetOpponent> near = d ? d->FindTargetOpponentWithin(*this, false, kChaseRange) : std::nullopt;
  if (near && near->distance < kMeleeReach) {
    AttackLeader(*near->combatUnit);
  } else if (near) {
    SetDestination(near->combatUnit->transform().position());
    Play(runAnimName);
  } else {
    const std::optional<TargetOpponent> chief = d ? d->FindTargetOpponent(*this, true) : std::nullopt;
    if (!chief) {
      SetDestination(transform().position());
      Play(idleAnimName);
    } else {
      SetDestination(chief->combatUnit->transform().position());
      Play(runAnimName);
      if (!animTime) {
        const int roll = scene().random().RangeInt(0, 11);
        // A roll of 10 or more calls Flp, 8 or 9 calls Spr, and anything lower just runs on. The
        // timer starts whatever the roll, so the next one waits kLeaderSpecialSeconds.
        if (roll >= 10) Flp();
        else if (roll >= 8) Spr();
        animTime = 0.0f;
      }
    }
  }
  // Asked for on each frame that gets here, whatever `isCall` says; Follow itself limits the rate.
  Follow();
}

void CombatUnit::UpdateSword(float time) {
  (void)time;
  UpdateFighter(kMeleeReach, false);
}

void CombatUnit::UpdateArcher(float time) {
  (void)time;
  UpdateFighter(kArcherReach, true);
}

void CombatUnit::UpdateFighter(float reach, bool shoots) {
  UnitDirector* d = director();
  // Only an opponent nearer than the chase range (beyond both reaches) changes what the unit does, so the
  // search need not look farther.
  static_assert(kMeleeReach <= kChaseRange && kArcherReach <= kChaseRange);
  const std::optional<TargetOpponent> near = d ? d->FindTargetOpponentWithin(*this, false, kChaseRange) : std::nullopt;
  // Fighting goes before formation: a called soldier turns to its slot only when no opponent is
  // within the chase range.
  if (near && near->distance < reach) {
    if (shoots)
      AttackArrow(*near->combatUnit);
    else
      Attack(*near->combatUnit);
  } else if (near && near->distance < kChaseRange) {
    SetDestination(near->combatUnit->transform().position());
    Play(runAnimName);
  } else if (targetPosition) {
    TargetPositionControl();
  } else {
    SetDestination(transform().position());
    Play(idleAnimName);
  }
}

// Called every frame while the opponent is in reach. The first call picks and starts a clip, later
// ones wait for its hit moment, and the result is true once per swing. When the clip has ended,
// the next call starts a new swing.
bool CombatUnit::Swing(CombatUnit& opponent, bool withSpecial, bool bow) {
  if (!IsAttack()) {
    isFire = false;
    if (bow) {
      attackName = fireAnimName;
    } else {
      const std::string* picks[3];
      int n = 0;
      if (!attackAAnimName.empty()) picks[n++] = &attackAAnimName;
      if (!attackBAnimName.empty()) picks[n++] = &attackBAnimName;
      if (withSpecial && !attackF1AnimName.empty()) picks[n++] = &attackF1AnimName;
      if (n == 0) {
        // A template without attack clips cannot strike; it stands instead of failing every frame.
        attackName.clear();
        SetDestination(transform().position());
        return false;
      }
      // Only clips the template has are in `picks`, each equally likely: with two of them the
      // index is 0 or 1.
      attackName = *picks[scene().random().RangeInt(0, n - 1)];
    }
    Play(attackName);
  }
  const Vec3 here = transform().position();
  const Vec3 there = opponent.transform().position();
  // Aims at the opponent's place at the unit's own height, so the unit turns without tilting: from
  // height 0 towards an opponent at height 3 it looks at height 0.
  transform().LookAt(Vec3(there.x, here.y, there.z));
  bool hit = false;
  if (!isFire && !attackName.empty() && NormalizedTime(attackName) > kHitMoment) {
    // Set at the first frame past the hit moment, so the remaining frames of the clip do not
    // strike again.
    isFire = true;
    PlayAudio(clipSword);
    hit = true;
  }
  SetDestination(transform().position());
  return hit;
}

void CombatUnit::Attack(CombatUnit& opponent) {
  // With power 10 the strike lies between 10 × kStrikeMinFactor and 10. It is only added to the
  // opponent's pending damage, which that unit applies in its own step.
  if (Swing(opponent, false, false)) opponent.damage += scene().random().Range(kStrikeMinFactor * power, power);
}

void CombatUnit::AttackLeader(CombatUnit& opponent) {
  if (!Swing(opponent, true, false)) return;
  // `attackName` still holds the clip chosen when the swing began, which tells a special attack
  // from a plain one. It cannot be empty here, since Swing reports no hit without a clip.
  const float strength = attackName == attackF1AnimName ? kLeaderSpecialFactor * power : power;
  opponent.damage += scene().random().Range(kStrikeMinFactor * strength, strength);
}

void CombatUnit::AttackArrow(CombatUnit& opponent) {
  // The hit moment only looses the arrow; the damage follows when the arrow meets an opponent.
  if (Swing(opponent, false, true)) FireBow(opponent);
}

// Has to cover every clip Swing can choose. One missing here would look finished at once, and
// Swing would restart it on each frame without reaching the hit moment.
bool CombatUnit::IsAttack() const {
  return IsPlaying(fireAnimName) || IsPlaying(attackAAnimName) || IsPlaying(attackBAnimName) ||
         IsPlaying(attackF1AnimName);
}

void CombatUnit::FireBow(CombatUnit& combatUnitTarget) {
  Arrow* tpl = arrow.get();
  if (!tpl) return;
  const Vec3 from = transform().position();
  const Vec3 to = combatUnitTarget.transform().position();
  // The archer's arrow template marks the point from which the shot leaves.
  const Vec3 start = tpl->transform().position();
  GameObject& shot = scene().Instantiate(tpl->gameObject(), start, LookRotation(to - from));
  // The arrow flies along its negative right axis, hence the quarter turn. For a target along +z,
  // the look rotation has right at +x; after 90 degrees about up it is at -z, and the velocity of
  // right × -kArrowSpeed points to +z.
  shot.transform.Rotate(shot.transform.up(), 90, ESpace::World);
  Arrow* flying = shot.GetComponent<Arrow>();
  // Done before activation, so the arrow knows its side and power by the time it can touch
  // anything.
  if (flying) flying->SetShooter(*this);
  shot.SetActive(true);
  if (PhysicsBody* body = shot.GetComponentInChildren<PhysicsBody>()) body->velocity = shot.transform.right() * -kArrowSpeed;
  // Clears away arrows that hit nobody.
  scene().Destroy(shot, kArrowLifetimeSeconds);
}

void CombatUnit::Follow() {
  // `followTime` is present while the pause after a call lasts; absent means a call may go out
  // now.
  if (followTime) return;
  followTime = 0.0f;
  Call();
}

void CombatUnit::TimerFollow(float time) {
  // The leader's step must run this every frame. Without it `followTime` would stay set after the
  // first call, and Follow would never call again.
  if (!followTime) return;
  *followTime += time;
  if (*followTime > kCallIntervalSeconds) followTime.reset();
}

}  // namespace hf
