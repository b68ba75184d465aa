/*
 * Builds store addresses and the share text by joining the parts in StoreSettings. FromBuild fills
 * those parts once, and the other functions depend on nothing but the settings passed in.
 */
#include "game/store/StoreLinks.h"

#include "hornfall/BuildSettings.h"

namespace hf {

// Fills the parts of all stores whatever the variant, since ShareText names two stores in every
// build.
StoreSettings StoreSettings::FromBuild(EAndroidPlatformType variant, std::string packageName) {
  StoreSettings s;
  s.variant = variant;
  s.packageName = std::move(packageName);
  s.googlePlayHost = build::kGooglePlayHost;
  s.galaxyListingHost = build::kGalaxyListingHost;
  s.galaxySellerHost = build::kGalaxySellerHost;
  s.amazonHost = build::kAmazonHost;
  s.makerPage = build::kMakerPage;
  s.developerName = build::kDeveloperName;
  s.galaxySellerId = build::kGalaxySellerId;
  s.amazonProductId = build::kAmazonProductId;
  return s;
}

// Paths start with a slash, so the hosts must be stored without a trailing one.
std::optional<std::string> RatingAddress(const StoreSettings& s) {
  switch (s.variant) {
    case EAndroidPlatformType::Default: return s.googlePlayHost + "/store/apps/details?id=" + s.packageName;
    case EAndroidPlatformType::SamsungGalaxy: return s.galaxyListingHost + "/detail/" + s.packageName;
    case EAndroidPlatformType::Amazon: return s.amazonHost + "/gp/product/" + s.amazonProductId;
    case EAndroidPlatformType::MI:
    case EAndroidPlatformType::OPPO: break;
  }
  return std::nullopt;
}

// The ids and names are inserted as they are, without URL escaping; the %3A in the Amazon query is
// an already escaped colon.
std::optional<std::string> MoreGamesAddress(const StoreSettings& s) {
  switch (s.variant) {
    case EAndroidPlatformType::Default: return s.googlePlayHost + "/store/apps/developer?id=" + s.developerName;
    case EAndroidPlatformType::SamsungGalaxy:
      return s.galaxySellerHost + "/appquery/sellerProductList.as?SellerID=" + s.galaxySellerId;
    case EAndroidPlatformType::Amazon:
      return s.amazonHost + "/s?i=mobile-apps&rh=p_4%3A" + s.developerName + "&search-type=ss";
    case EAndroidPlatformType::MI:
    case EAndroidPlatformType::OPPO: break;
  }
  return std::nullopt;
}

std::string ShareText(const StoreSettings& s, std::string_view lineBreak) {
  std::string text;
  for (const std::string& line :
       {std::string("Blog"), s.makerPage, std::string("Android"), s.googlePlayHost + "/store/apps/details?id=" + s.packageName,
        std::string("Samsung Galaxy"), s.galaxyListingHost + "/detail/" + s.packageName}) {
    // The break goes before every line except the first, so six lines have five breaks and the
    // text does not end with one.
    if (!text.empty()) text += lineBreak;
    text += line;
  }
  return text;
}

}  // namespace hf
