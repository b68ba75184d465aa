/*
 * Counts occasions per text key in the ad record and asks for an interstitial when a key's count
 * reaches its maximum.
 */
#include "game/ads/InterstitialPacing.h"

#include <limits>

namespace hf {

int32_t InterstitialPacing::Advance(const std::string& key) {
  TextIntMap& counts = mAdsData.dicAds;
  if (!counts.Contains(key)) counts.Set(key, 0);
  const int32_t count = *counts.Find(key);
  return count < std::numeric_limits<int32_t>::max() ? count + 1 : count;
}

int InterstitialPacing::GetIntersitialCountByKey(const std::string& key) {
  const int32_t n = Advance(key);
  mAdsData.dicAds.Set(key, n);
  if (mSaveAds) mSaveAds(mAdsData);
  return n;
}

bool InterstitialPacing::ShowIntersitial(const std::string& key, int maxCount) {
  const int32_t n = Advance(key);
  const bool due = n >= maxCount;
  // With maxCount 3 and a new key, three calls store 1, 2 and 0. The reset is saved before the
  // show is requested.
  mAdsData.dicAds.Set(key, due ? 0 : n);
  if (mSaveAds) mSaveAds(mAdsData);
  if (due && mShowInterstial) mShowInterstial();
  return due;
}

}  // namespace hf
