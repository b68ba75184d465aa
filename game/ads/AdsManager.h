// The game's ad controller: drives the three ad networks in a fixed order of preference (primary, then
// secondary, then tertiary) for the bottom banner, interstitials and rewarded videos.
//
// Interstitials and rewarded videos of every network are loaded ahead; a show request takes the first
// network that has one ready and silently does nothing when none has. Interstitials come at most once
// every 45 seconds on the local clock. Every network callback arrives on a worker thread and is carried
// over to the main thread (the scene's dispatcher) before it touches the controller.
//
// The networks are initialised once per process (the creation step, guarded by isBannerForBanner); the
// start step runs in every scene. Set `networks` (and optionally the ids and the clock) before the
// controller's object becomes active, as an editor would.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/ads/AdIds.h"
#include "game/records/Enums.h"
#include "platform/ads/AdNetworks.h"
#include "platform/core/Component.h"
#include "platform/system/LocalClock.h"
#include "platform/system/MainThreadDispatcher.h"

namespace hf {

/// Interstitials are at least this far apart [s].
inline constexpr double kInterstitialGapSeconds = 45.0;
/// ShowBannerWhenReady looks again after this [s].
inline constexpr float kBannerPollSeconds = 0.5f;

class AdsManager : public ComponentT<AdsManager>,
                   public ITertiaryInitializationListener,
                   public ITertiaryLoadListener,
                   public ITertiaryShowListener {
 public:
  AdsManager();
  AdsManager(const AdsManager& other);
  ~AdsManager() override;

  // ---- Process-wide ----
  /// The store variant of the build; it picks the primary ids and the store links.
  static inline EAndroidPlatformType androidPlatformType = BuildStoreVariant();
  /// Set by the first creation step of the process: the networks are initialised.
  static inline bool isBannerForBanner = false;

  // ---- Editor references ----
  std::shared_ptr<AdNetworks> networks;  ///< the process's ad network clients
  AdIds ids = AdIds::FromBuild();        ///< the primary and secondary ids and the keyword
  const ILocalClock* clock = &SystemLocalClock::Instance();  ///< the local wall clock
  std::shared_ptr<const ILocalClock> ownClock;               ///< keeps a clock made for this controller

  // ---- State ----
  /// Raised after a rewarded video paid, with the controller as sender.
  std::vector<std::function<void(AdsManager& sender)>> OnRewardedVideo;
  std::string placementId;                ///< the tertiary game id; empty keeps that network out
  std::string bannerTertiaryAd, interstialTertiaryAd, rewardedTertiaryAd;
  std::shared_ptr<PrimaryBannerView> bannerView;
  std::shared_ptr<PrimaryInterstitial> interstitial;
  std::shared_ptr<PrimaryRewardedAd> rewardBasedVideo;
  std::shared_ptr<SecondaryBannerView> adViewSecondary;
  std::shared_ptr<SecondaryInterstitial> interstitialAdSecondary;
  std::shared_ptr<SecondaryRewardedVideo> rewardedVideoAdSecondary;
  bool isLoadedInterstitialSecondary = false;
  bool isLoadedVideoSecondary = false;
  bool isInterstialTertiaryLoaded = false;
  bool isRewardedTertiaryLoaded = false;
  std::optional<LocalDateTime> dtInterstialTime;  ///< when ShowInterstial last passed its 45-second check
  std::function<void()> actionVideo;              ///< the reward action of the latest ShowVideo

  // ---- Engine hooks ----
  /// The creation step: initialises the tertiary and secondary networks once per process.
  void Awake() override;
  /// The start step: the primary network and the first ads of every kind.
  void Start() override;

  // ---- Operations ----
  /// One interstitial through the waterfall, at most once per 45 seconds.
  void ShowInterstial();
  /// Remembers `action` and shows one rewarded video through the waterfall; the action runs when it pays.
  void ShowVideo(std::function<void()> action);
  /// True when the primary interstitial exists and reports loaded.
  bool IsLoaded() const;
  void InitializeAds();
  void ShowAdInterstialTertiary();
  void ShowAdRewardTertiary();
  /// ShowBannerWhenReady routines now waiting for the tertiary banner.
  int bannerWaits() const { return mBannerWaits; }

  // ---- Tertiary listener roles (main thread) ----
  void OnInitializationComplete() override;
  void OnInitializationFailed(ETertiaryInitializationError error, const std::string& message) override;
  void OnTertiaryAdLoaded(const std::string& placement) override;
  void OnTertiaryFailedToLoad(const std::string& placement, ETertiaryLoadError error,
                              const std::string& message) override;
  void OnTertiaryShowFailure(const std::string& placement, ETertiaryShowError error,
                             const std::string& message) override;
  void OnTertiaryShowStart(const std::string& placement) override;
  void OnTertiaryShowClick(const std::string& placement) override;
  void OnTertiaryShowComplete(const std::string& placement, ETertiaryShowCompletionState state) override;

 private:
  class WorkerListener;

  void RequestBanner();
  void LoadBannerSecondary();
  void ShowBannerWhenReady();
  void RequestInterstitial();
  void LoadInterstitialSecondary();
  void LoadAdInterstialTertiary();
  void RequestRewardedVideo();
  void LoadRewardedVideoSecondary();
  void LoadAdRewardTertiary();
  PrimaryAdRequest CreateAdRequest() const;
  void RewardStep();

  // Primary handlers.
  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad(const std::string& error);
  void HandleOnAdOpened();
  void HandleOnAdClosed();
  void HandleOnAdLoadedI();
  void HandleOnAdFailedToLoadI(const std::string& error);
  void HandleOnAdOpenedI();
  void HandleOnAdClosedI();
  void HandleRewardBasedVideoLoadedR();
  void HandleRewardBasedVideoFailedToLoadR(const std::string& error);
  void HandleRewardBasedVideoOpenedR();
  void HandleRewardBasedVideoClosedR();
  void RewardBasedVideo_OnAdFailedToShow(const std::string& error);
  void RewardBasedVideo_OnUserEarnedReward(const PrimaryReward& reward);

  /// A worker-thread callable that runs `fn` on the main thread while the controller lives.
  template <class... Args, class F>
  std::function<void(Args...)> OnMain(F fn);

  std::shared_ptr<MainThreadQueue> mQueue;
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
  std::shared_ptr<WorkerListener> mListener;  ///< what the tertiary network holds and calls
  std::vector<int> mBannerHandlers, mInterstitialHandlers, mRewardedHandlers;
  int mBannerWaits = 0;
};

}  // namespace hf
