/*
 * Runs the banner, interstitial and rewarded-video waterfalls over three ad networks. Awake sets
 * up the main-thread queue and the tertiary listener, so it has to run before Start, whose ad
 * callbacks are wrapped by OnMain. The banner moves to the next network when a load fails, whereas
 * interstitials and videos are requested from several networks ahead and the choice falls at the
 * show call. Closing a primary or secondary full-screen ad requests its replacement. Rewards meet
 * in RewardStep, and mAlive turns callbacks still queued at destruction into no-ops.
 */
#include "game/ads/AdsManager.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace hf {

// Reads mQueue when the wrapper is made, so Awake must have run first. The returned callable holds
// the queue by shared_ptr and the controller only through a weak flag, so an ad object may keep it
// longer than the controller lives.
template <class... Args, class F>
std::function<void(Args...)> AdsManager::OnMain(F fn) {
  return [queue = mQueue, alive = std::weak_ptr<bool>(mAlive), fn](Args... args) {
    // Arguments are stored by value because the posted call runs after the worker's call has
    // returned: for const std::string& the closure keeps a std::string, where a reference could
    // dangle.
    queue->Post([alive, fn, ... a = std::decay_t<Args>(args)] {
      // Tested when the task runs, not when it is posted, so a controller destroyed in between is
      // never touched. This relies on the controller being destroyed on the main thread too.
      if (alive.lock()) fn(a...);
    });
  };
}

/// The object the tertiary network holds as its listener: it carries each call over to the main thread.
class AdsManager::WorkerListener : public ITertiaryInitializationListener,
                                   public ITertiaryLoadListener,
                                   public ITertiaryShowListener {
 public:
  WorkerListener(AdsManager& owner, std::shared_ptr<MainThreadQueue> queue, std::weak_ptr<bool> alive)
      : mOwner(&owner), mQueue(std::move(queue)), mAlive(std::move(alive)) {}

  void OnInitializationComplete() override { Post([](AdsManager& m) { m.OnInitializationComplete(); }); }
  void OnInitializationFailed(ETertiaryInitializationError error, const std::string& message) override {
    // The copying capture gives the posted call its own message string; the worker's reference
    // need not outlive this function. The overrides below that take a placement do the same.
    Post([=](AdsManager& m) { m.OnInitializationFailed(error, message); });
  }
  void OnTertiaryAdLoaded(const std::string& placement) override {
    Post([=](AdsManager& m) { m.OnTertiaryAdLoaded(placement); });
  }
  void OnTertiaryFailedToLoad(const std::string& placement, ETertiaryLoadError error,
                              const std::string& message) override {
    Post([=](AdsManager& m) { m.OnTertiaryFailedToLoad(placement, error, message); });
  }
  void OnTertiaryShowFailure(const std::string& placement, ETertiaryShowError error,
                             const std::string& message) override {
    Post([=](AdsManager& m) { m.OnTertiaryShowFailure(placement, error, message); });
  }
  void OnTertiaryShowStart(const std::string& placement) override {
    Post([=](AdsManager& m) { m.OnTertiaryShowStart(placement); });
  }
  void OnTertiaryShowClick(const std::string& placement) override {
    Post([=](AdsManager& m) { m.OnTertiaryShowClick(placement); });
  }
  void OnTertiaryShowComplete(const std::string& placement, ETertiaryShowCompletionState state) override {
    Post([=](AdsManager& m) { m.OnTertiaryShowComplete(placement, state); });
  }

 private:
  template <class F>
  void Post(F call) {
    // Copies the members into the closure instead of capturing this, so a queued task does not
    // depend on the listener still existing. The raw owner pointer is dereferenced only after the
    // alive test.
    mQueue->Post([owner = mOwner, alive = mAlive, call] {
      if (alive.lock()) call(*owner);
    });
  }

  AdsManager* mOwner;
  std::shared_ptr<MainThreadQueue> mQueue;
  std::weak_ptr<bool> mAlive;
};

// The tertiary ids are held in their own fields, apart from `ids`. Changing the tertiary entries
// of `ids` afterwards has no effect on the calls made here; set placementId and the three tertiary
// ad fields instead.
AdsManager::AdsManager() {
  const AdIds build = AdIds::FromBuild();
  placementId = build.tertiaryGameId;
  bannerTertiaryAd = build.tertiaryBanner;
  interstialTertiaryAd = build.tertiaryInterstitial;
  rewardedTertiaryAd = build.tertiaryRewarded;
}

// A copy (the controller is never part of a template) keeps the settings, not the ads.
AdsManager::AdsManager(const AdsManager& other)
    : ComponentT(other),
      networks(other.networks),
      ids(other.ids),
      clock(other.clock),
      ownClock(other.ownClock),
      placementId(other.placementId),
      bannerTertiaryAd(other.bannerTertiaryAd),
      interstialTertiaryAd(other.interstialTertiaryAd),
      rewardedTertiaryAd(other.rewardedTertiaryAd) {}

// Expires the weak flags before any member is torn down, so tasks still in the queue skip their
// call.
AdsManager::~AdsManager() { mAlive.reset(); }

// ---- Creation and start ----------------------------------------------------------------------------------

void AdsManager::Awake() {
  Scene& s = scene();
  // The dispatcher is shared through the scene; the first user that finds none adds it.
  MainThreadDispatcher* dispatcher = s.GetService<MainThreadDispatcher>();
  if (!dispatcher) dispatcher = &s.AddService<MainThreadDispatcher>();
  // Queue and listener are made before the early returns below, because Start and later loads need
  // them even when the networks were initialised by an earlier controller.
  mQueue = dispatcher->queue();
  mListener = std::make_shared<WorkerListener>(*this, mQueue, mAlive);
  if (!networks) {
    Log::Warning("ads: the controller has no ad networks; no ad will show");
    return;
  }
  if (isBannerForBanner) return;  // initialised earlier in this process
  // Set only once networks are present, so a controller without them leaves the initialisation to
  // a later one.
  isBannerForBanner = true;
  InitializeAds();
  networks->secondary().Initialize();
  networks->secondary().RegisterTestDevice(ids.secondaryTestDevice);
}

// Public, so it repeats the null test that Awake has already made. Both loads are issued right
// after Initialize; OnInitializationComplete only logs and starts nothing.
void AdsManager::InitializeAds() {
  if (!networks) return;
  networks->tertiary().Initialize(placementId, false, mListener);
  LoadAdInterstialTertiary();
  LoadAdRewardTertiary();
}

// Unlike the guarded part of Awake, this runs for each controller, since the banner, interstitial
// and video objects belong to the controller and not to the process.
void AdsManager::Start() {
  if (!networks) return;
  networks->primary().Initialize([](bool) {});
  RequestBanner();
  LoadInterstitialSecondary();
  LoadRewardedVideoSecondary();
  RequestInterstitial();
  RequestRewardedVideo();
}

// ---- Banner chain ----------------------------------------------------------------------------------------

void AdsManager::RequestBanner() {
  const std::string id = PrimaryIdsFor(androidPlatformType, ids).banner;
  // Unsubscribes before Destroy, so the old view can't report into the handlers of its successor.
  // The indexes follow the order of the Add calls below: 0 loaded, 1 failed, 2 opening, 3 closed.
  if (bannerView) {
    bannerView->onAdLoaded.Remove(mBannerHandlers[0]);
    bannerView->onAdFailedToLoad.Remove(mBannerHandlers[1]);
    bannerView->onAdOpening.Remove(mBannerHandlers[2]);
    bannerView->onAdClosed.Remove(mBannerHandlers[3]);
    bannerView->Destroy();
  }
  bannerView = std::make_shared<PrimaryBannerView>(networks->primary(), id, EPrimaryAdSize::AdaptiveFullWidth,
                                                   EPrimaryAdPosition::Bottom);
  mBannerHandlers = {
      bannerView->onAdLoaded.Add(OnMain<>([this] { HandleOnAdLoaded(); })),
      bannerView->onAdFailedToLoad.Add(
          OnMain<const std::string&>([this](const std::string& e) { HandleOnAdFailedToLoad(e); })),
      bannerView->onAdOpening.Add(OnMain<>([this] { HandleOnAdOpened(); })),
      bannerView->onAdClosed.Add(OnMain<>([this] { HandleOnAdClosed(); })),
  };
  // Loading comes last, once the handlers are attached, so that an early result is not missed.
  bannerView->LoadAd(PrimaryAdRequestBuilder().Build());
}

// Second step of the banner chain, entered from HandleOnAdFailedToLoad. That can happen more than
// once, hence the disposal of an earlier view.
void AdsManager::LoadBannerSecondary() {
  if (adViewSecondary) adViewSecondary->Dispose();
  adViewSecondary =
      std::make_shared<SecondaryBannerView>(networks->secondary(), ids.secondaryBanner, ESecondaryBannerSize::Standard50);
  adViewSecondary->Register(gameObject());
  SecondaryAdCallbacks c;
  c.didLoad = OnMain<>([this] {
    Log::Info("Banner loaded.");
    // Looks at the member again because this runs later from the queue; it shows the view that is
    // current by then.
    if (adViewSecondary) adViewSecondary->ShowAtBottom();
  });
  c.didFailWithError = OnMain<const std::string&>([this](const std::string& error) {
    Log::Info("Banner failed to load with error: ", error);
    // Last step of the chain, taken only when a tertiary game id is set.
    if (!placementId.empty()) ShowBannerWhenReady();
  });
  c.willLogImpression = OnMain<>([] { Log::Info("Banner logged impression."); });
  c.didClick = OnMain<>([] { Log::Info("Banner clicked."); });
  adViewSecondary->SetCallbacks(std::move(c));
  adViewSecondary->Load();
}

// Shows the tertiary banner if it is loaded, otherwise schedules itself again in
// kBannerPollSeconds. There is no limit on the number of tries.
void AdsManager::ShowBannerWhenReady() {
  TertiaryAds::Banner& banner = networks->tertiary().banner();
  if (banner.isLoaded()) {
    banner.SetPosition(ETertiaryBannerPosition::BottomCenter);
    banner.Show(bannerTertiaryAd);
    return;
  }
  // Raised while a retry is pending and lowered when it fires. One routine waiting through many
  // polls therefore counts as 1, and two secondary failures in a row can make it 2.
  ++mBannerWaits;
  std::weak_ptr<bool> alive = mAlive;
  scene().Invoke(
      kBannerPollSeconds,
      [this, alive] {
        // The flag is tested before `this` is used, as the delayed call may fire after the
        // controller is gone.
        if (!alive.lock()) return;
        --mBannerWaits;
        ShowBannerWhenReady();
      },
      gameObject().id());
}

// ---- Interstitials ---------------------------------------------------------------------------------------

void AdsManager::RequestInterstitial() {
  const std::string id = PrimaryIdsFor(androidPlatformType, ids).interstitial;
  // Same order as for the banner: unsubscribe by index, destroy, then build, subscribe and load
  // the new ad.
  if (interstitial) {
    interstitial->onAdLoaded.Remove(mInterstitialHandlers[0]);
    interstitial->onAdFailedToLoad.Remove(mInterstitialHandlers[1]);
    interstitial->onAdOpening.Remove(mInterstitialHandlers[2]);
    interstitial->onAdClosed.Remove(mInterstitialHandlers[3]);
    interstitial->Destroy();
  }
  interstitial = std::make_shared<PrimaryInterstitial>(networks->primary(), id);
  mInterstitialHandlers = {
      interstitial->onAdLoaded.Add(OnMain<>([this] { HandleOnAdLoadedI(); })),
      interstitial->onAdFailedToLoad.Add(
          OnMain<const std::string&>([this](const std::string& e) { HandleOnAdFailedToLoadI(e); })),
      interstitial->onAdOpening.Add(OnMain<>([this] { HandleOnAdOpenedI(); })),
      interstitial->onAdClosed.Add(OnMain<>([this] { HandleOnAdClosedI(); })),
  };
  interstitial->LoadAd(PrimaryAdRequestBuilder().Build());
}

void AdsManager::LoadInterstitialSecondary() {
  interstitialAdSecondary = std::make_shared<SecondaryInterstitial>(networks->secondary(), ids.secondaryInterstitial);
  interstitialAdSecondary->Register(gameObject());
  SecondaryAdCallbacks c;
  c.didLoad = OnMain<>([this] {
    Log::Info("Interstitial ad loaded.");
    // Marks the ad as ready for ShowInterstial, which clears the flag again when it uses the ad.
    isLoadedInterstitialSecondary = true;
  });
  c.didFailWithError = OnMain<const std::string&>(
      [](const std::string& error) { Log::Info("Interstitial ad failed to load with error: ", error); });
  c.willLogImpression = OnMain<>([] { Log::Info("Interstitial ad logged impression."); });
  c.didClick = OnMain<>([] { Log::Info("Interstitial ad clicked."); });
  c.didClose = OnMain<>([this] {
    Log::Info("Interstitial ad did close.");
    // A closed ad is spent, so it is disposed of and a fresh one loaded. Replacing the object here
    // is possible because the callback runs from the queue, not inside the ad's own call.
    if (interstitialAdSecondary) {
      interstitialAdSecondary->Dispose();
      LoadInterstitialSecondary();
    }
  });
  interstitialAdSecondary->SetCallbacks(std::move(c));
  interstitialAdSecondary->Load();
}

void AdsManager::LoadAdInterstialTertiary() {
  Log::Info("Loading Ad: ", interstialTertiaryAd);
  networks->tertiary().Load(interstialTertiaryAd, mListener);
}

void AdsManager::ShowInterstial() {
  const LocalDateTime now = clock->Now();
  // With the last pass at 10:00:00, a call at 10:00:44 returns and leaves the stamp alone, while
  // one at 10:00:45 goes on, since 45 is not below 45. The first call has no stamp and always
  // passes.
  if (dtInterstialTime && SecondsBetween(*dtInterstialTime, now) < kInterstitialGapSeconds) return;
  dtInterstialTime = now;  // the gap counts from this call, whether or not an ad shows
  if (!networks) return;
  if (interstitial && interstitial->IsLoaded()) {
    interstitial->Show();
  } else if (isLoadedInterstitialSecondary) {
    if (interstitialAdSecondary) interstitialAdSecondary->Show();
    // Cleared at the show so the next call doesn't pick the same ad; didLoad of the replacement
    // sets it again.
    isLoadedInterstitialSecondary = false;
  } else if (!placementId.empty() && isInterstialTertiaryLoaded) {
    networks->tertiary().Show(interstialTertiaryAd);  // the flag stays set
  }
}

// Goes straight to the tertiary network: it neither checks nor updates the 45-second gap, and it
// doesn't look at the loaded flag.
void AdsManager::ShowAdInterstialTertiary() {
  Log::Info("Showing Ad: ", interstialTertiaryAd);
  if (networks) networks->tertiary().Show(interstialTertiaryAd, mListener);
}

// False does not mean that ShowInterstial has nothing to show, as a secondary or tertiary ad may
// still be ready.
bool AdsManager::IsLoaded() const { return interstitial && interstitial->IsLoaded(); }

// ---- Rewarded videos -------------------------------------------------------------------------------------

PrimaryAdRequest AdsManager::CreateAdRequest() const { return PrimaryAdRequestBuilder().AddKeyword(ids.keyword).Build(); }

void AdsManager::RequestRewardedVideo() {
  const std::string id = PrimaryIdsFor(androidPlatformType, ids).rewarded;
  if (rewardBasedVideo) {
    rewardBasedVideo->onAdLoaded.Remove(mRewardedHandlers[0]);
    rewardBasedVideo->onAdFailedToLoad.Remove(mRewardedHandlers[1]);
    rewardBasedVideo->onAdOpening.Remove(mRewardedHandlers[2]);
    rewardBasedVideo->onAdClosed.Remove(mRewardedHandlers[3]);
    rewardBasedVideo->onUserEarnedReward.Remove(mRewardedHandlers[5]);
    // This ad has no Destroy call here; the controller just lets go of its reference after
    // unsubscribing.
    rewardBasedVideo.reset();
  }
  rewardBasedVideo = std::make_shared<PrimaryRewardedAd>(networks->primary(), id);
  mRewardedHandlers = {
      rewardBasedVideo->onAdLoaded.Add(OnMain<>([this] { HandleRewardBasedVideoLoadedR(); })),
      rewardBasedVideo->onAdFailedToLoad.Add(
          OnMain<const std::string&>([this](const std::string& e) { HandleRewardBasedVideoFailedToLoadR(e); })),
      rewardBasedVideo->onAdOpening.Add(OnMain<>([this] { HandleRewardBasedVideoOpenedR(); })),
      rewardBasedVideo->onAdClosed.Add(OnMain<>([this] { HandleRewardBasedVideoClosedR(); })),
      rewardBasedVideo->onAdFailedToShow.Add(
          OnMain<const std::string&>([this](const std::string& e) { RewardBasedVideo_OnAdFailedToShow(e); })),
      rewardBasedVideo->onUserEarnedReward.Add(
          OnMain<const PrimaryReward&>([this](const PrimaryReward& r) { RewardBasedVideo_OnUserEarnedReward(r); })),
  };
  // The only request that carries the keyword; banner and interstitial use a plain one.
  rewardBasedVideo->LoadAd(CreateAdRequest());
}

void AdsManager::LoadRewardedVideoSecondary() {
  rewardedVideoAdSecondary = std::make_shared<SecondaryRewardedVideo>(networks->secondary(), ids.secondaryRewarded);
  rewardedVideoAdSecondary->Register(gameObject());
  SecondaryAdCallbacks c;
  c.didLoad = OnMain<>([this] {
    Log::Info("RewardedVideo ad loaded.");
    isLoadedVideoSecondary = true;
  });
  c.didFailWithError = OnMain<const std::string&>(
      [](const std::string& error) { Log::Info("RewardedVideo ad failed to load with error: ", error); });
  c.willLogImpression = OnMain<>([this] {
    Log::Info("RewardedVideo ad logged impression.");
    // The secondary network's reward is paid on the impression; didClose below only replaces the
    // ad.
    RewardStep();
  });
  c.didClick = OnMain<>([] { Log::Info("RewardedVideo ad clicked."); });
  c.didClose = OnMain<>([this] {
    Log::Info("Rewarded video ad did close.");
    if (rewardedVideoAdSecondary) {
      rewardedVideoAdSecondary->Dispose();
      LoadRewardedVideoSecondary();
    }
  });
  rewardedVideoAdSecondary->SetCallbacks(std::move(c));
  rewardedVideoAdSecondary->Load();
}

void AdsManager::LoadAdRewardTertiary() {
  Log::Info("Loading Ad: ", rewardedTertiaryAd);
  networks->tertiary().Load(rewardedTertiaryAd, mListener);
}

void AdsManager::ShowVideo(std::function<void()> action) {
  // Stored before any check, so it stays even if no video can be shown. If ShowVideo(A) finds
  // nothing ready and ShowVideo(B) then pays, only B runs.
  actionVideo = std::move(action);  // the newest action replaces any earlier one
  if (!networks) return;
  if (rewardBasedVideo && rewardBasedVideo->IsLoaded()) {
    rewardBasedVideo->Show();
  } else if (isLoadedVideoSecondary) {
    if (rewardedVideoAdSecondary) rewardedVideoAdSecondary->Show();
    isLoadedVideoSecondary = false;
  } else if (!placementId.empty() && isRewardedTertiaryLoaded) {
    networks->tertiary().Show(rewardedTertiaryAd);  // the flag stays set
  }
}

void AdsManager::ShowAdRewardTertiary() {
  // Passing mListener brings the completion back to OnTertiaryShowComplete. No action is taken
  // here, so a payment runs whichever one ShowVideo stored last.
  if (networks) networks->tertiary().Show(rewardedTertiaryAd, mListener);
}

void AdsManager::RewardStep() {
  if (actionVideo) actionVideo();  // kept: a later payment runs it again unless a newer one replaced it
  // Iterates over a copy, so a handler may add or remove entries in OnRewardedVideo without
  // invalidating the loop. Such changes take effect from the next reward.
  const auto handlers = OnRewardedVideo;
  for (const auto& h : handlers)
    if (h) h(*this);
}

// ---- Primary handlers ------------------------------------------------------------------------------------

void AdsManager::HandleOnAdLoaded() { Log::Info("HandleAdLoaded event received"); }
void AdsManager::HandleOnAdFailedToLoad(const std::string& error) {
  (void)error;
  // The error text is not used: whatever the reason, the banner falls through to the secondary
  // network.
  LoadBannerSecondary();
}
void AdsManager::HandleOnAdOpened() { Log::Info("HandleAdOpened event received"); }
void AdsManager::HandleOnAdClosed() { Log::Info("HandleAdClosed event received"); }
void AdsManager::HandleOnAdLoadedI() { Log::Info("HandleAdLoaded event received"); }
void AdsManager::HandleOnAdFailedToLoadI(const std::string& error) { (void)error; }
void AdsManager::HandleOnAdOpenedI() { Log::Info("HandleAdOpened event received"); }
void AdsManager::HandleOnAdClosedI() {
  Log::Info("HandleAdClosed event received");
  // Requests the next interstitial, which destroys the one just closed. That works because OnMain
  // has already moved this call out of the ad's event.
  RequestInterstitial();
}
void AdsManager::HandleRewardBasedVideoLoadedR() { Log::Info("HandleRewardBasedVideoLoaded event received"); }
void AdsManager::HandleRewardBasedVideoFailedToLoadR(const std::string& error) { (void)error; }
void AdsManager::HandleRewardBasedVideoOpenedR() { Log::Info("HandleRewardBasedVideoOpened event received"); }
void AdsManager::HandleRewardBasedVideoClosedR() {
  Log::Info("HandleRewardBasedVideoClosed event received");
  RequestRewardedVideo();
}
void AdsManager::RewardBasedVideo_OnAdFailedToShow(const std::string& error) { (void)error; }
void AdsManager::RewardBasedVideo_OnUserEarnedReward(const PrimaryReward& reward) {
  (void)reward;
  RewardStep();
}

// ---- Tertiary listener roles -----------------------------------------------------------------------------

void AdsManager::OnInitializationComplete() { Log::Info("Tertiary ads initialization complete."); }

void AdsManager::OnInitializationFailed(ETertiaryInitializationError error, const std::string& message) {
  Log::Info("Tertiary ads initialization failed: ", TertiaryErrorName(error), " - ", message);
}

// Placements other than these two are ignored. If both ids were equal, only the interstitial flag
// would be set, because it is tested first.
void AdsManager::OnTertiaryAdLoaded(const std::string& placement) {
  if (placement == interstialTertiaryAd)
    isInterstialTertiaryLoaded = true;
  else if (placement == rewardedTertiaryAd)
    isRewardedTertiaryLoaded = true;
}

void AdsManager::OnTertiaryFailedToLoad(const std::string& placement, ETertiaryLoadError error,
                                        const std::string& message) {
  Log::Info("Error loading Ad Unit ", placement, ": ", TertiaryErrorName(error), " - ", message);
  // Clears the flag so that the show calls stop choosing a placement whose latest load failed.
  if (placement == interstialTertiaryAd)
    isInterstialTertiaryLoaded = false;
  else if (placement == rewardedTertiaryAd)
    isRewardedTertiaryLoaded = false;
}

void AdsManager::OnTertiaryShowFailure(const std::string& placement, ETertiaryShowError error,
                                       const std::string& message) {
  Log::Info("Error showing Ad Unit ", placement, ": ", TertiaryErrorName(error), " - ", message);
}

void AdsManager::OnTertiaryShowStart(const std::string& placement) { (void)placement; }
void AdsManager::OnTertiaryShowClick(const std::string& placement) { (void)placement; }

void AdsManager::OnTertiaryShowComplete(const std::string& placement, ETertiaryShowCompletionState state) {
  // Pays for the rewarded placement only, and only when it was watched to Completed; an
  // interstitial's completion ends here.
  if (placement != rewardedTertiaryAd || state != ETertiaryShowCompletionState::Completed) return;
  Log::Info("Tertiary rewarded ad completed.");
  RewardStep();
  networks->tertiary().Load(rewardedTertiaryAd, mListener);
}

}  // namespace hf
