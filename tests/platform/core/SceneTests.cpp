#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Scene.h"

using namespace hf;

namespace {

/// Records the hooks it receives into a shared journal.
struct Probe : ComponentT<Probe> {
  std::vector<std::string>* journal = nullptr;
  std::string label;
  int updates = 0;
  int fixedUpdates = 0;
  void Log(const std::string& s) const {
    if (journal) journal->push_back(label + ":" + s);
  }
  void Awake() override { Log("awake"); }
  void Start() override { Log("start"); }
  void Update(float) override {
    if (updates++ == 0) Log("update");
  }
  void FixedUpdate(float) override { ++fixedUpdates; }
  void OnDestroy() override { Log("destroy"); }
};

/// Holds a reference to a sibling inside its template, re-pointed on copy.
struct Holder : ComponentT<Holder> {
  GameObject* target = nullptr;
  void OnCloned(const CloneMap& map) override {
    if (auto it = map.find(target); it != map.end()) target = it->second;
  }
};

}  // namespace

TEST(Scene, StartRunsBeforeFirstUpdateAndDestroyAtFrameEnd) {
  std::vector<std::string> journal;
  Scene scene;
  GameObject& obj = scene.CreateObject("a");
  Probe& p = obj.AddComponent<Probe>();
  p.journal = &journal;
  p.label = "a";
  // Awake ran at AddComponent, before the probe got its journal.
  scene.Tick(0.02f);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:start", "a:update"}));

  ObjectRef ref(obj);
  scene.Destroy(obj);
  EXPECT_TRUE(ref);  // still there until the frame ends
  scene.Tick(0.02f);
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(journal.back(), "a:destroy");
}

TEST(Scene, DestroyInsideAStepTakesEffectAtFrameEnd) {
  struct Killer : ComponentT<Killer> {
    Ref<GameObject> victim;
    bool sawAliveAfterDestroy = false;
    void Update(float) override {
      if (GameObject* v = victim.get()) {
        scene().Destroy(*v);
        sawAliveAfterDestroy = victim.get() != nullptr;
      }
    }
  };
  Scene scene;
  GameObject& victim = scene.CreateObject("victim");
  Probe& vp = victim.AddComponent<Probe>();
  Killer& k = scene.CreateObject("killer").AddComponent<Killer>();
  k.victim = ObjectRef(victim);
  Ref<Probe> probeRef(vp);
  scene.Tick(0.02f);
  EXPECT_TRUE(k.sawAliveAfterDestroy);
  EXPECT_FALSE(probeRef);
  EXPECT_EQ(scene.Find("victim"), nullptr);
}

TEST(Scene, InactiveParentStopsChildren) {
  Scene scene;
  GameObject& parent = scene.CreateObject("parent");
  GameObject& child = scene.CreateObject("child", &parent);
  Probe& p = child.AddComponent<Probe>();
  scene.Tick(0.02f);
  EXPECT_EQ(p.updates, 1);
  parent.SetActive(false);
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  scene.Tick(0.02f);
  EXPECT_EQ(p.updates, 1);
  parent.SetActive(true);
  scene.Tick(0.02f);
  EXPECT_EQ(p.updates, 2);
}

TEST(Scene, DelayedDestructionFiresOnTime) {
  Scene scene;
  GameObject& obj = scene.CreateObject("body");
  ObjectRef ref(obj);
  scene.Tick(1.0f / 60);
  scene.Destroy(obj, 5.0f);
  int frames = 0;
  while (ref && frames < 1000) {
    scene.Tick(1.0f / 60);
    ++frames;
  }
  EXPECT_EQ(frames, 300);  // 5 s of 1/60 s frames
}

TEST(Scene, FixedStepRunsAtFiftyPerSecond) {
  Scene scene;
  Probe& p = scene.CreateObject("a").AddComponent<Probe>();
  for (int i = 0; i < 60; ++i) scene.Tick(1.0f / 60);
  // The first frame starts the component before its fixed steps, so one second gives 50.
  EXPECT_EQ(p.fixedUpdates, 50);
}

TEST(Scene, InstantiateCopiesTreeAndRepointsInnerReferences) {
  Scene scene;
  GameObject& tpl = scene.CreateTemplate("unitPrefab");
  GameObject& head = scene.CreateObject("head", &tpl);
  head.transform.localPosition = {0, 2, 0};
  Holder& h = tpl.AddComponent<Holder>();
  h.target = &head;
  Probe& tp = tpl.AddComponent<Probe>();
  scene.Tick(0.02f);
  EXPECT_EQ(tp.updates, 0);  // templates are never stepped
  EXPECT_TRUE(head.isTemplate());

  GameObject& copy = scene.Instantiate(tpl, Vec3(10, 0, 0), AngleAxis(90, kUp));
  ASSERT_NE(copy.FindChild("head"), nullptr);
  EXPECT_NE(copy.FindChild("head"), &head);
  EXPECT_EQ(copy.GetComponent<Holder>()->target, copy.FindChild("head"));
  EXPECT_FALSE(copy.isTemplate());
  const Vec3 headPos = copy.FindChild("head")->transform.position();
  EXPECT_NEAR(headPos.x, 10, 1e-5f);
  EXPECT_NEAR(headPos.y, 2, 1e-5f);
  scene.Tick(0.02f);
  EXPECT_EQ(copy.GetComponent<Probe>()->updates, 1);
  EXPECT_EQ(tp.updates, 0);
}

TEST(Scene, GetComponentInChildrenIncludesInactiveOnlyWhenAsked) {
  Scene scene;
  GameObject& root = scene.CreateObject("root");
  GameObject& hidden = scene.CreateObject("hidden", &root);
  hidden.AddComponent<Probe>();
  hidden.SetActive(false);
  EXPECT_EQ(root.GetComponentInChildren<Probe>(), nullptr);
  EXPECT_NE(root.GetComponentInChildren<Probe>(true), nullptr);
}

TEST(Scene, ParentingKeepsWorldPoseOrLocalPose) {
  Scene scene;
  GameObject& parent = scene.CreateObject("parent");
  parent.transform.SetPositionAndRotation({5, 0, 0}, AngleAxis(90, kUp));
  GameObject& a = scene.CreateObject("a");
  a.transform.SetPosition({5, 0, 1});
  a.transform.SetParent(&parent, true);
  EXPECT_NEAR(a.transform.position().z, 1, 1e-5f);
  EXPECT_NEAR(a.transform.localPosition.x, -1, 1e-5f);  // world +z is the parent's local -x
  GameObject& b = scene.CreateObject("b");
  b.transform.localPosition = {0, 0, 1};
  b.transform.SetParent(&parent, false);
  EXPECT_NEAR(b.transform.position().x, 6, 1e-5f);  // the parent's forward is world +x
  // A destroyed parent takes its children with it.
  ObjectRef ar(a);
  scene.DestroyImmediate(parent);
  EXPECT_FALSE(ar);
}

TEST(Scene, InvokeRunsOnceItsOwnerStillExists) {
  Scene scene;
  GameObject& owner = scene.CreateObject("owner");
  int fired = 0, orphan = 0;
  scene.Invoke(0.1f, [&] { ++fired; }, owner.id());
  GameObject& gone = scene.CreateObject("gone");
  scene.Invoke(0.1f, [&] { ++orphan; }, gone.id());
  scene.DestroyImmediate(gone);
  for (int i = 0; i < 10; ++i) scene.Tick(0.02f);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(orphan, 0);
}

namespace {

/// Counts nothing itself: only its subclass below has a frame step.
struct Quiet : ComponentT<Quiet> {
  int* fixedCalls = nullptr;
};

/// Overrides the steps of a class that has none, behind the class that declared them.
struct LoudQuiet : Quiet {
  std::vector<std::string>* journal = nullptr;
  void Update(float) override { journal->push_back("loud"); }
  void FixedUpdate(float) override { ++*fixedCalls; }
};

/// Journals every frame step under its label.
struct Stepper : ComponentT<Stepper> {
  std::vector<std::string>* journal = nullptr;
  std::string label;
  void Update(float) override { journal->push_back(label); }
};

}  // namespace

TEST(Scene, FrameStepsReachEveryOverrideInObjectAndComponentOrder) {
  std::vector<std::string> journal;
  int fixedCalls = 0;
  Scene scene;
  GameObject& a = scene.CreateObject("a");
  a.AddComponent<Quiet>();
  Stepper& a1 = a.AddComponent<Stepper>();
  a1.journal = &journal;
  a1.label = "a1";
  a.AddComponent<Quiet>();
  Stepper& a2 = a.AddComponent<Stepper>();
  a2.journal = &journal;
  a2.label = "a2";
  GameObject& gone = scene.CreateObject("gone");
  Stepper& g = gone.AddComponent<Stepper>();
  g.journal = &journal;
  g.label = "gone";
  GameObject& b = scene.CreateObject("b");
  LoudQuiet& loud = b.AddComponent<LoudQuiet>();
  loud.journal = &journal;
  loud.fixedCalls = &fixedCalls;
  scene.Tick(0.02f);
  EXPECT_EQ(journal, (std::vector<std::string>{"a1", "a2", "gone", "loud"}));
  EXPECT_EQ(fixedCalls, 1);

  // A freed slot taken by an object without steps steps nothing; a copy steps like its original.
  scene.DestroyImmediate(gone);
  scene.CreateObject("still").AddComponent<Quiet>();
  GameObject& copy = scene.Instantiate(a);
  static_cast<Stepper*>(copy.components()[3].get())->label = "copy2";
  journal.clear();
  scene.Tick(0.02f);
  EXPECT_EQ(journal, (std::vector<std::string>{"a1", "a2", "loud", "a1", "copy2"}));
}

namespace {

/// Journals its frame steps and runs `act` in the first of them (changes the scene in mid-loop).
struct Actor : ComponentT<Actor> {
  std::vector<std::string>* journal = nullptr;
  std::string label;
  std::function<void(Actor&)> act;
  void Update(float) override {
    journal->push_back(label);
    if (act) std::exchange(act, nullptr)(*this);
  }
};

}  // namespace

TEST(Scene, ChangesInsideTheFrameStepsTakeEffectWhereTheLoopStands) {
  struct Case {
    const char* what;
    /// Called with the three objects a, b, c (slot order), each with actors a1 a2 / b1 / c1.
    std::function<void(Scene&, GameObject&, GameObject&, GameObject&)> arrange;
    std::vector<std::string> first, second;
  };
  const std::vector<Case> cases = {
      {"an object deactivated by its own first component steps no further",
       [](Scene&, GameObject& a, GameObject&, GameObject&) {
         static_cast<Actor*>(a.components()[0].get())->act = [](Actor& self) { self.gameObject().SetActive(false); };
       },
       {"a1", "b1", "c1"}, {"b1", "c1"}},
      {"an object later in the loop deactivated and reactivated still steps",
       [](Scene&, GameObject& a, GameObject&, GameObject& c) {
         static_cast<Actor*>(a.components()[0].get())->act = [&c](Actor&) {
           c.SetActive(false);
           c.SetActive(true);
         };
       },
       {"a1", "a2", "b1", "c1"}, {"a1", "a2", "b1", "c1"}},
      {"an object later in the loop activated steps in the same loop",
       [](Scene&, GameObject& a, GameObject& b, GameObject&) {
         static_cast<Actor*>(a.components()[0].get())->act = [&b](Actor&) { b.SetActive(true); };
       },
       {"a1", "a2", "b1", "c1"}, {"a1", "a2", "b1", "c1"}},
      {"a component added in mid-loop steps from the next frame, after its object's others",
       [](Scene&, GameObject& a, GameObject&, GameObject&) {
         static_cast<Actor*>(a.components()[0].get())->act = [](Actor& self) {
           Actor& late = self.gameObject().AddComponent<Actor>();
           late.journal = self.journal;
           late.label = "a3";
         };
       },
       {"a1", "a2", "b1", "c1"}, {"a1", "a2", "a3", "b1", "c1"}},
      {"an object made in mid-loop in a freed slot steps from the next frame in slot order",
       [](Scene& scene, GameObject& a, GameObject& b, GameObject&) {
         scene.DestroyImmediate(b);  // frees the slot between a and c
         static_cast<Actor*>(a.components()[0].get())->act = [&scene](Actor& self) {
           Actor& n = scene.CreateObject("n").AddComponent<Actor>();
           n.journal = self.journal;
           n.label = "n1";
         };
       },
       {"a1", "a2", "c1"}, {"a1", "a2", "n1", "c1"}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    std::vector<std::string> journal;
    Scene scene;
    auto make = [&](const char* name, std::vector<const char*> labels) -> GameObject& {
      GameObject& o = scene.CreateObject(name);
      for (const char* l : labels) {
        Actor& actor = o.AddComponent<Actor>();
        actor.journal = &journal;
        actor.label = l;
      }
      return o;
    };
    GameObject& a = make("a", {"a1", "a2"});
    GameObject& b = make("b", {"b1"});
    GameObject& c = make("c", {"c1"});
    scene.Tick(0.02f);  // start steps
    const bool bStartsInactive = std::string(t.what).find("activated steps") != std::string::npos;
    if (bStartsInactive) b.SetActive(false);
    t.arrange(scene, a, b, c);
    journal.clear();
    scene.Tick(0.02f);
    EXPECT_EQ(journal, t.first);
    journal.clear();
    scene.Tick(0.02f);
    EXPECT_EQ(journal, t.second);
  }
}

TEST(Scene, ManyDestroyedSteppersLeaveTheOthersSteppingInOrder) {
  std::vector<std::string> journal;
  Scene scene;
  std::vector<GameObject*> objects;
  for (int i = 0; i < 40; ++i) {
    GameObject& o = scene.CreateObject("o");
    Stepper& s = o.AddComponent<Stepper>();
    s.journal = &journal;
    s.label = std::to_string(i);
    objects.push_back(&o);
  }
  scene.Tick(0.02f);
  // Every object but each seventh goes; new objects take the freed slots, so they step among the others.
  std::vector<std::string> expected;
  for (int i = 0; i < 40; ++i)
    if (i % 7 != 0) scene.DestroyImmediate(*objects[size_t(i)]);
  for (int i = 0; i < 5; ++i) {
    Stepper& s = scene.CreateObject("new").AddComponent<Stepper>();
    s.journal = &journal;
    s.label = std::string("new") += char('0' + i);
  }
  scene.Tick(0.02f);  // the new ones start
  journal.clear();
  scene.Tick(0.02f);
  // The steps run in slot order, the order in which the scene lists its objects.
  scene.ForEachObject([&](GameObject& o) {
    if (auto* s = o.GetComponent<Stepper>()) expected.push_back(s->label);
  });
  ASSERT_EQ(expected.size(), 11u);
  EXPECT_NE(expected.back().rfind("new", 0), std::string::npos);  // a new one took a freed slot among them
  EXPECT_EQ(journal, expected);
}

namespace {

/// Journals its memory hints ("3.h0": pass 0 of the component labelled 3) and its frame steps ("3").
struct Hinted : ComponentT<Hinted> {
  std::vector<std::string>* journal = nullptr;
  std::string label;
  void PrefetchStep(int pass) const override { journal->push_back(label + ".h" + std::to_string(pass)); }
  void Update(float) override { journal->push_back(label); }
};

}  // namespace

TEST(Scene, MemoryHintsComePassByPassBeforeTheStepAndOnlyForLiveObjects) {
  std::vector<std::string> journal;
  Scene scene;
  std::vector<GameObject*> objects;
  for (int i = 0; i < 30; ++i) {
    GameObject& o = scene.CreateObject("o");
    Hinted& h = o.AddComponent<Hinted>();
    h.journal = &journal;
    h.label = std::to_string(i);
    o.AddComponent<Stepper>().journal = &journal;  // steps with an empty label, gives no hints
    objects.push_back(&o);
  }
  scene.Tick(0.02f);
  // Few enough to stay in the step list, where their entries are passed over.
  scene.DestroyImmediate(*objects[20]);
  scene.DestroyImmediate(*objects[21]);
  journal.clear();
  scene.Tick(0.02f);

  auto at = [&](const std::string& s) { return std::find(journal.begin(), journal.end(), s) - journal.begin(); };
  for (const std::string gone : {"20", "21"})
    for (const std::string& s : journal) EXPECT_NE(s.substr(0, s.find('.')), gone) << s;
  int hinted = 0;
  for (int i = 0; i < 30; ++i) {
    if (i == 20 || i == 21) continue;
    const std::string label = std::to_string(i);
    const auto step = at(label);
    ASSERT_LT(step, long(journal.size())) << label;
    long previous = -1;
    for (int pass = 0; pass < Component::kPrefetchPasses; ++pass) {
      const auto hint = at(label + ".h" + std::to_string(pass));
      if (hint == long(journal.size())) continue;  // the first components of the list miss some passes
      EXPECT_LT(previous, hint) << label << " pass " << pass;
      EXPECT_LT(hint, step) << label << " pass " << pass;
      previous = hint;
      ++hinted;
    }
  }
  EXPECT_GT(hinted, 2 * 28);  // all but the first few got every pass
}
