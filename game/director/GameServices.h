// The services the director reaches through its hooks: the ad controller and its networks, the
// interstitial pacing over the director's ad record, and the store's share and rate-us operations.
// Added where the game scene is built, so that every way into the game (tests, bot, window) has them.
#pragma once

#include <memory>

#include "platform/ads/AdNetworkCore.h"
#include "platform/core/Ref.h"
#include "platform/core/Result.h"

namespace hf {

class AdNetworks;
class AdOverlay;
class AdsManager;
class CanvasUI;
class GameObject;
class Scene;
class StoreService;

struct GameServicesOptions {
  /// The process's ad networks; null: the scene makes its own from adSettings.
  std::shared_ptr<AdNetworks> adNetworks;
  /// Networks made for the scene only: by default they cannot be reached, so no ad covers a test's screen.
  AdNetworkSettings adSettings{.policy = EAdPolicy::Off};
  /// The interstitials' 45-second gap on the scene's time instead of the wall clock's: a headless run
  /// played faster than real time meets the same gaps in every run.
  bool gapOnGameTime = false;
};

struct GameServices {
  Ref<AdsManager> adsManager;
  Ref<StoreService> store;
  std::shared_ptr<AdNetworks> adNetworks;
  Ref<AdOverlay> overlay;  ///< the canvas in front of the HUD: ads and the system's notices
};

/// Adds the dispatcher, the system services, the ad overlay, the ad controller and the store to `scene`
/// and sets the director's ad and store hooks. `hud` is the HUD's root (it holds pnlRateUs).
Result<GameServices> AddGameServices(Scene& scene, CanvasUI& director, GameObject& hud,
                                     const GameServicesOptions& options);

}  // namespace hf
