/*
 * Runs the load, show and close cycle of banners, interstitials and rewarded ads for one network.
 * LoadAd asks the core for an answer, which arrives on the worker, sets mLoaded and raises the
 * event; work that touches the scene goes back through OnMain. Overlay callbacks fire on the main
 * thread and are passed to the worker, so handlers are called there alone. Pending jobs hold the
 * ad object weakly and do nothing once it is gone.
 */
#include "platform/ads/PrimaryAds.h"

#include "platform/ads/AdOverlay.h"

namespace hf {

namespace {
constexpr float kAdaptiveBannerHeight = 130;  ///< [reference pixels]
constexpr double kInitializeSeconds = 0.2;    ///< [s of game time]
}  // namespace

void PrimaryAds::Initialize(std::function<void(bool)> onComplete) {
  ++mInitializeCalls;
  // Start-up goes through Load, so it counts as a requested load and, under the flaky policy, uses
  // up one random draw.
  mCore.Load(kInitializeSeconds, [this, onComplete = std::move(onComplete)](bool filled, const std::string&) {
    // Only an unreachable network fails to start; a network without ads to give still starts.
    const bool up = filled || mCore.policy() != EAdPolicy::Off;
    if (up) mInitialized = true;
    if (onComplete) onComplete(up);
  });
}

// ---- Banner ----

PrimaryBannerView::PrimaryBannerView(PrimaryAds& client, std::string adUnitId, EPrimaryAdSize size,
                                     EPrimaryAdPosition position)
    : PrimaryAdObject(client, std::move(adUnitId)), mSize(size), mPosition(position) {}

PrimaryBannerView::~PrimaryBannerView() {
  if (!mBanner.objectId().IsNone()) {
    // The last owner may be a job on the worker: the scene is only touched on the main thread.
    AdNetworkCore& core = mClient.core();
    const uint64_t shownOn = mBannerStage;
    // The job may run after the view is gone, so it holds copies of the reference and stage number
    // instead of the view. The stage is compared when the job runs, since the scene may have
    // changed by then.
    auto hide = [&core, shownOn, banner = mBanner] {
      if (AdOverlay* o = core.overlay(); o && core.stage() == shownOn) o->HideBanner(banner);
    };
    if (core.IsWorkerThread())
      core.OnMain(hide);
    else
      hide();
  }
}

void PrimaryBannerView::LoadAd(const PrimaryAdRequest& request) {
  if (mDestroyed) return;
  mLastRequest = request;
  std::weak_ptr<PrimaryBannerView> self = weak_from_this();
  auto answer = [self](bool filled, const std::string& error) {
    if (auto b = self.lock()) b->Answer(filled, error);
  };
  // An empty id is answered after the usual load time but bypasses Load, so neither the load
  // counters nor the flaky draws move.
  if (mAdUnitId.empty())
    mClient.core().OnWorker([answer] { answer(false, "no ad unit id"); }, mClient.core().settings().loadSeconds);
  else
    mClient.core().Load(answer);
}

void PrimaryBannerView::Answer(bool filled, const std::string& error) {
  if (mDestroyed) return;
  if (!filled) {
    onAdFailedToLoad.Raise(error);
    return;
  }
  mLoaded = true;
  // Raised before the display is posted, so a handler that calls Destroy here keeps the banner
  // from appearing.
  onAdLoaded.Raise();
  std::weak_ptr<PrimaryBannerView> self = weak_from_this();
  mClient.core().OnMain([self] {
    if (auto b = self.lock()) b->Display();
  });
  // The shown banner is replaced by a fresh one after the refresh time; a refresh can fail too.
  const PrimaryAdRequest request = mLastRequest;
  // The wait runs on the worker, but the reload goes through the main thread because LoadAd writes
  // mLastRequest and draws the core's random numbers there. With the default settings a first
  // answer at 1.5 s leads to a reload at about 61.5 s and its answer at about 63 s.
  mClient.core().OnWorker(
      [self, request] {
        auto b = self.lock();
        if (!b || b->mDestroyed) return;
        b->mClient.core().OnMain([self, request] {
          if (auto v = self.lock()) v->LoadAd(request);
        });
      },
      mClient.core().settings().bannerRefreshSeconds);
}

// mBannerStage starts at 0 and the core's stage at 1, so a view that was never displayed does not
// match.
bool PrimaryBannerView::shown() const { return mBannerStage == mClient.core().stage() && mBanner; }

void PrimaryBannerView::Display() {
  // A banner already up on the current stage is kept. After a scene change shown() turns false,
  // and the next filled load puts a banner on the new overlay.
  if (mDestroyed || shown()) return;
  if (AdOverlay* o = mClient.core().overlay()) {
    mBanner = o->ShowBanner(mClient.core().name(), kAdaptiveBannerHeight);
    mBannerStage = mClient.core().stage();
  }
  (void)mSize;
  (void)mPosition;
}

void PrimaryBannerView::Destroy() {
  mDestroyed = true;
  if (AdOverlay* o = mClient.core().overlay(); o && shown()) o->HideBanner(mBanner);
  mBanner.Reset();
}

// ---- Interstitial ----

void PrimaryInterstitial::LoadAd(const PrimaryAdRequest& request) {
  if (mDestroyed) return;
  mLastRequest = request;
  std::weak_ptr<PrimaryInterstitial> self = weak_from_this();
  auto answer = [self](bool filled, const std::string& error) {
    auto a = self.lock();
    if (!a || a->mDestroyed) return;
    if (filled) {
      a->mLoaded = true;
      a->onAdLoaded.Raise();
    } else {
      a->onAdFailedToLoad.Raise(error);
    }
  };
  if (mAdUnitId.empty())
    mClient.core().OnWorker([answer] { answer(false, "no ad unit id"); }, mClient.core().settings().loadSeconds);
  else
    mClient.core().Load(answer);
}

void PrimaryInterstitial::Show() {
  AdOverlay* o = mClient.core().overlay();
  if (mDestroyed || !mLoaded || !o) return;
  std::weak_ptr<PrimaryInterstitial> self = weak_from_this();
  AdNetworkCore& core = mClient.core();
  const bool shown = o->ShowInterstitial(core.name(), [self, &core] {
    core.OnWorker([self] {
      if (auto a = self.lock(); a && !a->mDestroyed) a->onAdClosed.Raise();
    });
  });
  // A refused interstitial stays loaded and can be shown later; a shown one is used up and needs
  // another LoadAd.
  if (!shown) return;
  mLoaded = false;
  core.OnWorker([self] {
    if (auto a = self.lock(); a && !a->mDestroyed) a->onAdOpening.Raise();
  });
}

// ---- Rewarded ----

void PrimaryRewardedAd::LoadAd(const PrimaryAdRequest& request) {
  if (mDestroyed) return;
  mLastRequest = request;
  std::weak_ptr<PrimaryRewardedAd> self = weak_from_this();
  auto answer = [self](bool filled, const std::string& error) {
    // This kind has no Destroy, so its events end when the last owner lets it go.
    auto a = self.lock();
    if (!a) return;
    if (filled) {
      a->mLoaded = true;
      a->onAdLoaded.Raise();
    } else {
      a->onAdFailedToLoad.Raise(error);
    }
  };
  if (mAdUnitId.empty())
    mClient.core().OnWorker([answer] { answer(false, "no ad unit id"); }, mClient.core().settings().loadSeconds);
  else
    mClient.core().Load(answer);
}

void PrimaryRewardedAd::Show() {
  AdNetworkCore& core = mClient.core();
  std::weak_ptr<PrimaryRewardedAd> self = weak_from_this();
  // Failures are reported through the worker like the other events, so onAdFailedToShow is not
  // raised inside the caller's Show.
  auto fail = [self, &core](std::string why) {
    core.OnWorker([self, why] {
      if (auto a = self.lock()) a->onAdFailedToShow.Raise(why);
    });
  };
  AdOverlay* o = core.overlay();
  if (!mLoaded) return fail("the ad is not loaded");
  if (!o) return fail("nothing to show the ad on");
  // The reward is raised when the countdown ends, while the ad is still up. The close handler
  // ignores its flag: a skipped video raises onAdClosed alone, a finished one raises the reward
  // first.
  const bool shown = o->ShowRewarded(
      core.name(), core.settings().rewardedSeconds,
      [self, &core] {
        core.OnWorker([self] {
          if (auto a = self.lock()) a->onUserEarnedReward.Raise(PrimaryReward{});
        });
      },
      [self, &core](bool) {
        core.OnWorker([self] {
          if (auto a = self.lock()) a->onAdClosed.Raise();
        });
      });
  if (!shown) return fail("another ad is showing");
  mLoaded = false;
  core.OnWorker([self] {
    if (auto a = self.lock()) a->onAdOpening.Raise();
  });
}

}  // namespace hf
