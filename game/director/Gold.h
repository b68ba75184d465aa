// Gold arithmetic of the game record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace hf {

/// `gold` + `delta`, saturating instead of overflowing.
inline int32_t AddGold(int32_t gold, int64_t delta) {
  const int64_t sum = int64_t(gold) + delta;
  return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace hf
