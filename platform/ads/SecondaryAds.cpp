/*
 * Serves a second network whose ads report through one replaceable set of callbacks instead of
 * events. An ad object must be registered, have a placement id and belong to an initialised
 * network before Load asks the core for an answer. Call is the single route to the callbacks: it
 * moves each report to the worker and drops it if the object is gone or disposed. The Show methods
 * run on the main thread and put the ad on the current overlay.
 */
#include "platform/ads/SecondaryAds.h"

#include "platform/ads/AdOverlay.h"
#include "platform/core/GameObject.h"

namespace hf {

namespace {
constexpr float kStandardBannerHeight = 110;  ///< 50 points [reference pixels]
}  // namespace

void SecondaryAds::RegisterTestDevice(const std::string& deviceId) {
  std::lock_guard lock(mMutex);
  mTestDevices.push_back(deviceId);
}

std::vector<std::string> SecondaryAds::testDevices() const {
  std::lock_guard lock(mMutex);
  // Returns a copy made under the lock, so the caller can read it while other threads register
  // devices.
  return mTestDevices;
}

void SecondaryAdObject::SetCallbacks(SecondaryAdCallbacks callbacks) {
  std::lock_guard lock(mMutex);
  mCallbacks = std::move(callbacks);
}

void SecondaryAdObject::Register(const GameObject& callbackObject) {
  (void)callbackObject;
  // The object passed in is not kept; registering only sets the flag that Load insists on.
  mRegistered = true;
}

// The callbacks are looked up when the job runs, so a set installed after this call but before the
// job still gets the report.
void SecondaryAdObject::Call(std::function<void(const SecondaryAdCallbacks&)> which, double delaySeconds) {
  std::weak_ptr<SecondaryAdObject> self = Self();
  mClient.core().OnWorker(
      [self, which = std::move(which)] {
        auto o = self.lock();
        if (!o || o->mDisposed) return;
        SecondaryAdCallbacks callbacks;
        {
          std::lock_guard lock(o->mMutex);
          // Copied under the lock and run outside it, so a callback can call SetCallbacks without
          // deadlocking.
          callbacks = o->mCallbacks;
        }
        which(callbacks);
      },
      delaySeconds);
}

void SecondaryAdObject::Load() {
  if (mDisposed) return;
  const double delay = mClient.core().settings().loadSeconds;
  // Capturing this is enough because the lambda runs only within Load; the job it queues holds the
  // object weakly. The report takes as long as a real answer would.
  auto fail = [this, delay](std::string why) {
    Call([why](const SecondaryAdCallbacks& c) { if (c.didFailWithError) c.didFailWithError(why); }, delay);
  };
  // The first missing condition is the one reported, and none of these failures reaches the core's
  // load counters.
  if (!mClient.initialized()) return fail("the network is not initialised");
  if (!mRegistered) return fail("the ad object is not registered");
  if (mPlacementId.empty()) return fail("no placement id");
  std::weak_ptr<SecondaryAdObject> self = Self();
  mClient.core().Load([self](bool filled, const std::string& error) {
    auto o = self.lock();
    if (!o || o->mDisposed) return;
    // Set before the report is queued, so didLoad can rely on the ad counting as loaded.
    if (filled) o->mLoaded = true;
    o->Call([filled, error](const SecondaryAdCallbacks& c) {
      if (filled && c.didLoad) c.didLoad();
      if (!filled && c.didFailWithError) c.didFailWithError(error);
    });
  });
}

// ---- Banner ----

SecondaryBannerView::~SecondaryBannerView() {
  if (mBanner.objectId().IsNone()) return;
  AdNetworkCore& core = mClient.core();
  const uint64_t shownOn = mBannerStage;
  // The last owner may be a worker job, so hiding is passed to the main thread in that case. The
  // job carries copies because the view will be gone.
  auto hide = [&core, shownOn, banner = mBanner] {
    if (AdOverlay* o = core.overlay(); o && core.stage() == shownOn) o->HideBanner(banner);
  };
  if (core.IsWorkerThread())
    core.OnMain(hide);
  else
    hide();
}

bool SecondaryBannerView::shown() const { return mBannerStage == mClient.core().stage() && mBanner; }

void SecondaryBannerView::ShowAtBottom() {
  AdOverlay* o = mClient.core().overlay();
  // Without the shown() test a second call would put up another banner and lose the reference to
  // the first.
  if (mDisposed || !mLoaded || shown() || !o) return;
  mBanner = o->ShowBanner(mClient.core().name(), kStandardBannerHeight);
  mBannerStage = mClient.core().stage();
  (void)mSize;
  Call([](const SecondaryAdCallbacks& c) { if (c.willLogImpression) c.willLogImpression(); });
}

void SecondaryBannerView::Dispose() {
  SecondaryAdObject::Dispose();
  // A banner from an earlier stage is left alone, as shown() is false for it.
  if (AdOverlay* o = mClient.core().overlay(); o && shown()) o->HideBanner(mBanner);
  mBanner.Reset();
}

// ---- Interstitial and rewarded video ----

void SecondaryInterstitial::Show() {
  AdOverlay* o = mClient.core().overlay();
  if (mDisposed || !mLoaded || !o) return;
  std::weak_ptr<SecondaryAdObject> self = Self();
  // The player's press runs this on the main thread; Call takes didClose to the worker.
  const bool shown = o->ShowInterstitial(mClient.core().name(), [self] {
    if (auto me = self.lock())
      static_cast<SecondaryInterstitial&>(*me).Call([](const SecondaryAdCallbacks& c) { if (c.didClose) c.didClose(); });
  });
  if (!shown) return;
  mLoaded = false;
  Call([](const SecondaryAdCallbacks& c) { if (c.willLogImpression) c.willLogImpression(); });
}

void SecondaryRewardedVideo::Show() {
  AdOverlay* o = mClient.core().overlay();
  if (mDisposed || !mLoaded || !o) return;
  std::weak_ptr<SecondaryAdObject> self = Self();
  // No completion callback is passed, and the closed flag is ignored, so didClose comes alike
  // after a skip and after a full run.
  const bool shown = o->ShowRewarded(mClient.core().name(), mClient.core().settings().rewardedSeconds, nullptr,
                                     [self](bool) {
                                       if (auto me = self.lock())
                                         static_cast<SecondaryRewardedVideo&>(*me).Call(
                                             [](const SecondaryAdCallbacks& c) { if (c.didClose) c.didClose(); });
                                     });
  // When another full-screen ad is up the video stays loaded, and no impression is reported.
  if (!shown) return;
  mLoaded = false;
  Call([](const SecondaryAdCallbacks& c) { if (c.willLogImpression) c.willLogImpression(); });
}

}  // namespace hf
