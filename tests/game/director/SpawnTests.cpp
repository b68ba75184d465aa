// Spawning: village units at markers and from snapshots, war leaders, the level's squads and the reuse
// of spawn points when a war asks for more than the battlefield has.
#include <gtest/gtest.h>


#include "game/GameTestContext.h"
#include "game/director/LevelRecipe.h"
#include "game/director/SpawnPlacer.h"
#include "game/props/Indicator.h"
#include "game/records/CombatUnitData.h"
#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavWorld.h"
#include "platform/ui/UiText.h"

namespace hf {
namespace {

using test::GameTestContext;

// Drives the director inside a test context, first making units one at a time from markers,
// snapshots and leader poses, then whole armies from a war level, and reads the results back from
// its unit lists, transforms and indicators. Squads are recovered by counting or collecting units
// of role Leader, since each squad has one. The later tests start a real war and pass its leaders
// and units to shared helpers that look for overlapping squads and for units off the navigation
// mesh. The mesh helper also runs the war on for a second, so checks on starting places must come
// before it. The last test works the placer alone, without a scene.
std::string IndicatorCount(const CombatUnit& u) {
  const auto* ind = dynamic_cast<const Indicator*>(u.indicator.get());
  return ind && ind->onScreenText ? ind->onScreenText->text : "(none)";
}

TEST(Spawn, AVillageUnitAtAMarkerTakesTheMarkersIdRoleAndPlace) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  GameObject& m = ctx.scene.CreateObject("marker");
  // The marker stands at (1, 2, 3) but the call below passes (4, 0, 5), so the checks can tell
  // that the place comes from the argument and only the facing from the marker.
  m.transform.SetPositionAndRotation({1, 2, 3}, AngleAxis(45, kUp));
  auto& marker = m.AddComponent<CapsuleWarrior>();
  marker.uniqId = "U7";
  marker.warriorType = EWarriorType::CrowdArcher;
  marker.isStatic = true;
  CombatUnit& u = *d.CreatePrefabForCrowd(*d.undeadArcherPrefab, EPlayerType::Enemy, marker, {4, 0, 5}, true);
  EXPECT_EQ(u.uniqId, "U7");
  EXPECT_EQ(u.parentPrefabUnit.get(), d.undeadArcherPrefab.get());
  EXPECT_FLOAT_EQ(u.navMeshAgent->speed, 4.5f);
  EXPECT_FLOAT_EQ(u.arrowPower, 5);
  EXPECT_EQ(u.playerType, EPlayerType::Enemy);
  EXPECT_TRUE(u.isStatic);
  EXPECT_EQ(u.warriorType, EWarriorType::CrowdArcher);
  EXPECT_EQ(u.transform().position(), Vec3(4, 0, 5));
  // The first position is kept apart from the current one; right after spawning from a marker the
  // two are equal.
  EXPECT_EQ(u.firstPosition, Vec3(4, 0, 5));
  ASSERT_TRUE(u.firstQuaternion.has_value());
  EXPECT_LT(AngleBetween(u.transform().rotation(), AngleAxis(45, kUp)), 1e-3f);
  EXPECT_EQ(IndicatorCount(u), "1");
  EXPECT_EQ(u.indicator->gameObject().transform.parent(), d.pnlCrowd.get());
  EXPECT_EQ(u.transform().parent(), d.village.get());
  // Village units and war units live in separate lists, and a unit made for the village must enter
  // only the first.
  EXPECT_TRUE(d.combatUnitsForCrowd.Contains(u));
  EXPECT_FALSE(d.combatUnits.Contains(u));
}

TEST(Spawn, AMarkerWithoutPlaceLeavesTheTemplatesRotationAndNoFirstFacing) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  CapsuleWarrior king;  // made at run time, on no object
  king.warriorType = EWarriorType::CrowdKing;
  // This component sits on no object and so has no transform to take a facing from; the flag makes
  // the spawn keep the template's rotation and leave firstQuaternion empty.
  king.isNotTransform = true;
  king.uniqId = "K1";
  // Turning the template first gives it a facing that a default rotation could not match by
  // chance.
  d.elfMagePrefab->transform().SetRotation(AngleAxis(90, kUp));
  CombatUnit& u = *d.CreatePrefabForCrowd(*d.elfMagePrefab, EPlayerType::Friend, king, {32.28f, 1.77f, 74.34f}, false);
  EXPECT_FALSE(u.firstQuaternion.has_value());
  EXPECT_EQ(u.firstPosition, Vec3(32.28f, 1.77f, 74.34f));
  EXPECT_LT(AngleBetween(u.transform().rotation(), AngleAxis(90, kUp)), 1e-3f);
  // The last argument of the call was false, so no indicator is shown, unlike the marker test
  // above, which passes true.
  EXPECT_FALSE(u.ShownIndicator());
}

TEST(Spawn, TheRestoreMapping) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  struct Row {
    ERace race;
    EWarriorType role;
    // Points at the director's reference, not at the unit; null means that this pair of race and
    // role has no template.
    const Ref<CombatUnit>* tpl;
  };
  const Row rows[] = {
      {ERace::Undead, EWarriorType::CrowdSword, &d.undeadInfantryPrefab},
      {ERace::Undead, EWarriorType::CrowdArcher, &d.undeadArcherPrefab},
      {ERace::Elf, EWarriorType::CrowdPlayer, &d.elfSpearmanPrefab},
      {ERace::Elf, EWarriorType::CrowdKing, &d.elfMagePrefab},
      {ERace::Elf, EWarriorType::CrowdSword, &d.elfInfantryPrefab},
      {ERace::Elf, EWarriorType::CrowdArcher, &d.elfArcherPrefab},
      {ERace::Human, EWarriorType::CrowdSword, &d.humanSwordPrefab},
      {ERace::Human, EWarriorType::CrowdArcher, &d.humanArcherPrefab},
      {ERace::Human, EWarriorType::CrowdCommander, &d.humanPirestPrefab},
      {ERace::Orc, EWarriorType::CrowdSword, nullptr},
      {ERace::Undead, EWarriorType::CrowdPlayer, nullptr},
      {ERace::Elf, EWarriorType::Sword, nullptr},
      {ERace::Human, EWarriorType::Leader, nullptr},
  };
  for (const Row& r : rows) {
    CombatUnitData data;
    data.race = r.race;
    data.warriorType = r.role;
    // A pair without a template must give null, not a fallback: no Orc role in the table has one,
    // nor do the war roles Sword and Leader, even for races whose village roles are mapped.
    EXPECT_EQ(d.FindPrefabByCombatUnitData(data), r.tpl ? r.tpl->get() : nullptr)
        << int(r.race) << "/" << int(r.role);
  }
}

TEST(Spawn, ARestoredUnitKeepsItsIdPlaceAndFacingButTakesItsTemplatesEnergy) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  CombatUnitData data;
  data.uniqId = "abc";
  data.race = ERace::Human;
  data.warriorType = EWarriorType::CrowdSword;
  data.playerType = EPlayerType::Enemy;
  // Energy and mana are given values unlike a fresh unit's, so the checks below can show that
  // neither is restored: energy comes from the template and mana is 100.
  data.energy = 12;
  data.mana = 3;
  data.x = 5, data.y = 0, data.z = -7;
  const Quat q = AngleAxis(30, kUp);
  // The facing is stored as four plain numbers: xw, yw and zw hold the quaternion's x, y and z,
  // and w its w.
  data.xw = q.x, data.yw = q.y, data.zw = q.z, data.w = q.w;
  data.showIndicator = true;
  CombatUnit& u = *d.CreatePrefabForCrowd(data);
  EXPECT_EQ(u.uniqId, "abc");
  EXPECT_FLOAT_EQ(u.energy, d.humanSwordPrefab->energy);
  EXPECT_FLOAT_EQ(u.mana, 100);
  EXPECT_EQ(u.transform().position(), Vec3(5, 0, -7));
  ASSERT_TRUE(u.firstQuaternion.has_value());
  EXPECT_LT(AngleBetween(*u.firstQuaternion, u.transform().rotation()), 1e-3f);
  EXPECT_LT(AngleBetween(u.transform().rotation(), q), 1e-3f);
  // The place itself was restored to (5, 0, -7), but it is not copied into firstPosition; that is
  // set only from its own record, as the second spawn below shows. The first facing needs no such
  // record.
  EXPECT_FALSE(u.firstPosition.has_value()) << "no firstPosition record";
  EXPECT_EQ(IndicatorCount(u), "1");
  data.firstPosition = FirstPosition{1, 2, 3};
  EXPECT_EQ(d.CreatePrefabForCrowd(data)->firstPosition, Vec3(1, 2, 3));
}

TEST(Spawn, ASnapshotWithoutATemplateIsSkippedWithALogLine) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  CombatUnitData data;
  data.uniqId = "orc-1";
  data.race = ERace::Orc;
  data.warriorType = EWarriorType::CrowdSword;
  // Emptied first, so that a line with the id can only come from the call below.
  Log::Clear();
  EXPECT_EQ(d.CreatePrefabForCrowd(data), nullptr);
  EXPECT_TRUE(Log::Contains("orc-1"));
  EXPECT_EQ(d.combatUnitsForCrowd.size(), 0u);
}

// The third argument of CreateLeader marks the player's own leader. It decides the role, Player or
// Leader, and whether the war camera is attached; both kinds get an indicator of 10 and join
// combatUnits.
TEST(Spawn, ThePlayersWarLeaderCarriesTheWarCameraOtherLeadersDoNot) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  const SpawnPose at{{10, 0, 20}, AngleAxis(180, kUp)};
  CombatUnit& p = *d.CreateLeader(*d.elfSpearmanPrefab, EPlayerType::Friend, true, at);
  EXPECT_TRUE(test::IsUuidV4(p.uniqId)) << p.uniqId;
  EXPECT_EQ(p.warriorType, EWarriorType::Player);
  EXPECT_EQ(p.transform().position(), at.position);
  EXPECT_EQ(IndicatorCount(p), "10");
  EXPECT_EQ(p.indicator->gameObject().transform.parent(), d.pnlGame.get());
  const Transform& cam = d.warCamera->transform();
  EXPECT_EQ(cam.parent(), p.forCamera.get());
  EXPECT_LT(Distance(cam.position(), p.forCamera->transform.position()), 1e-4f) << "it moved and turned with the unit";
  // The expected view is built in two steps: the camera's first rotation is turned by 10 degrees
  // about its own right axis, then the unit's facing is applied from the left, as a parent's
  // rotation is to its child.
  const Quat expected = at.rotation * RotateAbout(d.quaternionFirstWarCamera,
                                                  Rotate(d.quaternionFirstWarCamera, kRight), 10, ESpace::World);
  EXPECT_LT(AngleBetween(cam.rotation(), expected), 0.01f);
  CombatUnit& l = *d.CreateLeader(*d.undeadSpearmanPrefab, EPlayerType::Enemy, false, at);
  EXPECT_EQ(l.warriorType, EWarriorType::Leader);
  EXPECT_EQ(l.playerType, EPlayerType::Enemy);
  EXPECT_EQ(IndicatorCount(l), "10");
  // Making a second leader must leave the camera where it was, under the player's unit.
  EXPECT_EQ(cam.parent(), p.forCamera.get());
  EXPECT_EQ(d.combatUnits.size(), 2u);
}

// Head counts include the leaders, so a squad of one leader, three swords and two archers adds 1
// to its side's squads and 6 to its units.
struct LevelArmy {
  size_t enemySquads = 0, alliedSquads = 0, enemies = 0, allies = 0;
};

LevelArmy Army(CanvasUI& d) {
  LevelArmy a;
  for (CombatUnit* u : d.combatUnits.Alive()) {
    const bool enemy = u->playerType == EPlayerType::Enemy;
    (enemy ? a.enemies : a.allies)++;
    // The player's own warrior has the role Player, so it would count as an ally but never as a
    // squad.
    if (u->warriorType == EWarriorType::Leader) (enemy ? a.enemySquads : a.alliedSquads)++;
  }
  return a;
}

TEST(Spawn, LevelOneIsOneEnemySquadOfALeaderAndOneSword) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  d.gameData.warLevel = 1;
  // Makes the squads only, not the player's army, which is why the allies can be zero below.
  d.GetCreateCombatUnitDatasByLevel();
  const LevelArmy a = Army(d);
  EXPECT_EQ(a.enemySquads, 1u);
  EXPECT_EQ(a.enemies, 2u);
  EXPECT_EQ(a.allies, 0u);
}

TEST(Spawn, LevelFiveBringsTwoEnemySquadsAndAnAlliedOneAtFriendPointOne) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  d.gameData.warLevel = 5;
  d.GetCreateCombatUnitDatasByLevel();
  const LevelArmy a = Army(d);
  EXPECT_EQ(a.enemySquads, 2u);
  EXPECT_EQ(a.alliedSquads, 1u);
  // Six to a squad at level 5: the leader, 3 swords and 2 archers.
  EXPECT_EQ(a.enemies, 2u * 6);
  EXPECT_EQ(a.allies, 6u);
  const auto friends = CanvasUI::SpawnPoints(d.warT1FriendCapsules.get());
  const auto enemies = CanvasUI::SpawnPoints(d.warT1EnemyCapsules.get());
  std::vector<Vec3> enemyLeaders;
  for (CombatUnit* u : d.combatUnits.Alive()) {
    if (u->warriorType != EWarriorType::Leader) continue;
    // Friend point 0 is kept for the player, so the first allied squad starts at point 1, while
    // enemy squads start at point 0.
    if (u->playerType == EPlayerType::Friend) EXPECT_EQ(u->transform().position(), friends[1].position);
    else enemyLeaders.push_back(u->transform().position());
  }
  ASSERT_EQ(enemyLeaders.size(), 2u);
  EXPECT_EQ(enemyLeaders[0], enemies[0].position);
  EXPECT_EQ(enemyLeaders[1], enemies[1].position);
}

TEST(Spawn, ALevelAskingForMoreSpawnPointsThanThereAreSetsTheReusesBack) {
  GameTestContext ctx;  // six spawn points a side
  CanvasUI& d = ctx.director();
  d.gameData.warLevel = 100;
  d.GetCreateCombatUnitDatasByLevel();
  const LevelArmy a = Army(d);
  EXPECT_EQ(a.enemySquads, 21u);
  EXPECT_EQ(a.alliedSquads, 20u);
  // Eleven to a squad: the leader, 6 swords and 4 archers, the largest size the recipe gives.
  EXPECT_EQ(a.enemies, 21u * 11);
  EXPECT_EQ(a.allies, 20u * 11);
  // Every squad stands clear of every other of its side (and of the player's place, friend point 0).
  for (EPlayerType side : {EPlayerType::Friend, EPlayerType::Enemy}) {
    std::vector<SpawnPose> leaders;
    // No player's unit was spawned here, so its reserved place is added by hand; otherwise a squad
    // standing on it would go unnoticed.
    if (side == EPlayerType::Friend) leaders.push_back(CanvasUI::SpawnPoints(d.warT1FriendCapsules.get())[0]);
    for (CombatUnit* u : d.combatUnits.Alive())
      if (u->warriorType == EWarriorType::Leader && u->playerType == side)
        leaders.push_back({u->transform().position(), u->transform().rotation()});
    for (size_t i = 0; i < leaders.size(); ++i) {
      // A fresh placer without points serves as the judge: it is filled with every leader but the
      // one being tested, which would otherwise block its own place.
      SpawnPlacer others({});
      for (size_t j = 0; j < leaders.size(); ++j)
        if (j != i) others.Occupy(leaders[j]);
      EXPECT_TRUE(others.IsClear(leaders[i])) << "squad " << i << " of side " << int(side);
    }
  }
}

/// The leaders of one side's squads, in the order the squads were made (the player's army not among them).
std::vector<SpawnPose> SquadLeaders(CanvasUI& d, EPlayerType side) {
  std::vector<SpawnPose> out;
  for (CombatUnit* u : d.combatUnits.Alive())
    if (u->warriorType == EWarriorType::Leader && u->playerType == side)
      out.push_back({u->transform().position(), u->transform().rotation()});
  return out;
}

/// True if no two of `leaders` (the player's place and both sides' squads) stand in one place.
::testing::AssertionResult NoneStacked(const std::vector<SpawnPose>& leaders) {
  for (size_t i = 0; i < leaders.size(); ++i) {
    // Distances are measured in squad i's own frame, along its facing for depth and along its
    // right for width, so the test holds however the squad is turned.
    const Vec3 f = Rotate(leaders[i].rotation, kForward), r = Rotate(leaders[i].rotation, kRight);
    // Visits each pair both ways round, because two squads with different facings can overlap in
    // one's frame and not in the other's.
    for (size_t j = 0; j < leaders.size(); ++j) {
      const Vec3 d = leaders[j].position - leaders[i].position;
      // Both distances must be too small for an overlap: squads side by side or one behind the
      // other are fine, and so is a gap exactly equal to the limit.
      if (j != i && std::abs(glm::dot(d, f)) < kSquadClearDepth && std::abs(glm::dot(d, r)) < kSquadClearWidth)
        return ::testing::AssertionFailure() << "squads at " << leaders[i].position.x << ", " << leaders[i].position.z
                                             << " and " << leaders[j].position.x << ", " << leaders[j].position.z;
    }
  }
  return ::testing::AssertionSuccess();
}

/// Checks the war just begun: every unit stands over the battlefield's navigation mesh on its ground, every
/// enemy leader can be walked to from the player's place, and a second later every unit is in the
/// navigation crowd, none below the field.
void ExpectEveryUnitOnTheField(GameTestContext& ctx) {
  CanvasUI& d = ctx.director();
  const NavMesh& mesh = *ctx.scene.GetService<NavWorld>()->mesh();
  const Vec3 home = CanvasUI::SpawnPoints(d.warT1FriendCapsules.get())[0].position;
  size_t off = 0, unreachable = 0;
  for (CombatUnit* u : d.combatUnits.Alive()) {
    const Vec3 p = u->transform().position();
    const std::optional<float> ground = mesh.SampleHeight(p);
    // No height means there is no mesh at that spot; a height more than 1 away means the unit
    // floats above the ground or is sunk into it.
    if (!ground || std::abs(*ground - p.y) > 1.0f) {
      // The counter rises for each bad unit, but only the first three are described, so a broken
      // placement over thousands of units stays readable. The total is checked after the loop.
      if (++off <= 3) ADD_FAILURE() << u->gameObject().name << " stands off the field at " << p.x << ", " << p.y << ", " << p.z;
      continue;
    }
    if (u->warriorType == EWarriorType::Leader && u->playerType == EPlayerType::Enemy) {
      const Result<NavPath> path = mesh.FindPath(home, p);
      // A path that stops short counts as no way. The counter must stay on the right of the &&, so
      // that it rises only for a failed path.
      if ((!path || !path.value().complete) && ++unreachable <= 3)
        ADD_FAILURE() << "no way from the player to the enemy leader at " << p.x << ", " << p.z;
    }
  }
  EXPECT_EQ(off, 0u);
  EXPECT_EQ(unreachable, 0u);
  // Run only after the starting places were checked, since units move once the war is simulated.
  ctx.Simulate(1.0f);
  size_t outside = 0;
  for (CombatUnit* u : d.combatUnits.Alive()) {
    if (u->warriorType == EWarriorType::Player) continue;  // the player's warrior is moved by the player
    // Height is tested besides crowd membership, to catch a unit that has dropped more than 0.5
    // below the lowest point of the mesh.
    if ((!u->navMeshAgent->isOnNavMesh() || u->transform().position().y < mesh.boundsMin().y - 0.5f) && ++outside <= 3)
      ADD_FAILURE() << u->gameObject().name << " is not in the crowd at y " << u->transform().position().y;
  }
  EXPECT_EQ(outside, 0u);
}

TEST(Spawn, AWarPastTheContentFieldsSpawnPointsStandsOnTheFieldItsSquadsApartEachSideInItsOwnHalf) {
  constexpr int kLevel = 2000;  // 401 enemy squads and 400 allied ones on 45 points a side
  test::GameTestOptions o;
  o.content = true;
  o.save = test::VillageSave(kLevel, 0, 0, test::kContentStart);
  GameTestContext ctx(o);
  CanvasUI& d = ctx.director();
  ctx.StartWar();
  const std::vector<SpawnPose> friendPoints = CanvasUI::SpawnPoints(d.warT1FriendCapsules.get());
  const std::vector<SpawnPose> enemyPoints = CanvasUI::SpawnPoints(d.warT1EnemyCapsules.get());
  const std::vector<SpawnPose> enemies = SquadLeaders(d, EPlayerType::Enemy), allies = SquadLeaders(d, EPlayerType::Friend);
  ASSERT_EQ(enemies.size(), size_t(EnemySquadsForLevel(kLevel)));
  ASSERT_EQ(allies.size(), size_t(AlliedSquadsForLevel(kLevel)));
  // Without more squads than points nothing would be set back and the test would prove little. It
  // also keeps enemies[i] in range in the loop over the points.
  ASSERT_LT(enemyPoints.size(), enemies.size());
  // Squad i at point i while the points last (a frame after War: the crowd has set them on the ground).
  auto onPoint = [](const SpawnPose& leader, const SpawnPose& point) {
    return std::hypot(leader.position.x - point.position.x, leader.position.z - point.position.z) < 0.01f;
  };
  for (size_t i = 0; i < enemyPoints.size(); ++i) EXPECT_TRUE(onPoint(enemies[i], enemyPoints[i])) << i;
  // Shifted by one for the player's place: ally 0 stands at friend point 1, and with 45 points the
  // last one checked is ally 43 at point 44.
  for (size_t j = 0; j + 1 < friendPoints.size(); ++j) EXPECT_TRUE(onPoint(allies[j], friendPoints[j + 1])) << j;

  std::vector<SpawnPose> all{friendPoints[0]};
  all.insert(all.end(), enemies.begin(), enemies.end());
  all.insert(all.end(), allies.begin(), allies.end());
  EXPECT_TRUE(NoneStacked(all));
  // The field holds both armies with room to spare: each stands on its own side of the middle.
  const float middle = 0.5f * (friendPoints[0].position.z + enemyPoints[0].position.z);
  // Enemies hold the side with the larger z, so setting squads back must never carry them across
  // the middle.
  for (const SpawnPose& e : enemies) EXPECT_GT(e.position.z, middle);
  for (const SpawnPose& a : allies) EXPECT_LT(a.position.z, middle);
  ExpectEveryUnitOnTheField(ctx);
}

struct SmallField {
  int level;
  bool roomForAll;  ///< every squad finds a free place on the field
};

class SpawnOnASmallField : public ::testing::TestWithParam<SmallField> {};

TEST_P(SpawnOnASmallField, EverySquadStandsOnTheFieldApartWhileThereIsRoom) {
  // A field of 60 with one spawn point a side, 22 from the middle: the second set-back squad of either
  // side would stand beyond its edge.
  test::GameTestOptions o;
  o.battlefieldSize = 60;
  // With a single point a side, the player's place uses up the only friend point, so even the
  // first allied squad has to be set back.
  o.spawnColumns = 1;
  o.spawnRows = 1;
  o.save = test::VillageSave(GetParam().level, 0, 0);
  GameTestContext ctx(o);
  CanvasUI& d = ctx.director();
  ctx.StartWar();
  const std::vector<SpawnPose> enemies = SquadLeaders(d, EPlayerType::Enemy), allies = SquadLeaders(d, EPlayerType::Friend);
  ASSERT_EQ(enemies.size(), size_t(EnemySquadsForLevel(GetParam().level)));
  ASSERT_EQ(allies.size(), size_t(AlliedSquadsForLevel(GetParam().level)));
  std::vector<SpawnPose> all{CanvasUI::SpawnPoints(d.warT1FriendCapsules.get())[0]};
  all.insert(all.end(), enemies.begin(), enemies.end());
  all.insert(all.end(), allies.begin(), allies.end());
  if (GetParam().roomForAll) {
    EXPECT_TRUE(NoneStacked(all));
    for (const SpawnPose& e : enemies) EXPECT_GT(e.position.z, 0.0f);
    for (const SpawnPose& a : allies) EXPECT_LT(a.position.z, 0.0f);
  } else {
    // Makes sure the crowded case really is crowded: if all squads fitted, the level would no
    // longer test what happens when free places run out.
    EXPECT_FALSE(NoneStacked(all)) << "the field was meant to be full";
  }
  // Holds for the full field too: squads may then share a place, but none may be left out or stand
  // off the mesh.
  ExpectEveryUnitOnTheField(ctx);
}

// By the recipe these levels ask for 5 enemy and 4 allied squads, then 31 and 30, then 81 and 80,
// all from one point a side.
INSTANTIATE_TEST_SUITE_P(Levels, SpawnOnASmallField,
                         ::testing::Values(SmallField{20, true}, SmallField{150, true}, SmallField{400, false}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

TEST(SpawnPlacer, ReusesPointsInTurnEachSetBackToTheFirstClearPlace) {
  // Two points, the second 8 behind the first (as in rows of spawn points), both facing +z.
  SpawnPlacer p({{{0, 0, 0}, QuatIdentity()}, {{0, 0, -8}, QuatIdentity()}});
  // The calls build on each other: each place handed out stays taken for the later ones, so their
  // order matters.
  EXPECT_EQ(p.Place(0)->position, Vec3(0, 0, 0));
  EXPECT_EQ(p.Place(1)->position, Vec3(0, 0, -8));
  // Index 2 wraps round to the first of the two points, which is taken.
  EXPECT_EQ(p.Place(2)->position, Vec3(0, 0, -4)) << "in the gap behind the first";
  // Index 3 wraps to the second point, at -8, which is taken as well.
  EXPECT_EQ(p.Place(3)->position, Vec3(0, 0, -12)) << "behind the second";
  // Index 4 is the first point again; 0, -4, -8 and -12 are all held by now, two of them by squads
  // of the other point.
  EXPECT_EQ(p.Place(4)->position, Vec3(0, 0, -16)) << "the first's next clear place";
  // With no points there is nothing to set back from, so the result is empty.
  EXPECT_FALSE(SpawnPlacer({}).Place(0).has_value());
}

}  // namespace
}  // namespace hf
