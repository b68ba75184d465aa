// The pacing of interstitials by counted occasions: each occasion kind has a text key and a counter in
// the ad record; the record is saved after every count, so the pacing carries over between runs.
//
// Keys of the game: "first" (maximum 3) counts each start of the director and the close of the start-up
// loading cover; "warEnd" (maximum 1) counts each OK on a result panel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/records/AdsData.h"

namespace hf {

class InterstitialPacing {
 public:
  /// `saveAds` writes the record; `showInterstial` asks the ad controller for an interstitial.
  InterstitialPacing(AdsData& adsData, std::function<void(const AdsData&)> saveAds,
                     std::function<void()> showInterstial)
      : mAdsData(adsData), mSaveAds(std::move(saveAds)), mShowInterstial(std::move(showInterstial)) {}

  /// Advances the key's counter by one, saves, and returns the new count.
  int GetIntersitialCountByKey(const std::string& key);
  /// Advances the key's counter; once it reaches maxCount (or more), stores 0, saves and asks for an
  /// interstitial. Returns true when it asked.
  bool ShowIntersitial(const std::string& key, int maxCount);

 private:
  /// The counter after one more: a new key starts at 0, a counter at the int32 maximum stays there.
  int32_t Advance(const std::string& key);

  AdsData& mAdsData;
  std::function<void(const AdsData&)> mSaveAds;
  std::function<void()> mShowInterstial;
};

}  // namespace hf
