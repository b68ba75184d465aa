// The interstitial pacing counters, saved in the ad counter file.
#pragma once

#include "game/records/TextIntMap.h"

namespace hf {

struct AdsData {
  TextIntMap dicAds;  ///< pacing key -> times counted
};

}  // namespace hf
