// The village's pick-ups and mission triggers, made from the content's blocks with the game's factories:
// who takes a coin and what it is worth, who takes the helmet and what it does to the record, which
// panel a trigger opens for whom, and how fast coins and helmets spin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameTestContext.h"
#include "game/director/GameContent.h"
#include "game/props/CuoeMission.h"
#include "game/props/GoldCoinW.h"
#include "game/props/Helmet.h"
#include "game/records/SaveFiles.h"
#include "platform/content/ContentRegistry.h"
#include "platform/content/SceneLoader.h"
#include "platform/ui/UiText.h"

namespace hf {
namespace {

using test::GameTestContext;
using test::kFrame;
using test::Pin;

// Picks one of Village's units in the parameter tables, which are built before a Village exists;
// Unit() turns it into the live unit.
enum class Taker { Enemy, Follower, Leader };

// The setting each test builds afresh: a leader with a follower, one enemy far off, and helpers
// that load props, drop coins and put units on them. Members initialise in the order they are
// declared, so ctx has to stay first: the references below are all taken from it, and follower is
// read from the units of the already recruited leader.
struct Village {
  GameTestContext ctx;
  CanvasUI& d;
  CombatUnit& leader;
  CombatUnit& follower;
  CombatUnit& enemy;
  Village()
      : d(ctx.director()),
        leader(ctx.Recruit(1, 0)),
        follower(*leader.units.at(0).get()),
        enemy(ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdSword, {-30, 0, -30}, 0,
                        &d.combatUnitsForCrowd)) {
    // Both start clear of the spots where the tests put their props; the nearest is the trigger at
    // z = 6.
    GameTestContext::Place(leader, Vec3(0));
    GameTestContext::Place(follower, Vec3(0, 0, -3));
    ctx.Step();
  }

  CombatUnit& Unit(Taker t) { return t == Taker::Enemy ? enemy : t == Taker::Follower ? follower : leader; }

  /// Loads scene objects from `json` with the game's factories, as the village content is loaded.
  void Load(const std::string& json) {
    // The registry is local, so options may point to it only for the length of this call. A failed
    // ASSERT leaves Load alone: the calling test is marked as failed but runs on.
    ContentRegistry registry;
    ASSERT_TRUE(RegisterGameComponents(registry, &d).ok());
    ContentLoadOptions options;
    options.registry = &registry;
    options.buildNavigation = false;
    Result<LoadedContent> loaded = LoadSceneText(ctx.scene, json, "test scene", options);
    ASSERT_TRUE(loaded) << loaded.error();
  }

  /// The coins lying in the village.
  std::vector<GoldCoinW*> Coins() {
    // The template d.goldCoinW carries the same component as its copies, so it is left out by
    // address; inactive coins are skipped too.
    std::vector<GoldCoinW*> out;
    ctx.scene.ForEachObject([&](GameObject& o) {
      if (GoldCoinW* c = o.GetComponent<GoldCoinW>(); c && &o != d.goldCoinW.get() && o.activeInHierarchy())
        out.push_back(c);
    });
    return out;
  }

  /// Kills a village enemy at `at`; the director drops its coin there.
  GoldCoinW* DropCoin(Vec3 at) {
    // The foe gets one step in the scene before the blow, and the blow is far above its energy so
    // that it falls at once. The coin is then looked for in the whole village, so this works only
    // while no other coin lies there.
    CombatUnit& foe =
        ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdCommander, at, 0, &d.combatUnitsForCrowd);
    Pin(foe);
    ctx.Step();
    foe.Damage(1e6f);
    ctx.Step();
    const std::vector<GoldCoinW*> coins = Coins();
    if (coins.size() != 1) {
      // The fatal ASSERT macros need a function returning void, so the failure is recorded by hand
      // and the null result makes the caller's own ASSERT stop the test.
      ADD_FAILURE() << coins.size() << " coins after one kill";
      return nullptr;
    }
    return coins.front();
  }

  /// Puts `u` on `at`; the physics sees it arrive at its next fixed step.
  void Onto(CombatUnit& u, Vec3 at) {
    Pin(u, true);
    u.transform().SetPosition(at);
  }
};

// ---- Coins ------------------------------------------------------------------------------------------------

struct CoinCase {
  // Becomes the end of the test's name, so it must be unique in its table and hold only letters,
  // digits or underscores.
  const char* name;
  Taker taker;
  bool takes;
};

class CoinTaker : public ::testing::TestWithParam<CoinCase> {};

// Drops a coin by a kill, puts one unit on it and compares the gold before and after. The enemy
// row shows that the coin stays when the wrong side touches it.
TEST_P(CoinTaker, OnlyAFriendlyUnitCollectsADroppedCoin) {
  const CoinCase& c = GetParam();
  Village v;
  const Vec3 spot(20, 0, 20);
  GoldCoinW* coin = v.DropCoin(spot);
  ASSERT_NE(coin, nullptr);
  // Were the two amounts equal, the gold check below could not tell the director's amount from the
  // default.
  ASSERT_NE(coin->gold, GoldCoinW::kDefaultGold) << "the director sets a dropped coin's worth";
  // Worth and gold are copied while the coin still exists. Once it is collected the coin pointer
  // must not be used; only obj can still be asked, as it turns false when its object is gone.
  const int worth = coin->gold;
  const int32_t before = v.d.gameData.gold;
  const Ref<GameObject> obj(coin->gameObject());
  v.Onto(v.Unit(c.taker), spot);
  v.ctx.Step(3);
  if (c.takes) {
    EXPECT_EQ(v.d.gameData.gold, before + worth);
    EXPECT_EQ(v.d.lblGoldCrowd->text, std::to_string(before + worth));
    EXPECT_FALSE(obj) << "a collected coin goes away";
  } else {
    EXPECT_EQ(v.d.gameData.gold, before);
    EXPECT_TRUE(obj) << "enemies pass a coin by";
  }
}

INSTANTIATE_TEST_SUITE_P(Takers, CoinTaker,
                         ::testing::Values(CoinCase{"Enemy", Taker::Enemy, false},
                                           CoinCase{"Follower", Taker::Follower, true},
                                           CoinCase{"Leader", Taker::Leader, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two waits close in on the lifetime from both sides: the coin is there after 19 s and gone
// after 19 + 1.5 = 20.5 s. The enemy stands on it all the while, so its touch neither takes the
// coin nor cuts its time short.
TEST(Coin, OneLeftToEnemiesLastsItsTwentySeconds) {
  Village v;
  const Vec3 spot(20, 0, 20);
  GoldCoinW* coin = v.DropCoin(spot);
  ASSERT_NE(coin, nullptr);
  const Ref<GameObject> obj(coin->gameObject());
  v.Onto(v.enemy, spot);
  v.ctx.Simulate(19);
  EXPECT_TRUE(obj);
  v.ctx.Simulate(1.5f);
  EXPECT_FALSE(obj);
}

// The friends stand 0.3 to either side of the coin, so both touch it before it has gone. Paying
// each of them would give before + 2 * worth.
TEST(Coin, TwoFriendsArrivingTogetherCollectItOnce) {
  Village v;
  const Vec3 spot(20, 0, 20);
  GoldCoinW* coin = v.DropCoin(spot);
  ASSERT_NE(coin, nullptr);
  const int worth = coin->gold;
  const int32_t before = v.d.gameData.gold;
  v.Onto(v.leader, spot + Vec3(0.3f, 0, 0));
  v.Onto(v.follower, spot - Vec3(0.3f, 0, 0));
  v.ctx.Step(3);
  EXPECT_EQ(v.d.gameData.gold, before + worth);
}

// The block sets no field of GoldCoinW, so gold keeps its default, unlike a coin the director
// drops. The sphere's centre is 0.6 up with radius 0.9, so at ground level it still reaches about
// 0.67 out (the root of 0.81 - 0.36).
TEST(Coin, OnePlacedByHandIsWorthTheDefault) {
  Village v;
  v.Load(R"({"objects": [{"name": "handCoin", "position": [20, 0, 20],
             "components": {"TriggerVolume": {"shape": "sphere", "radius": 0.9, "center": [0, 0.6, 0]},
                            "GoldCoinW": {}}}]})");
  const int32_t before = v.d.gameData.gold;
  v.Onto(v.follower, {20, 0, 20});
  v.ctx.Step(3);
  EXPECT_EQ(v.d.gameData.gold, before + GoldCoinW::kDefaultGold);
  EXPECT_EQ(v.ctx.scene.Find("handCoin"), nullptr);
}

// ---- The helmet -------------------------------------------------------------------------------------------

struct HelmetCase {
  const char* name;
  Taker taker;
  EPlayerType side;  ///< the taker is turned to this side
  bool takes;
};

class HelmetTaker : public ::testing::TestWithParam<HelmetCase> {};

// Taking the helmet needs two things, and each refusing row lacks just one: the follower is
// friendly but no leader, the turned leader leads but is no friend.
TEST_P(HelmetTaker, OnlyTheFriendlyLeaderTakesItWearsItAndTheRecordIsSaved) {
  const HelmetCase& c = GetParam();
  Village v;
  const Vec3 spot(-20, 0, 20);
  GameObject& helmet = v.ctx.scene.Instantiate(*v.d.helmet2Prefab, spot, QuatIdentity());
  helmet.SetActive(true);
  const Ref<GameObject> obj(helmet);
  CombatUnit& taker = v.Unit(c.taker);
  // The side is changed before the move, so the taker already has it when the helmet's trigger
  // meets it.
  taker.playerType = c.side;
  v.Onto(taker, spot);
  v.ctx.Step(3);
  EXPECT_EQ(v.d.gameData.isHelmet2, c.takes);
  EXPECT_EQ(bool(obj), !c.takes);
  // The heads are read on the leader in every row, whoever the taker is: a follower's touch must
  // not change them either.
  EXPECT_EQ(v.leader.head2->activeSelf(), c.takes);
  EXPECT_EQ(v.leader.head1->activeSelf(), !c.takes);
  // A new record starts without the helmet, so true can only have come from the file. The test
  // itself never saves; the pick-up has to.
  GameData saved;
  SaveFiles::Load(saved);
  EXPECT_EQ(saved.isHelmet2, c.takes) << "the won helmet is saved at once";
}

INSTANTIATE_TEST_SUITE_P(Takers, HelmetTaker,
                         ::testing::Values(HelmetCase{"Follower", Taker::Follower, EPlayerType::Friend, false},
                                           HelmetCase{"EnemyLeader", Taker::Leader, EPlayerType::Enemy, false},
                                           HelmetCase{"Leader", Taker::Leader, EPlayerType::Friend, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Mission triggers -------------------------------------------------------------------------------------

struct MissionCase {
  const char* name;
  const char* type;  ///< the trigger's warriorType
  Taker visitor;
  // A pointer to member, since the table is built before there is a CanvasUI; the test applies it
  // to its own director.
  Ref<GameObject> CanvasUI::*opens;  ///< null: nothing opens
};

class Mission : public ::testing::TestWithParam<MissionCase> {};

// Loads a trigger of the row's type, puts the visitor on it and checks both panels, so a trigger
// that opens the wrong one fails as well. For CrowdKing pnlWar must be active and pnlBuySoldier
// not; with a null opens neither pointer matches, so both must stay closed.
TEST_P(Mission, OpensItsPanelForTheLeaderOnly) {
  const MissionCase& c = GetParam();
  Village v;
  v.Load(std::string(R"({"objects": [{"name": "mission", "position": [0, 0, 20],
             "components": {"TriggerVolume": {"shape": "sphere", "radius": 1.5, "center": [0, 1, 0]},
                            "CuoeMission": {"warriorType": ")") +
         c.type + R"("}}}]})");
  v.Onto(v.Unit(c.visitor), {0, 0, 20});
  v.ctx.Step(3);
  for (Ref<GameObject> CanvasUI::*panel : {&CanvasUI::pnlWar, &CanvasUI::pnlBuySoldier})
    EXPECT_EQ((v.d.*panel)->activeSelf(), panel == c.opens) << (v.d.*panel)->name;
}

// The last three rows each change one thing in a case that opens a panel: the type, or who comes.
INSTANTIATE_TEST_SUITE_P(
    Triggers, Mission,
    ::testing::Values(MissionCase{"KingOpensTheWarPanel", "CrowdKing", Taker::Leader, &CanvasUI::pnlWar},
                      MissionCase{"CommanderOpensTheBuyPanel", "CrowdCommander", Taker::Leader, &CanvasUI::pnlBuySoldier},
                      MissionCase{"AnotherTypeOpensNothing", "CrowdSword", Taker::Leader, nullptr},
                      MissionCase{"AFollowerOpensNothing", "CrowdKing", Taker::Follower, nullptr},
                      MissionCase{"AnEnemyOpensNothing", "CrowdCommander", Taker::Enemy, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the leader walks by key presses instead of being set on the spot, so leaving and entering
// again are real moves through the trigger.
TEST(MissionWalk, TheLeaderWalkingInOutAndInAgainAsksForTheWarPanelTwice) {
  Village v;
  v.Load(R"({"objects": [{"name": "missionKing", "position": [0, 0, 6],
             "components": {"TriggerVolume": {"shape": "sphere", "radius": 1.5, "center": [0, 1, 0]},
                            "CuoeMission": {"warriorType": "CrowdKing"}}}]})");
  // The extra step after the release lets the game see the key up before the next walk presses
  // another.
  auto walk = [&](EKey key, float seconds) {
    v.ctx.Key(key, true);
    v.ctx.Simulate(seconds);
    v.ctx.Key(key, false);
    v.ctx.Step();
  };
  walk(EKey::UpArrow, 1.6f);
  ASSERT_TRUE(v.d.pnlWar->activeSelf());
  // The panel must be closed here, or it would still be active at the end and the second entry
  // would prove nothing.
  v.ctx.Click(v.d.btCloseWar);
  ASSERT_FALSE(v.d.pnlWar->activeSelf());
  // Walks back longer than the 1.6 s it took to come in, so that the leader gets out of the
  // sphere.
  walk(EKey::DownArrow, 2.5f);
  EXPECT_FALSE(v.d.pnlWar->activeSelf()) << "walking out opens nothing";
  walk(EKey::UpArrow, 2.5f);
  EXPECT_TRUE(v.d.pnlWar->activeSelf()) << "the trigger fires at every entry";
}

// ---- Spinning ---------------------------------------------------------------------------------------------

struct SpinCase {
  const char* name;
  bool coin;
  float frame;  ///< [s]
};

class Spin : public ::testing::TestWithParam<SpinCase> {};

// Runs one second of frames of the given length and checks two things: how far the prop has
// turned, and that its spin axis still points the same way. Coins spin about their forward axis,
// helmets about their up axis.
TEST_P(Spin, OneSecondTurnsItByItsRateAboutItsOwnAxisAtAnyFrameRate) {
  const SpinCase& c = GetParam();
  Village v;
  // Tilted, so its own axes are not the world's.
  const Quat tilt = AngleAxis(90, kRight) * AngleAxis(30, kForward);
  GameObject& obj = v.ctx.scene.Instantiate(c.coin ? *v.d.goldCoinW : *v.d.helmet2Prefab, {40, 0, 40}, tilt);
  obj.SetActive(true);
  const Vec3 axis = c.coin ? obj.transform.forward() : obj.transform.up();
  // Adding 0.5 rounds to the nearest count; without it a quotient just below 30 would be cut to 29
  // frames.
  const int frames = int(1.0f / c.frame + 0.5f);
  // The scene is ticked directly because the frame length has to vary from row to row.
  for (int i = 0; i < frames; ++i) v.ctx.scene.Tick(c.frame);
  const float rate = c.coin ? GoldCoinW::kSpinDegreesPerSecond : Helmet::kSpinDegreesPerSecond;
  EXPECT_NEAR(AngleBetween(obj.transform.rotation(), tilt), rate, 0.05f);
  // A spin about its own axis leaves that axis in place, while one about some other axis would
  // swing it away.
  const Vec3 after = c.coin ? obj.transform.forward() : obj.transform.up();
  EXPECT_NEAR(Distance(after, axis), 0, 1e-4f) << "it turns about its own axis";
}

// A fixed turn per frame would show here: 144 frames would turn the prop 4.8 times as far as 30.
INSTANTIATE_TEST_SUITE_P(Rates, Spin,
                         ::testing::Values(SpinCase{"CoinAt30", true, 1.0f / 30}, SpinCase{"CoinAt144", true, 1.0f / 144},
                                           SpinCase{"HelmetAt30", false, 1.0f / 30},
                                           SpinCase{"HelmetAt144", false, 1.0f / 144}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hf
