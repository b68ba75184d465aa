// The opponent searches: the plain scan's rules, and the spatial index that must answer exactly as the
// scan does over random worlds, while units move within frames and the lists change.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "game/director/OpponentIndex.h"
#include "game/director/OpponentSearch.h"
#include "game/units/CombatUnit.h"
#include "platform/core/Scene.h"

namespace hf {
namespace {

/// Units that are nothing but their data, in a scene without services.
class World {
 public:
  explicit World(uint64_t seed = 1) : scene(seed) { index.Attach(list); }
  ~World() { index.Detach(); }

  CombatUnit& Add(EPlayerType side, Vec3 at, EWarriorType role = EWarriorType::Sword, float energy = 100,
                  bool isStatic = false, bool listed = true) {
    GameObject& o = scene.CreateObject(std::string("u").append(std::to_string(count++)));
    o.transform.SetPosition(at);
    CombatUnit& u = o.AddComponent<CombatUnit>();
    u.playerType = side;
    u.warriorType = role;
    u.energy = energy;
    u.isStatic = isStatic;
    if (listed) list.push_back(u);
    return u;
  }

  std::optional<TargetOpponent> Nearest(const CombatUnit& c, bool leaders) { return LinearFindNearest(list, c, leaders); }

  Scene scene;
  UnitList list;
  OpponentIndex index{4.0f};
  int count = 0;
};

TEST(OpponentSearch, OfTwoAtTheSameDistanceTheEarlierInTheListWins) {
  World w;
  CombatUnit& me = w.Add(EPlayerType::Friend, {0, 0, 0});
  CombatUnit& first = w.Add(EPlayerType::Enemy, {3, 0, 0});
  w.Add(EPlayerType::Enemy, {-3, 0, 0});
  w.Add(EPlayerType::Enemy, {0, 0, 3});
  const auto found = w.Nearest(me, false);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->combatUnit, &first);
  EXPECT_FLOAT_EQ(found->distance, 3);
  EXPECT_TRUE(SameAnswer(found, w.index.FindNearest(me, false)));
}

TEST(OpponentSearch, EligibilityRules) {
  World w;
  CombatUnit& sword = w.Add(EPlayerType::Friend, {0, 0, 0}, EWarriorType::Sword);
  CombatUnit& archer = w.Add(EPlayerType::Friend, {0, 0, 0.5f}, EWarriorType::Archer);
  CombatUnit& villageArcher = w.Add(EPlayerType::Friend, {0, 0, 0.5f}, EWarriorType::CrowdArcher);
  w.Add(EPlayerType::Friend, {0, 0, 1}, EWarriorType::Sword);                 // a friend
  w.Add(EPlayerType::Enemy, {0, 0, 1.5f}, EWarriorType::Sword, 0);            // dead
  w.Add(EPlayerType::Enemy, {0, 0, 1.6f}, EWarriorType::Sword, -5);           // dead
  CombatUnit& wall = w.Add(EPlayerType::Enemy, {0, 4, 2}, EWarriorType::CrowdArcher, 100, true);  // static, up high
  CombatUnit& soldier = w.Add(EPlayerType::Enemy, {0, 0, 9}, EWarriorType::Sword);
  CombatUnit& chief = w.Add(EPlayerType::Enemy, {0, 0, 30}, EWarriorType::Leader);

  auto s = w.Nearest(sword, false);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->combatUnit, &soldier) << "a soldier never targets a static unit";
  auto a = w.Nearest(archer, false);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->combatUnit, &wall) << "archers do";
  EXPECT_NEAR(a->distance, std::sqrt(16.0f + 1.5f * 1.5f), 1e-5f) << "height counts";
  EXPECT_EQ(w.Nearest(villageArcher, false)->combatUnit, &wall);
  auto l = w.Nearest(sword, true);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->combatUnit, &chief);
  EXPECT_FALSE(w.Nearest(chief, true).has_value()) << "no friendly leader or player on the other side";
  EXPECT_FALSE(w.Nearest(wall, false).has_value() && w.Nearest(wall, false)->combatUnit == &wall);

  for (CombatUnit* c : {&sword, &archer, &villageArcher, &wall, &soldier, &chief})
    for (bool leaders : {false, true}) EXPECT_TRUE(SameAnswer(w.Nearest(*c, leaders), w.index.FindNearest(*c, leaders)));
}

TEST(OpponentSearch, RadiusIsStrictKeepsListOrderAndHasNoLeaderFilter) {
  World w;
  CombatUnit& me = w.Add(EPlayerType::Friend, {0, 0, 0});
  CombatUnit& far = w.Add(EPlayerType::Enemy, {0, 0, 1.99f});
  w.Add(EPlayerType::Enemy, {2, 0, 0});
  CombatUnit& near = w.Add(EPlayerType::Enemy, {0.5f, 0, 0}, EWarriorType::Leader);
  const auto hits = LinearFindWithin(w.list, me, 2);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].combatUnit, &far);
  EXPECT_EQ(hits[1].combatUnit, &near);
  EXPECT_TRUE(SameAnswer(hits, w.index.FindWithin(me, 2)));
  EXPECT_TRUE(LinearFindWithin(w.list, me, 0).empty());
  EXPECT_TRUE(w.index.FindWithin(me, std::numeric_limits<float>::quiet_NaN()).empty());
}

TEST(OpponentSearch, NothingToFindIsNone) {
  World w;
  CombatUnit& me = w.Add(EPlayerType::Friend, {0, 0, 0});
  EXPECT_FALSE(w.Nearest(me, false).has_value());
  EXPECT_FALSE(w.index.FindNearest(me, false).has_value());
  EXPECT_TRUE(w.index.FindWithin(me, 100).empty());
}

// ---- The index against the scan ---------------------------------------------------------------------------

/// Random worlds with the awkward cases in them: exact ties on a lattice, stacked units, dead and static
/// units, odd sides, far outliers, destroyed units still listed, the same unit listed twice.
class RandomWorld {
 public:
  explicit RandomWorld(uint64_t seed) : w(seed), rng(seed * 7919 + 13) {}

  Vec3 RandomSpot() {
    const int kind = rng.RangeInt(0, 9);
    if (kind <= 3) return {float(rng.RangeInt(-20, 20)), 0, float(rng.RangeInt(-20, 20))};  // a lattice: ties
    if (kind == 4) return {rng.Range(-2000, 2000), rng.Range(-5, 5), rng.Range(-2000, 2000)};
    if (kind == 5 && !w.list.empty()) {
      if (CombatUnit* u = w.list[size_t(rng.RangeInt(0, int(w.list.size()) - 1))]) return u->transform().position();
    }
    return {rng.Range(-60, 60), rng.Range(0, 3), rng.Range(-60, 60)};
  }
  EPlayerType RandomSide() { return rng.RangeInt(0, 19) == 0 ? EPlayerType(5) : EPlayerType(rng.RangeInt(0, 1)); }
  EWarriorType RandomRole() { return EWarriorType(rng.RangeInt(0, 8)); }
  float RandomEnergy() {
    const int k = rng.RangeInt(0, 9);
    return k == 0 ? 0.0f : k == 1 ? -3.0f : rng.Range(1, 150);
  }

  void Populate(int n) {
    for (int i = 0; i < n; ++i)
      units.emplace_back(&w.Add(RandomSide(), RandomSpot(), RandomRole(), RandomEnergy(), rng.RangeInt(0, 9) == 0));
    for (int i = 0; i < n / 20; ++i) w.list.push_back(*units[size_t(rng.RangeInt(0, n - 1))].get());  // listed twice
  }

  /// Moves, re-sides, kills and revives some units; `notify` tells the index as a unit's own step would.
  void Shake(int count, bool notify) {
    for (int i = 0; i < count; ++i) {
      CombatUnit* u = Pick();
      if (!u) continue;
      switch (rng.RangeInt(0, 5)) {
        case 0: u->transform().SetPosition(RandomSpot()); break;
        case 1: u->transform().Translate({rng.Range(-3, 3), 0, rng.Range(-3, 3)}); break;
        case 2: u->playerType = RandomSide(); break;
        case 3: u->warriorType = RandomRole(); break;
        case 4: u->energy = RandomEnergy(); break;
        default: u->isStatic = !u->isStatic; break;
      }
      if (notify) w.index.UnitMoved(*u);
    }
  }

  /// Adds, removes and destroys list entries.
  void Churn(int count) {
    for (int i = 0; i < count; ++i) {
      const int k = rng.RangeInt(0, 9);
      if (k <= 3) {
        units.emplace_back(&w.Add(RandomSide(), RandomSpot(), RandomRole(), RandomEnergy()));
      } else if (k <= 6) {
        if (CombatUnit* u = Pick()) w.list.RemoveFirst(*u);
      } else if (k == 7) {
        if (CombatUnit* u = Pick(); u && !w.scene.inStep()) {
          w.scene.DestroyImmediate(u->gameObject());
        }
      } else if (CombatUnit* u = Pick()) {
        w.list.push_back(*u);
      }
    }
  }

  CombatUnit* Pick() {
    while (!units.empty()) {
      const size_t i = size_t(rng.RangeInt(0, int(units.size()) - 1));
      if (CombatUnit* u = units[i].get()) return u;
      units[i] = units.back();  // destroyed: forget it
      units.pop_back();
    }
    return nullptr;
  }

  /// Compares every kind of search for `queries` random searchers; returns the number of differences.
  int Compare(int queries) {
    int differences = 0;
    const float radii[] = {2.0f, 1.99f, 0.0f, 5.0f, 15.0f, 300.0f, std::numeric_limits<float>::infinity(), -1.0f,
                           std::numeric_limits<float>::quiet_NaN(), 3.0f};
    for (int q = 0; q < queries; ++q) {
      CombatUnit* c = Pick();
      if (!c) return differences;
      const bool leaders = rng.RangeInt(0, 1) == 1;
      const auto lin = LinearFindNearest(w.list, *c, leaders);
      const auto idx = w.index.FindNearest(*c, leaders);
      if (!SameAnswer(lin, idx)) {
        ++differences;
        ADD_FAILURE() << "nearest differs for " << c->gameObject().name << (leaders ? " (leaders)" : "");
      }
      const float r = radii[rng.RangeInt(0, 9)];
      if (!SameAnswer(NearerThan(lin, r), w.index.FindNearest(*c, leaders, r))) {
        ++differences;
        ADD_FAILURE() << "nearest within " << r << " differs for " << c->gameObject().name << (leaders ? " (leaders)" : "");
      }
      if (!SameAnswer(LinearFindWithin(w.list, *c, r), w.index.FindWithin(*c, r))) {
        ++differences;
        ADD_FAILURE() << "radius " << r << " differs for " << c->gameObject().name;
      }
    }
    return differences;
  }

  World w;
  Random rng;
  std::vector<Ref<CombatUnit>> units;
};

TEST(OpponentIndex, AnswersAsTheScanDoesOverRandomWorlds) {
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    RandomWorld r(seed);
    r.Populate(100 + int(seed) * 30);
    for (int round = 0; round < 6; ++round) {
      ASSERT_EQ(r.Compare(60), 0);
      r.Shake(40, false);  // moved between frames: the index must notice on its own
      r.Churn(20);
      if (round == 4) r.w.list.clear();
    }
  }
}

/// Runs a callback inside the scene's frame step, as units' searches run.
struct InFrame : ComponentT<InFrame> {
  std::function<void()> step;
  void Update(float) override {
    if (step) step();
  }
};

TEST(OpponentIndex, AnswersAsTheScanDoesWhileUnitsMoveWithinFramesAndListsChange) {
  for (uint64_t seed = 21; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    RandomWorld r(seed);
    r.Populate(300);
    int differences = 0;
    GameObject& probe = r.w.scene.CreateObject("probe");
    probe.AddComponent<InFrame>().step = [&] {
      differences += r.Compare(15);
      r.Shake(25, true);  // a unit moving itself tells the index
      differences += r.Compare(15);
      r.Churn(8);
      differences += r.Compare(15);
    };
    for (int frame = 0; frame < 20; ++frame) {
      r.w.scene.Tick(1.0f / 60.0f);
      r.Shake(30, false);  // navigation and physics move units between the frames' steps
    }
    EXPECT_EQ(differences, 0);
  }
}

TEST(OpponentIndex, LooksAtASmallPartOfTheList) {
  World w;
  Random rng(5);
  for (int i = 0; i < 4000; ++i)
    w.Add(EPlayerType(i % 2), {rng.Range(0, 300), 0, rng.Range(0, 300)}, i % 11 == 0 ? EWarriorType::Leader : EWarriorType::Sword);
  w.index.ResetStats();
  int searches = 0;
  for (const UnitList::Entry& e : w.list.entries()) {
    if (searches++ == 500) break;
    (void)w.index.FindNearest(*e.unit, false);
  }
  // The scan looks at all 4000 for each search; the index at the few cells around the searcher.
  EXPECT_LT(w.index.stats().examined, uint64_t(500) * 4000 / 20);
}

TEST(OpponentIndex, ANearestSearchWithinADistanceLooksOnlyThatFar) {
  // Two armies 120 apart: an unbounded search walks the cells to the other army, a search within 15
  // stops at the cells 15 away and finds nobody.
  World w;
  for (int i = 0; i < 200; ++i) {
    w.Add(EPlayerType::Friend, {float(i % 20) * 2, 0, float(i / 20) * 2});
    w.Add(EPlayerType::Enemy, {float(i % 20) * 2, 0, 140 + float(i / 20) * 2});
  }
  CombatUnit& me = *w.list[0];
  w.index.ResetStats();
  ASSERT_TRUE(w.index.FindNearest(me, false).has_value());
  const uint64_t unbounded = w.index.stats().cells;
  w.index.ResetStats();
  EXPECT_FALSE(w.index.FindNearest(me, false, 15).has_value());
  EXPECT_LT(w.index.stats().cells * 10, unbounded);
  EXPECT_TRUE(SameAnswer(w.index.FindNearest(me, false, 200), w.index.FindNearest(me, false)));
}

TEST(OpponentIndex, ABoundedSearchSeesAnOpponentJustWithinItsDistanceInEveryDirection) {
  // A wide world (so the grid has many cells and blocks of cells), one searcher and one opponent placed
  // just inside and just outside the bound all around it, from points in the middle and at the edges of
  // cells and blocks: the bounded search answers as the scan does every time.
  World w;
  w.Add(EPlayerType::Friend, {-200, 0, -200});
  w.Add(EPlayerType::Friend, {200, 0, 200});
  CombatUnit& me = w.Add(EPlayerType::Friend, {0, 0, 0});
  CombatUnit& them = w.Add(EPlayerType::Enemy, {1, 0, 1});
  (void)w.index.FindNearest(me, false);  // lays the grid out over the whole world
  const Vec3 centres[] = {{0, 0, 0}, {0.01f, 0, 0.01f}, {3.99f, 0, 31.99f}, {-32.0f, 0, 64.0f}, {17.3f, 0, -45.7f}};
  const float bounds[] = {2, 8, 15, 40};
  int found = 0, checked = 0;
  for (const Vec3 centre : centres) {
    for (const float bound : bounds) {
      for (const float off : {-0.01f, 0.01f}) {
        for (int a = 0; a < 48; ++a) {
          const float angle = float(a) * 7.5f * kDegToRad;
          me.transform().SetPosition(centre);
          them.transform().SetPosition(centre + Vec3(std::cos(angle), 0, std::sin(angle)) * (bound + off));
          const auto expected = NearerThan(w.Nearest(me, false), bound);
          const auto got = w.index.FindNearest(me, false, bound);
          EXPECT_TRUE(SameAnswer(expected, got)) << "from " << centre.x << "," << centre.z << " within " << bound
                                                 << " at " << float(a) * 7.5f << " degrees, " << off << " off";
          found += got.has_value();
          ++checked;
        }
      }
    }
  }
  EXPECT_EQ(found, checked / 2);  // the inner half is found, the outer half is not
}

}  // namespace
}  // namespace hf
