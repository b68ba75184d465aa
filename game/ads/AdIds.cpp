/*
 * Maps the build's ad settings and store variant to the ids and network objects the ad controller
 * uses. FromBuild gathers the constants into one AdIds value, PrimaryIdsFor picks the primary ids
 * of a variant from it, and MakeAdNetworks registers the tertiary placements. The variant itself
 * is found by matching the build's store name against StoreVariantName.
 */
#include "game/ads/AdIds.h"

#include "hornfall/BuildSettings.h"
#include "platform/ads/AdNetworks.h"

namespace hf {

AdIds AdIds::FromBuild() {
  AdIds ids;
  ids.primaryDefault = {build::kPrimaryBannerId, build::kPrimaryInterstitialId, build::kPrimaryRewardedId};
  ids.primaryGalaxy = {build::kPrimaryGalaxyBannerId, build::kPrimaryGalaxyInterstitialId, build::kPrimaryGalaxyRewardedId};
  ids.primaryAmazon = build::kPrimaryAmazonId;
  ids.keyword = build::kAdKeyword;
  ids.secondaryBanner = build::kSecondaryBannerId;
  ids.secondaryInterstitial = build::kSecondaryInterstitialId;
  ids.secondaryRewarded = build::kSecondaryRewardedId;
  ids.secondaryTestDevice = build::kSecondaryTestDeviceId;
  ids.tertiaryGameId = build::kTertiaryGameId;
  ids.tertiaryBanner = build::kTertiaryBannerId;
  ids.tertiaryInterstitial = build::kTertiaryInterstitialId;
  ids.tertiaryRewarded = build::kTertiaryRewardedId;
  return ids;
}

PrimaryAdUnitIds PrimaryIdsFor(EAndroidPlatformType variant, const AdIds& ids) {
  switch (variant) {
    case EAndroidPlatformType::Default: return ids.primaryDefault;
    case EAndroidPlatformType::SamsungGalaxy: return ids.primaryGalaxy;
    // The single Amazon id fills banner, interstitial and rewarded alike, so callers can read the
    // field for their ad kind without knowing the variant.
    case EAndroidPlatformType::Amazon: return {ids.primaryAmazon, ids.primaryAmazon, ids.primaryAmazon};
    case EAndroidPlatformType::MI:
    case EAndroidPlatformType::OPPO: break;
  }
  return {};
}

// Compares against StoreVariantName, so the spellings live in one switch. The match is exact:
// "Amazon" is found, "amazon" gives nullopt. A new variant has to join this list as well as the
// switch.
std::optional<EAndroidPlatformType> StoreVariantFromName(std::string_view name) {
  for (EAndroidPlatformType v : {EAndroidPlatformType::Default, EAndroidPlatformType::Amazon,
                                 EAndroidPlatformType::SamsungGalaxy, EAndroidPlatformType::MI, EAndroidPlatformType::OPPO})
    if (name == StoreVariantName(v)) return v;
  return std::nullopt;
}

const char* StoreVariantName(EAndroidPlatformType variant) {
  switch (variant) {
    case EAndroidPlatformType::Default: return "Default";
    case EAndroidPlatformType::Amazon: return "Amazon";
    case EAndroidPlatformType::SamsungGalaxy: return "SamsungGalaxy";
    case EAndroidPlatformType::MI: return "MI";
    case EAndroidPlatformType::OPPO: return "OPPO";
  }
  // Reached only by a value outside the named enumerators.
  return "?";
}

EAndroidPlatformType BuildStoreVariant() {
  // CMake refuses any other name, so the fallback is never taken.
  return StoreVariantFromName(build::kStoreVariant).value_or(EAndroidPlatformType::Default);
}

std::shared_ptr<AdNetworks> MakeAdNetworks(const AdNetworkSettings& settings, const AdIds& ids) {
  auto networks = std::make_shared<AdNetworks>(settings);
  networks->tertiary().ConfigurePlacement(ids.tertiaryInterstitial, ETertiaryPlacementKind::Interstitial);
  networks->tertiary().ConfigurePlacement(ids.tertiaryRewarded, ETertiaryPlacementKind::Rewarded);
  return networks;
}

}  // namespace hf
