// The state fingerprint: what changes it and what does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/units/CombatUnit.h"
#include "platform/core/Scene.h"
#include "tools/autoplay/StateHash.h"

namespace hf {
namespace {

// One unit as a test describes it. The cases fill it by position, so the order of the fields
// matters.
struct Unit {
  std::string id;
  EWarriorType role;
  EPlayerType side;
  Vec3 at;
};

// Builds a new scene on each call and hashes it with `record`, so no unit from an earlier call can
// leak into the result and two calls differ only by their arguments.
uint64_t HashOf(const std::vector<Unit>& units, const std::vector<uint8_t>& record) {
  Scene scene(1);
  GameObject& tpl = scene.CreateTemplate("unit");
  tpl.AddComponent<CombatUnit>().uniqId = "template";  // templates are not units in the game
  for (const Unit& u : units) {
    GameObject& obj = scene.CreateObject(u.id);
    CombatUnit& c = obj.AddComponent<CombatUnit>();
    c.uniqId = u.id;
    c.warriorType = u.role;
    c.playerType = u.side;
    obj.transform.SetPosition(u.at);
  }
  return StateHash(scene, record);
}

TEST(StateHash, EveryPartOfAUnitAndOfTheRecordCounts) {
  const std::vector<uint8_t> record = {1, 2, 3};
  const std::vector<Unit> base = {{"P1", EWarriorType::CrowdPlayer, EPlayerType::Friend, {1, 0, 2}},
                                  {"K1", EWarriorType::CrowdKing, EPlayerType::Friend, {30, 1.5f, 70}}};
  const uint64_t h = HashOf(base, record);
  EXPECT_EQ(HashOf(base, record), h) << "the same state gives the same hash";
  EXPECT_EQ(HashOf({base[1], base[0]}, record), h) << "the order units were made in does not count";

  struct Change {
    const char* what;
    std::vector<Unit> units;
    std::vector<uint8_t> record;
  };
  // Edits the first unit of a copy; `base` stays as it is, so each case departs from the same
  // state.
  auto with = [&](auto edit) {
    std::vector<Unit> u = base;
    edit(u[0]);
    return u;
  };
  // Each case changes one thing against `base` and `record`. The last one appends a zero, so a
  // hash that merely summed the bytes would miss it.
  const Change changes[] = {
      {"id", with([](Unit& u) { u.id = "P2"; }), record},
      {"role", with([](Unit& u) { u.role = EWarriorType::CrowdSword; }), record},
      {"side", with([](Unit& u) { u.side = EPlayerType::Enemy; }), record},
      {"a centimetre", with([](Unit& u) { u.at.x += 0.01f; }), record},
      {"height", with([](Unit& u) { u.at.y += 0.02f; }), record},
      {"a unit fewer", {base[1]}, record},
      {"a record byte", base, {1, 2, 4}},
      {"a record byte more", base, {1, 2, 3, 0}},
  };
  for (const Change& c : changes) EXPECT_NE(HashOf(c.units, c.record), h) << c.what;
  // From x = 1, this step gives 100.1 cm, which rounds back to 100, while the 0.01 step above
  // gives 101.
  EXPECT_EQ(HashOf(with([](Unit& u) { u.at.x += 0.001f; }), record), h) << "below a centimetre is rounded away";
}

}  // namespace
}  // namespace hf
