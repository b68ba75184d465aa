// The ads in the game scene through the director's buttons: the village's video button shows a
// rewarded video that pays when it ends, and every OK on a result counts "warEnd" and asks for an
// interstitial, which the ad controller lets through at most once every 45 seconds.
#include "AdsFixture.h"
#include "game/GameTestContext.h"
#include "game/ads/AdsManager.h"
#include "platform/ads/AdNetworks.h"

namespace hf::test {
namespace {

GameTestOptions WithAds(EAdPolicy policy) {
  GameTestOptions o;
  o.services.adNetworks = MakeAdNetworks(TestAdSettings(policy), TestAdIds());
  o.services.gapOnGameTime = true;  // the 45 seconds on the test's frames
  return o;
}

int StoredCount(const std::string& key) {
  AdsData data;
  (void)SaveFiles::LoadFile(TestDataDir() / "ads.dat", data);
  const int32_t* v = data.dicAds.Find(key);
  return v ? int(*v) : -1;
}

struct AdsInGame : ::testing::Test {
  AdsProcessGuard guard;
};

TEST_F(AdsInGame, TheVideoButtonsVideoPaysWhenItEndsAndNotWhenItIsSkipped) {
  GameTestContext ctx(WithAds(EAdPolicy::Fill));
  CanvasUI& d = ctx.director();
  AdOverlay& overlay = *ctx.parts.services.overlay;
  ctx.Enter(false);
  ctx.Simulate(float(kAdLoadSeconds) + 0.5f);  // every network has its ads

  int32_t gold = d.gameData.gold;
  ctx.Click(d.btVideoCrowd);
  ASSERT_TRUE(overlay.showingFullScreen());
  EXPECT_GT(overlay.rewardedSecondsLeft(), 0);
  ctx.Click(Ref<UiButton>(*overlay.closeButton()));  // "Skip"
  EXPECT_FALSE(overlay.showingFullScreen());
  EXPECT_LT(d.gameData.gold - gold, kVideoReward) << "a skipped video pays nothing (the village's income goes on)";
  EXPECT_TRUE(d.btVideoCrowd->gameObject().activeSelf());

  ctx.Simulate(float(kAdLoadSeconds) + 0.5f);  // the next video is fetched after the close
  ctx.Click(d.btVideoCrowd);
  ASSERT_TRUE(overlay.showingFullScreen());
  // Frame by frame up to the end of the countdown: the frame it ends in pays.
  int payFrames = 0;
  for (int i = 0; i < int(TestAdSettings(EAdPolicy::Fill).rewardedSeconds / kFrame) + 5; ++i) {
    gold = d.gameData.gold;
    const bool running = overlay.rewardedSecondsLeft() > 0;
    ctx.Step();
    if (d.gameData.gold - gold >= kVideoReward) {
      EXPECT_TRUE(running && overlay.rewardedSecondsLeft() == 0) << "paid in the frame the video ends";
      EXPECT_LE(d.gameData.gold - gold, kVideoReward + 1);
      ++payFrames;
    }
  }
  EXPECT_EQ(payFrames, 1);
  EXPECT_EQ(ReadSave().gold, d.gameData.gold) << "the reward is saved at once";
  EXPECT_FALSE(d.btVideoCrowd->gameObject().activeSelf());
  ASSERT_TRUE(overlay.showingFullScreen()) << "the video waits for its close button";
  gold = d.gameData.gold;
  ctx.Click(Ref<UiButton>(*overlay.closeButton()));
  EXPECT_FALSE(overlay.showingFullScreen());
  EXPECT_LT(d.gameData.gold - gold, kVideoReward) << "paid once";
}

TEST_F(AdsInGame, WithoutAVideoAnywhereTheButtonDoesNothing) {
  GameTestContext ctx(WithAds(EAdPolicy::NoFill));
  CanvasUI& d = ctx.director();
  ctx.Enter(false);
  ctx.Simulate(float(kAdLoadSeconds) + 0.5f);
  const int32_t gold = d.gameData.gold;
  ctx.Click(d.btVideoCrowd);
  ctx.Simulate(5);
  EXPECT_FALSE(ctx.parts.services.overlay->showingFullScreen());
  EXPECT_LT(d.gameData.gold - gold, kVideoReward);
  EXPECT_TRUE(d.btVideoCrowd->gameObject().activeSelf());
}

TEST_F(AdsInGame, EveryOkOnAResultCountsWarEndAndAsksForAnInterstitialAtMostEvery45Seconds) {
  GameTestContext ctx(WithAds(EAdPolicy::Fill));
  CanvasUI& d = ctx.director();
  AdOverlay& overlay = *ctx.parts.services.overlay;
  auto okOnResult = [&] {
    ASSERT_TRUE(d.pnlResult->activeSelf());
    ctx.Click(d.btOk);
    EXPECT_EQ(StoredCount("warEnd"), 0) << "counted and saved at once";
  };
  auto closeAd = [&] {
    ASSERT_TRUE(overlay.showingFullScreen());
    ctx.Click(Ref<UiButton>(*overlay.closeButton()));
    ctx.Simulate(float(kAdLoadSeconds) + 0.5f);  // the next interstitial is fetched after the close
  };
  // A war won: OK asks for an interstitial and the primary network has one.
  ctx.StartWar();
  ASSERT_TRUE(ctx.RunUntil([&] { return d.gameStatus == EGameStatus::PLAYING; }, 10));
  for (CombatUnit* u : d.combatUnits.Alive())
    if (u->playerType == EPlayerType::Enemy) u->Damage(1e6f);
  ASSERT_TRUE(ctx.RunUntil([&] { return d.gameStatus == EGameStatus::WIN; }, 10));
  const int shown = overlay.fullScreenShown();
  okOnResult();
  EXPECT_EQ(overlay.fullScreenShown(), shown + 1);
  closeAd();

  // The leader falls in the village soon after: OK counts again, but the gap is not over.
  d.player->Damage(1e6f);
  ASSERT_TRUE(ctx.RunUntil([&] { return d.gameStatus == EGameStatus::CROWDLOST; }, 5));
  okOnResult();
  EXPECT_FALSE(overlay.showingFullScreen());
  EXPECT_EQ(overlay.fullScreenShown(), shown + 1);

  // Once 45 seconds have passed since the last request that went through, the next OK shows one again.
  AdsManager& ads = *ctx.parts.services.adsManager;
  ASSERT_TRUE(ads.dtInterstialTime);
  ASSERT_TRUE(ctx.RunUntil(
      [&] { return SecondsBetween(*ads.dtInterstialTime, ads.clock->Now()) >= kInterstitialGapSeconds; }, 60));
  EXPECT_FALSE(overlay.showingFullScreen());
  d.player->Damage(1e6f);
  ASSERT_TRUE(ctx.RunUntil([&] { return d.gameStatus == EGameStatus::CROWDLOST; }, 5));
  okOnResult();
  EXPECT_EQ(overlay.fullScreenShown(), shown + 2);
}

}  // namespace
}  // namespace hf::test
