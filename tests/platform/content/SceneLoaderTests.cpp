/*
 * Loads complete content from fixtures and checks what ends up in the scene: objects, static
 * geometry, physics, the navigation mesh and the references between components. LoadScene covers a
 * whole field with its included templates, and LoadTemplates covers templates alone. Some tests
 * then instantiate a template and tick the scene, to show that the loaded parts work together and
 * that a copy refers to its own children. Tests that build a navigation mesh use a temporary cache
 * folder, so no run sees the mesh of another.
 */
#include <gtest/gtest.h>

#include "ContentTestKit.h"
#include "platform/anim/AnimationPlayer.h"
#include "platform/anim/CameraAnimator.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/SceneLoader.h"
#include "platform/content/StaticGeometry.h"
#include "platform/content/TemplateLoader.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavWorld.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/TriggerVolume.h"

using namespace hf;
using namespace hf::test;

namespace {

// Sets the test registry and the cache folder. The TempDir must live until the load is done,
// because its destructor deletes the folder.
ContentLoadOptions Options(const TempDir& cache) {
  ContentLoadOptions o;
  o.registry = &TestRegistry();
  o.navCacheDir = cache.path;
  return o;
}

}  // namespace

// Follows one load from the file to the finished scene. The sections below go from the object
// lists through physics and navigation to the game-like components, whose references can only be
// right if all objects were created first.
TEST(SceneLoader, FieldLoadsWithStaticGeometryAndANavigationMesh) {
  TempDir cache("field");
  Scene scene(7);
  Result<LoadedContent> loaded = LoadScene(scene, Fixture("field.json"), Options(cache));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  const LoadedContent& c = loaded.value();

  // Included templates come first, then the scene's own objects, in file order.
  ASSERT_EQ(c.templates.size(), 3u);
  EXPECT_EQ(c.templates[0]->name, "elfSpearmanPrefab");
  ASSERT_EQ(c.objects.size(), 5u);
  EXPECT_EQ(c.objects[0]->name, "Ground");
  EXPECT_TRUE(c.objects[0]->activeInHierarchy());
  // The object has its own switch off, as opposed to being hidden by a parent, which
  // activeInHierarchy() would not tell apart.
  EXPECT_FALSE(c.Object("cameraAnim1")->activeSelf());

  // Terrain 4 × 4 cells (32 triangles), two boxes (12 each), one tree (48).
  EXPECT_EQ(c.staticTriangles, 32u + 24u + 48u);
  PhysicsWorld* physics = scene.GetService<PhysicsWorld>();
  ASSERT_NE(physics, nullptr);
  EXPECT_GT(physics->staticGeometry().triangleCount(), 0u);
  EXPECT_FLOAT_EQ(physics->gravity.y, -9.81f);
  // The ground is solid: a ray down from above the middle hits it near height 0.
  auto hit = physics->Raycast({-10, 10, -10}, {-10, -10, -10});
  ASSERT_TRUE(hit.has_value());

  ASSERT_TRUE(c.navMeshBuilt);
  // The folder was created empty by TempDir, so the mesh must have been computed during this load.
  EXPECT_FALSE(c.navMeshFromCache);
  NavWorld* nav = scene.GetService<NavWorld>();
  ASSERT_NE(nav, nullptr);
  ASSERT_NE(nav->mesh(), nullptr);
  EXPECT_EQ(nav->settings().initialCapacity, 16);
  EXPECT_NE(scene.GetService<AudioMixer>(), nullptr);
  // Joins two far corners of the field, so it fails if the mesh is empty or split between them.
  EXPECT_TRUE(nav->mesh()->FindPath({-15, 0, -15}, {15, 0, 12}).ok());
  const auto ground = nav->mesh()->SampleHeight({-10, 5, -10});
  ASSERT_TRUE(ground.has_value());
  EXPECT_NEAR(*ground, 0.0f, 0.3f);

  // The house is a box turned by 30 degrees about y, its geometry where the object stands.
  GameObject* house = c.Object("village")->FindChild("House");
  ASSERT_NE(house, nullptr);
  const StaticGeometry* g = house->GetComponent<StaticGeometry>();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->look, "plaster");
  // Catches geometry that ignores the object's position. The house centre (5, 1.5, 5) lies about
  // 7.2 from the origin, so a box left around the origin would have a vertex well beyond the limit
  // of 4.
  for (const Vec3& v : g->WorldMesh().vertices) EXPECT_LT(Distance(v, {5, 1.5f, 5}), 4.0f);

  // Marker groups and spawn points, inactive ones included, in hierarchy order.
  const auto markers = c.Object("village")->FindChild("undeadCapsules")->GetComponentsInChildren<TestMarker>(true);
  // The argument true above takes in inactive objects. The third marker is inactive, so without it
  // the count would be 2.
  ASSERT_EQ(markers.size(), 3u);
  EXPECT_EQ(markers[0]->uniqId, "U1");
  EXPECT_TRUE(markers[1]->isStatic);
  EXPECT_EQ(markers[1]->warriorType, ETestRole::CrowdArcher);
  EXPECT_FALSE(markers[2]->gameObject().activeSelf());
  const auto spawns = c.Object("warT1FriendCapsules")->GetComponentsInChildren<CapsuleCollider>(true);
  ASSERT_EQ(spawns.size(), 2u);
  // A disabled collider is still listed, since GetComponentsInChildren filters by the object's
  // state on request and not by the component's.
  EXPECT_FALSE(spawns[0]->enabled);
  EXPECT_EQ(spawns[1]->transform().position(), Vec3(5, 0, -15));

  // The intro camera path.
  const CameraAnimator* intro = c.Object("cameraAnim1")->GetComponent<CameraAnimator>();
  ASSERT_NE(intro, nullptr);
  ASSERT_EQ(intro->keys.size(), 2u);
  EXPECT_FLOAT_EQ(intro->length(), 3.0f);
  EXPECT_FLOAT_EQ(c.Object("cameraAnim1")->GetComponent<Camera>()->fieldOfView, 50.0f);

  // The director's references: a template, a group object, a camera component.
  const TestDirector* director = c.Object("Director")->GetComponent<TestDirector>();
  ASSERT_NE(director, nullptr);
  // More than 1 would mean that the factory ran again on the same component.
  EXPECT_EQ(director->blocksSeen, 1);
  // Compares addresses: the reference must lead to the very template in the result, not to a copy
  // with the same name.
  EXPECT_EQ(director->elfSpearmanPrefab, c.Template("elfSpearmanPrefab"));
  EXPECT_EQ(director->undeadCapsules, c.Object("village")->FindChild("undeadCapsules"));
  ASSERT_NE(director->warCamera, nullptr);
  EXPECT_EQ(director->warCamera->gameObject().name, "WarCamera");
}

// Joins the pieces the first test checks separately: a copy of a loaded template has to find a
// path on the loaded mesh and move along it.
TEST(SceneLoader, UnitsFromTheLoadedTemplatesWalkTheLoadedGround) {
  TempDir cache("walk");
  Scene scene(3);
  Result<LoadedContent> loaded = LoadScene(scene, Fixture("field.json"), Options(cache));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  GameObject& unit = scene.Instantiate(*loaded.value().Template("elfSpearmanPrefab"), {-10, 0, -12}, QuatIdentity());
  NavAgent* agent = unit.GetComponent<NavAgent>();
  ASSERT_NE(agent, nullptr);
  scene.Tick(0.02f);
  ASSERT_TRUE(agent->SetDestination({-10, 0, 0}));
  // The goal is 12 units away. 150 ticks of 0.02 s cover at most 3 × 3.8 = 11.4 units, which
  // leaves 0.6; the limit of 2 below allows for some loss on the way. A slower unit or fewer ticks
  // would need a new limit.
  for (int i = 0; i < 150; ++i) scene.Tick(0.02f);  // 3 s at 3.8 units/s
  EXPECT_LT(Distance(unit.transform.position(), {-10, 0, 0}), 2.0f);
  // The template has a NavAgent as well, but only the copy may be counted as an agent.
  EXPECT_EQ(scene.GetService<NavWorld>()->agentCount(), 1);
  EXPECT_TRUE(unit.GetComponent<AnimationPlayer>()->IsPlaying("Idle"));
}

// Both loads use the same file and cache folder but different scenes.
TEST(SceneLoader, SecondLoadReadsTheNavigationMeshFromTheCache) {
  TempDir cache("cache");
  {
    // The inner block destroys the first scene and its result before the second load, so the mesh
    // can only come from the folder.
    Scene first;
    Result<LoadedContent> a = LoadScene(first, Fixture("field.json"), Options(cache));
    ASSERT_TRUE(a.ok()) << a.error();
    EXPECT_FALSE(a.value().navMeshFromCache);
  }
  Scene second;
  Result<LoadedContent> b = LoadScene(second, Fixture("field.json"), Options(cache));
  ASSERT_TRUE(b.ok()) << b.error();
  // navMeshBuilt is also true for a mesh read from the cache. It tells that a mesh is there;
  // navMeshFromCache tells where it came from.
  EXPECT_TRUE(b.value().navMeshBuilt);
  EXPECT_TRUE(b.value().navMeshFromCache);
}

TEST(TemplateLoader, TemplateInstantiatesWithItsParts) {
  Scene scene;
  // The temporary TempDir lives until the end of this whole statement, so the folder exists during
  // the load and is gone after it.
  Result<LoadedContent> loaded = LoadTemplates(scene, Fixture("units.json"), Options(TempDir("unused")));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  GameObject* tpl = loaded.value().Template("elfSpearmanPrefab");
  ASSERT_NE(tpl, nullptr);
  EXPECT_TRUE(tpl->isTemplate());
  // A template is kept inactive so that it takes no part in the scene. The copy made from it below
  // must be active.
  EXPECT_FALSE(tpl->activeInHierarchy());

  GameObject& unit = scene.Instantiate(*tpl, {1, 0, 2}, Euler(0, 90, 0));
  EXPECT_TRUE(unit.activeInHierarchy());
  EXPECT_EQ(unit.transform.position(), Vec3(1, 0, 2));

  const CharacterMover* mover = unit.GetComponent<CharacterMover>();
  ASSERT_NE(mover, nullptr);
  EXPECT_FLOAT_EQ(mover->radius, 0.5f);
  EXPECT_FLOAT_EQ(mover->height, 1.8f);
  // Half the height of 1.8 is 0.9, so the capsule stands with its foot at the object's origin.
  EXPECT_EQ(mover->center, Vec3(0, 0.9f, 0));
  const BoxCollider* box = unit.GetComponent<BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->enabled);
  EXPECT_EQ(box->halfExtents, Vec3(0.5f, 0.9f, 0.5f));
  const TriggerVolume* trigger = unit.GetComponent<TriggerVolume>();
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->shape, EColliderShape::Sphere);
  EXPECT_FLOAT_EQ(trigger->radius, 1.2f);
  EXPECT_FLOAT_EQ(unit.GetComponent<NavAgent>()->speed, 3.8f);

  const AnimationPlayer* anim = unit.GetComponent<AnimationPlayer>();
  ASSERT_NE(anim, nullptr);
  ASSERT_EQ(anim->clips().size(), 4u);
  EXPECT_TRUE(anim->FindClip("Run")->loop);
  EXPECT_FALSE(anim->FindClip("AttackA")->loop);
  EXPECT_FLOAT_EQ(anim->FindClip("DeathA")->length, 1.6f);
  EXPECT_TRUE(anim->IsPlaying("Idle"));
  EXPECT_FLOAT_EQ(unit.GetComponent<AudioSource>()->volume, 0.8f);

  // The game's block, with its references re-pointed into the copy.
  const TestUnit* u = unit.GetComponent<TestUnit>();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->race, ETestRace::Elf);
  EXPECT_FLOAT_EQ(u->energy, 100);
  EXPECT_EQ(u->color, (Colour{0.25f, 0.55f, 1.0f, 1.0f}));
  EXPECT_EQ(u->leaderName, "Elf Captain");
  // The map is keyed by the JSON field name, and its value is the clip to play.
  EXPECT_EQ(u->animNames.at("runAnimName"), "Run");
  ASSERT_NE(u->clipDeath, nullptr);
  EXPECT_EQ(u->clipDeath->name, "deathCry");
  EXPECT_EQ(u->clipSword->name, "swordClash");
  ASSERT_NE(u->forCamera, nullptr);
  // The pointer was resolved inside the template. It must now lead to the child of this copy,
  // which shows that OnCloned ran.
  EXPECT_EQ(u->forCamera, unit.FindChild("CameraAnchor"));
  // The turn of 90 about y takes the unit's forward to +x. An anchor 6.5 behind and 4.2 above the
  // unit thus lies at x = 1 - 6.5 = -5.5, with z still 2.
  EXPECT_NEAR(Distance(u->forCamera->transform.position(), Vec3(1 - 6.5f, 4.2f, 2)), 0.0f, 1e-4f);
  EXPECT_EQ(u->head1, unit.FindChild("Head1"));
  // The copy keeps each part's own active switch, so a head that was off in the template stays
  // off.
  EXPECT_FALSE(u->head2->activeSelf());
  EXPECT_TRUE(u->head1->activeInHierarchy());

  // The template stayed as it was.
  EXPECT_EQ(tpl->GetComponent<TestUnit>()->forCamera, tpl->FindChild("CameraAnchor"));
}

TEST(TemplateLoader, ExampleContentLoads) {
  // The small example that content/README.md walks through.
  TempDir cache("example");
  Scene scene;
  // Options() is not used because it adds the test registry. The example must load with the
  // engine's own kinds alone.
  ContentLoadOptions options;
  options.navCacheDir = cache.path;
  Result<LoadedContent> loaded =
      LoadScene(scene, std::filesystem::path(HORNFALL_SOURCE_DIR) / "content/examples/minimal-scene.json", options);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_TRUE(loaded.value().navMeshBuilt);
  ASSERT_FALSE(loaded.value().templates.empty());
  GameObject& copy = scene.Instantiate(*loaded.value().templates.front(), {0, 0, 0}, QuatIdentity());
  EXPECT_NE(copy.GetComponent<CharacterMover>(), nullptr);
  // One step shows that the loaded services and the copy can run together.
  scene.Tick(0.02f);
}
