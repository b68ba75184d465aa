// Game-like components and factories for the content loader tests: a unit, a spawn marker and a
// director, registered the way the game registers its own.
#pragma once

#include <filesystem>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/content/ContentRegistry.h"
#include "platform/content/LoadContext.h"
#include "platform/core/Camera.h"
#include "platform/core/GameObject.h"

namespace hf::test {

enum class ETestRace { Human, Elf, Undead };
enum class ETestRole { CrowdSword, CrowdArcher, CrowdCommander };

/// Stands in for the game's unit: typed fields, clips and references to parts of its template.
struct TestUnit : ComponentT<TestUnit> {
  // These initial values also serve as the file's defaults: MakeUnit passes energy, power and
  // color back in as fallbacks, so a block without "energy" gives 100.
  ETestRace race = ETestRace::Human;
  float energy = 100;
  float power = 10;
  Colour color;
  std::string leaderName;
  std::map<std::string, std::string> animNames;
  std::shared_ptr<const AudioClip> clipDeath, clipSword;
  // The three object pointers do not own what they point to. They stay null unless the block names
  // an object and its reference is resolved.
  GameObject* forCamera = nullptr;
  GameObject* head1 = nullptr;
  GameObject* head2 = nullptr;
  // Called on a copy with a map from originals to their copies. Each pointer found in the map is
  // replaced by its counterpart, so a unit looks at its own anchor and heads, not at the
  // template's. A pointer the map does not hold keeps its value.
  void OnCloned(const CloneMap& map) override {
    // The loop goes over the addresses of the fields, so the assignment changes the fields
    // themselves. A new object reference must be added to this list, or copies will keep pointing
    // into the template.
    for (GameObject** p : {&forCamera, &head1, &head2})
      if (auto it = map.find(*p); it != map.end()) *p = it->second;
  }
};

/// Stands in for the village spawn marker.
struct TestMarker : ComponentT<TestMarker> {
  ETestRole warriorType = ETestRole::CrowdSword;
  bool isStatic = false;
  // Has no default in the file: MakeMarker reads it in a way that reports a missing field.
  std::string uniqId;
};

/// Stands in for the director: references to a template, a group object and a camera.
struct TestDirector : ComponentT<TestDirector> {
  GameObject* elfSpearmanPrefab = nullptr;
  GameObject* undeadCapsules = nullptr;
  Camera* warCamera = nullptr;
  // Counts how often MakeDirector filled this component, so a test can see that its block was
  // handled exactly once.
  int blocksSeen = 0;
};

// Adds the component first and then fills it field by field. Read faults are collected in the
// reader and returned by Finish(), so no read needs its own check.
inline Status MakeUnit(GameObject& obj, const JsonReader& b, LoadContext& ctx) {
  TestUnit& u = obj.AddComponent<TestUnit>();
  // The names listed here are also what the error offers as choices, in this order: "Human, Elf,
  // Undead".
  u.race = b.Enum<ETestRace>("race", {{"Human", ETestRace::Human}, {"Elf", ETestRace::Elf}, {"Undead", ETestRace::Undead}});
  // Float handles the type and the default, then Range checks the limits. Text such as "lots" is
  // reported as a wrong type, since the first fault is the one kept.
  u.energy = b.Range("energy", b.Float("energy", u.energy), 0.0f, 100000.0f);
  u.power = b.Float("power", u.power);
  u.color = b.ColourValue("color", u.color);
  u.leaderName = b.String("leaderName", "");
  // Only names present in the block are stored, keyed by the JSON field. A lookup of an absent one
  // with at() would throw.
  for (const char* key : {"idleAnimName", "runAnimName", "attackAAnimName", "deathAAnimName"})
    if (auto name = b.Find(key)) u.animNames[key] = name->AsString();
  if (auto c = b.Find("clipDeath")) u.clipDeath = ctx.Clip(*c);
  if (auto c = b.Find("clipSword")) u.clipSword = ctx.Clip(*c);
  // The callback holds u by reference, so the component must stay at its address until the
  // reference is resolved. Until then forCamera is null and must not be used.
  if (auto r = b.Find("forCamera")) ctx.ResolveObject(*r, [&u](GameObject& o) { u.forCamera = &o; });
  if (auto r = b.Find("head1")) ctx.ResolveObject(*r, [&u](GameObject& o) { u.head1 = &o; });
  if (auto r = b.Find("head2")) ctx.ResolveObject(*r, [&u](GameObject& o) { u.head2 = &o; });
  // Must come after every read: a field that nobody has asked for by now is reported as unknown,
  // which is how "enrgy" is caught.
  return b.Finish();
}

inline Status MakeMarker(GameObject& obj, const JsonReader& b, LoadContext&) {
  TestMarker& m = obj.AddComponent<TestMarker>();
  m.warriorType = b.Enum<ETestRole>("warriorType", {{"CrowdSword", ETestRole::CrowdSword},
                                                    {"CrowdArcher", ETestRole::CrowdArcher},
                                                    {"CrowdCommander", ETestRole::CrowdCommander}});
  m.isStatic = b.Bool("isStatic", false);
  m.uniqId = b.Name("uniqId");
  return b.Finish();
}

// Child() is used instead of Find(), so the three references are not optional here as they are for
// a unit.
inline Status MakeDirector(GameObject& obj, const JsonReader& b, LoadContext& ctx) {
  TestDirector& d = obj.AddComponent<TestDirector>();
  ++d.blocksSeen;
  ctx.ResolveObject(b.Child("elfSpearmanPrefab"), [&d](GameObject& o) { d.elfSpearmanPrefab = &o; });
  ctx.ResolveObject(b.Child("undeadCapsules"), [&d](GameObject& o) { d.undeadCapsules = &o; });
  // The text "Camera" is the name used in the error when the object exists but lacks the
  // component: object "D" has no Camera.
  ctx.ResolveComponent<Camera>(b.Child("warCamera"), "Camera", [&d](Camera& c) { d.warCamera = &c; });
  return b.Finish();
}

/// The registry the tests load with.
inline const ContentRegistry& TestRegistry() {
  // Built on the first call and shared by every later one. The options hold a pointer to it, which
  // stays valid because a function-local static lives until the program ends.
  static const ContentRegistry registry = [] {
    ContentRegistry r;
    (void)r.Register("CombatUnit", MakeUnit);
    (void)r.Register("CapsuleWarrior", MakeMarker);
    (void)r.Register("Director", MakeDirector);
    (void)r.Register("Failing", [](GameObject&, const JsonReader&, LoadContext&) -> Status {
      // The factory gives only the bare reason. The loader puts the file and the path of the block
      // in front, which the "factory's own error" case checks.
      return Error{"the director is missing"};
    });
    return r;
  }();
  return registry;
}

// Builds the path from the source folder, so tests run from any working directory. It does not
// look whether the file exists; some tests ask for one that does not.
inline std::filesystem::path Fixture(const std::string& name) {
  return std::filesystem::path(HORNFALL_SOURCE_DIR) / "tests/platform/content/fixtures" / name;
}

/// A fresh folder for navigation mesh caches, removed with the object.
struct TempDir {
  std::filesystem::path path;
  // The process id keeps parallel test runs apart and the counter keeps objects within one run
  // apart. With tag "field" in process 4242 the first folder is "hornfall-content-field-4242-0".
  explicit TempDir(const std::string& tag) {
    static int counter = 0;
    path = std::filesystem::temp_directory_path() /
           ("hornfall-content-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a folder from an earlier run may still be there. An old cache in
    // it would make a first load look like a cached one.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    // With an error code remove_all reports failure instead of throwing. An exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace hf::test
