// A scene with the ad networks and one ad controller, stepped at a fixed frame time, with a local clock
// the test moves by hand. Each fixture stands for a new app process unless told otherwise.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/ads/AdsManager.h"
#include "platform/ads/AdNetworks.h"
#include "platform/ads/AdOverlay.h"
#include "platform/core/Scene.h"
#include "platform/system/LocalClock.h"
#include "platform/ui/FindByName.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiText.h"

namespace hf::test {

inline constexpr float kAdFrame = 1.0f / 60.0f;
/// Load time of every network in these tests [s].
inline constexpr double kAdLoadSeconds = 1;

/// Ids that differ from each other and from the build's.
inline AdIds TestAdIds() {
  AdIds ids;
  ids.primaryDefault = {"p-default-banner", "p-default-inter", "p-default-reward"};
  ids.primaryGalaxy = {"p-galaxy-banner", "p-galaxy-inter", "p-galaxy-reward"};
  ids.primaryAmazon = "p-amazon";
  ids.keyword = "test-keyword";
  ids.secondaryBanner = "s-banner";
  ids.secondaryInterstitial = "s-inter";
  ids.secondaryRewarded = "s-reward";
  ids.secondaryTestDevice = "s-device";
  ids.tertiaryGameId = "t-game";
  ids.tertiaryBanner = "t-banner";
  ids.tertiaryInterstitial = "t-inter";
  ids.tertiaryRewarded = "t-reward";
  return ids;
}

inline AdNetworkSettings TestAdSettings(EAdPolicy policy) {
  AdNetworkSettings s;
  s.policy = policy;
  s.loadSeconds = kAdLoadSeconds;
  s.rewardedSeconds = 3;
  return s;
}

/// Restores the process-wide members the tests change.
class AdsProcessGuard {
 public:
  AdsProcessGuard() : mVariant(AdsManager::androidPlatformType) { AdsManager::isBannerForBanner = false; }
  ~AdsProcessGuard() {
    AdsManager::androidPlatformType = mVariant;
    AdsManager::isBannerForBanner = false;
  }

 private:
  EAndroidPlatformType mVariant;
};

class AdsScene {
 public:
  /// A scene showing `networks` with a controller using `ids`.
  AdsScene(std::shared_ptr<AdNetworks> networks, const AdIds& ids, const ManualLocalClock& clock)
      : mNetworks(std::move(networks)) {
    overlay = mNetworks->Attach(scene);
    GameObject& obj = scene.CreateObject("adsManager");
    obj.SetActive(false);
    auto& a = obj.AddComponent<AdsManager>();
    a.networks = mNetworks;
    a.ids = ids;
    a.clock = &clock;
    a.placementId = ids.tertiaryGameId;
    a.bannerTertiaryAd = ids.tertiaryBanner;
    a.interstialTertiaryAd = ids.tertiaryInterstitial;
    a.rewardedTertiaryAd = ids.tertiaryRewarded;
    obj.SetActive(true);
    ads = a;
    Step();  // the start step
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) scene.Tick(kAdFrame);
  }
  void Simulate(double seconds) { Step(int(seconds / kAdFrame + 0.5)); }
  /// Until every load asked for so far has answered.
  void LoadAll() { Simulate(kAdLoadSeconds + 0.2); }
  AdsManager& manager() { return *ads; }

  /// The network whose full-screen ad is up, or "" when none is.
  std::string FullScreenNetwork() const {
    if (!overlay->showingFullScreen()) return "";
    const UiText* t = FindByName<UiText>(overlay->gameObject(), "lblAdNetwork");
    return t ? t->text.substr(5) : "?";  // "from X"
  }
  /// Closes the full-screen ad with its button, as the player does.
  void CloseAd() {
    ASSERT_TRUE(overlay->closeButton());
    overlay->closeButton()->onClick.Invoke();
    Step();
  }
  bool HasBanner(const std::string& network) const {
    const GameObject* b = FindObjectByName(overlay->gameObject(), "adBanner" + network);
    return b && b->activeSelf();
  }

  Scene scene;
  Ref<AdOverlay> overlay;
  Ref<AdsManager> ads;

 private:
  std::shared_ptr<AdNetworks> mNetworks;
};

}  // namespace hf::test
