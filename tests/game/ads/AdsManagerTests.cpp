// The ad controller over the three networks: the waterfall, the 45-second gap, the reward step, the
// banner chain, the ids of each store variant, once-per-process initialisation and the main thread.
#include <atomic>
#include <thread>

#include "AdsFixture.h"
#include "platform/core/Log.h"
#include "platform/system/MainThreadDispatcher.h"

namespace hf::test {
namespace {

// Tests change `ids` and the store variant before they call Launch, because the networks and the
// controller take them when they are built. A change made after Launch would not give the running
// scene a new start. Each Launch also builds its own networks, so load and show counts start from
// nothing.
class AdsManagerTest : public ::testing::Test {
 protected:
  std::shared_ptr<AdNetworks> Networks(EAdPolicy policy) { return MakeAdNetworks(TestAdSettings(policy), ids); }
  std::unique_ptr<AdsScene> Launch(EAdPolicy policy = EAdPolicy::Fill) {
    return std::make_unique<AdsScene>(Networks(policy), ids, clock);
  }

  // Declared first, so the process-wide banner flag is cleared before each test body runs, and the
  // store variant a test picked is put back afterwards, even when an assertion ends the test
  // early.
  AdsProcessGuard guard;
  AdIds ids = TestAdIds();
  // Controllers keep a pointer to this clock. As a fixture member it outlives the scenes, which
  // are locals of the test bodies. Frames do not move it; only Advance and Set do.
  ManualLocalClock clock;
};

TEST_F(AdsManagerTest, TheSecondInterstitialWaitsFortyFiveSecondsOnTheLocalClock) {
  struct Case {
    double later;  ///< seconds after the first call, on the local clock
    bool shows;
  };
  // The limit is inclusive: 44.999 s is refused and exactly 45 s passes. With -10 the player has
  // set the device clock back; the difference is below 45, so the call is refused like one that
  // comes too early.
  const Case cases[] = {{44, false}, {44.999, false}, {45, true}, {300, true}, {-10, false}};
  for (const Case& c : cases) {
    auto s = Launch();
    s->LoadAll();
    const LocalDateTime start = clock.Now();
    s->manager().ShowInterstial();  // the first call after start-up always passes
    EXPECT_EQ(s->FullScreenNetwork(), "Primary");
    s->CloseAd();
    // This steps 1.2 s of frames for a 1 s load. The local clock stands still meanwhile, so the
    // gap measured below is exactly `later`.
    s->LoadAll();  // the next primary interstitial is fetched after the close
    ASSERT_TRUE(s->manager().IsLoaded());

    clock.Advance(c.later);
    s->manager().ShowInterstial();
    EXPECT_EQ(s->overlay->showingFullScreen(), c.shows) << c.later << " s later";
    // Only a call that passes moves the stored time. After 45 s it lies 45 s past `start`; after a
    // refusal at 44 s it still equals `start`, a difference of 0.
    EXPECT_EQ(SecondsBetween(start, *s->manager().dtInterstialTime), c.shows ? c.later : 0.0) << c.later << " s later";
    // The clock is shared by all cases, so it goes back to the same starting time before the next
    // scene is built.
    clock.Set(start);
  }
}

TEST_F(AdsManagerTest, ACallThatShowsNothingStillStartsTheGap) {
  auto s = Launch();
  s->manager().ShowInterstial();  // before any network answered: nothing is ready
  EXPECT_FALSE(s->overlay->showingFullScreen());
  ASSERT_TRUE(s->manager().dtInterstialTime);
  const LocalDateTime first = *s->manager().dtInterstialTime;

  s->LoadAll();
  // A refused call must leave the stored time alone. The gap runs from the first call, so 30 s and
  // then 15 s more add up to the 45 needed. Had the refusal restarted it, the last call would see
  // only 15 s and show nothing.
  clock.Advance(30);
  s->manager().ShowInterstial();
  EXPECT_FALSE(s->overlay->showingFullScreen()) << "ads are ready, but the gap is not over";
  EXPECT_EQ(*s->manager().dtInterstialTime, first);

  clock.Advance(15);
  s->manager().ShowInterstial();
  EXPECT_EQ(s->FullScreenNetwork(), "Primary");
}

TEST_F(AdsManagerTest, ThePrimaryInterstitialComesFirstAndTheSecondaryStaysReadyForTheNextCall) {
  auto s = Launch();
  s->LoadAll();
  AdsManager& m = s->manager();
  ASSERT_TRUE(m.IsLoaded());
  ASSERT_TRUE(m.isLoadedInterstitialSecondary);

  m.ShowInterstial();
  EXPECT_EQ(s->FullScreenNetwork(), "Primary");
  // The waterfall ends at the first network that has an ad, so the secondary's is not used up by a
  // call the primary answers.
  EXPECT_TRUE(m.isLoadedInterstitialSecondary);
  s->CloseAd();

  // Only the local clock jumps. Since the close just one frame has run, far less than the 1 s
  // load, so the gap is over while the primary has nothing to show.
  clock.Advance(45);
  m.ShowInterstial();  // the primary's next one is still loading
  EXPECT_EQ(s->FullScreenNetwork(), "Secondary");
  EXPECT_FALSE(m.isLoadedInterstitialSecondary);
  s->CloseAd();
  s->LoadAll();
  EXPECT_TRUE(m.isLoadedInterstitialSecondary) << "a closed secondary interstitial is replaced by a new one";
}

TEST_F(AdsManagerTest, TheTertiaryInterstitialStaysMarkedReadyAndIsAskedForAgain) {
  AdsManager::androidPlatformType = EAndroidPlatformType::MI;  // the primary has no ids and never fills
  ids.secondaryInterstitial = "";                              // the secondary cannot load its interstitial
  auto s = Launch();
  s->LoadAll();
  AdsManager& m = s->manager();
  ASSERT_FALSE(m.IsLoaded());
  ASSERT_FALSE(m.isLoadedInterstitialSecondary);
  ASSERT_TRUE(m.isInterstialTertiaryLoaded);

  m.ShowInterstial();
  EXPECT_EQ(s->FullScreenNetwork(), "Tertiary");
  // Unlike the secondary's flag, which a show clears, this one stays set. The next call that gets
  // this far therefore asks the tertiary again, whether or not it has an ad.
  EXPECT_TRUE(m.isInterstialTertiaryLoaded);
  s->CloseAd();

  // Emptied so that the message looked for at the end can only come from the second show.
  Log::Clear();
  clock.Advance(45);
  m.ShowInterstial();
  s->Step();
  // Both requests count, the failed one too. This tells a controller that asked and got no ad from
  // one that never asked.
  EXPECT_EQ(s->manager().networks->tertiary().showCalls(ids.tertiaryInterstitial), 2);
  EXPECT_TRUE(m.isInterstialTertiaryLoaded);
  // The network does not have the placement again (it is never reloaded): it reports a failed show.
  EXPECT_FALSE(s->overlay->showingFullScreen());
  EXPECT_TRUE(Log::Contains("Error showing Ad Unit t-inter: NOT_READY"));
}

TEST_F(AdsManagerTest, WithoutATertiaryGameIdTheWaterfallStopsAtTheSecondary) {
  AdsManager::androidPlatformType = EAndroidPlatformType::OPPO;
  ids.secondaryInterstitial = "";
  ids.tertiaryGameId = "";
  auto s = Launch();
  s->LoadAll();
  s->manager().ShowInterstial();
  EXPECT_FALSE(s->overlay->showingFullScreen());
  // No ad on screen could also mean a failed show; a count of zero proves that the controller did
  // not ask the network at all.
  EXPECT_EQ(s->manager().networks->tertiary().showCalls(ids.tertiaryInterstitial), 0);
}

TEST_F(AdsManagerTest, APaymentRunsTheNewestRewardActionOnly) {
  auto s = Launch();
  AdsManager& m = s->manager();
  int first = 0, second = 0, raised = 0;
  m.OnRewardedVideo.push_back([&](AdsManager& sender) {
    EXPECT_EQ(&sender, &m);
    ++raised;
  });
  m.ShowVideo([&] { ++first; });  // nothing is loaded yet: nothing shows, the action stays stored
  EXPECT_FALSE(s->overlay->showingFullScreen());
  s->LoadAll();
  EXPECT_EQ(first, 0);

  // There is one slot for the action, and this call overwrites the first. If actions were queued,
  // the payment below would run both and `first` would become 1.
  m.ShowVideo([&] { ++second; });
  EXPECT_EQ(s->FullScreenNetwork(), "Primary");
  // The test video lasts 3 s: after 2 s it is still running, and the further 1.2 s below bring it
  // to 3.2 s, past the end.
  s->Simulate(2);
  EXPECT_EQ(second, 0) << "the primary pays when the video has run to its end";
  s->Simulate(1.2);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(m.actionVideo) << "the action is kept after it ran";
}

TEST_F(AdsManagerTest, EachNetworkPaysAtItsOwnMoment) {
  // The secondary pays when its video's impression is logged; the tertiary when a show of its rewarded
  // placement completes, and not when the player skips it.
  AdsManager::androidPlatformType = EAndroidPlatformType::MI;
  {
    auto s = Launch();
    s->LoadAll();
    int paid = 0;
    s->manager().ShowVideo([&] { ++paid; });
    EXPECT_EQ(s->FullScreenNetwork(), "Secondary");
    EXPECT_FALSE(s->manager().isLoadedVideoSecondary);
    // The payment is not checked in the call that shows the ad but one frame later, long before
    // the 3 s video could have ended.
    s->Step();
    EXPECT_EQ(paid, 1);
    s->CloseAd();  // skipped at once: the payment stands
    s->Step();
    EXPECT_EQ(paid, 1);
  }
  ids.secondaryRewarded = "";
  for (const bool skip : {false, true}) {
    // Makes this launch count as a new process. With the flag left set by the launch before, the
    // creation step would be skipped and the tertiary placements would not be loaded for this
    // controller.
    AdsManager::isBannerForBanner = false;
    auto s = Launch();
    s->LoadAll();
    ASSERT_TRUE(s->manager().isRewardedTertiaryLoaded);
    int paid = 0;
    s->manager().ShowVideo([&] { ++paid; });
    EXPECT_EQ(s->FullScreenNetwork(), "Tertiary");
    // Against a length of 3 s, 1 s leaves the video unfinished, so the close is a skip, while 3.2
    // s lets it complete before the close.
    s->Simulate(skip ? 1 : 3.2);
    s->CloseAd();
    s->Step();
    EXPECT_EQ(paid, skip ? 0 : 1) << (skip ? "skipped" : "watched");
    EXPECT_TRUE(s->manager().isRewardedTertiaryLoaded);
    // The first load belongs to the start. Only a completed show adds a second, so a skip leaves
    // the count at 1.
    EXPECT_EQ(s->manager().networks->tertiary().loadCalls(ids.tertiaryRewarded), skip ? 1 : 2)
        << "a completed rewarded show loads the placement again";
  }
}

TEST_F(AdsManagerTest, ThePrimaryIdsFollowTheStoreVariant) {
  struct Case {
    EAndroidPlatformType variant;
    const char* banner;
    const char* interstitial;
    const char* rewarded;
  };
  // Amazon uses a single id for all three kinds of ad, and MI and OPPO have no primary ids.
  const Case cases[] = {
      {EAndroidPlatformType::Default, "p-default-banner", "p-default-inter", "p-default-reward"},
      {EAndroidPlatformType::SamsungGalaxy, "p-galaxy-banner", "p-galaxy-inter", "p-galaxy-reward"},
      {EAndroidPlatformType::Amazon, "p-amazon", "p-amazon", "p-amazon"},
      {EAndroidPlatformType::MI, "", "", ""},
      {EAndroidPlatformType::OPPO, "", "", ""},
  };
  for (const Case& c : cases) {
    AdsManager::androidPlatformType = c.variant;
    AdsManager::isBannerForBanner = false;
    auto s = Launch();
    AdsManager& m = s->manager();
    const char* name = StoreVariantName(c.variant);
    // The three primary objects are created in every variant, even those without ids, so a null
    // check cannot tell whether the primary network can deliver.
    ASSERT_TRUE(m.bannerView && m.interstitial && m.rewardBasedVideo) << name;
    EXPECT_EQ(m.bannerView->adUnitId(), c.banner) << name;
    EXPECT_EQ(m.interstitial->adUnitId(), c.interstitial) << name;
    EXPECT_EQ(m.rewardBasedVideo->adUnitId(), c.rewarded) << name;
    EXPECT_TRUE(m.bannerView->lastRequest().keywords.empty()) << name;
    EXPECT_TRUE(m.interstitial->lastRequest().keywords.empty()) << name;
    // Only the rewarded request carries the keyword; the banner and interstitial requests go out
    // without any.
    EXPECT_EQ(m.rewardBasedVideo->lastRequest().keywords, std::vector<std::string>{"test-keyword"}) << name;
    // Secondary and tertiary ids are the same in every variant.
    EXPECT_FALSE(m.adViewSecondary) << "no secondary banner before the primary one failed";
    EXPECT_EQ(m.interstitialAdSecondary->placementId(), "s-inter") << name;
    EXPECT_EQ(m.rewardedVideoAdSecondary->placementId(), "s-reward") << name;
  }
}

TEST_F(AdsManagerTest, TheBannerFallsDownTheChainAndWaitsForTheTertiary) {
  {
    auto s = Launch();
    s->LoadAll();
    EXPECT_TRUE(s->HasBanner("Primary"));
    EXPECT_FALSE(s->manager().adViewSecondary) << "a delivered primary banner needs no other";
  }
  AdsManager::androidPlatformType = EAndroidPlatformType::MI;
  {
    AdsManager::isBannerForBanner = false;
    auto s = Launch();
    // Two waits are needed because the chain runs in sequence. The primary banner fails after 1 s,
    // and only then is the secondary's asked for, which takes another 1 s. One wait of 1.2 s would
    // end too early; two give 2.4 s.
    s->LoadAll();
    s->LoadAll();
    EXPECT_FALSE(s->HasBanner("Primary"));
    EXPECT_TRUE(s->HasBanner("Secondary"));
    EXPECT_TRUE(Log::Contains("Banner loaded."));
  }
  ids.secondaryBanner = "";
  // The order matters: the second pass clears the game id in the fixture, and nothing puts it back
  // for a later pass.
  for (const bool tertiary : {true, false}) {
    AdsManager::isBannerForBanner = false;
    if (!tertiary) ids.tertiaryGameId = "";
    auto s = Launch();
    s->LoadAll();
    s->LoadAll();
    EXPECT_FALSE(s->HasBanner("Secondary"));
    EXPECT_TRUE(s->HasBanner("Tertiary") == tertiary);
    EXPECT_EQ(s->manager().bannerWaits(), 0) << "a routine ends once the banner shows; none starts without a game id";
  }
}

TEST_F(AdsManagerTest, ASecondSceneSkipsTheCreationStepButStartsAgain) {
  // Both scenes share these networks and the process flag is not cleared between them, so this is
  // a scene change within one process and the call counts add up over both.
  std::shared_ptr<AdNetworks> networks = Networks(EAdPolicy::Fill);
  std::shared_ptr<PrimaryInterstitial> firstInterstitial;
  {
    AdsScene first(networks, ids, clock);
    first.LoadAll();
    EXPECT_TRUE(first.manager().isInterstialTertiaryLoaded);
    // Holding this pointer keeps the first interstitial alive after its scene is gone. A new
    // object therefore cannot get the same address, and the inequality below really means a new
    // interstitial.
    firstInterstitial = first.manager().interstitial;
  }
  AdsScene second(networks, ids, clock);
  second.LoadAll();
  EXPECT_EQ(networks->tertiary().initializeCalls(), 1);
  EXPECT_EQ(networks->secondary().initializeCalls(), 1);
  EXPECT_EQ(networks->secondary().testDevices(), std::vector<std::string>{"s-device"});
  EXPECT_EQ(networks->tertiary().loadCalls(ids.tertiaryInterstitial), 1);
  // The primary is initialised by every controller's start, the other two networks only by the
  // creation step, hence 2 here against 1 for them.
  EXPECT_EQ(networks->primary().initializeCalls(), 2);
  AdsManager& m = second.manager();
  ASSERT_TRUE(m.interstitial);
  EXPECT_NE(m.interstitial, firstInterstitial);
  EXPECT_TRUE(m.IsLoaded());
  EXPECT_TRUE(m.isLoadedInterstitialSecondary);
  EXPECT_FALSE(m.isInterstialTertiaryLoaded) << "the tertiary placements were loaded for the first scene's controller";
}

TEST_F(AdsManagerTest, CallbacksFromTheWorkerTouchTheControllerOnlyOnTheMainThread) {
  std::shared_ptr<AdNetworks> networks = Networks(EAdPolicy::Fill);
  AdsScene s(networks, ids, clock);
  AdsManager& m = s.manager();
  const auto main = std::this_thread::get_id();
  // Atomic because the handler below writes it on a network's worker while the test thread reads
  // it.
  std::atomic<bool> raisedOnWorker{false};
  m.interstitial->onAdLoaded.Add([&] { raisedOnWorker = std::this_thread::get_id() != main; });

  // The networks' clocks move without a frame: the answers arrive on the workers and wait.
  for (AdNetworkCore* core : {&networks->primary().core(), &networks->secondary().core(), &networks->tertiary().core()})
    core->AdvanceFrameClock(kAdLoadSeconds + 0.1);
  MainThreadDispatcher& dispatcher = *s.scene.GetService<MainThreadDispatcher>();
  // The checks do not wait themselves; they count on the answers having arrived once
  // AdvanceFrameClock returns.
  EXPECT_TRUE(raisedOnWorker);
  EXPECT_GT(dispatcher.queue()->pending(), 0u);
  // The answers are in, but the flags must stay false until the queue is drained. A flag already
  // set here would mean that a worker wrote to the controller directly.
  EXPECT_FALSE(m.isLoadedInterstitialSecondary);
  EXPECT_FALSE(m.isLoadedVideoSecondary);
  EXPECT_FALSE(m.isInterstialTertiaryLoaded);

  // Runs the queued callbacks on the calling thread, here the test's main thread.
  dispatcher.Drain();
  EXPECT_TRUE(m.isLoadedInterstitialSecondary);
  EXPECT_TRUE(m.isLoadedVideoSecondary);
  EXPECT_TRUE(m.isInterstialTertiaryLoaded);
  EXPECT_TRUE(m.isRewardedTertiaryLoaded);
}

TEST_F(AdsManagerTest, NoFillAndOffShowNothingAndSayWhyInTheLog) {
  for (EAdPolicy policy : {EAdPolicy::NoFill, EAdPolicy::Off}) {
    AdsManager::isBannerForBanner = false;
    // Without this, messages left by the first policy would satisfy the log checks of the second.
    Log::Clear();
    auto s = Launch(policy);
    s->LoadAll();
    s->LoadAll();
    int paid = 0;
    s->manager().ShowVideo([&] { ++paid; });
    s->manager().ShowInterstial();
    s->Step();
    EXPECT_FALSE(s->overlay->showingFullScreen()) << AdPolicyName(policy);
    EXPECT_EQ(paid, 0);
    // Matched up to the colon only, so one check serves both policies whatever reason follows.
    EXPECT_TRUE(Log::Contains("Interstitial ad failed to load with error: ")) << AdPolicyName(policy);
    EXPECT_TRUE(Log::Contains("Error loading Ad Unit t-inter: ")) << AdPolicyName(policy);
  }
}

}  // namespace
}  // namespace hf::test
