// The tertiary ad network's client: initialisation with a game id, loading and showing placements with
// listeners, and a banner facility that loads its own banner once the network is up.
//
// Listeners are held weakly and called on the network's worker thread. A show without a show listener
// reports to the load listener of that placement when it also takes the show role, so that a rewarded
// placement shown that way still reports its completion. A placement shown once must be loaded again
// before it can show again. Error codes have printable names (TertiaryErrorName).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ads/AdNetworkCore.h"
#include "platform/core/Ref.h"

namespace hf {

class AdOverlay;

enum class ETertiaryInitializationError : uint8_t { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
enum class ETertiaryLoadError : uint8_t { Unknown, Initialization, Internal, InvalidArgument, NoFill, Timeout };
enum class ETertiaryShowError : uint8_t { NotInitialized, NotReady, VideoPlayerError, InvalidArgument, AlreadyShowing, Internal };
enum class ETertiaryShowCompletionState : uint8_t { Skipped, Completed, Unknown };
enum class ETertiaryBannerPosition : uint8_t { BottomCenter };
/// How a placement shows: a video that may be skipped, or a rewarded one.
enum class ETertiaryPlacementKind : uint8_t { Interstitial, Rewarded };

const char* TertiaryErrorName(ETertiaryInitializationError e);
const char* TertiaryErrorName(ETertiaryLoadError e);
const char* TertiaryErrorName(ETertiaryShowError e);

class ITertiaryInitializationListener {
 public:
  virtual ~ITertiaryInitializationListener() = default;
  virtual void OnInitializationComplete() = 0;
  virtual void OnInitializationFailed(ETertiaryInitializationError error, const std::string& message) = 0;
};

class ITertiaryLoadListener {
 public:
  virtual ~ITertiaryLoadListener() = default;
  virtual void OnTertiaryAdLoaded(const std::string& placementId) = 0;
  virtual void OnTertiaryFailedToLoad(const std::string& placementId, ETertiaryLoadError error,
                                      const std::string& message) = 0;
};

class ITertiaryShowListener {
 public:
  virtual ~ITertiaryShowListener() = default;
  virtual void OnTertiaryShowFailure(const std::string& placementId, ETertiaryShowError error,
                                     const std::string& message) = 0;
  virtual void OnTertiaryShowStart(const std::string& placementId) = 0;
  virtual void OnTertiaryShowClick(const std::string& placementId) = 0;
  virtual void OnTertiaryShowComplete(const std::string& placementId, ETertiaryShowCompletionState state) = 0;
};

class TertiaryAds {
 public:
  explicit TertiaryAds(const AdNetworkSettings& settings);
  ~TertiaryAds();

  /// Sets how `placementId` shows (the network's own configuration of the game).
  void ConfigurePlacement(const std::string& placementId, ETertiaryPlacementKind kind);

  void Initialize(const std::string& gameId, bool testMode, std::shared_ptr<ITertiaryInitializationListener> listener);
  void Load(const std::string& placementId, std::shared_ptr<ITertiaryLoadListener> listener);
  /// Shows a loaded placement (main thread).
  void Show(const std::string& placementId);
  void Show(const std::string& placementId, std::shared_ptr<ITertiaryShowListener> listener);

  /// The banner facility.
  class Banner {
   public:
    bool isLoaded() const { return mLoaded; }
    void SetPosition(ETertiaryBannerPosition position) { mPosition = position; }
    /// Shows the loaded banner (main thread).
    void Show(const std::string& placementId);
    bool shown() const;

   private:
    friend class TertiaryAds;
    explicit Banner(TertiaryAds& owner) : mOwner(owner) {}
    TertiaryAds& mOwner;
    std::atomic<bool> mLoaded{false};
    ETertiaryBannerPosition mPosition = ETertiaryBannerPosition::BottomCenter;
    ObjectRef mBanner;           ///< main thread
    uint64_t mBannerStage = 0;   ///< the stage mBanner is on
  };
  Banner& banner() { return mBanner; }

  bool initialized() const { return mInitialized; }
  int initializeCalls() const { return mInitializeCalls; }
  bool testMode() const { return mTestMode; }
  /// Loads asked for `placementId` so far.
  int loadCalls(const std::string& placementId) const;
  /// Shows asked for `placementId` so far, and how many of them appeared.
  int showCalls(const std::string& placementId) const;
  AdNetworkCore& core() { return mCore; }

 private:
  struct Placement {
    ETertiaryPlacementKind kind = ETertiaryPlacementKind::Interstitial;
    bool ready = false;
    int loads = 0;
    int shows = 0;
    std::weak_ptr<ITertiaryLoadListener> loadListener;
  };
  void ShowWith(const std::string& placementId, std::weak_ptr<ITertiaryShowListener> listener);

  mutable std::mutex mMutex;
  std::map<std::string, Placement> mPlacements;
  std::atomic<bool> mInitialized{false};
  std::atomic<int> mInitializeCalls{0};
  bool mTestMode = false;
  Banner mBanner{*this};
  AdNetworkCore mCore;
};

}  // namespace hf
