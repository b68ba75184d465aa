// The village's panels and purchases: the pause after Play, the buy panel with its prices and warnings,
// the rewarded video, the store buttons, OK after a village defeat, and the war panel after a war.
#include <gtest/gtest.h>

#include "game/GameTestContext.h"
#include "game/director/PointMove.h"
#include "game/props/GoldCoinW.h"
#include "platform/ui/UiText.h"

#include <set>

namespace hf {
namespace {

using test::GameTestContext;

/// A saved game with `gold` and the leader alone, or with `swords` soldiers.
test::GameTestOptions Saved(int gold, int swords = 0) {
  test::GameTestOptions o;
  o.save = test::VillageSave(1, swords, 0);
  o.save->gold = gold;
  return o;
}

size_t SavedFollowers(const GameData& g) {
  size_t n = 0;
  for (const CombatUnitData& u : g.combatUnitDatas) n += u.uniqLeaderId == std::optional<std::string>("P1");
  return n;
}

TEST(VillagePanels, TheWarAndBuyPanelsRefuseForTwoSecondsAfterPlay) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  ctx.Play();
  ctx.Simulate(kFirstPlaySeconds - 0.1f);
  d.ShowPnlWar();
  d.ShowPnlBuySoldier();
  EXPECT_FALSE(d.pnlWar->activeSelf());
  EXPECT_FALSE(d.pnlBuySoldier->activeSelf());
  ctx.Simulate(0.2f);
  d.ShowPnlWar();
  EXPECT_TRUE(d.pnlWar->activeSelf());
  EXPECT_EQ(d.lblWarLevel->text, "Level 1");
  ctx.Click(d.btCloseWar);
  EXPECT_FALSE(d.pnlWar->activeSelf());
  d.ShowPnlBuySoldier();
  EXPECT_TRUE(d.pnlBuySoldier->activeSelf());
  EXPECT_EQ(d.lblGoldCrowdBuyPanel->text, "300");
}

struct PurchaseCase {
  const char* name;
  int gold;
  bool archer;
  bool bought;
};

class Purchase : public ::testing::TestWithParam<PurchaseCase> {};

TEST_P(Purchase, NeedsAtLeastThePrice) {
  const PurchaseCase& c = GetParam();
  GameTestContext ctx(Saved(c.gold));
  CanvasUI& d = ctx.director();
  ctx.Enter(false);
  d.ShowPnlBuySoldier();
  ctx.Click(c.archer ? d.btBuyArcher : d.btBuySoldier);
  const int price = c.archer ? kArcherPrice : kSoldierPrice;
  EXPECT_EQ(d.player->units.size(), c.bought ? 1u : 0u);
  EXPECT_EQ(d.gameData.gold, c.bought ? c.gold - price : c.gold);
  EXPECT_TRUE(d.pnlBuySoldier->activeSelf()) << "the panel stays open for the next purchase";
  if (c.bought) {
    EXPECT_EQ(d.lblGoldCrowd->text, std::to_string(c.gold - price));
    EXPECT_EQ(d.lblGoldCrowdBuyPanel->text, std::to_string(c.gold - price));
    EXPECT_EQ(d.player->units[0]->warriorType, c.archer ? EWarriorType::CrowdArcher : EWarriorType::CrowdSword);
    EXPECT_FALSE(d.lblWarningBuyPanel->gameObject().activeSelf());
  } else {
    EXPECT_TRUE(d.lblWarningBuyPanel->gameObject().activeSelf());
    EXPECT_EQ(d.lblWarningBuyPanel->text, "Not enough gold!");
    EXPECT_NEAR(d.lblWarningBuyPanel->colour.a, 1, 0.01f) << "shown at full opacity, fading from its first frame";
  }
}

INSTANTIATE_TEST_SUITE_P(Prices, Purchase,
                         ::testing::Values(PurchaseCase{"SoldierAtExactlyItsPrice", kSoldierPrice, false, true},
                                           PurchaseCase{"SoldierOneShort", kSoldierPrice - 1, false, false},
                                           PurchaseCase{"ArcherAtExactlyItsPrice", kArcherPrice, true, true},
                                           PurchaseCase{"ArcherOneShort", kArcherPrice - 1, true, false},
                                           PurchaseCase{"ArcherForASoldiersPrice", kSoldierPrice, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VillagePanels, TwoPurchasesSpendBothPricesSaveTwiceAndLandNearTheBuyMarker) {
  const int gold = kSoldierPrice + kArcherPrice + 7;
  GameTestContext ctx(Saved(gold));
  CanvasUI& d = ctx.director();
  ctx.Enter(false);
  d.ShowPnlBuySoldier();
  ctx.Click(d.btBuySoldier);
  GameData saved = test::ReadSave();
  EXPECT_EQ(SavedFollowers(saved), 1u);
  EXPECT_EQ(saved.gold, gold - kSoldierPrice);
  ctx.Click(d.btBuyArcher);
  saved = test::ReadSave();
  EXPECT_EQ(SavedFollowers(saved), 2u);
  EXPECT_EQ(saved.gold, 7);
  EXPECT_EQ(d.gameData.gold, 7);
  const Vec3 p = d.warriorCapsule->transform.position();
  ASSERT_EQ(d.player->units.size(), 2u);
  for (const Ref<CombatUnit>& u : d.player->units) {
    const Vec3 at = u->transform().position();
    EXPECT_LE(std::abs(at.x - p.x), kBuySpread);
    EXPECT_LE(std::abs(at.z - p.z), kBuySpread);
    EXPECT_NEAR(at.y, p.y, 0.1f);
    EXPECT_EQ(u->leader.get(), d.player.get());
  }
  EXPECT_GT(Distance(d.player->units[0]->transform().position(), d.player->units[1]->transform().position()), 0.01f)
      << "each at its own random point";
  ctx.Click(d.btCloseBuySoldier);
  EXPECT_FALSE(d.pnlBuySoldier->activeSelf());
}

TEST(VillagePanels, AWarningFadesOutOverTwoSecondsOfVillageFrames) {
  GameTestContext ctx(Saved(0));
  CanvasUI& d = ctx.director();
  ctx.Enter(false);
  d.ShowPnlBuySoldier();
  ctx.Click(d.btBuySoldier);
  UiText& warning = *d.lblWarningBuyPanel;
  ctx.Simulate(1.0f);
  EXPECT_TRUE(warning.gameObject().activeSelf());
  EXPECT_NEAR(warning.colour.a, 0.5f, 0.03f);
  ctx.Simulate(1.0f);
  EXPECT_FALSE(warning.gameObject().activeSelf());
  EXPECT_GT(warning.colour.a, 0) << "hidden at its last opacity";
}

TEST(VillagePanels, TheRewardedVideoPaysWhenWatchedAndItsButtonReturnsLater) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  ctx.Enter(false);
  ctx.Click(d.btVideoCrowd);  // no ad service: nothing happens
  EXPECT_EQ(d.gameData.gold, 300);
  std::function<void()> reward;
  d.showVideo = [&reward](std::function<void()> step) { reward = std::move(step); };
  ctx.Click(d.btVideoCrowd);
  ASSERT_TRUE(reward) << "the video was asked for";
  EXPECT_EQ(d.gameData.gold, 300) << "nothing is paid before the video is watched";
  reward();
  EXPECT_EQ(d.gameData.gold, 300 + kVideoReward);
  EXPECT_EQ(d.lblGoldCrowd->text, std::to_string(300 + kVideoReward));
  EXPECT_EQ(test::ReadSave().gold, 300 + kVideoReward);
  EXPECT_FALSE(d.btVideoCrowd->gameObject().activeSelf());
  ctx.Simulate(kVideoReturnSeconds - 1);
  EXPECT_FALSE(d.btVideoCrowd->gameObject().activeSelf());
  ctx.Simulate(1.1f);
  EXPECT_TRUE(d.btVideoCrowd->gameObject().activeSelf());
}

TEST(VillagePanels, TheStoreButtonsAskTheStore) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  ctx.Click(d.btShare);  // no store service: nothing happens
  int shares = 0, rates = 0;
  d.onClickShare = [&shares] { ++shares; };
  d.onClickRateUsPanel = [&rates] { ++rates; };
  ctx.Click(d.btShare);
  ctx.Click(d.btRateUsPanel);
  EXPECT_EQ(shares, 1);
  EXPECT_EQ(rates, 1);
}

TEST(VillagePanels, OkAfterAVillageDefeatHandsTheFollowersToANewLeaderWithoutSaving) {
  GameTestContext ctx(Saved(300, 2));
  CanvasUI& d = ctx.director();
  ctx.Enter(false);
  CombatUnit& fallen = *d.player;
  fallen.Damage(1e6f);
  ctx.Step();
  ASSERT_EQ(d.gameStatus, EGameStatus::CROWDLOST);
  ctx.Click(d.btOk);
  EXPECT_EQ(d.gameStatus, EGameStatus::PLAYING);
  EXPECT_FALSE(d.pnlResult->activeSelf());
  CombatUnit& fresh = *d.player;
  EXPECT_NE(&fresh, &fallen);
  EXPECT_EQ(fresh.warriorType, EWarriorType::CrowdPlayer);
  EXPECT_TRUE(fresh.navMeshAgent->enabled) << "unlike the leader of Play, the new one keeps his navigation";
  EXPECT_LT(std::hypot(fresh.transform().position().x - test::kStandInStart.x,
                       fresh.transform().position().z - test::kStandInStart.z), 0.5f);
  ASSERT_EQ(fresh.units.size(), 2u);
  for (const Ref<CombatUnit>& u : fresh.units) EXPECT_EQ(u->leader.get(), &fresh);
  EXPECT_EQ(d.gameData.gold, 300 - 15);
  EXPECT_EQ(test::ReadSave().gold, 300) << "the defeat's penalty is not saved at once";
}

TEST(VillagePanels, TheFirstWarPanelRequestAfterAWarIsSwallowed) {
  GameTestContext ctx(Saved(300, 1));
  CanvasUI& d = ctx.director();
  ctx.StartWar();
  ASSERT_TRUE(ctx.RunUntil([&] { return d.gameStatus == EGameStatus::PLAYING; }, 5));
  for (CombatUnit* u : d.combatUnits.Alive())
    if (u->playerType == EPlayerType::Enemy) u->Damage(1e6f);
  ASSERT_TRUE(ctx.RunUntil([&] { return d.gameStatus == EGameStatus::WIN; }, 10));
  ctx.Click(d.btOk);
  ASSERT_TRUE(d.isCrowdMode);
  EXPECT_EQ(test::ReadSave().warLevel, 2);
  d.ShowPnlWar();
  EXPECT_FALSE(d.pnlWar->activeSelf());
  d.ShowPnlWar();
  EXPECT_TRUE(d.pnlWar->activeSelf());
  EXPECT_EQ(d.lblWarLevel->text, "Level 2");
}

}  // namespace
}  // namespace hf

namespace hf {
namespace {

// ---- Deaths in the village ------------------------------------------------------------------------------

struct KillCase {
  const char* name;
  EPlayerType side;
  bool isStatic;
  bool coin;
};

class VillageKill : public ::testing::TestWithParam<KillCase> {};

TEST_P(VillageKill, OnlyARoamingEnemyDropsACoinOfFifteenToThirtyNineThatLastsTwentySeconds) {
  const KillCase& c = GetParam();
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  ctx.Enter(false);
  std::set<int> worths;
  for (int i = 0; i < 8; ++i) {
    const Vec3 at(float(i) * 3 - 12, 0, 20);
    CombatUnit& u = ctx.Spawn(c.side == EPlayerType::Enemy ? d.undeadInfantryPrefab : d.elfInfantryPrefab, c.side,
                              EWarriorType::CrowdCommander, at, 0, &d.combatUnitsForCrowd);
    u.isStatic = c.isStatic;
    test::Pin(u);
    ctx.Step();
    u.Damage(1e6f);
    ctx.Step();
  }
  std::vector<Ref<GameObject>> coins;
  ctx.scene.ForEachObject([&](GameObject& o) {
    if (GoldCoinW* coin = o.GetComponent<GoldCoinW>(); coin && &o != d.goldCoinW.get() && o.activeInHierarchy()) {
      coins.emplace_back(o);
      worths.insert(coin->gold);
    }
  });
  ASSERT_EQ(coins.size(), c.coin ? 8u : 0u);
  if (!c.coin) return;
  EXPECT_GE(*worths.begin(), kCoinGoldMin);
  EXPECT_LE(*worths.rbegin(), kCoinGoldMax);
  EXPECT_GT(worths.size(), 1u) << "each coin draws its own worth";
  ctx.Simulate(kCoinSeconds - 1);
  for (const Ref<GameObject>& coin : coins) EXPECT_TRUE(coin) << "nobody took it yet";
  ctx.Simulate(1.5f);
  for (const Ref<GameObject>& coin : coins) EXPECT_FALSE(coin) << "gone after its time";
}

INSTANTIATE_TEST_SUITE_P(Fallen, VillageKill,
                         ::testing::Values(KillCase{"RoamingEnemy", EPlayerType::Enemy, false, true},
                                           KillCase{"StaticEnemy", EPlayerType::Enemy, true, false},
                                           KillCase{"Friend", EPlayerType::Friend, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VillageDefeat, ThePenaltyIsTakenOnceWhateverElseFallsMeanwhile) {
  GameTestContext ctx(Saved(300, 1));
  CanvasUI& d = ctx.director();
  ctx.Enter(false);
  CombatUnit& leader = *d.player;
  CombatUnit& follower = *leader.units.at(0);
  leader.Damage(1e6f);
  ctx.Step();
  ASSERT_EQ(d.gameStatus, EGameStatus::CROWDLOST);
  const int32_t after = d.gameData.gold;
  EXPECT_EQ(after, 300 - int32_t(kWarGoldPerLevel / 2));
  follower.Damage(1e6f);
  ctx.Step(3);
  d.Killed(leader);  // a second report of the same fall
  EXPECT_EQ(d.gameData.gold, after);
  EXPECT_TRUE(d.pnlResult->activeSelf());
}

}  // namespace
}  // namespace hf

namespace hf {
namespace {

TEST(VillageWarning, TooLittleManaWarnsOnTheHudAndTheWarningFadesOnlyInVillageFrames) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  ctx.Enter(false);
  CombatUnit& leader = *d.player;
  // Dashes forward and back, each paid, until the mana runs short and the HUD says so.
  bool forward = true;
  ASSERT_TRUE(ctx.RunUntil(
      [&] {
        if (d.lblWarning->gameObject().activeSelf()) return true;
        if (!ctx.Playing(leader, leader.sprintingAnimName) && !ctx.Playing(leader, leader.backAnimName)) {
          ctx.Click(forward ? d.btSprCL : d.btBackCL);
          forward = !forward;
        }
        return false;
      },
      60));
  const float mana = leader.mana;
  EXPECT_LT(mana, 10);
  UiText& warning = *d.lblWarning;
  ASSERT_TRUE(warning.gameObject().activeSelf());
  EXPECT_EQ(warning.text, "Not enough mana!");
  ctx.Click(d.btAtkCL);
  EXPECT_FALSE(ctx.Playing(leader, leader.attackF1AnimName)) << "no spin without the mana";
  EXPECT_GE(leader.mana, mana) << "nothing paid";
  ctx.Simulate(0.5f);
  const float fading = warning.colour.a;
  EXPECT_LT(fading, 0.8f);
  EXPECT_GT(fading, 0.6f);

  ctx.StartWar();
  const float atWar = warning.colour.a;
  ctx.Simulate(1.0f);
  EXPECT_FLOAT_EQ(warning.colour.a, atWar) << "war frames leave the village's warning alone";
  EXPECT_TRUE(warning.gameObject().activeSelf());
}

}  // namespace
}  // namespace hf
