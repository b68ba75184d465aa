/*
 * Keeps one record per placement and turns network and overlay results into listener calls. Load
 * answers mark a record ready; both Show overloads end in ShowWith, which checks the record, hands
 * the ad to the overlay and clears the mark. Initialisation has to succeed first, since load
 * answers and shows are refused until then. mMutex guards the placement map, which callers and
 * load answers both touch, and the overlay is called outside it.
 */
#include "platform/ads/TertiaryAds.h"

#include "platform/ads/AdOverlay.h"

namespace hf {

namespace {
constexpr double kInitializeSeconds = 0.5;    ///< [s of game time]
constexpr float kBannerHeight = 110;          ///< [reference pixels]
}  // namespace

const char* TertiaryErrorName(ETertiaryInitializationError e) {
  switch (e) {
    case ETertiaryInitializationError::Unknown: return "UNKNOWN";
    case ETertiaryInitializationError::InternalError: return "INTERNAL_ERROR";
    case ETertiaryInitializationError::InvalidArgument: return "INVALID_ARGUMENT";
    case ETertiaryInitializationError::AdBlockerDetected: return "AD_BLOCKER_DETECTED";
  }
  // Reached only for a value outside the enumeration, as every enumerator returns above.
  return "UNKNOWN";
}

const char* TertiaryErrorName(ETertiaryLoadError e) {
  switch (e) {
    case ETertiaryLoadError::Unknown: return "UNKNOWN";
    case ETertiaryLoadError::Initialization: return "INITIALIZE_FAILED";
    case ETertiaryLoadError::Internal: return "INTERNAL_ERROR";
    case ETertiaryLoadError::InvalidArgument: return "INVALID_ARGUMENT";
    case ETertiaryLoadError::NoFill: return "NO_FILL";
    case ETertiaryLoadError::Timeout: return "TIMEOUT";
  }
  return "UNKNOWN";
}

const char* TertiaryErrorName(ETertiaryShowError e) {
  switch (e) {
    case ETertiaryShowError::NotInitialized: return "NOT_INITIALIZED";
    case ETertiaryShowError::NotReady: return "NOT_READY";
    case ETertiaryShowError::VideoPlayerError: return "VIDEO_PLAYER_ERROR";
    case ETertiaryShowError::InvalidArgument: return "INVALID_ARGUMENT";
    case ETertiaryShowError::AlreadyShowing: return "ALREADY_SHOWING";
    case ETertiaryShowError::Internal: return "INTERNAL_ERROR";
  }
  return "UNKNOWN";
}

TertiaryAds::TertiaryAds(const AdNetworkSettings& settings) : mCore("Tertiary", settings, 3) {}

TertiaryAds::~TertiaryAds() = default;

void TertiaryAds::ConfigurePlacement(const std::string& placementId, ETertiaryPlacementKind kind) {
  std::lock_guard lock(mMutex);
  // Creates the entry when absent and leaves its other fields alone, so this may come before or
  // after Load. A placement never configured shows as an interstitial.
  mPlacements[placementId].kind = kind;
}

void TertiaryAds::Initialize(const std::string& gameId, bool testMode,
                             std::shared_ptr<ITertiaryInitializationListener> listener) {
  ++mInitializeCalls;
  mTestMode = testMode;
  std::weak_ptr<ITertiaryInitializationListener> weak = listener;
  // An empty id fails without asking the network. The answer still goes through the worker, and
  // mInitialized keeps its value.
  if (gameId.empty()) {
    mCore.OnWorker([weak] {
      if (auto l = weak.lock()) l->OnInitializationFailed(ETertiaryInitializationError::InvalidArgument, "no game id");
    });
    return;
  }
  mCore.Load(kInitializeSeconds, [this, weak](bool filled, const std::string&) {
    // An unfilled answer still counts as up unless the policy is Off, so a network with no ad to
    // give can initialise.
    const bool up = filled || mCore.policy() != EAdPolicy::Off;
    if (!up) {
      if (auto l = weak.lock()) l->OnInitializationFailed(ETertiaryInitializationError::InternalError, "network unreachable");
      return;
    }
    mInitialized = true;
    if (auto l = weak.lock()) l->OnInitializationComplete();
    // The banner facility fetches its banner once the network is up.
    mCore.Load([this](bool bannerFilled, const std::string&) {
      if (bannerFilled) mBanner.mLoaded = true;
    });
  });
}

int TertiaryAds::loadCalls(const std::string& placementId) const {
  std::lock_guard lock(mMutex);
  auto it = mPlacements.find(placementId);
  // Looked up with find, so asking about an unknown placement gives 0 without adding an entry.
  return it == mPlacements.end() ? 0 : it->second.loads;
}

int TertiaryAds::showCalls(const std::string& placementId) const {
  std::lock_guard lock(mMutex);
  auto it = mPlacements.find(placementId);
  return it == mPlacements.end() ? 0 : it->second.shows;
}

void TertiaryAds::Load(const std::string& placementId, std::shared_ptr<ITertiaryLoadListener> listener) {
  std::weak_ptr<ITertiaryLoadListener> weak = listener;
  {
    std::lock_guard lock(mMutex);
    Placement& p = mPlacements[placementId];
    ++p.loads;
    // Each Load replaces the remembered listener. Only a weak reference is kept, so the caller has
    // to keep the listener alive until the answer.
    p.loadListener = weak;
  }
  mCore.Load([this, placementId, weak](bool filled, const std::string& error) {
    // Tested when the answer arrives, not when Load is called, so a load asked for during
    // initialisation can still succeed.
    if (!mInitialized) {
      if (auto l = weak.lock())
        l->OnTertiaryFailedToLoad(placementId, ETertiaryLoadError::Initialization, "the network is not initialised");
      return;
    }
    {
      std::lock_guard lock(mMutex);
      // An unfilled reload also clears the mark left by an earlier filled one.
      mPlacements[placementId].ready = filled;
    }
    if (auto l = weak.lock()) {
      if (filled)
        l->OnTertiaryAdLoaded(placementId);
      else
        l->OnTertiaryFailedToLoad(placementId, ETertiaryLoadError::NoFill, error);
    }
  });
}

void TertiaryAds::Show(const std::string& placementId) {
  std::weak_ptr<ITertiaryLoadListener> loader;
  {
    std::lock_guard lock(mMutex);
    loader = mPlacements[placementId].loadListener;
  }
  // The cast gives null when the load listener is gone or lacks the show role; the show still goes
  // ahead, but its reports are dropped.
  ShowWith(placementId, std::dynamic_pointer_cast<ITertiaryShowListener>(loader.lock()));
}

void TertiaryAds::Show(const std::string& placementId, std::shared_ptr<ITertiaryShowListener> listener) {
  ShowWith(placementId, listener);
}

void TertiaryAds::ShowWith(const std::string& placementId, std::weak_ptr<ITertiaryShowListener> listener) {
  // Captures by value because the call runs later on the worker, after ShowWith may have returned.
  // The listener is locked only there, so one destroyed meanwhile is skipped.
  auto report = [this, placementId, listener](auto&& call) {
    mCore.OnWorker([placementId, listener, call] {
      if (auto l = listener.lock()) call(*l, placementId);
    });
  };
  auto fail = [&](ETertiaryShowError error, std::string message) {
    report([error, message](ITertiaryShowListener& l, const std::string& id) { l.OnTertiaryShowFailure(id, error, message); });
  };
  ETertiaryPlacementKind kind;
  {
    std::lock_guard lock(mMutex);
    Placement& p = mPlacements[placementId];
    // Counted before the checks, so refused shows count too.
    ++p.shows;
    if (!mInitialized) return fail(ETertiaryShowError::NotInitialized, "the network is not initialised");
    if (!p.ready) return fail(ETertiaryShowError::NotReady, "the placement is not loaded");
    kind = p.kind;
  }
  AdOverlay* o = mCore.overlay();
  if (!o) return fail(ETertiaryShowError::Internal, "nothing to show the ad on");
  auto complete = [report](ETertiaryShowCompletionState state) {
    report([state](ITertiaryShowListener& l, const std::string& id) { l.OnTertiaryShowComplete(id, state); });
  };
  bool shown;
  // Only a rewarded video can report Skipped, when the overlay passes false; an interstitial
  // reports Completed however it was closed.
  if (kind == ETertiaryPlacementKind::Rewarded)
    shown = o->ShowRewarded(mCore.name(), mCore.settings().rewardedSeconds, nullptr, [complete](bool completed) {
      complete(completed ? ETertiaryShowCompletionState::Completed : ETertiaryShowCompletionState::Skipped);
    });
  else
    shown = o->ShowInterstitial(mCore.name(), [complete] { complete(ETertiaryShowCompletionState::Completed); });
  // The ready mark is still set here, so a refused placement can be shown later without another
  // Load.
  if (!shown) return fail(ETertiaryShowError::AlreadyShowing, "another ad is showing");
  {
    std::lock_guard lock(mMutex);
    mPlacements[placementId].ready = false;
  }
  report([](ITertiaryShowListener& l, const std::string& id) { l.OnTertiaryShowStart(id); });
}

// A banner counts only on the stage it was made on: one made on stage 3 reads as not shown on
// stage 4, which lets Show make a new one there.
bool TertiaryAds::Banner::shown() const { return mBannerStage == mOwner.mCore.stage() && mBanner; }

void TertiaryAds::Banner::Show(const std::string& placementId) {
  (void)placementId;
  AdOverlay* o = mOwner.mCore.overlay();
  if (!mLoaded || shown() || !o) return;
  mBanner = o->ShowBanner(mOwner.mCore.name(), kBannerHeight);
  mBannerStage = mOwner.mCore.stage();
}

}  // namespace hf
