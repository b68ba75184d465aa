// Squads: making followers, the formation grid, the call, the horn, the hand-over and war casualties.
#include <algorithm>

#include "game/units/CombatUnit.h"
#include "game/units/Formation.h"
#include "game/units/UnitConstants.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"

namespace hf {

// Clones the template as a follower of this leader and enters it both in the squad and in the
// caller's list. Returns null, with the clone destroyed, when the template's object has no
// CombatUnit.
CombatUnit* CombatUnit::CreateOwnUnitOne(const CombatUnit& prefabUnit, EPlayerType type, EWarriorType role,
                                         UnitList& combatUnits, std::optional<Vec3> position, GameObject* parent,
                                         std::optional<std::string> id) {
  GameObject& obj = scene().Instantiate(prefabUnit.gameObject());
  CombatUnit* unit = obj.GetComponent<CombatUnit>();
  if (!unit) {
    Log::Error("CreateOwnUnitOne: template '", prefabUnit.gameObject().name, "' has no CombatUnit");
    scene().Destroy(obj);
    return nullptr;
  }
  // An empty id counts as none. A passed id lets a war copy share its village unit's identity,
  // which SetEnergyFromWar searches for.
  unit->uniqId = id && !id->empty() ? *id : scene().random().Uuid();
  // Kept so that the crowd overload of CreateOwnUnit can later clone from the same template rather
  // than from the living unit.
  unit->parentPrefabUnit = Ref<CombatUnit>(const_cast<CombatUnit&>(prefabUnit));
  unit->leader = *this;
  unit->playerType = type;
  unit->warriorType = role;
  if (parent) obj.transform.SetParent(parent, true);
  if (position) obj.transform.SetPosition(*position);
  // Must come before PlaceInFormation, which offsets along the follower's own axes.
  obj.transform.SetRotation(transform().rotation());
  // A squad's follower starts on the formation place SetUnitsBackDirect gives it, not on its template's
  // spot: the physics enters each new collider where it stands, and an army of equal boxes on one spot
  // made the broadphase tree a chain.
  if (!position && units.size() < size_t(kFormationSlots)) PlaceInFormation(obj.transform, int(units.size()));
  // Activated once identity, leader, side and place are set. The append follows, because the size
  // before it is the new follower's slot number: with seven followers, the next one takes slot 7.
  obj.SetActive(true);
  units.emplace_back(*unit);
  combatUnits.push_back(*unit);
  return unit;
}

void CombatUnit::CreateOwnUnit(const CombatUnit& prefabUnit, EPlayerType type, EWarriorType role,
                               UnitList& combatUnits) {
  for (int i = 0; i < kFormationSlots; ++i) CreateOwnUnitOne(prefabUnit, type, role, combatUnits);
  SetUnitsBackDirect();
}

// Makes the recipe's followers on this leader's own side. A row with a count of zero or less adds
// nobody.
void CombatUnit::CreateOwnUnit(const std::vector<CreateCombatUnitData>& createCombatUnitDatas,
                               UnitList& combatUnits) {
  for (const CreateCombatUnitData& row : createCombatUnitDatas) {
    if (!row.prefabUnit) {
      if (row.count > 0) Log::Warning("CreateOwnUnit: a recipe row of ", row.count, " units has no template; skipped");
      continue;
    }
    for (int32_t i = 0; i < row.count; ++i) CreateOwnUnitOne(*row.prefabUnit, playerType, row.warriorType, combatUnits);
  }
  SetUnitsBackDirect();
}

// Makes war followers from village units, using each one's template and keeping its side and id.
void CombatUnit::CreateOwnUnit(const std::vector<Ref<CombatUnit>>& crowd, UnitList& combatUnits) {
  for (const Ref<CombatUnit>& ref : crowd) {
    const CombatUnit* u = ref.get();
    if (!u) continue;  // a destroyed village unit has nothing to copy
    const CombatUnit* tpl = u->parentPrefabUnit.get();
    if (!tpl) {
      Log::Warning("CreateOwnUnit: village unit '", u->uniqId, "' has no template; it stays out of the war");
      continue;
    }
    // Every role other than CrowdArcher goes to war as Sword.
    const EWarriorType role = u->warriorType == EWarriorType::CrowdArcher ? EWarriorType::Archer : EWarriorType::Sword;
    CreateOwnUnitOne(*tpl, u->playerType, role, combatUnits, std::nullopt, nullptr, u->uniqId);
  }
  SetUnitsBackDirect();
}

// Drops dead and destroyed followers while keeping the order of the rest, so those behind a gap
// move up a slot. Afterwards each entry refers to a live object, which lets SetUnitsBackDirect and
// Call use entries without a null test.
void CombatUnit::ClearUnits() {
  std::vector<CombatUnit*> dead;
  for (const Ref<CombatUnit>& r : units) {
    const CombatUnit* u = r.get();
    if (u && u->energy <= 0) dead.push_back(const_cast<CombatUnit*>(u));
  }
  // Erasing waits until the scan is over, since erasing inside it would invalidate the loop's
  // iterators.
  for (CombatUnit* d : dead) {
    auto it = std::find_if(units.begin(), units.end(), [d](const Ref<CombatUnit>& r) { return r.get() == d; });
    if (it != units.end()) units.erase(it);
  }
  // A follower whose object was destroyed is gone for good.
  units.erase(std::remove_if(units.begin(), units.end(), [](const Ref<CombatUnit>& r) { return !r; }), units.end());
}

// Starts at the leader's position and steps back and sideways along t's own axes. Slot 7 is row 1,
// column 0, so it ends 2.4 behind the leader with no sideways shift; slot 3 ends 1.2 behind and
// 1.2 to the right.
void CombatUnit::PlaceInFormation(Transform& t, int k) const {
  t.SetPosition(transform().position());
  t.Translate(t.forward() * (-kFormationSpacing * float(FormationRow(k) + 1)), ESpace::World);
  t.Translate(t.right() * (kFormationSpacing * float(FormationColumn(k))), ESpace::World);
}

// Moves the followers at once, without walking. Those past the tenth have no slot and stay where
// they are.
void CombatUnit::SetUnitsBackDirect() {
  ClearUnits();
  for (int k = 0; k < kFormationSlots && size_t(k) < units.size(); ++k) PlaceInFormation(units[size_t(k)]->transform(), k);
}

// Sends the first ten followers to slots in front of the leader, fixed from its pose at this
// moment. In the village, TargetPositionControl walks each one there, turns it to the stored
// facing and clears both targets.
void CombatUnit::Call() {
  ClearUnits();
  const Vec3 here = transform().position();
  const Vec3 forward = transform().forward();
  const Vec3 right = transform().right();
  const Quat facing = transform().rotation();
  for (int k = 0; k < kFormationSlots && size_t(k) < units.size(); ++k) {
    CombatUnit* u = units[size_t(k)].get();
    u->targetPosition = FormationFrontSlot(k, here, forward, right);
    u->targetRotation = facing;
    u->SetDestination(*u->targetPosition);
  }
}

// Works from the leader's present pose, so the answer moves with the leader, unlike the target
// stored by Call. Gives none for a unit outside the first ten entries.
std::optional<Vec3> CombatUnit::FindMyPosition(const CombatUnit& follower) const {
  for (int k = 0; k < kFormationSlots && size_t(k) < units.size(); ++k) {
    if (units[size_t(k)].get() == &follower)
      return FormationFrontSlot(k, transform().position(), transform().forward(), transform().right());
  }
  return std::nullopt;
}

// Reaches every remaining follower, including those past the tenth that have no slot.
void CombatUnit::Horn() {
  ClearUnits();
  for (const Ref<CombatUnit>& r : units)
    if (CombatUnit* u = r.get()) u->hornTime = 0.0f;
}

// The followers are appended behind those newLeader already has, so they take the later slots:
// joining a squad of four, the first becomes slot 4. The call state goes along with them.
void CombatUnit::ChangeLeader(CombatUnit& newLeader) {
  if (&newLeader == this) return;  // handing a squad to itself would double every follower
  for (const Ref<CombatUnit>& r : units) {
    CombatUnit* u = r.get();
    if (!u) continue;
    u->leader = newLeader;
    newLeader.units.emplace_back(*u);
  }
  newLeader.isCall = isCall;
}

// Matches by id because the fallen war unit is a different object from the village follower. The
// loss is added to the follower's damage, leaving its energy untouched here, and the search ends
// at the first match.
void CombatUnit::SetEnergyFromWar(const CombatUnit& fallen) {
  for (const Ref<CombatUnit>& r : units) {
    CombatUnit* u = r.get();
    if (u && u->uniqId == fallen.uniqId) {
      u->damage += kWarCasualtyDamage;
      return;
    }
  }
}

}  // namespace hf
