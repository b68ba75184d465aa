/*
 * Turns a war level into squad sizes and squad counts, clamped at both ends.
 */
#include "game/director/LevelRecipe.h"

#include <algorithm>

namespace hf {

SquadSize SquadSizeForLevel(int32_t level) {
  const int32_t l = std::max(level, int32_t(0));
  // The sum is 64-bit so that the largest level cannot overflow.
  const int32_t n = int32_t(std::min<int64_t>(int64_t(l) + 1, 10));
  // Truncation can lose a follower: level 2 gives n = 3, hence 1.8 and 1.2, so 1 sword and 1
  // archer.
  const float swords = float(n) * 0.6f;
  const float archers = float(n) * 0.4f;
  return {int32_t(swords), int32_t(archers)};
}

int32_t EnemySquadsForLevel(int32_t level) {
  const int32_t l = std::max(level, int32_t(0));
  return std::min(l / 5 + 1, kMaxSquadsPerSide);
}

int32_t AlliedSquadsForLevel(int32_t level) {
  if (level < 5) return 0;
  return std::min(level / 5, kMaxSquadsPerSide);
}

}  // namespace hf
