// The primary ad network's client: initialisation, banner views, interstitials, rewarded ads and requests.
//
// Every event is raised on the network's worker thread. A banner view shows itself at its position once
// it has loaded and loads its next banner after the refresh time; an object made without an ad unit id
// never fills. Objects are shared: the client's pending work holds them weakly, so dropping or destroying
// one ends its events.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdEvent.h"
#include "platform/ads/AdNetworkCore.h"
#include "platform/core/Ref.h"

namespace hf {

class AdOverlay;
class PrimaryAds;

/// A load request: keywords that steer which ad is picked.
struct PrimaryAdRequest {
  std::vector<std::string> keywords;
};

class PrimaryAdRequestBuilder {
 public:
  PrimaryAdRequestBuilder& AddKeyword(std::string keyword) {
    mRequest.keywords.push_back(std::move(keyword));
    return *this;
  }
  PrimaryAdRequest Build() const { return mRequest; }

 private:
  PrimaryAdRequest mRequest;
};

enum class EPrimaryAdSize : uint8_t { AdaptiveFullWidth };
enum class EPrimaryAdPosition : uint8_t { Bottom };

/// What a rewarded ad pays.
struct PrimaryReward {
  std::string type = "coins";
  double amount = 1;
};

/// Machinery of the three object kinds.
class PrimaryAdObject {
 public:
  PrimaryAdObject(PrimaryAds& client, std::string adUnitId) : mClient(client), mAdUnitId(std::move(adUnitId)) {}
  virtual ~PrimaryAdObject() = default;
  const std::string& adUnitId() const { return mAdUnitId; }
  /// The last request loaded (main thread).
  const PrimaryAdRequest& lastRequest() const { return mLastRequest; }
  bool IsLoaded() const { return mLoaded; }
  bool destroyed() const { return mDestroyed; }

 protected:
  PrimaryAds& mClient;
  std::string mAdUnitId;
  PrimaryAdRequest mLastRequest;
  std::atomic<bool> mLoaded{false};
  std::atomic<bool> mDestroyed{false};
};

class PrimaryBannerView : public PrimaryAdObject, public std::enable_shared_from_this<PrimaryBannerView> {
 public:
  PrimaryBannerView(PrimaryAds& client, std::string adUnitId, EPrimaryAdSize size, EPrimaryAdPosition position);
  ~PrimaryBannerView() override;

  AdEvent<> onAdLoaded;
  AdEvent<const std::string&> onAdFailedToLoad;  ///< the error text
  AdEvent<> onAdOpening;
  AdEvent<> onAdClosed;

  void LoadAd(const PrimaryAdRequest& request);
  /// Takes the banner off the screen; no event follows.
  void Destroy();
  /// True while the banner is on the screen (main thread).
  bool shown() const;

 private:
  void Answer(bool filled, const std::string& error);
  void Display();

  EPrimaryAdSize mSize;
  EPrimaryAdPosition mPosition;
  ObjectRef mBanner;           ///< main thread
  uint64_t mBannerStage = 0;   ///< the stage mBanner is on
};

class PrimaryInterstitial : public PrimaryAdObject, public std::enable_shared_from_this<PrimaryInterstitial> {
 public:
  using PrimaryAdObject::PrimaryAdObject;

  AdEvent<> onAdLoaded;
  AdEvent<const std::string&> onAdFailedToLoad;
  AdEvent<> onAdOpening;
  AdEvent<> onAdClosed;

  void LoadAd(const PrimaryAdRequest& request);
  /// Shows the loaded ad full screen (main thread); nothing when it is not loaded.
  void Show();
  void Destroy() { mDestroyed = true; }
};

class PrimaryRewardedAd : public PrimaryAdObject, public std::enable_shared_from_this<PrimaryRewardedAd> {
 public:
  using PrimaryAdObject::PrimaryAdObject;

  AdEvent<> onAdLoaded;
  AdEvent<const std::string&> onAdFailedToLoad;
  AdEvent<> onAdOpening;
  AdEvent<> onAdClosed;
  AdEvent<const std::string&> onAdFailedToShow;
  AdEvent<const PrimaryReward&> onUserEarnedReward;  ///< the video ran to its end

  void LoadAd(const PrimaryAdRequest& request);
  /// Shows the loaded video (main thread); a video that is not loaded reports failed-to-show.
  void Show();
};

class PrimaryAds {
 public:
  explicit PrimaryAds(const AdNetworkSettings& settings) : mCore("Primary", settings, 1) {}

  /// Starts the network; `onComplete(succeeded)` runs on the worker when it is up or has failed.
  void Initialize(std::function<void(bool succeeded)> onComplete);
  bool initialized() const { return mInitialized; }
  int initializeCalls() const { return mInitializeCalls; }
  AdNetworkCore& core() { return mCore; }

 private:
  std::atomic<bool> mInitialized{false};
  std::atomic<int> mInitializeCalls{0};
  AdNetworkCore mCore;
};

}  // namespace hf
