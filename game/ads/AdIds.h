// The ids the ad controller hands the networks, and the store variant, as this build sets them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/records/Enums.h"
#include "platform/ads/AdNetworkCore.h"

namespace hf {

class AdNetworks;

/// The primary network's ad unit ids of one store variant.
struct PrimaryAdUnitIds {
  std::string banner, interstitial, rewarded;
};

/// Every id of the three networks and the rewarded request's keyword.
struct AdIds {
  PrimaryAdUnitIds primaryDefault;   ///< Default (Google Play)
  PrimaryAdUnitIds primaryGalaxy;    ///< SamsungGalaxy
  std::string primaryAmazon;         ///< Amazon: one id for all three kinds
  std::string keyword;               ///< carried by the primary rewarded request
  std::string secondaryBanner, secondaryInterstitial, secondaryRewarded;
  std::string secondaryTestDevice;
  std::string tertiaryGameId;        ///< empty leaves the tertiary network out
  std::string tertiaryBanner, tertiaryInterstitial, tertiaryRewarded;

  /// The build settings' ids.
  static AdIds FromBuild();
};

/// The primary ids of `variant`: MI and OPPO have none (all empty).
PrimaryAdUnitIds PrimaryIdsFor(EAndroidPlatformType variant, const AdIds& ids);

/// "Default", "Amazon", "SamsungGalaxy", "MI" or "OPPO".
std::optional<EAndroidPlatformType> StoreVariantFromName(std::string_view name);
const char* StoreVariantName(EAndroidPlatformType variant);
/// The store variant of this build.
EAndroidPlatformType BuildStoreVariant();

/// The three networks, with the tertiary placements of `ids` configured as the network's dashboard would.
std::shared_ptr<AdNetworks> MakeAdNetworks(const AdNetworkSettings& settings, const AdIds& ids = AdIds::FromBuild());

}  // namespace hf
