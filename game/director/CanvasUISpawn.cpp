// Spawning every unit from its template: village units at markers and from saved snapshots, war leaders
// with their squads, and the level recipe of a war.
#include <cmath>

#include "game/director/CanvasUI.h"
#include "game/director/CapsuleWarrior.h"
#include "game/director/LevelRecipe.h"
#include "game/records/CombatUnitData.h"
#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavWorld.h"
#include "platform/physics/CapsuleCollider.h"

namespace hf {

namespace {

/// A copy of `prefab`'s object with its unit, or null (logged) when the template has no unit.
CombatUnit* InstantiateUnit(Scene& scene, const CombatUnit& prefab, UnitDirector& director) {
  GameObject& obj = scene.Instantiate(prefab.gameObject());
  CombatUnit* unit = obj.GetComponent<CombatUnit>();
  if (!unit) {
    Log::Error("spawn: template '", prefab.gameObject().name, "' has no CombatUnit");
    // Removes the useless copy, so a failed spawn leaves no object in the scene.
    scene.Destroy(obj);
    return nullptr;
  }
  // A template that already names a director passes it on to its copy; only an empty reference is
  // filled.
  if (!unit->canvasUI) unit->canvasUI = director;
  // The cast is needed because the reference type is non-const, while templates are handed around
  // as const.
  unit->parentPrefabUnit = Ref<CombatUnit>(const_cast<CombatUnit&>(prefab));
  return unit;
}

void SetNavSpeed(CombatUnit& unit, float speed) {
  if (NavAgent* agent = unit.navMeshAgent.get()) agent->speed = speed;
}

}  // namespace

// Makes a village unit from a marker, which supplies id, role and stillness. The position is a
// separate argument because a marker with isNotTransform set, such as the one CreateKing builds,
// has no place of its own. For such a marker the copy keeps its template's rotation and
// firstQuaternion is not written. Returns null when the template has no unit.
CombatUnit* CanvasUI::CreatePrefabForCrowd(const CombatUnit& prefab, EPlayerType type,
                                           const CapsuleWarrior& capsuleWarrior, Vec3 position, bool showIndicator) {
  CombatUnit* unit = InstantiateUnit(scene(), prefab, *this);
  if (!unit) return nullptr;
  unit->uniqId = capsuleWarrior.uniqId;
  SetNavSpeed(*unit, warriorSpeed);
  unit->arrowPower = 5;
  unit->playerType = type;
  unit->isStatic = capsuleWarrior.isStatic;
  unit->warriorType = capsuleWarrior.warriorType;
  Transform& t = unit->transform();
  t.SetPosition(position);
  unit->firstPosition = position;
  if (!capsuleWarrior.isNotTransform) {
    const Quat rotation = capsuleWarrior.transform().rotation();
    t.SetRotation(rotation);
    unit->firstQuaternion = rotation;
  }
  if (showIndicator) unit->SetIndicator(1, pnlCrowd.get());
  if (GameObject* v = village.get()) t.SetParent(v, true);
  unit->gameObject().SetActive(true);
  // Membership in this list is what brings the unit into SaveCombatUnits and into the id search of
  // CreateAgain.
  combatUnitsForCrowd.push_back(*unit);
  return unit;
}

// Only the listed pairs of race and role have a template. An unlisted pair and a listed but unset
// template both give null, and the caller treats them alike.
const CombatUnit* CanvasUI::FindPrefabByCombatUnitData(const CombatUnitData& data) const {
  using R = ERace;
  using W = EWarriorType;
  const Ref<CombatUnit>* pick = nullptr;
  if (data.race == R::Undead && data.warriorType == W::CrowdSword) pick = &undeadInfantryPrefab;
  else if (data.race == R::Undead && data.warriorType == W::CrowdArcher) pick = &undeadArcherPrefab;
  else if (data.race == R::Elf && data.warriorType == W::CrowdPlayer) pick = &elfSpearmanPrefab;
  else if (data.race == R::Elf && data.warriorType == W::CrowdKing) pick = &elfMagePrefab;
  else if (data.race == R::Elf && data.warriorType == W::CrowdSword) pick = &elfInfantryPrefab;
  else if (data.race == R::Elf && data.warriorType == W::CrowdArcher) pick = &elfArcherPrefab;
  else if (data.race == R::Human && data.warriorType == W::CrowdSword) pick = &humanSwordPrefab;
  else if (data.race == R::Human && data.warriorType == W::CrowdArcher) pick = &humanArcherPrefab;
  else if (data.race == R::Human && data.warriorType == W::CrowdCommander) pick = &humanPirestPrefab;
  return pick ? pick->get() : nullptr;
}

// The counterpart for a saved unit: the snapshot replaces the marker, and the template is found
// from race and role. A null result affects this unit alone, since the restore loop goes on with
// the next snapshot.
CombatUnit* CanvasUI::CreatePrefabForCrowd(const CombatUnitData& data) {
  const CombatUnit* prefab = FindPrefabByCombatUnitData(data);
  if (!prefab) {
    Log::Warning("village: saved unit '", data.uniqId.value_or(""), "' (race ", int(data.race), ", role ",
                 int(data.warriorType), ") has no template; it is left out");
    return nullptr;
  }
  CombatUnit* unit = InstantiateUnit(scene(), *prefab, *this);
  if (!unit) return nullptr;
  unit->uniqId = data.uniqId.value_or("");
  SetNavSpeed(*unit, warriorSpeed);
  unit->arrowPower = 5;
  unit->isStatic = data.isStatic;
  unit->playerType = data.playerType;
  unit->warriorType = data.warriorType;
  Transform& t = unit->transform();
  t.SetPosition({data.x, data.y, data.z});
  // Without a saved first position the unit keeps the value that came with the copy.
  if (data.firstPosition) unit->firstPosition = Vec3(data.firstPosition->x, data.firstPosition->y, data.firstPosition->z);
  Quat rotation = QuatXYZW(data.xw, data.yw, data.zw, data.w);
  // A damaged snapshot may hold a rotation that is not one; the unit then faces the world's forward.
  const float norm = glm::length(glm::vec4(rotation.x, rotation.y, rotation.z, rotation.w));
  // The negated comparison also catches NaN, which fails every ordering test; the second test
  // catches infinity. A stored (0, 0, 0, 2) has norm 2 and becomes (0, 0, 0, 1).
  if (!(norm > 1e-6f) || !std::isfinite(norm)) rotation = QuatIdentity();
  else rotation = rotation / norm;
  t.SetRotation(rotation);
  unit->firstQuaternion = rotation;
  if (data.showIndicator) unit->SetIndicator(1, pnlCrowd.get());
  if (GameObject* v = village.get()) t.SetParent(v, true);
  unit->gameObject().SetActive(true);
  combatUnitsForCrowd.push_back(*unit);
  return unit;
}

// Makes a war leader under a new random id and enters it in combatUnits, the list OnClickOk
// destroys and clears after the war. For the player's leader it also mounts the war camera. The
// squad is not made here but by the CreatePrefabWithLeader overloads.
CombatUnit* CanvasUI::CreateLeader(const CombatUnit& prefabLeader, EPlayerType type, bool isPlayer,
                                   const SpawnPose& spawnPoint) {
  CombatUnit* unit = InstantiateUnit(scene(), prefabLeader, *this);
  if (!unit) return nullptr;
  unit->uniqId = scene().random().Uuid();
  unit->SetIndicator(10, pnlGame.get());
  unit->playerType = type;
  if (isPlayer) {
    if (Camera* cam = warCamera.get()) {
      GameObject* mount = unit->forCamera.get();
      if (!mount) {
        Log::Warning("war: leader template '", prefabLeader.gameObject().name, "' has no camera mount; using its root");
        mount = &unit->gameObject();
      }
      Transform& ct = cam->transform();
      // The camera is put at the mount and attached while the leader still has its template's
      // pose. Moving the leader to its spawn point further down then carries the camera along.
      ct.SetPosition(mount->transform.position());
      ct.SetParent(mount, true);
      // Starting again from the stored rotation keeps the turn of 10 from adding up: a second war
      // is tilted by 10, not by 20.
      ct.SetRotation(quaternionFirstWarCamera);
      ct.Rotate(ct.right(), 10, ESpace::World);
    }
    unit->warriorType = EWarriorType::Player;
  } else {
    unit->warriorType = EWarriorType::Leader;
  }
  unit->transform().SetPositionAndRotation(spawnPoint.position, spawnPoint.rotation);
  unit->gameObject().SetActive(true);
  combatUnits.push_back(*unit);
  return unit;
}

// The three overloads differ only in where the squad comes from: here one template with one role.
// The leader is placed first, so CreateOwnUnit runs on a unit that already stands at its spawn
// point. Without a leader no squad is made and the result is null.
CombatUnit* CanvasUI::CreatePrefabWithLeader(const CombatUnit& prefabLeader, const CombatUnit& prefabUnit,
                                             EPlayerType type, EWarriorType role, bool isPlayer,
                                             const SpawnPose& spawnPoint) {
  CombatUnit* leader = CreateLeader(prefabLeader, type, isPlayer, spawnPoint);
  if (leader) leader->CreateOwnUnit(prefabUnit, type, role, combatUnits);
  return leader;
}

// The squad follows a recipe, a list of template, role and number; the level armies are made this
// way.
CombatUnit* CanvasUI::CreatePrefabWithLeader(const CombatUnit& prefabLeader, EPlayerType type,
                                             const std::vector<CreateCombatUnitData>& createCombatUnitDatas,
                                             bool isPlayer, const SpawnPose& spawnPoint) {
  CombatUnit* leader = CreateLeader(prefabLeader, type, isPlayer, spawnPoint);
  if (leader) leader->CreateOwnUnit(createCombatUnitDatas, combatUnits);
  return leader;
}

// The squad is modelled on existing units; OnClickWar passes the village player's followers.
CombatUnit* CanvasUI::CreatePrefabWithLeader(const CombatUnit& prefabLeader, const std::vector<Ref<CombatUnit>>& crowd,
                                             EPlayerType type, bool isPlayer, const SpawnPose& spawnPoint) {
  CombatUnit* leader = CreateLeader(prefabLeader, type, isPlayer, spawnPoint);
  if (leader) leader->CreateOwnUnit(crowd, combatUnits);
  return leader;
}

// The order of the result matters: OnClickWar takes the first friendly pose for the player, and
// the other squads ask for theirs by index. A missing group gives an empty list.
std::vector<SpawnPose> CanvasUI::SpawnPoints(const GameObject* group) {
  std::vector<SpawnPose> out;
  if (!group) return out;
  for (const CapsuleCollider* c : group->GetComponentsInChildren<CapsuleCollider>(true))
    out.push_back({c->transform().position(), c->transform().rotation()});
  return out;
}

// Builds both armies for the current level, except the player's own squad, which OnClickWar has
// made already. The enemies are placed first and their places then handed to the allied placer.
void CanvasUI::GetCreateCombatUnitDatasByLevel() {
  const int32_t level = gameData.warLevel;
  const std::vector<SpawnPose> friends = SpawnPoints(warT1FriendCapsules.get());
  const std::vector<SpawnPose> enemies = SpawnPoints(warT1EnemyCapsules.get());
  // One size serves both sides, so the recipes of the two armies ask for equal squads and only the
  // number of squads can differ.
  const SquadSize size = SquadSizeForLevel(level);
  const int32_t enemySquads = EnemySquadsForLevel(level);
  const int32_t alliedSquads = AlliedSquadsForLevel(level);
  if (enemySquads == kMaxSquadsPerSide)
    Log::Warning("war: level ", level, " asks for more squads than a war holds; ", kMaxSquadsPerSide, " per side");

  // Squads beyond the spawn points stand on the battlefield's navigation mesh, clear of every squad of
  // either side placed before them: the enemies first, then the allies.
  const NavWorld* nav = scene().GetService<NavWorld>();
  const NavMesh* field = nav ? nav->mesh() : nullptr;
  SpawnPlacer enemyPlaces(enemies, field, friends);
  SpawnPlacer friendPlaces(friends, field, enemies);
  if (!friends.empty()) {  // the player's army stands at the first point
    friendPlaces.Occupy(friends[0]);
    enemyPlaces.Occupy(friends[0]);
  }
  // Shared by both sides through the lambda, so one war logs this warning at most once, naming the
  // side that first ran out of places.
  bool warned = false;
  auto place = [&warned](SpawnPlacer& places, size_t index, const char* side) {
    std::optional<SpawnPose> pose = places.Place(index);
    if (!pose) {
      if (!warned) Log::Warning("war: the battlefield has no ", side, " spawn point; its squads stand at the world origin");
      warned = true;
      pose = SpawnPose{};
    }
    return *pose;
  };

  const CombatUnit* undeadLeader = undeadSpearmanPrefab.get();
  if (!undeadLeader) Log::Error("war: no enemy leader template; the enemy army is missing");
  // The template is part of the loop condition, so without it the loop makes no squad and the
  // allies are still built.
  for (int32_t i = 0; undeadLeader && i < enemySquads; ++i) {
    const std::vector<CreateCombatUnitData> recipe{{undeadInfantryPrefab.get(), EWarriorType::Sword, size.swords},
                                                   {undeadArcherPrefab.get(), EWarriorType::Archer, size.archers}};
    CreatePrefabWithLeader(*undeadLeader, EPlayerType::Enemy, recipe, false, place(enemyPlaces, size_t(i), "enemy"));
  }
  // When the player's point exists, it is the first entry and friendPlaces already holds it, so
  // copying starts at 1. With three enemy squads placed after it, entries 1 to 3 are passed on.
  for (size_t k = friends.empty() ? 0 : 1; k < enemyPlaces.placed().size(); ++k) friendPlaces.Occupy(enemyPlaces.placed()[k]);
  const CombatUnit* elfLeader = elfSpearmanPrefab.get();
  for (int32_t j = 0; elfLeader && j < alliedSquads; ++j) {
    const std::vector<CreateCombatUnitData> recipe{{elfInfantryPrefab.get(), EWarriorType::Sword, size.swords},
                                                   {elfArcherPrefab.get(), EWarriorType::Archer, size.archers}};
    // The offset skips the player's point: allied squad 0 asks for point 1, squad 1 for point 2.
    // Enemy squads start at 0 because nobody on their side is placed beforehand.
    CreatePrefabWithLeader(*elfLeader, EPlayerType::Friend, recipe, false, place(friendPlaces, size_t(j) + 1, "friend"));
  }
  if (const size_t shared = enemyPlaces.sharedPlaces() + friendPlaces.sharedPlaces(); shared > 0)
    Log::Info("war: level ", level, " fills the battlefield; ", shared, " squads share a place with another");
}

}  // namespace hf
