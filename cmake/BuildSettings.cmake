# Build settings of one store build: the store variant, the package identifier, the ad networks' ids and
# request keyword, the store hosts and the maker's ids. Each is a cache variable (cmake -DNAME=value) and
# all of them land in one generated header, hornfall/BuildSettings.h (target hf_build_settings).
# Values are checked here: a value that could break out of its place is refused at configure time.

set(HORNFALL_STORE_VARIANT "Default" CACHE STRING "Store the build is for: Default, Amazon, SamsungGalaxy, MI or OPPO")
set_property(CACHE HORNFALL_STORE_VARIANT PROPERTY STRINGS Default Amazon SamsungGalaxy MI OPPO)
set(HORNFALL_PACKAGE_NAME "com.hornfall.game" CACHE STRING "The app's package identifier")

set(HORNFALL_PRIMARY_BANNER_ID "hf-primary-default-banner-0001" CACHE STRING "Primary network: banner ad unit id (Default store)")
set(HORNFALL_PRIMARY_INTERSTITIAL_ID "hf-primary-default-interstitial-0002" CACHE STRING "Primary network: interstitial ad unit id (Default store)")
set(HORNFALL_PRIMARY_REWARDED_ID "hf-primary-default-rewarded-0003" CACHE STRING "Primary network: rewarded ad unit id (Default store)")
set(HORNFALL_PRIMARY_GALAXY_BANNER_ID "hf-primary-galaxy-banner-0004" CACHE STRING "Primary network: banner ad unit id (Galaxy Store)")
set(HORNFALL_PRIMARY_GALAXY_INTERSTITIAL_ID "hf-primary-galaxy-interstitial-0005" CACHE STRING "Primary network: interstitial ad unit id (Galaxy Store)")
set(HORNFALL_PRIMARY_GALAXY_REWARDED_ID "hf-primary-galaxy-rewarded-0006" CACHE STRING "Primary network: rewarded ad unit id (Galaxy Store)")
set(HORNFALL_PRIMARY_AMAZON_ID "hf-primary-amazon-0007" CACHE STRING "Primary network: the one ad unit id of the Amazon build, for every ad kind")
set(HORNFALL_AD_KEYWORD "strategy" CACHE STRING "Keyword of the primary network's rewarded requests")

set(HORNFALL_SECONDARY_BANNER_ID "hf-secondary-banner" CACHE STRING "Secondary network: banner placement id")
set(HORNFALL_SECONDARY_INTERSTITIAL_ID "hf-secondary-interstitial" CACHE STRING "Secondary network: interstitial placement id")
set(HORNFALL_SECONDARY_REWARDED_ID "hf-secondary-rewarded" CACHE STRING "Secondary network: rewarded video placement id")
set(HORNFALL_SECONDARY_TEST_DEVICE_ID "hf-test-device-0001" CACHE STRING "Secondary network: test device id registered at start")

set(HORNFALL_TERTIARY_GAME_ID "4410001" CACHE STRING "Tertiary network: game id (empty leaves the network out)")
set(HORNFALL_TERTIARY_BANNER_ID "Banner_Android" CACHE STRING "Tertiary network: banner placement id")
set(HORNFALL_TERTIARY_INTERSTITIAL_ID "Interstitial_Android" CACHE STRING "Tertiary network: interstitial placement id")
set(HORNFALL_TERTIARY_REWARDED_ID "Rewarded_Android" CACHE STRING "Tertiary network: rewarded placement id")

set(HORNFALL_GOOGLE_PLAY_HOST "https://play.google.com" CACHE STRING "Google Play's web address (scheme and host)")
set(HORNFALL_GALAXY_LISTING_HOST "https://galaxystore.samsung.com" CACHE STRING "Galaxy Store's web address of app listings")
set(HORNFALL_GALAXY_SELLER_HOST "https://apps.samsung.com" CACHE STRING "Galaxy Store's web address of seller pages")
set(HORNFALL_AMAZON_HOST "https://www.amazon.com" CACHE STRING "Amazon's web address")
set(HORNFALL_MAKER_PAGE "https://hornfall.example.org" CACHE STRING "The maker's web page")
set(HORNFALL_DEVELOPER_NAME "HornfallGames" CACHE STRING "The maker's developer name (Google Play developer page, Amazon search)")
set(HORNFALL_GALAXY_SELLER_ID "hornfall0seller" CACHE STRING "The maker's seller id at the Galaxy Store")
set(HORNFALL_AMAZON_PRODUCT_ID "B0HORNFALL" CACHE STRING "The app's product id at Amazon")

if(NOT HORNFALL_STORE_VARIANT MATCHES "^(Default|Amazon|SamsungGalaxy|MI|OPPO)$")
  message(FATAL_ERROR "HORNFALL_STORE_VARIANT must be Default, Amazon, SamsungGalaxy, MI or OPPO, not '${HORNFALL_STORE_VARIANT}'")
endif()

# Ids, names and keywords: letters, digits and . _ - only.
foreach(name HORNFALL_PACKAGE_NAME HORNFALL_PRIMARY_BANNER_ID HORNFALL_PRIMARY_INTERSTITIAL_ID HORNFALL_PRIMARY_REWARDED_ID
             HORNFALL_PRIMARY_GALAXY_BANNER_ID HORNFALL_PRIMARY_GALAXY_INTERSTITIAL_ID HORNFALL_PRIMARY_GALAXY_REWARDED_ID
             HORNFALL_PRIMARY_AMAZON_ID HORNFALL_AD_KEYWORD HORNFALL_SECONDARY_BANNER_ID HORNFALL_SECONDARY_INTERSTITIAL_ID
             HORNFALL_SECONDARY_REWARDED_ID HORNFALL_SECONDARY_TEST_DEVICE_ID HORNFALL_TERTIARY_GAME_ID
             HORNFALL_TERTIARY_BANNER_ID HORNFALL_TERTIARY_INTERSTITIAL_ID HORNFALL_TERTIARY_REWARDED_ID
             HORNFALL_DEVELOPER_NAME HORNFALL_GALAXY_SELLER_ID HORNFALL_AMAZON_PRODUCT_ID)
  if(NOT "${${name}}" MATCHES "^[A-Za-z0-9._-]*$")
    message(FATAL_ERROR "${name} may hold only letters, digits, '.', '_' and '-': '${${name}}'")
  endif()
endforeach()
# Web addresses: http or https, a host, an optional path; no quotes, spaces or backslashes.
foreach(name HORNFALL_GOOGLE_PLAY_HOST HORNFALL_GALAXY_LISTING_HOST HORNFALL_GALAXY_SELLER_HOST HORNFALL_AMAZON_HOST
             HORNFALL_MAKER_PAGE)
  if(NOT "${${name}}" MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~/-]*)?$")
    message(FATAL_ERROR "${name} must be a web address like https://host.example: '${${name}}'")
  endif()
endforeach()

set(HORNFALL_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/cmake/BuildSettings.h.in ${HORNFALL_GENERATED_DIR}/hornfall/BuildSettings.h @ONLY)
add_library(hf_build_settings INTERFACE)
target_include_directories(hf_build_settings INTERFACE ${HORNFALL_GENERATED_DIR})
