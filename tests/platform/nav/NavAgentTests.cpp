#include <DetourNavMeshQuery.h>
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/core/Ref.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavTestGeometry.h"
#include "platform/nav/NavWorld.h"

using namespace hf;

namespace {

constexpr float kFrame = 1.0f / 60;

/// The walled ground's mesh, built once for the whole binary.
std::shared_ptr<NavMesh> WalledMesh() {
  static std::shared_ptr<NavMesh> mesh = [] {
    NavBuildSettings s;
    s.tileSize = 32;
    auto r = NavMesh::Build(test::WalledGround(), s);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? std::shared_ptr<NavMesh>(std::move(r).value()) : nullptr;
  }();
  return mesh;
}

float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

/// A scene with a NavWorld on the walled ground, stepped at a fixed frame time.
class NavAgentTest : public ::testing::Test {
 protected:
  explicit NavAgentTest(NavWorldSettings settings = {}) : world(scene.AddService<NavWorld>(settings)) {
    world.SetMesh(WalledMesh());
  }
  NavAgent& Spawn(Vec3 at, float speed = 3.5f) {
    GameObject& obj = scene.CreateObject("unit" + std::to_string(++spawned));
    obj.transform.SetPosition(at);
    NavAgent& a = obj.AddComponent<NavAgent>();
    a.speed = speed;
    return a;
  }
  void Run(float seconds) {
    for (int i = 0, n = int(std::lround(seconds / kFrame)); i < n; ++i) scene.Tick(kFrame);
  }
  /// Runs until `done` holds or `seconds` pass; true if it held.
  template <class F>
  bool RunUntil(float seconds, F done) {
    for (int i = 0, n = int(std::lround(seconds / kFrame)); i < n; ++i) {
      scene.Tick(kFrame);
      if (done()) return true;
    }
    return false;
  }

  /// Two lines of 15 swap sides through each other (beside the wall), then all crowd onto one
  /// point: everyone arrives and nobody ends inside another.
  void SwapLinesThenGather() {
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 30; ++i) {
      const float x = i < 15 ? 3.0f : 18.0f;
      agents.push_back(&Spawn({x, 0, -14.0f + float(i % 15) * 2.0f}));
    }
    for (NavAgent* a : agents) {
      const Vec3 p = a->transform().position();
      ASSERT_TRUE(a->SetDestination({21 - p.x, 0, p.z}));
    }
    Run(12);
    for (NavAgent* a : agents) EXPECT_LT(a->remainingDistance(), 1.5f);
    for (NavAgent* a : agents) ASSERT_TRUE(a->SetDestination({12, 0, 12}));
    Run(12);
    float closest = 1e9f;
    for (size_t i = 0; i < agents.size(); ++i)
      for (size_t j = i + 1; j < agents.size(); ++j)
        closest = std::min(closest, Flat(agents[i]->transform().position(), agents[j]->transform().position()));
    // Two radii of 0.4 apart at rest; the crowd's collision pass leaves a little slack.
    EXPECT_GT(closest, 0.8f * 0.9f);
  }

  Scene scene{7};
  NavWorld& world;
  int spawned = 0;
};

}  // namespace

TEST_F(NavAgentTest, WalksAroundAWallToItsDestinationFacingTheWay) {
  NavAgent& a = Spawn({-10, 0, 0});
  ASSERT_TRUE(a.SetDestination({10, 0, 0}));
  bool faced = false;
  const bool arrived = RunUntil(25, [&] {
    const Vec3 p = a.transform().position();
    EXPECT_FALSE(test::InsideWall(p, 0.2f)) << p.x << "," << p.z;
    const Vec3 v = a.velocity();
    if (glm::length(v) > 2.0f && glm::dot(a.transform().forward(), glm::normalize(v)) > 0.95f) faced = true;
    return Flat(p, {10, 0, 0}) < 0.3f;
  });
  EXPECT_TRUE(arrived) << a.transform().position().x << "," << a.transform().position().z;
  EXPECT_TRUE(faced);
  EXPECT_NEAR(a.transform().position().y, 0, 0.15f);
  EXPECT_LT(a.remainingDistance(), 0.3f);
  // It went round the wall's end, not through it: the trip took longer than the straight 20.
  EXPECT_GT(scene.time(), 2 * std::sqrt(100.0f + 64.0f) / 3.5f);
}

TEST_F(NavAgentTest, SentToItsOwnPositionItStands) {
  NavAgent& a = Spawn({-10, 0, -12});
  ASSERT_TRUE(a.SetDestination({10, 0, -12}));
  Run(1.5f);
  const Vec3 moving = a.transform().position();
  EXPECT_GT(Flat(moving, {-10, 0, -12}), 3.0f);
  ASSERT_TRUE(a.SetDestination(a.transform().position()));
  Run(1.5f);
  const Vec3 stopped = a.transform().position();
  EXPECT_LT(Flat(stopped, moving), 1.5f);  // only the braking distance
  Run(2);
  EXPECT_LT(Flat(a.transform().position(), stopped), 0.02f);
  EXPECT_LT(glm::length(a.velocity()), 0.05f);
  EXPECT_LT(a.remainingDistance(), 0.1f);
}

TEST_F(NavAgentTest, ManyAgentsDoNotEndInsideOneAnother) { SwapLinesThenGather(); }

class NavAgentLargeCrowdTest : public NavAgentTest {
 protected:
  NavAgentLargeCrowdTest() : NavAgentTest(NavWorldSettings{.largeCrowd = 8}) {}
};

// The cheap avoidance of large crowds still keeps them apart and gets them there.
TEST_F(NavAgentLargeCrowdTest, ManyAgentsDoNotEndInsideOneAnother) { SwapLinesThenGather(); }

namespace {

/// Open flat ground 120 x 120, built once for the whole binary.
std::shared_ptr<NavMesh> OpenMesh() {
  static std::shared_ptr<NavMesh> mesh = [] {
    NavBuildSettings s;
    s.tileSize = 48;
    auto r = NavMesh::Build(test::Ground(60, 12), s);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? std::shared_ptr<NavMesh>(std::move(r).value()) : nullptr;
  }();
  return mesh;
}

/// Smallest horizontal distance between any two of `points`, through a grid of `cell`-wide buckets
/// (only pairs closer than `cell` are compared, so it is right for answers below `cell`).
float ClosestPair(const std::vector<Vec3>& points, float cell) {
  std::unordered_map<int64_t, std::vector<size_t>> buckets;
  const auto key = [](int x, int z) { return (int64_t(x) << 32) ^ int64_t(uint32_t(z)); };
  const auto cellOf = [&](float v) { return int(std::floor(v / cell)); };
  for (size_t i = 0; i < points.size(); ++i) buckets[key(cellOf(points[i].x), cellOf(points[i].z))].push_back(i);
  float closest = cell;
  for (size_t i = 0; i < points.size(); ++i) {
    const int cx = cellOf(points[i].x), cz = cellOf(points[i].z);
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        const auto it = buckets.find(key(cx + dx, cz + dz));
        if (it == buckets.end()) continue;
        for (size_t j : it->second)
          if (j > i) closest = std::min(closest, Flat(points[i], points[j]));
      }
  }
  return closest;
}

}  // namespace

// An army of thousands pressing toward one point: each agent keeps off its nearest neighbours, not just
// some of those in range.
TEST(NavAgentArmy, ThousandsPressingTogetherKeepTheirSpacing) {
  Scene scene(11);
  NavWorld& world = scene.AddService<NavWorld>();
  world.SetMesh(OpenMesh());
  constexpr int kSide = 50;  // 2,500 agents, one a metre
  std::vector<NavAgent*> agents;
  for (int i = 0; i < kSide * kSide; ++i) {
    GameObject& obj = scene.CreateObject("u");
    obj.transform.SetPosition({-24.5f + float(i % kSide), 0, -24.5f + float(i / kSide)});
    NavAgent& a = obj.AddComponent<NavAgent>();
    a.speed = 3.5f;
    agents.push_back(&a);
  }
  scene.Tick(kFrame);
  ASSERT_EQ(world.crowdCount(), kSide * kSide);
  for (NavAgent* a : agents) ASSERT_TRUE(a->SetDestination({0, 0, 0}));
  // Half a second in, the ranks press on each other from every side.
  for (int i = 0; i < 30; ++i) scene.Tick(kFrame);
  std::vector<Vec3> at;
  float speed = 0;
  for (NavAgent* a : agents) {
    at.push_back(a->transform().position());
    speed += glm::length(a->velocity()) / float(agents.size());
  }
  // Still pressing in (a crowd standing still would keep any spacing), slowed by the ranks ahead.
  EXPECT_GT(speed, 0.5f);
  // Two radii of 0.4 apart at rest; the crowd's collision pass leaves a little slack.
  EXPECT_GT(ClosestPair(at, 1.0f), 0.8f * 0.9f);
}

TEST_F(NavAgentTest, DestinationOffTheMeshProjectsOntoIt) {
  NavAgent& a = Spawn({-10, 0, 5});
  ASSERT_TRUE(a.SetDestination({-80, 12, 5}));
  EXPECT_NEAR(a.destination().x, -19.3f, 0.4f);  // the edge, kept about an agent radius in
  EXPECT_NEAR(a.destination().y, 0, 1e-4f);
  EXPECT_TRUE(RunUntil(10, [&] { return Flat(a.transform().position(), a.destination()) < 0.3f; }));
}

TEST_F(NavAgentTest, SpeedChangesTakeEffectAtOnce) {
  NavAgent& a = Spawn({-15, 0, -15});
  ASSERT_TRUE(a.SetDestination({-15, 0, 15}));
  Run(2);
  a.speed = 1.0f;
  Run(0.5f);  // brakes to the new top speed within this time
  Vec3 before = a.transform().position();
  Run(1);
  EXPECT_NEAR(Flat(a.transform().position(), before), 1.0f, 0.1f);
  a.speed = 0;
  Run(1);
  before = a.transform().position();
  Run(1);
  EXPECT_LT(Flat(a.transform().position(), before), 0.01f);
}

TEST_F(NavAgentTest, DisabledAgentLetsGoAndRejoinsWhereItIsPut) {
  NavAgent& a = Spawn({-15, 0, -15});
  ASSERT_TRUE(a.SetDestination({-15, 0, 15}));
  Run(1);
  a.enabled = false;
  Run(kFrame);
  EXPECT_FALSE(a.isOnNavMesh());
  EXPECT_FALSE(a.SetDestination({0, 0, 0}));
  // Game code moves the object; the agent does not fight it.
  a.transform().SetPosition({5, 0, -15});
  Run(1);
  EXPECT_EQ(a.transform().position(), Vec3(5, 0, -15));

  a.enabled = true;
  Run(1);
  EXPECT_TRUE(a.isOnNavMesh());
  EXPECT_LT(Flat(a.transform().position(), {5, 0, -15}), 0.05f);  // stands where it was put
  EXPECT_FALSE(a.hasDestination());
  EXPECT_EQ(a.destination(), a.transform().position());
}

TEST_F(NavAgentTest, TeleportedAgentCarriesOnFromItsNewPlace) {
  NavAgent& a = Spawn({-10, 0, 0});
  ASSERT_TRUE(a.SetDestination({10, 0, 0}));
  Run(1);
  // Moved by game code to beside the goal, past the wall.
  a.transform().SetPosition({12, 0, 6});
  Run(kFrame);
  EXPECT_LT(Flat(a.transform().position(), {12, 0, 6}), 0.2f);
  EXPECT_TRUE(RunUntil(4, [&] { return Flat(a.transform().position(), {10, 0, 0}) < 0.3f; }));

  // Small pushes each frame (a dash) are followed too.
  ASSERT_TRUE(a.SetDestination(a.transform().position()));
  Run(0.5f);
  for (int i = 0; i < 30; ++i) {
    a.transform().Translate({0, 0, 5 * kFrame});
    scene.Tick(kFrame);
  }
  EXPECT_GT(a.transform().position().z, 1.5f);
}

TEST_F(NavAgentTest, FarOffTheMeshItWaitsUntilPutBackOnIt) {
  Log::Clear();
  NavAgent& a = Spawn({0, 50, 0});  // high above the field
  Run(0.5f);
  EXPECT_FALSE(a.isOnNavMesh());
  EXPECT_EQ(a.transform().position(), Vec3(0, 50, 0));
  EXPECT_TRUE(Log::Contains("no navigation mesh within reach"));
  // Spawned a little above the ground it drops onto it.
  a.transform().SetPosition({-12, 1.5f, 4});
  Run(kFrame);
  EXPECT_TRUE(a.isOnNavMesh());
  EXPECT_NEAR(a.transform().position().y, 0, 1e-4f);
  // Thrown far off the mesh by game code, it lets go again.
  a.transform().SetPosition({100, 0, 100});
  Run(kFrame);
  EXPECT_FALSE(a.isOnNavMesh());
  EXPECT_EQ(a.transform().position(), Vec3(100, 0, 100));
}

TEST_F(NavAgentTest, ChasesATargetThatMovesEveryFrame) {
  NavAgent& chaser = Spawn({-10, 0, 2}, 4.5f);
  float angle = 0;
  Vec3 target{};
  const bool caught = RunUntil(30, [&] {
    angle += 0.4f * kFrame;
    target = Vec3(8 + 3 * std::cos(angle), 0, 3 * std::sin(angle));
    chaser.SetDestination(target);
    return Flat(chaser.transform().position(), target) < 1.0f;
  });
  EXPECT_TRUE(caught) << chaser.transform().position().x << "," << chaser.transform().position().z;
}

class NavAgentSmallCrowdTest : public NavAgentTest {
 protected:
  NavAgentSmallCrowdTest() : NavAgentTest(NavWorldSettings{.initialCapacity = 4}) {}
};

TEST_F(NavAgentSmallCrowdTest, CrowdGrowsPastItsFirstSizeAndKeepsEveryonesGoal) {
  std::vector<NavAgent*> first;
  for (int i = 0; i < 4; ++i) first.push_back(&Spawn({-15, 0, -15.0f + float(i) * 2}));
  Run(kFrame);
  EXPECT_EQ(world.capacity(), 4);
  for (NavAgent* a : first) ASSERT_TRUE(a->SetDestination(a->transform().position() + Vec3(8, 0, 0)));
  Run(0.5f);

  // One more than fits, then many more, some in a frame of their own.
  std::vector<NavAgent*> more;
  more.push_back(&Spawn({10, 0, -15}));
  Run(kFrame);
  EXPECT_GE(world.capacity(), 5);
  for (int i = 0; i < 40; ++i) more.push_back(&Spawn({10.0f + float(i % 5) * 1.5f, 0, -10.0f + float(i / 5) * 1.5f}));
  Run(kFrame);
  EXPECT_GE(world.capacity(), 45);
  EXPECT_EQ(world.crowdCount(), 45);
  EXPECT_EQ(world.agentCount(), 45);

  for (NavAgent* a : more) ASSERT_TRUE(a->SetDestination(a->transform().position() - Vec3(0, 0, -3)));
  Run(6);
  for (NavAgent* a : first) EXPECT_LT(Flat(a->transform().position(), a->destination()), 0.5f);
  int arrived = 0;
  for (NavAgent* a : more) arrived += Flat(a->transform().position(), a->destination()) < 0.6f;
  EXPECT_GE(arrived, 38);
}

TEST_F(NavAgentTest, TemplatesStayOutAndCopiesJoinWithTheirSettings) {
  GameObject& tpl = scene.CreateTemplate("soldierPrefab");
  NavAgent& t = tpl.AddComponent<NavAgent>();
  t.speed = 4.5f;
  t.radius = 0.5f;
  Run(kFrame);
  EXPECT_EQ(world.agentCount(), 0);

  GameObject& copy = scene.Instantiate(tpl, {-12, 0, 10}, QuatIdentity());
  NavAgent* a = copy.GetComponent<NavAgent>();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->speed, 4.5f);
  EXPECT_EQ(a->radius, 0.5f);
  EXPECT_FALSE(a->hasDestination());
  // Placed after it was made, as spawning code does; it joins where it was placed.
  copy.transform.SetPosition({-14, 0, 12});
  ASSERT_TRUE(a->SetDestination({-14, 0, 16}));
  Run(kFrame);
  EXPECT_EQ(world.agentCount(), 1);
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_LT(Flat(copy.transform.position(), {-14, 0, 12}), 0.1f);
  EXPECT_TRUE(RunUntil(3, [&] { return Flat(copy.transform.position(), {-14, 0, 16}) < 0.3f; }));
  EXPECT_FALSE(t.isOnNavMesh());
}

TEST_F(NavAgentTest, DestroyedAndHiddenAgentsLeaveTheCrowd) {
  GameObject& village = scene.CreateObject("village");
  NavAgent& a = Spawn({-12, 0, 0});
  NavAgent& b = Spawn({-12, 0, 3});
  a.transform().SetParent(&village);
  Run(kFrame);
  EXPECT_EQ(world.crowdCount(), 2);
  village.SetActive(false);
  EXPECT_EQ(world.agentCount(), 1);
  ObjectRef bRef(b.gameObject());
  scene.Destroy(b.gameObject());
  Run(kFrame);
  EXPECT_FALSE(bRef);
  EXPECT_EQ(world.agentCount(), 0);
  EXPECT_EQ(world.crowdCount(), 0);
  village.SetActive(true);
  Run(kFrame);
  EXPECT_EQ(world.crowdCount(), 1);
  EXPECT_TRUE(a.SetDestination({-12, 0, -5}));
  EXPECT_TRUE(RunUntil(3, [&] { return Flat(a.transform().position(), {-12, 0, -5}) < 0.3f; }));
}

TEST(NavAgentWithoutWorld, DoesNothingAndSaysSoOnce) {
  Scene scene;
  Log::Clear();
  GameObject& obj = scene.CreateObject("lonely");
  obj.transform.SetPosition({1, 2, 3});
  NavAgent& a = obj.AddComponent<NavAgent>();
  EXPECT_FALSE(a.SetDestination({5, 0, 5}));
  for (int i = 0; i < 10; ++i) scene.Tick(kFrame);
  EXPECT_EQ(obj.transform.position(), Vec3(1, 2, 3));
  int lines = 0;
  for (const LogLine& l : Log::Lines()) lines += l.text.find("has no NavWorld") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST(NavAgentWithoutMesh, WaitsForTheMeshThenWalks) {
  Scene scene;
  Log::Clear();
  NavWorld& world = scene.AddService<NavWorld>();
  GameObject& obj = scene.CreateObject("early");
  obj.transform.SetPosition({-12, 0, -12});
  NavAgent& a = obj.AddComponent<NavAgent>();
  EXPECT_TRUE(a.SetDestination({-12, 0, -6}));
  for (int i = 0; i < 10; ++i) scene.Tick(kFrame);
  EXPECT_EQ(obj.transform.position(), Vec3(-12, 0, -12));
  int lines = 0;
  for (const LogLine& l : Log::Lines()) lines += l.text.find("wait for a navigation mesh") != std::string::npos;
  EXPECT_EQ(lines, 1);

  world.SetMesh(WalledMesh());
  for (int i = 0; i < 180 && Flat(obj.transform.position(), {-12, 0, -6}) > 0.3f; ++i) scene.Tick(kFrame);
  EXPECT_LT(Flat(obj.transform.position(), {-12, 0, -6}), 0.3f);
}

TEST(NavAgentReplay, SameSetUpWalksTheSameWay) {
  const auto run = [] {
    Scene scene(3);
    NavWorld& world = scene.AddService<NavWorld>();
    world.SetMesh(WalledMesh());
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 12; ++i) {
      GameObject& obj = scene.CreateObject("u");
      obj.transform.SetPosition({-12.0f + float(i % 4), 0, -6.0f + float(i / 4) * 1.2f});
      agents.push_back(&obj.AddComponent<NavAgent>());
    }
    scene.Tick(kFrame);
    for (NavAgent* a : agents) a->SetDestination({12, 0, 0});
    for (int i = 0; i < 240; ++i) scene.Tick(kFrame);
    std::vector<Vec3> out;
    for (NavAgent* a : agents) out.push_back(a->transform().position());
    return out;
  };
  EXPECT_EQ(run(), run());
}

TEST(NavAgentLongPath, WalksAPathOfMorePolygonsThanACorridorHoldsToItsEnd) {
  // A strip 2 wide and 480 long cut in tiles of 16 cells of 0.1: a polygon or more per 1.6 of its length.
  constexpr float kLength = 480;
  TriangleMesh strip;
  strip.vertices = {{0, 0, -1}, {kLength, 0, -1}, {0, 0, 1}, {kLength, 0, 1}};
  strip.indices = {0, 1, 2, 1, 3, 2};
  NavBuildSettings s;
  s.cellSize = 0.1f;
  s.tileSize = 16;
  auto built = NavMesh::Build(strip, s);
  ASSERT_TRUE(built.ok()) << built.error();
  std::shared_ptr<NavMesh> mesh(std::move(built).value());
  const Vec3 start{1, 0, 0}, goal{kLength - 1, 0, 0};

  // The route crosses more polygons than the crowd's corridors and path searches take at once.
  const auto a = mesh->FindNearestPoint(start), b = mesh->FindNearestPoint(goal);
  ASSERT_TRUE(a && b);
  std::vector<dtPolyRef> polys(1024);
  int npolys = 0;
  ASSERT_TRUE(dtStatusSucceed(mesh->detourQuery()->findPath(dtPolyRef(a->polygon), dtPolyRef(b->polygon),
                                                            &a->position.x, &b->position.x, mesh->detourFilter(),
                                                            polys.data(), &npolys, int(polys.size()))));
  ASSERT_GT(npolys, 256);

  Scene scene;
  scene.AddService<NavWorld>().SetMesh(mesh);
  GameObject& obj = scene.CreateObject("walker");
  obj.transform.SetPosition(start);
  NavAgent& agent = obj.AddComponent<NavAgent>();
  agent.speed = 12;
  ASSERT_TRUE(agent.SetDestination(goal));
  // It sets off along the first part of the route, then plans the rest on the way and arrives.
  for (int i = 0; i < 120; ++i) scene.Tick(kFrame);
  EXPECT_GT(obj.transform.position().x, start.x + 10);
  for (int i = 0; i < 60 * 60 && Flat(obj.transform.position(), goal) > 0.3f; ++i) scene.Tick(kFrame);
  EXPECT_LT(Flat(obj.transform.position(), goal), 0.3f);
}
