// The three ad network clients of the process, and how a scene shows them.
//
// The clients live as long as the process (or a test) keeps them: a network is initialised once and
// serves every scene that follows. Attach gives a scene its ad overlay and lets the scene's dispatcher
// move the networks' worker clocks with the frame time; when the overlay goes, the networks leave the scene.
#pragma once

#include <memory>

#include "platform/ads/AdNetworkCore.h"
#include "platform/ads/PrimaryAds.h"
#include "platform/ads/SecondaryAds.h"
#include "platform/ads/TertiaryAds.h"

namespace hf {

class AdOverlay;
class MainThreadDispatcher;
class Scene;

class AdNetworks : public std::enable_shared_from_this<AdNetworks> {
 public:
  explicit AdNetworks(const AdNetworkSettings& settings);
  ~AdNetworks();

  PrimaryAds& primary() { return mPrimary; }
  SecondaryAds& secondary() { return mSecondary; }
  TertiaryAds& tertiary() { return mTertiary; }
  const AdNetworkSettings& settings() const { return mSettings; }

  /// Shows the networks in `scene`: adds its dispatcher if missing and an ad canvas with the overlay.
  AdOverlay& Attach(Scene& scene);
  /// Leaves the scene of `overlay` (its destruction calls this).
  void Detach(AdOverlay& overlay);

 private:
  AdNetworkSettings mSettings;
  MainThreadDispatcher* mDispatcher = nullptr;  ///< of the attached scene
  PrimaryAds mPrimary;
  SecondaryAds mSecondary;
  TertiaryAds mTertiary;
};

}  // namespace hf
