#include <gtest/gtest.h>

#include "PhysicsTestScene.h"
#include "platform/core/Ref.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/TriggerVolume.h"
#include "TestNames.h"

using namespace hf;
using namespace hf::test;

namespace {

using Names = std::vector<std::string>;

/// A trigger object at `position` with a box trigger of `half` and a log of its entries.
TriggerLog& AddTriggerBox(PhysicsTestScene& t, std::string name, Vec3 position, Vec3 half) {
  GameObject& o = t.scene.CreateObject(std::move(name));
  o.transform.SetPosition(position);
  o.AddComponent<TriggerVolume>().halfExtents = half;
  return o.AddComponent<TriggerLog>();
}

/// Destroys whatever enters, and itself.
struct Destroyer : ComponentT<Destroyer> {
  int* calls = nullptr;
  void OnTriggerEnter(GameObject& other) override {
    ++*calls;
    scene().Destroy(other);
    scene().Destroy(gameObject());
  }
};

/// Deactivates another object when something enters.
struct Deactivator : ComponentT<Deactivator> {
  GameObject* target = nullptr;
  void OnTriggerEnter(GameObject&) override {
    if (target) target->SetActive(false);
  }
};

}  // namespace

TEST(TriggerVolume, FiresOncePerEntryAndAgainAfterLeavingAndComingBack) {
  PhysicsTestScene t;
  t.AddGround();
  TriggerLog& log = AddTriggerBox(t, "gate", {5, 1, 0}, {1, 1, 1});
  CharacterMover& unit = t.AddUnit("unit", {0, 0.02f, 0});
  auto walk = [&](float vx, float seconds) {
    const int frames = int(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) {
      unit.Move(Vec3(vx, 0, 0) * kFrame);
      t.scene.Tick(kFrame);
    }
  };
  walk(4, 1.25f);  // into the gate: x = 5
  EXPECT_EQ(log.entered, Names{"unit"});
  t.Run(1);  // standing inside
  EXPECT_EQ(log.entered, Names{"unit"});
  walk(4, 1.5f);  // out the far side: x = 11
  EXPECT_EQ(log.entered, Names{"unit"});
  walk(-4, 1.5f);  // back in
  EXPECT_EQ(log.entered, (Names{"unit", "unit"}));
}

TEST(TriggerVolume, ManyFixedStepsInOneFrameStillCallOnce) {
  PhysicsTestScene t;
  TriggerLog& log = AddTriggerBox(t, "gate", {0, 0, 0}, {1, 1, 1});
  t.AddUnit("unit", {0, -1, 0});
  t.scene.Tick(0.1f);  // five fixed steps
  EXPECT_EQ(log.entered, Names{"unit"});
}

struct ShapeCase {
  EColliderShape shape;
  Vec3 inside;   ///< a point the volume covers (relative to its centre)
  Vec3 outside;  ///< a point just beyond it
};

class TriggerVolumeShapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(TriggerVolumeShapes, SeesASmallColliderInsideAndNotBeyond) {
  const ShapeCase c = GetParam();
  for (const bool in : {true, false}) {
    PhysicsTestScene t;
    GameObject& sensor = t.scene.CreateObject("sensor");
    sensor.transform.SetPosition({10, 2, 10});
    sensor.transform.SetRotation(AngleAxis(90, kForward));  // volumes turn with their object
    TriggerVolume& volume = sensor.AddComponent<TriggerVolume>();
    volume.shape = c.shape;
    volume.center = {0, 0.5f, 0};
    volume.halfExtents = {1, 0.5f, 0.5f};
    volume.radius = 0.5f;
    volume.height = 3;
    TriggerLog& log = sensor.AddComponent<TriggerLog>();
    GameObject& probe = t.scene.CreateObject("probe");
    const Vec3 centre = sensor.transform.TransformPoint(volume.center);
    probe.transform.SetPosition(centre + (in ? c.inside : c.outside));
    BoxCollider& box = probe.AddComponent<BoxCollider>();
    box.halfExtents = {0.05f, 0.05f, 0.05f};
    t.Run(0.1f);
    EXPECT_EQ(log.entered.size(), in ? 1u : 0u) << (in ? "inside" : "outside");
  }
}

// The sensor is turned a quarter about +z: its up axis lies along −x, its x axis along +y.
INSTANTIATE_TEST_SUITE_P(Shapes, TriggerVolumeShapes,
                         testing::Values(ShapeCase{EColliderShape::Box, {0, 0.9f, 0}, {0.7f, 0, 0}},
                                         ShapeCase{EColliderShape::Sphere, {0.3f, 0.3f, 0}, {0.45f, 0.45f, 0}},
                                         ShapeCase{EColliderShape::Capsule, {1.2f, 0, 0}, {0, 0.7f, 0}}),
                         [](const auto& info) {
                           switch (info.param.shape) {
                             case EColliderShape::Box: return std::string("Box");
                             case EColliderShape::Sphere: return std::string("Sphere");
                             case EColliderShape::Capsule: return std::string("Capsule");
                           }
                           return std::to_string(int(info.param.shape));
                         });

TEST(TriggerVolume, IgnoresStaticGeometryAndItsOwnObject) {
  PhysicsTestScene t;
  t.AddGround();
  ASSERT_TRUE(t.world.AddStaticBox({0, 1, 0}, {0.5f, 0.5f, 0.5f}).ok());
  TriggerLog& log = AddTriggerBox(t, "sensor", {0, 0.5f, 0}, {2, 2, 2});  // buries into ground and box
  log.gameObject().AddComponent<CapsuleCollider>();
  t.Run(0.2f);
  EXPECT_TRUE(log.entered.empty());
}

TEST(TriggerVolume, TwoTriggersThatMeetBothGetTheirCall) {
  PhysicsTestScene t;
  TriggerLog& a = AddTriggerBox(t, "a", {0, 0, 0}, {1, 1, 1});
  TriggerLog& b = AddTriggerBox(t, "b", {5, 0, 0}, {1, 1, 1});
  t.Run(0.1f);
  EXPECT_TRUE(a.entered.empty());
  b.transform().SetPosition({1.5f, 0, 0});
  t.Run(0.1f);
  EXPECT_EQ(a.entered, Names{"b"});
  EXPECT_EQ(b.entered, Names{"a"});
}

TEST(TriggerVolume, EveryEnabledComponentOfTheTriggerObjectIsCalled) {
  PhysicsTestScene t;
  TriggerLog& first = AddTriggerBox(t, "sensor", {0, 0, 0}, {1, 1, 1});
  TriggerLog& second = first.gameObject().AddComponent<TriggerLog>();
  TriggerLog& off = first.gameObject().AddComponent<TriggerLog>();
  off.enabled = false;
  GameObject& unit = t.scene.CreateObject("unit");
  unit.AddComponent<BoxCollider>();
  unit.AddComponent<CapsuleCollider>();  // two colliders of one object: still one entry
  t.Run(0.1f);
  EXPECT_EQ(first.entered, Names{"unit"});
  EXPECT_EQ(second.entered, Names{"unit"});
  EXPECT_TRUE(off.entered.empty());
}

TEST(TriggerVolume, DisabledTriggerReportsNothingAndStartsAfreshWhenEnabled) {
  PhysicsTestScene t;
  TriggerLog& log = AddTriggerBox(t, "sensor", {0, 0, 0}, {1, 1, 1});
  t.AddUnit("unit", {0, -1, 0});
  t.Run(0.1f);
  EXPECT_EQ(log.entered, Names{"unit"});
  TriggerVolume* volume = log.gameObject().GetComponent<TriggerVolume>();
  volume->enabled = false;
  t.Run(0.1f);
  volume->enabled = true;
  t.Run(0.1f);
  EXPECT_EQ(log.entered, (Names{"unit", "unit"}));  // the unit never left, but the trigger was off
  log.gameObject().SetActive(false);
  t.Run(0.1f);
  log.gameObject().SetActive(true);
  t.Run(0.1f);
  EXPECT_EQ(log.entered, (Names{"unit", "unit", "unit"}));
}

TEST(TriggerVolume, SizeSetAfterCreationTakesEffect) {
  PhysicsTestScene t;
  TriggerLog& log = AddTriggerBox(t, "sensor", {0, 0, 0}, {0.1f, 0.1f, 0.1f});
  GameObject& crate = t.scene.CreateObject("crate");
  crate.transform.SetPosition({2, 0, 0});
  crate.AddComponent<BoxCollider>().halfExtents = {0.2f, 0.2f, 0.2f};
  t.Run(0.1f);
  EXPECT_TRUE(log.entered.empty());
  log.gameObject().GetComponent<TriggerVolume>()->halfExtents = {2, 1, 1};
  t.Run(0.1f);
  EXPECT_EQ(log.entered, Names{"crate"});
}

TEST(TriggerVolume, DestroyedObjectsNeverGetCalls) {
  PhysicsTestScene t;
  // The trap's call destroys the victim and the trap; once they are gone nothing about them is called,
  // and a new object in a freed slot is a new entry for another trigger.
  GameObject& trapA = t.scene.CreateObject("trapA");
  trapA.AddComponent<TriggerVolume>();
  int calls = 0;
  trapA.AddComponent<Destroyer>().calls = &calls;
  GameObject& victim = t.scene.CreateObject("victim");
  victim.transform.SetPosition({0.8f, 0, 0});
  victim.AddComponent<CapsuleCollider>();
  ObjectRef victimRef(victim), trapRef(trapA);
  TriggerLog& later = AddTriggerBox(t, "later", {5, 0, 0}, {1, 1, 1});
  t.scene.Tick(kFrame * 1.5f);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(victimRef);
  EXPECT_FALSE(trapRef);
  // A fresh object takes the destroyed one's slot; nothing that was known about the old one leaks to it.
  GameObject& newcomer = t.scene.CreateObject("newcomer");
  newcomer.transform.SetPosition({5, 0, 0});
  newcomer.AddComponent<BoxCollider>();
  t.Run(0.2f);
  EXPECT_EQ(later.entered, Names{"newcomer"});
}

TEST(TriggerVolume, ObjectDeactivatedByAnEarlierCallGetsNoCall) {
  PhysicsTestScene t;
  // One crate overlaps two traps; the first trap's handler deactivates the second trap's object.
  GameObject& crate = t.scene.CreateObject("crate");
  crate.AddComponent<BoxCollider>().halfExtents = {2, 0.5f, 0.5f};
  GameObject& first = t.scene.CreateObject("first");
  first.transform.SetPosition({-1, 0, 0});
  first.AddComponent<TriggerVolume>();
  Deactivator& d = first.AddComponent<Deactivator>();
  TriggerLog& second = AddTriggerBox(t, "second", {1, 0, 0}, {0.5f, 0.5f, 0.5f});
  d.target = &second.gameObject();
  t.Run(0.1f);
  EXPECT_TRUE(second.entered.empty());
}

TEST(TriggerVolume, SameScenarioReplaysExactly) {
  // Units wander through a field of triggers, some destroyed on the way; two runs from one seed match.
  auto run = [] {
    PhysicsTestScene t;
    t.AddGround();
    std::vector<TriggerLog*> logs;
    for (int i = 0; i < 6; ++i) logs.push_back(&AddTriggerBox(t, "zone" + std::to_string(i), {float(i) * 3 - 7, 1, 0}, {1, 1, 3}));
    std::vector<CharacterMover*> units;
    for (int i = 0; i < 12; ++i)
      units.push_back(&t.AddUnit("unit" + std::to_string(i), {t.scene.random().Range(-8, 8), 0.02f, t.scene.random().Range(-4, 4)}));
    for (int frame = 0; frame < 240; ++frame) {
      for (size_t u = 0; u < units.size(); ++u) {
        if (!units[u]) continue;
        const Vec3 v(t.scene.random().Range(-4, 4), 0, t.scene.random().Range(-4, 4));
        units[u]->Move(v * kFrame);
      }
      if (frame == 120) {
        t.scene.Destroy(units[3]->gameObject());
        units[3] = nullptr;
      }
      t.scene.Tick(kFrame);
    }
    std::vector<std::string> journal;
    for (TriggerLog* log : logs) journal.insert(journal.end(), log->entered.begin(), log->entered.end());
    for (CharacterMover* u : units)
      if (u) {
        const Vec3 p = u->transform().position();
        journal.push_back(std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z));
      }
    return journal;
  };
  const auto first = run();
  EXPECT_GT(first.size(), 11u + 6u);  // positions, and more entries than one per zone
  EXPECT_EQ(first, run());
}
