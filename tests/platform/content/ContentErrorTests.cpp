/*
 * Feeds faulty scene and template content to the loaders and checks that the load fails with a
 * message naming the file, the place in it and the fault, while the scene stays as it was. A table
 * of small JSON texts drives one parameterised test, which looks for several fragments in each
 * message. The plain tests after it cover what the table cannot: files on disk, includes, very
 * deep nesting, and the rules for registering component kinds. Game-like kinds such as CombatUnit
 * come from TestRegistry(), and navigation is switched off where it would only cost time.
 */
#include <gtest/gtest.h>

#include "ContentTestKit.h"
#include "platform/audio/AudioMixer.h"
#include "platform/content/SceneLoader.h"
#include "platform/content/TemplateLoader.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavWorld.h"
#include "platform/physics/PhysicsWorld.h"
#include "TestNames.h"

using namespace hf;
using namespace hf::test;

namespace {

// One row of the table: a label that becomes the test's name, the text to load, and the fragments
// its error must contain. The fragments are looked up one by one, so their order and the words
// between them are not checked.
struct BrokenCase {
  const char* label;
  const char* json;
  std::vector<std::string> expected;  ///< every one appears in the message
};

// GoogleTest prints a parameter through this operator when a case fails. Without it the struct
// would be shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const BrokenCase& c) { return os << c.label; }

// Each row carries one fault, so the first error reported is the one expected. Syntax errors are
// placed by line: the doubled comma follows the first \n, hence "broken.json:2:". Faults in
// well-formed JSON are placed by a path with indexes from 0: the second clip of a player is
// ".../clips/1". A field with a bad value has its own name in the path, while an unknown field is
// reported at the block that holds it, so "sped" is reported at ".../NavAgent:".
const BrokenCase kBroken[] = {
    {"syntax", "{\n  \"objects\": [ { \"name\": \"A\",, } ]\n}", {"broken.json:2:", "bad JSON", "syntax error"}},
    {"top level not an object", "[1, 2]", {"broken.json: /:", "expected an object at the top level"}},
    {"unknown top-level field", R"({"object": []})", {"broken.json: /:", "unknown field \"object\""}},
    {"wrong type", R"({"objects": [{"name": "A", "position": "up"}]})",
     {"broken.json: /objects/0/position:", "expected an array of 3 numbers"}},
    {"short vector", R"({"objects": [{"name": "A", "position": [1, 2]}]})",
     {"/objects/0/position:", "found an array of 2"}},
    {"missing name", R"({"objects": [{"position": [0, 0, 0]}]})", {"broken.json: /objects/0/name:", "missing field"}},
    {"empty name", R"({"objects": [{"name": ""}]})", {"/objects/0/name:", "empty string"}},
    {"duplicate member", R"({"objects": [{"name": "A", "name": "B"}]})",
     {"broken.json: /objects/0:", "member \"name\" appears twice"}},
    {"unknown component kind", R"({"objects": [{"name": "A", "components": {"Dragon": {}}}]})",
     {"broken.json: /objects/0/components/Dragon:", "unknown component kind \"Dragon\""}},
    {"unknown object field", R"({"objects": [{"name": "A", "chilren": []}]})",
     {"/objects/0:", "unknown field \"chilren\""}},
    {"misspelt engine field", R"({"objects": [{"name": "A", "components": {"NavAgent": {"sped": 3}}}]})",
     {"/objects/0/components/NavAgent:", "unknown field \"sped\""}},
    {"capsule too short",
     R"({"templates": [{"name": "T", "components": {"CharacterMover": {"radius": 1, "height": 1}}}]})",
     {"/templates/0/components/CharacterMover/height:", "twice its radius"}},
    {"volume out of range", R"({"templates": [{"name": "T", "components": {"AudioSource": {"volume": 3}}}]})",
     {"/templates/0/components/AudioSource/volume:", "must lie from 0 to 1"}},
    {"unknown clip", R"({"templates": [{"name": "T", "components": {"AudioSource": {"clip": "kazoo"}}}]})",
     {"/templates/0/components/AudioSource/clip:", "no clip named \"kazoo\""}},
    {"clip listed twice",
     R"({"templates": [{"name": "T", "components": {"AnimationPlayer": {"clips": [{"name": "Run", "length": 1}, {"name": "Run", "length": 2}]}}}]})",
     {"/components/AnimationPlayer/clips/1/name:", "listed twice"}},
    {"play an unknown clip",
     R"({"templates": [{"name": "T", "components": {"AnimationPlayer": {"clips": [{"name": "Run", "length": 1}], "play": "Fly"}}}]})",
     {"/components/AnimationPlayer/play:", "no clip named \"Fly\""}},
    {"bad trigger shape", R"({"templates": [{"name": "T", "components": {"TriggerVolume": {"shape": "cone"}}}]})",
     {"/components/TriggerVolume/shape:", "unknown value \"cone\"", "box, sphere, capsule"}},
    {"camera keys out of order",
     R"({"objects": [{"name": "C", "components": {"CameraAnimator": {"keys": [{"time": 2, "position": [0,0,0]}, {"time": 1, "position": [0,0,0]}]}}}]})",
     {"/components/CameraAnimator/keys/1/time:", "time order"}},
    {"terrain heights miscounted",
     R"({"objects": [{"name": "G", "components": {"Terrain": {"columns": 2, "rows": 2, "heights": [0, 0, 0]}}}]})",
     {"/components/Terrain/heights:", "expected rows × columns = 4 heights, found 3"}},
    {"terrain height not a number",
     R"({"objects": [{"name": "G", "components": {"Terrain": {"columns": 2, "rows": 2, "heights": [0, 0, "x", 0]}}}]})",
     {"/components/Terrain/heights/2:", "expected a number, found a string"}},
    {"terrain path of one point",
     R"({"objects": [{"name": "G", "components": {"Terrain": {"columns": 2, "rows": 2, "paths": [{"width": 2, "points": [[0, 0]]}]}}}]})",
     {"/components/Terrain/paths/0:", "at least two points"}},
    {"sound heard nowhere",
     R"({"templates": [{"name": "T", "components": {"AudioSource": {"spatial": true, "minDistance": 50, "maxDistance": 20}}}]})",
     {"/templates/0/components/AudioSource/maxDistance:", "beyond minDistance"}},
    {"static geometry in a template", R"({"templates": [{"name": "T", "components": {"StaticBox": {}}}]})",
     {"/templates/0/components/StaticBox:", "not in a template"}},
    {"bad navigation settings", R"({"navigation": {"cellSize": -1}})", {"broken.json: /navigation:", "cellSize"}},
    {"unknown navigation setting", R"({"navigation": {"cellSzie": 0.3}})",
     {"/navigation:", "unknown field \"cellSzie\""}},
    {"game field of the wrong type", R"({"templates": [{"name": "T", "components": {"CombatUnit": {"race": "Elf", "energy": "lots"}}}]})",
     {"/templates/0/components/CombatUnit/energy:", "expected a number, found a string"}},
    {"game field missing", R"({"objects": [{"name": "M", "components": {"CapsuleWarrior": {"warriorType": "CrowdSword"}}}]})",
     {"/objects/0/components/CapsuleWarrior/uniqId:", "missing field"}},
    {"game enum value unknown", R"({"templates": [{"name": "T", "components": {"CombatUnit": {"race": "Dwarf"}}}]})",
     {"/components/CombatUnit/race:", "unknown value \"Dwarf\"", "Human, Elf, Undead"}},
    {"game block misspelt field", R"({"templates": [{"name": "T", "components": {"CombatUnit": {"race": "Elf", "enrgy": 5}}}]})",
     {"/components/CombatUnit:", "unknown field \"enrgy\""}},
    {"reference to nothing",
     R"({"templates": [{"name": "T", "components": {"CombatUnit": {"race": "Elf", "forCamera": "Nope"}}}]})",
     {"/templates/0/components/CombatUnit/forCamera:", "no object named \"Nope\""}},
    {"reference to the wrong kind",
     R"({"objects": [{"name": "D", "components": {"Director": {"elfSpearmanPrefab": "D", "undeadCapsules": "D", "warCamera": "D"}}}]})",
     {"/components/Director/warCamera:", "object \"D\" has no Camera"}},
    {"factory's own error", R"({"objects": [{"name": "A", "components": {"Failing": {}}}]})",
     {"broken.json: /objects/0/components/Failing:", "the director is missing"}},
};

// Needs no set-up of its own; it only ties the name BrokenScene to the BrokenCase parameter for
// TEST_P.
class BrokenScene : public ::testing::TestWithParam<BrokenCase> {};

}  // namespace

// Runs once per row of kBroken. The load must fail, the message must hold every expected fragment,
// and neither objects nor services may remain from the part that was read before the fault.
TEST_P(BrokenScene, IsRejectedNamingFileFieldAndFaultAndLeavesTheSceneAlone) {
  const BrokenCase& c = GetParam();
  Scene scene;
  // One object exists before the load, so the count below catches both leftovers from the file and
  // the loss of what was there already.
  scene.CreateObject("Existing");
  ContentLoadOptions options;
  options.registry = &TestRegistry();
  // The rows test parsing and field checks, so no navigation mesh is wanted. The "navigation"
  // block is still checked with this off, as two rows rely on its errors.
  options.buildNavigation = false;
  Result<LoadedContent> loaded = LoadSceneText(scene, c.json, "broken.json", options);
  // ASSERT rather than EXPECT: the lines below read error(), which only makes sense for a failed
  // load.
  ASSERT_FALSE(loaded.ok());
  for (const std::string& part : c.expected) EXPECT_NE(loaded.error().find(part), std::string::npos) << loaded.error();
  // Nothing of the broken file stays behind.
  EXPECT_EQ(scene.objectCount(), 1u);
  // The scene started without these services. A load that adds one for its content must take it
  // away again on failure, or a second attempt would start from a different scene.
  EXPECT_EQ(scene.GetService<PhysicsWorld>(), nullptr);
  EXPECT_EQ(scene.GetService<NavWorld>(), nullptr);
  EXPECT_EQ(scene.GetService<AudioMixer>(), nullptr);
}

// GoogleTest accepts only letters, digits and underscores in a case name and needs each name to be
// unique. The labels hold spaces and an apostrophe, so CaseName turns them into names; a new row
// needs a label that stays distinct after that.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenScene, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return test::CaseName(info.param.label); });

// Covers errors that need real files: bad syntax, a file that is absent, an include that is absent
// and an include cycle. The four loads share one scene, so the single count at the end shows that
// none of them left an object behind.
TEST(ContentFiles, FileErrorsNameTheFile) {
  Scene scene;
  ContentLoadOptions options;
  options.registry = &TestRegistry();
  options.buildNavigation = false;

  // The message must give the line inside the fixture, here 4, so adding or removing lines above
  // the fault in bad_syntax.json breaks this check.
  Result<LoadedContent> syntax = LoadScene(scene, Fixture("bad_syntax.json"), options);
  ASSERT_FALSE(syntax.ok());
  EXPECT_NE(syntax.error().find("bad_syntax.json:4:"), std::string::npos) << syntax.error();

  Result<LoadedContent> missing = LoadScene(scene, Fixture("nothing_here.json"), options);
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("nothing_here.json"), std::string::npos) << missing.error();

  // The error is placed at the include entry that asked for the file, index 1 being the second
  // entry, and also names the file that could not be found. The reader thus learns both where to
  // fix it and what is absent.
  Result<LoadedContent> include = LoadTemplates(scene, Fixture("missing_include.json"), options);
  ASSERT_FALSE(include.ok());
  EXPECT_NE(include.error().find("missing_include.json: /include/1:"), std::string::npos) << include.error();
  EXPECT_NE(include.error().find("no_such_file.json"), std::string::npos) << include.error();

  // The load starts at cycle_a.json, yet the error belongs to cycle_b.json: the cycle closes at
  // the first include of that file, and that is the entry reported.
  Result<LoadedContent> cycle = LoadTemplates(scene, Fixture("cycle_a.json"), options);
  ASSERT_FALSE(cycle.ok());
  EXPECT_NE(cycle.error().find("cycle_b.json: /include/0:"), std::string::npos) << cycle.error();
  EXPECT_NE(cycle.error().find("includes itself"), std::string::npos) << cycle.error();

  EXPECT_EQ(scene.objectCount(), 0u);
}

// Both halves would exhaust the stack of a loader that recursed without a limit. Nested objects
// must hit a depth limit and give an error, while deep arrays inside a comment must load.
TEST(ContentFiles, DeepNestingIsAnErrorNotACrash) {
  std::string objects;
  // Every pass opens one object and its children array, and the second loop closes the same number
  // with "]}". The two counts must match, or the text fails as bad syntax before the depth limit
  // is reached. The leaf sits inside all 200 levels.
  for (int i = 0; i < 200; ++i) objects += R"({"name": "n", "children": [)";
  objects += R"({"name": "leaf"})";
  for (int i = 0; i < 200; ++i) objects += "]}";
  Scene scene;
  Result<LoadedContent> deepObjects = LoadSceneText(scene, "{\"objects\": [" + objects + "]}", "deep.json");
  ASSERT_FALSE(deepObjects.ok());
  EXPECT_NE(deepObjects.error().find("nest deeper than"), std::string::npos) << deepObjects.error();

  // 100000 nested arrays are valid JSON, so parsing the text and disposing of it both have to cope
  // with that depth.
  const std::string arrays = std::string(100000, '[') + std::string(100000, ']');
  Result<LoadedContent> deepJson = LoadSceneText(scene, "{\"comment\": " + arrays + "}", "deep.json");
  EXPECT_TRUE(deepJson.ok());  // a comment may hold anything
  EXPECT_EQ(scene.objectCount(), 0u);
}

// Template files go through their own entry point, which refuses an "objects" list. The error
// points at the first object, /objects/0, rather than at the file as a whole.
TEST(ContentFiles, TemplateFilesHoldOnlyTemplates) {
  Scene scene;
  Result<LoadedContent> loaded = LoadTemplatesText(scene, R"({"objects": [{"name": "A"}]})", "units.json");
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(loaded.error().find("units.json: /objects/0:"), std::string::npos) << loaded.error();
}

TEST(ContentFiles, UnknownKindsNeedARegistry) {
  // Without the game's registry its kinds are unknown, and the message names the kind.
  Scene scene;
  // The empty braces give default options, which carry no registry. The same fixture loads in the
  // template loader tests, where TestRegistry() is supplied, so the registry alone makes the
  // difference.
  Result<LoadedContent> loaded = LoadTemplates(scene, Fixture("units.json"), {});
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(loaded.error().find("unknown component kind \"CombatUnit\""), std::string::npos) << loaded.error();
}

// A kind can be registered once, under a name that is neither empty nor one of the engine's own,
// and with a factory that is not null. Each refused call breaks exactly one of these rules.
TEST(ContentRegistry, RefusesEngineKindsAndRepeats) {
  ContentRegistry r;
  // This factory is never run here; Register only needs something of the right signature.
  auto noop = [](GameObject&, const JsonReader& b, LoadContext&) { return b.Finish(); };
  EXPECT_TRUE(r.Register("CombatUnit", noop).ok());
  EXPECT_FALSE(r.Register("CombatUnit", noop).ok());
  // NavAgent is a kind the loader builds itself, so a game factory of that name would make the
  // block ambiguous.
  EXPECT_FALSE(r.Register("NavAgent", noop).ok());
  EXPECT_FALSE(r.Register("", noop).ok());
  EXPECT_FALSE(r.Register("Empty", nullptr).ok());
  // Refused calls must leave no trace: of the five attempts only the first shows up in the list.
  EXPECT_EQ(r.Kinds(), std::vector<std::string>{"CombatUnit"});
}
