// The secondary ad network's client: initialisation, a test device id, and banner views, interstitials
// and rewarded videos that report through callbacks.
//
// An object is registered with a scene object before it loads (the network calls back through it; a
// load of an object that was not registered fails). Callbacks run on the network's worker thread. A
// shown ad logs its impression when it appears: a rewarded video pays then, not when it ends.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ads/AdNetworkCore.h"
#include "platform/core/Ref.h"

namespace hf {

class AdOverlay;
class GameObject;
class SecondaryAds;

/// The callbacks of one secondary ad object; unset ones are skipped.
struct SecondaryAdCallbacks {
  std::function<void()> didLoad;
  std::function<void(const std::string& error)> didFailWithError;
  std::function<void()> willLogImpression;
  std::function<void()> didClick;
  std::function<void()> didClose;  ///< interstitials and rewarded videos
};

enum class ESecondaryBannerSize : uint8_t { Standard50 };  ///< 50 points high

class SecondaryAdObject {
 public:
  SecondaryAdObject(SecondaryAds& client, std::string placementId)
      : mClient(client), mPlacementId(std::move(placementId)) {}
  virtual ~SecondaryAdObject() = default;

  const std::string& placementId() const { return mPlacementId; }
  /// Sets the callbacks (main thread, before Load).
  void SetCallbacks(SecondaryAdCallbacks callbacks);
  /// Registers the scene object the network calls back through.
  void Register(const GameObject& callbackObject);
  /// Loads an ad; the answer is didLoad or didFailWithError.
  void Load();
  /// Ends the object: no callback follows and nothing more is shown.
  virtual void Dispose() { mDisposed = true; }
  bool disposed() const { return mDisposed; }
  bool registered() const { return mRegistered; }
  bool loaded() const { return mLoaded; }

 protected:
  /// Runs one callback on the worker unless the object was disposed meanwhile.
  void Call(std::function<void(const SecondaryAdCallbacks&)> which, double delaySeconds = 0);
  virtual std::weak_ptr<SecondaryAdObject> Self() = 0;

  SecondaryAds& mClient;
  std::string mPlacementId;
  std::atomic<bool> mDisposed{false};
  std::atomic<bool> mLoaded{false};
  bool mRegistered = false;

 private:
  mutable std::mutex mMutex;
  SecondaryAdCallbacks mCallbacks;
};

class SecondaryBannerView : public SecondaryAdObject, public std::enable_shared_from_this<SecondaryBannerView> {
 public:
  SecondaryBannerView(SecondaryAds& client, std::string placementId, ESecondaryBannerSize size)
      : SecondaryAdObject(client, std::move(placementId)), mSize(size) {}
  ~SecondaryBannerView() override;
  /// Shows the loaded banner along the bottom of the screen (main thread).
  void ShowAtBottom();
  void Dispose() override;
  bool shown() const;

 private:
  std::weak_ptr<SecondaryAdObject> Self() override { return weak_from_this(); }
  ESecondaryBannerSize mSize;
  ObjectRef mBanner;            ///< main thread
  uint64_t mBannerStage = 0;    ///< the stage mBanner is on
};

class SecondaryInterstitial : public SecondaryAdObject, public std::enable_shared_from_this<SecondaryInterstitial> {
 public:
  using SecondaryAdObject::SecondaryAdObject;
  /// Shows the loaded interstitial full screen (main thread); nothing when it is not loaded.
  void Show();

 private:
  std::weak_ptr<SecondaryAdObject> Self() override { return weak_from_this(); }
};

class SecondaryRewardedVideo : public SecondaryAdObject,
                               public std::enable_shared_from_this<SecondaryRewardedVideo> {
 public:
  using SecondaryAdObject::SecondaryAdObject;
  /// Shows the loaded video (main thread); nothing when it is not loaded.
  void Show();

 private:
  std::weak_ptr<SecondaryAdObject> Self() override { return weak_from_this(); }
};

class SecondaryAds {
 public:
  explicit SecondaryAds(const AdNetworkSettings& settings) : mCore("Secondary", settings, 2) {}

  void Initialize() { ++mInitializeCalls; mInitialized = true; }
  void RegisterTestDevice(const std::string& deviceId);
  bool initialized() const { return mInitialized; }
  int initializeCalls() const { return mInitializeCalls; }
  std::vector<std::string> testDevices() const;
  AdNetworkCore& core() { return mCore; }

 private:
  std::atomic<bool> mInitialized{false};
  std::atomic<int> mInitializeCalls{0};
  mutable std::mutex mMutex;
  std::vector<std::string> mTestDevices;
  AdNetworkCore mCore;
};

}  // namespace hf
