// The store links of each store variant (rating, more games) and the share text, from the build settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/records/Enums.h"

namespace hf {

/// The addresses' parts: store hosts (scheme and host), the maker's ids and the package identifier.
struct StoreSettings {
  EAndroidPlatformType variant = EAndroidPlatformType::Default;
  std::string packageName;
  std::string googlePlayHost, galaxyListingHost, galaxySellerHost, amazonHost;
  std::string makerPage;      ///< the maker's web page
  std::string developerName;  ///< Google Play developer page and Amazon search
  std::string galaxySellerId;
  std::string amazonProductId;

  /// The build settings' values for `variant` and `packageName`.
  static StoreSettings FromBuild(EAndroidPlatformType variant, std::string packageName);
};

/// The store page to rate the app on; none for MI and OPPO.
std::optional<std::string> RatingAddress(const StoreSettings& s);
/// The maker's other games in the store; none for MI and OPPO.
std::optional<std::string> MoreGamesAddress(const StoreSettings& s);
/// Six lines, a label before each of three addresses; the same in every variant.
std::string ShareText(const StoreSettings& s, std::string_view lineBreak = "\n");

}  // namespace hf
