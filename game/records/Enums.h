// The game's enumerations; each is stored in the save files as its int value.
#pragma once

#include <cstdint>

namespace hf {

/// The side a unit fights for.
enum class EPlayerType : int32_t { Friend = 0, Enemy = 1 };

/// The role of a unit; selects its per-frame behaviour.
enum class EWarriorType : int32_t {
  Player = 0,
  Leader = 1,
  Sword = 2,
  Archer = 3,
  CrowdPlayer = 4,
  CrowdKing = 5,
  CrowdSword = 6,
  CrowdArcher = 7,
  CrowdCommander = 8,
};

/// A unit's race, used to pick templates.
enum class ERace : int32_t { Human = 0, Orc = 1, Elf = 2, Undead = 3 };

/// Status of the current game; units act only while PLAYING.
enum class EGameStatus : int32_t { PAUSE = 0, PLAYING = 1, LOST = 2, CROWDLOST = 3, WIN = 4 };

/// Kind of a rewarded video.
enum class EVideoType : int32_t { Gold = 0, Revive = 1 };

/// The store the app is built for.
enum class EAndroidPlatformType : int32_t { Default = 0, Amazon = 1, SamsungGalaxy = 2, MI = 3, OPPO = 4 };

}  // namespace hf
