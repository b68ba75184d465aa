// Checks of the game's content as the game loads it: the HUD, the unit and prop templates, the village
// and the battlefield. Every name the director and the units look up must exist with the kind they
// expect, the village markers must be sound, and every marker and spawn point must stand on the
// navigation mesh built from the content.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ContentFixture.h"
#include "game/props/AudioManager.h"
#include "game/props/CuoeMission.h"
#include "game/props/GoldCoinW.h"
#include "game/props/Helmet.h"

namespace hf::test {
namespace {

// ---- The HUD ----------------------------------------------------------------------------------------------

TEST(ContentHud, BindsEveryReferenceTheDirectorLooksUp) {
  // The game's own scene builder binds the director to the HUD by name and kind; it fails naming the
  // first element that is missing or of the wrong kind.
  Scene scene(1);
  AppPaths::SetDataDirOverride(TestDataDir());
  GameSceneOptions options;
  options.hudLayout = ContentFile("ui/hud.json");
  options.loadSaves = false;
  Result<GameScene> built = BuildGameScene(scene, options);
  ASSERT_TRUE(built.ok()) << built.error();
}

TEST(ContentHud, ButtonsFitAThumbStayOnScreenAndKeepApart) {
  Scene scene(1);
  scene.AddService<Input>();
  Result<UiLayout> loaded = LoadUiLayout(scene, ContentFile("ui/hud.json"));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  const GameObject& root = *loaded.value().root;
  // Each panel on the canvas shows on its own, so buttons only have to keep apart within one panel.
  for (const GameObject* panel : root.transform.children()) {
    SCOPED_TRACE(panel->name);
    std::vector<std::pair<std::string, UiRect>> boxes;
    for (UiButton* b : panel->GetComponentsInChildren<UiButton>(true)) {
      if (!b->interactable) continue;  // a dialog's backdrop, which only keeps taps from the leader
      const RectTransform* r = b->gameObject().GetComponent<RectTransform>();
      ASSERT_NE(r, nullptr);
      const UiRect box = r->ScreenRect();
      const std::string& name = b->gameObject().name;
      EXPECT_GE(std::min(box.width(), box.height()), 110.0f) << name << " is too small for a thumb";
      EXPECT_TRUE(box.min.x >= 0 && box.min.y >= 0 && box.max.x <= 1920 && box.max.y <= 1080)
          << name << " leaves the 1920 x 1080 screen";
      for (const auto& [other, o] : boxes)
        EXPECT_FALSE(box.min.x < o.max.x && o.min.x < box.max.x && box.min.y < o.max.y && o.min.y < box.max.y)
            << name << " overlaps " << other;
      boxes.emplace_back(name, box);
    }
  }
}

// ---- Templates --------------------------------------------------------------------------------------------

struct TemplateCase {
  const char* name;
  ERace race;
  bool strikes;    ///< melee roles use it: it needs an ordinary attack clip
  bool shoots;     ///< archer roles use it: a fire clip and an arrow
  bool leads;      ///< war leaders: the spin and the dashes
};

const TemplateCase kTemplates[] = {
    {"elfSpearmanPrefab", ERace::Elf, true, false, true},       {"elfInfantryPrefab", ERace::Elf, true, false, false},
    {"elfArcherPrefab", ERace::Elf, false, true, false},        {"elfMagePrefab", ERace::Elf, false, false, false},
    {"undeadSpearmanPrefab", ERace::Undead, true, false, true}, {"undeadInfantryPrefab", ERace::Undead, true, false, false},
    {"undeadArcherPrefab", ERace::Undead, false, true, false},  {"humanSwordPrefab", ERace::Human, true, false, false},
    {"humanArcherPrefab", ERace::Human, false, true, false},    {"humanPirestPrefab", ERace::Human, false, false, false},
};

class ContentWorld : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sWorld = new LoadedWorld(); }
  static void TearDownTestSuite() {
    delete sWorld;
    sWorld = nullptr;
  }
  static LoadedWorld* sWorld;
  LoadedWorld& world() { return *sWorld; }
};
LoadedWorld* ContentWorld::sWorld = nullptr;

TEST_F(ContentWorld, LoadsHeadlessWithANavigationMesh) {
  ASSERT_TRUE(world().status.ok()) << world().status.error();
  EXPECT_TRUE(world().content.navMeshBuilt);
  const NavWorld* nav = world().scene.GetService<NavWorld>();
  ASSERT_NE(nav, nullptr);
  ASSERT_NE(nav->mesh(), nullptr);
  // One mesh covers both the village and the battlefield, which lie apart.
  EXPECT_TRUE(nav->mesh()->FindNearestPoint({75, 2, 75}, {2, 4, 2}));
  EXPECT_TRUE(nav->mesh()->FindNearestPoint({350, 2, 150}, {2, 4, 2}));
}

TEST_F(ContentWorld, TemplatesCarryWhatTheUnitsPlay) {
  ASSERT_TRUE(world().status.ok()) << world().status.error();
  for (const TemplateCase& c : kTemplates) {
    SCOPED_TRACE(c.name);
    const GameObject* tpl = world().content.Template(c.name);
    ASSERT_NE(tpl, nullptr);
    const CombatUnit* unit = tpl->GetComponent<CombatUnit>();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->race, c.race) << "the restore mapping picks this template by its race";
    EXPECT_NE(tpl->GetComponent<CharacterMover>(), nullptr);
    EXPECT_NE(tpl->GetComponent<NavAgent>(), nullptr);
    EXPECT_NE(tpl->GetComponent<AudioSource>(), nullptr);
    const AnimationPlayer* anim = tpl->GetComponent<AnimationPlayer>();
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(unit->navMeshAgent) << "units steer through their navigation agent";
    EXPECT_TRUE(unit->clipDeath) << "a falling unit cries";
    EXPECT_TRUE(unit->clipSword) << "a landing strike clashes";
    EXPECT_TRUE(unit->head1 && unit->head2);
    EXPECT_GT(unit->energy, 0);

    // Every clip name the unit holds is a clip of its player; the ones every unit plays are there.
    const std::pair<const char*, const std::string*> names[] = {
        {"idle", &unit->idleAnimName},         {"run", &unit->runAnimName},
        {"deathA", &unit->deathAAnimName},     {"deathB", &unit->deathBAnimName},
        {"attackA", &unit->attackAAnimName},   {"attackB", &unit->attackBAnimName},
        {"damage", &unit->damageAnimName},     {"fire", &unit->fireAnimName},
        {"sitting", &unit->sittingAnimName},   {"attackF1", &unit->attackF1AnimName},
        {"sprint", &unit->sprintingAnimName},  {"flip", &unit->flipAnimName},
        {"back", &unit->backAnimName}};
    for (const auto& [what, name] : names) {
      if (!name->empty()) {
        EXPECT_NE(anim->FindClip(*name), nullptr) << what << " clip \"" << *name << "\"";
      }
    }
    for (const std::string* must : {&unit->idleAnimName, &unit->runAnimName, &unit->deathAAnimName,
                                    &unit->deathBAnimName, &unit->damageAnimName})
      EXPECT_FALSE(must->empty());
    if (c.strikes) {
      EXPECT_FALSE(unit->attackAAnimName.empty() && unit->attackBAnimName.empty());
    }
    if (c.shoots) {
      EXPECT_FALSE(unit->fireAnimName.empty());
      ASSERT_TRUE(unit->arrow) << "an archer shoots copies of its arrow";
      EXPECT_NE(unit->arrow->gameObject().GetComponentInChildren<PhysicsBody>(true), nullptr);
      EXPECT_NE(unit->arrow->gameObject().GetComponent<TriggerVolume>(), nullptr);
    }
    if (c.leads) {
      for (const std::string* move : {&unit->attackF1AnimName, &unit->sprintingAnimName, &unit->flipAnimName,
                                      &unit->backAnimName})
        EXPECT_FALSE(move->empty());
    }
  }
  const CombatUnit* king = world().content.Template("elfMagePrefab")->GetComponent<CombatUnit>();
  EXPECT_FALSE(king->sittingAnimName.empty()) << "the king sits";
  const CombatUnit* spearman = world().content.Template("elfSpearmanPrefab")->GetComponent<CombatUnit>();
  EXPECT_TRUE(spearman->forCamera) << "the war camera rides on the player's warrior";
  // The king and the commander notice the leader walking up to them.
  for (const char* name : {"elfMagePrefab", "humanPirestPrefab"})
    EXPECT_NE(world().content.Template(name)->GetComponent<TriggerVolume>(), nullptr) << name;
}

TEST_F(ContentWorld, PropsAreThereForTheDirector) {
  ASSERT_TRUE(world().status.ok()) << world().status.error();
  for (const char* name : {"goldCoinW", "helmet2Prefab"}) {
    const GameObject* tpl = world().content.Template(name);
    ASSERT_NE(tpl, nullptr) << name;
    EXPECT_NE(tpl->GetComponent<TriggerVolume>(), nullptr) << name << " is picked up by walking into it";
  }
  const GoldCoinW* coin = world().content.Template("goldCoinW")->GetComponent<GoldCoinW>();
  ASSERT_NE(coin, nullptr);
  EXPECT_GT(coin->gold, 0);
  EXPECT_NE(world().content.Template("helmet2Prefab")->GetComponent<Helmet>(), nullptr);
}

TEST_F(ContentWorld, AudioSetUpUsesTheSynthesisedClips) {
  ASSERT_TRUE(world().status.ok()) << world().status.error();
  GameObject* obj = world().content.Object("audioManager");
  ASSERT_NE(obj, nullptr);
  const AudioManager* audio = obj->GetComponent<AudioManager>();
  ASSERT_NE(audio, nullptr);
  EXPECT_GE(audio->clips.size(), 2u);
  for (const auto& clip : audio->clips) EXPECT_TRUE(clip);
  EXPECT_TRUE(audio->clipGood);
  EXPECT_TRUE(audio->clipFireMan);
  EXPECT_TRUE(audio->clipHorn);
  ASSERT_TRUE(audio->audioSource);
  EXPECT_FALSE(audio->audioSource->loop) << "a finished track is what makes the manager pick the next";
  EXPECT_TRUE(audio->audioSourceEffect);
}

// ---- The village ------------------------------------------------------------------------------------------

TEST_F(ContentWorld, VillageMarkersAreSound) {
  ASSERT_TRUE(world().status.ok()) << world().status.error();
  GameObject* village = world().content.Object("village");
  ASSERT_NE(village, nullptr);
  std::set<std::string> ids;
  int roaming = 0, statics = 0;
  for (const char* group : {"undeadCapsules", "humanCapsules", "humanJungleCapsules", "humanBackHouseCapsules"}) {
    SCOPED_TRACE(group);
    GameObject* g = village->FindDescendant(group);
    ASSERT_NE(g, nullptr);
    const std::vector<CapsuleWarrior*> markers = g->GetComponentsInChildren<CapsuleWarrior>(true);
    EXPECT_GE(markers.size(), 5u);
    for (const CapsuleWarrior* m : markers) {
      EXPECT_TRUE(m->warriorType == EWarriorType::CrowdSword || m->warriorType == EWarriorType::CrowdArcher)
          << m->gameObject().name;
      EXPECT_FALSE(m->uniqId.empty()) << m->gameObject().name;
      EXPECT_NE(m->uniqId, "K1") << "the king's id";
      EXPECT_TRUE(ids.insert(m->uniqId).second) << "id " << m->uniqId << " is used twice";
      EXPECT_FALSE(m->isNotTransform);
      if (m->isStatic) {
        ++statics;
        EXPECT_EQ(m->warriorType, EWarriorType::CrowdArcher) << "only archers hold a post";
      }
      ++roaming;
    }
  }
  EXPECT_GE(roaming, 30);
  EXPECT_GE(statics, 6) << "static archers stand on the keep's walls";

  GameObject* commanders = village->FindDescendant("villageCapsules");
  ASSERT_NE(commanders, nullptr);
  const std::vector<CapsuleWarrior*> cs = commanders->GetComponentsInChildren<CapsuleWarrior>(true);
  ASSERT_GE(cs.size(), 1u);
  for (const CapsuleWarrior* c : cs) {
    EXPECT_EQ(c->warriorType, EWarriorType::CrowdCommander);
    EXPECT_FALSE(c->uniqId.empty());
    EXPECT_TRUE(ids.insert(c->uniqId).second) << c->uniqId;
  }
  GameObject* start = village->FindDescendant("capsuleColliderCrowd");
  ASSERT_NE(start, nullptr);
  const CapsuleWarrior* leader = start->GetComponent<CapsuleWarrior>();
  ASSERT_NE(leader, nullptr);
  EXPECT_EQ(leader->warriorType, EWarriorType::CrowdPlayer);
  EXPECT_TRUE(ids.insert(leader->uniqId).second) << leader->uniqId;
  for (const char* name : {"warriorCapsule", "capsuleColliderHelmet2"})
    EXPECT_NE(village->FindDescendant(name), nullptr) << name;

  // The mission triggers by the king and by the commander.
  std::set<EWarriorType> missions;
  for (const CuoeMission* m : village->GetComponentsInChildren<CuoeMission>(true)) {
    missions.insert(m->warriorType);
    EXPECT_NE(m->gameObject().GetComponent<TriggerVolume>(), nullptr) << m->gameObject().name;
  }
  EXPECT_EQ(missions, (std::set<EWarriorType>{EWarriorType::CrowdKing, EWarriorType::CrowdCommander}));
}

TEST_F(ContentWorld, EveryVillagePointStandsOnTheNavigationMesh) {
  ASSERT_TRUE(world().status.ok()) << world().status.error();
  const NavMesh& mesh = *world().scene.GetService<NavWorld>()->mesh();
  GameObject* village = world().content.Object("village");
  ASSERT_NE(village, nullptr);
  std::vector<std::pair<std::string, Vec3>> points;
  for (const CapsuleWarrior* m : village->GetComponentsInChildren<CapsuleWarrior>(true))
    points.emplace_back(m->gameObject().name, m->transform().position());
  points.emplace_back("the king", kKingPoint);
  const Vec3 buy = village->FindDescendant("warriorCapsule")->transform.position();
  for (float dx : {-4.0f, 0.0f, 4.0f})
    for (float dz : {-4.0f, 0.0f, 4.0f}) points.emplace_back("the buy area", buy + Vec3(dx, 0, dz));
  // The helmet lies half a unit below its marker.
  points.emplace_back("the helmet",
                      village->FindDescendant("capsuleColliderHelmet2")->transform.position() - Vec3(0, 0.5f, 0));
  for (const auto& [name, p] : points) ExpectOnMesh(mesh, name, p);

  // The king's point is walkable ground at exactly his height, reached from the leader's start.
  const Vec3 start = village->FindDescendant("capsuleColliderCrowd")->transform.position();
  std::optional<float> kingGround = mesh.SampleHeight(kKingPoint);
  ASSERT_TRUE(kingGround);
  EXPECT_NEAR(*kingGround, kKingPoint.y, 0.15f);
  // Every post but the static ones (on walls and roofs) is reached on foot from the start, and so are
  // the king, the buy area and the helmet: a point inside a house stands on the mesh too (the floor
  // inside closed walls is an island), but no path leads there.
  std::vector<std::pair<std::string, Vec3>> goals = {{"the king", kKingPoint}, {"the buy area", buy}};
  for (const CapsuleWarrior* m : village->GetComponentsInChildren<CapsuleWarrior>(true))
    if (!m->isStatic) goals.emplace_back(m->gameObject().name, m->transform().position());
  for (const auto& [name, goal] : goals) ExpectReachable(mesh, start, name, goal);
}

// ---- The battlefield --------------------------------------------------------------------------------------

TEST_F(ContentWorld, ArmiesFaceEachOtherOnTheMesh) {
  ASSERT_TRUE(world().status.ok()) << world().status.error();
  GameObject* field = world().content.Object("terrainForWar");
  ASSERT_NE(field, nullptr);
  EXPECT_FALSE(field->activeSelf()) << "the battlefield shows only in war";
  const std::vector<SpawnPose> friends = CanvasUI::SpawnPoints(field->FindDescendant("warT1FriendCapsules"));
  const std::vector<SpawnPose> enemies = CanvasUI::SpawnPoints(field->FindDescendant("warT1EnemyCapsules"));
  ASSERT_GE(friends.size(), 41u);
  ASSERT_GE(enemies.size(), 41u);
  const NavMesh& mesh = *world().scene.GetService<NavWorld>()->mesh();
  for (size_t i = 0; i < friends.size(); ++i) ExpectOnMesh(mesh, "friend point " + std::to_string(i), friends[i].position);
  for (size_t i = 0; i < enemies.size(); ++i) ExpectOnMesh(mesh, "enemy point " + std::to_string(i), enemies[i].position);

  // Each side faces the other, and the fronts meet after a short march.
  const Vec3 across = enemies[0].position - friends[0].position;
  const float gap = std::hypot(across.x, across.z);
  EXPECT_GE(gap, 25.0f);
  EXPECT_LE(gap, 70.0f);
  const Vec3 toEnemy = glm::normalize(Vec3(across.x, 0, across.z));
  for (const SpawnPose& f : friends) EXPECT_GT(glm::dot(Rotate(f.rotation, kForward), toEnemy), 0.9f);
  for (const SpawnPose& e : enemies) EXPECT_LT(glm::dot(Rotate(e.rotation, kForward), toEnemy), -0.9f);
  // No two squads stand on each other: a squad is a leader with two rows of five 1.2 apart behind him.
  for (const std::vector<SpawnPose>* side : {&friends, &enemies})
    for (size_t i = 0; i < side->size(); ++i)
      for (size_t j = i + 1; j < side->size(); ++j)
        EXPECT_GE(Distance((*side)[i].position, (*side)[j].position), 6.0f) << i << " and " << j;
  // The armies reach each other, and every point of a side is reached from its first.
  ExpectReachable(mesh, friends[0].position, "the undead", enemies[0].position);
  for (size_t i = 1; i < friends.size(); ++i)
    ExpectReachable(mesh, friends[0].position, "friend point " + std::to_string(i), friends[i].position);
  for (size_t i = 1; i < enemies.size(); ++i)
    ExpectReachable(mesh, enemies[0].position, "enemy point " + std::to_string(i), enemies[i].position);
}

TEST_F(ContentWorld, IntroFlightEndsWhereTheWarCameraMounts) {
  ASSERT_TRUE(world().status.ok()) << world().status.error();
  GameObject* intro = world().content.Object("cameraAnim1");
  ASSERT_NE(intro, nullptr);
  EXPECT_FALSE(intro->activeSelf()) << "the intro plays only when a war starts";
  EXPECT_NE(intro->GetComponent<Camera>(), nullptr);
  const CameraAnimator* path = intro->GetComponent<CameraAnimator>();
  ASSERT_NE(path, nullptr);
  EXPECT_GE(path->length(), 4.0f);
  EXPECT_LE(path->length(), 6.0f);

  GameObject* warCameraObject = world().content.Object("warCamera");
  ASSERT_NE(warCameraObject, nullptr);
  ASSERT_NE(warCameraObject->GetComponent<Camera>(), nullptr);
  const GameObject* spearman = world().content.Template("elfSpearmanPrefab");
  const CombatUnit* unit = spearman->GetComponent<CombatUnit>();
  ASSERT_TRUE(unit->forCamera);
  const std::vector<SpawnPose> friends =
      CanvasUI::SpawnPoints(world().content.Object("terrainForWar")->FindDescendant("warT1FriendCapsules"));
  ASSERT_FALSE(friends.empty());

  // Where the director puts the war camera: on the anchor of the warrior at friend point 0, at the
  // scene's camera rotation turned 10 degrees down about its own right axis.
  const SpawnPose& home = friends[0];
  const Vec3 anchor = unit->forCamera->transform.localPosition;
  const Vec3 mountPosition = home.position + Rotate(home.rotation, anchor);
  const Quat start = warCameraObject->transform.rotation();
  const Quat mountRotation = home.rotation * RotateAbout(start, kRight, 10, ESpace::Self);
  const CameraKey end = path->Sample(path->length());
  EXPECT_LT(Distance(end.position, mountPosition), 0.05f);
  EXPECT_LT(AngleBetween(end.rotation, mountRotation), 0.5f);
  // Behind the player's point and above it, looking toward the enemy.
  EXPECT_LT(end.position.z, home.position.z);
  EXPECT_GT(end.position.y, home.position.y + 2);
}

// ---- The crowd --------------------------------------------------------------------------------------------

TEST_F(ContentWorld, FightersCloseToMeleeReach) {
  ASSERT_TRUE(world().status.ok()) << world().status.error();
  // Two soldiers standing 1.6 apart on the village square, as when one strikes the other, must stay
  // within the melee reach of 2: the crowd's separation must not push them apart.
  Scene& scene = world().scene;
  GameObject& a = scene.CreateObject("fighterA");
  GameObject& b = scene.CreateObject("fighterB");
  a.transform.SetPosition({68.0f, 1.9f, 80.0f});
  b.transform.SetPosition({69.6f, 1.9f, 80.0f});
  for (GameObject* o : {&a, &b}) {
    NavAgent& agent = o->AddComponent<NavAgent>();
    agent.radius = 0.45f;
    agent.speed = 4.8f;
  }
  for (int i = 0; i < 120; ++i) {
    for (GameObject* o : {&a, &b}) o->GetComponent<NavAgent>()->SetDestination(o->transform.position());
    scene.Tick(1.0f / 60.0f);
  }
  const Vec3 pa = a.transform.position(), pb = b.transform.position();
  EXPECT_LT(std::hypot(pa.x - pb.x, pa.z - pb.z), 2.0f);
  EXPECT_GT(std::hypot(pa.x - pb.x, pa.z - pb.z), 0.8f) << "they still keep their bodies apart";
  scene.DestroyImmediate(a);
  scene.DestroyImmediate(b);
}

}  // namespace
}  // namespace hf::test
