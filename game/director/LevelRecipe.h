// The army of a war level: how many enemy and allied squads a war has and how many swords and archers
// each squad holds besides its leader.
#pragma once

#include <cstdint>

namespace hf {

/// Followers per squad for a level.
struct SquadSize {
  int32_t swords = 0;
  int32_t archers = 0;
};

/// Squads per side are capped here, so a damaged save with an absurd level cannot exhaust memory.
inline constexpr int32_t kMaxSquadsPerSide = 2000;

/// n = min(level + 1, 10); swords = n × 0.6 and archers = n × 0.4, each formed in single precision and
/// truncated. Levels below 0 count as 0.
SquadSize SquadSizeForLevel(int32_t level);
/// level / 5 + 1 (at most kMaxSquadsPerSide).
int32_t EnemySquadsForLevel(int32_t level);
/// level / 5 from level 5 on, else 0 (at most kMaxSquadsPerSide).
int32_t AlliedSquadsForLevel(int32_t level);

}  // namespace hf
