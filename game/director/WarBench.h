// Runs a war headless, entered as a player enters it, and measures its frames: the headless bench mode
// of the game executable and the war benchmarks use it.
#pragma once

#include <cstdint>
#include <filesystem>

#include "game/director/OpponentSearch.h"
#include "game/records/Enums.h"
#include "platform/core/Result.h"

namespace hf {

struct WarBenchOptions {
  int32_t level = 1;                                  ///< the war level
  uint64_t frames = 600;                              ///< measured frames, after the intro
  EOpponentSearch search = EOpponentSearch::Indexed;  ///< the search the units use
  uint64_t seed = 1;                                  ///< the scene's random source
  int swords = 6;                                     ///< the player's village followers taken to war
  int archers = 4;
  std::filesystem::path hudLayout;                    ///< empty: the source tree's content/ui/hud.json
  /// The whole content world (when its files exist), else the code-made battlefield and templates.
  bool contentBattlefield = true;
  bool stopWhenDecided = false;  ///< end the measured frames as soon as the war is won or lost
};

struct WarBenchResult {
  size_t units = 0;             ///< war units at the start of the measured frames
  size_t unitsAtEnd = 0;        ///< war units still listed after them
  double frameMsMedian = 0;     ///< whole frame: units, navigation, physics [ms]
  double frameMsP99 = 0;
  double searchMsMedian = 0;    ///< time spent in opponent searches per frame [ms]
  // Medians per frame of each system's share [ms]:
  double navMsMedian = 0;       ///< the navigation crowd's frame step
  double physicsMsMedian = 0;   ///< the physics world's fixed steps (bodies, pairs, trigger contacts)
  double unitsMsMedian = 0;     ///< components' frame and fixed steps: unit behaviours, moves, searches, animation
  double sceneMsMedian = 0;     ///< the rest: input, start steps, other services, timed callbacks, destructions
  double destroyMsMedian = 0;   ///< of which destructions at the frame's end
  double setupSeconds = 0;      ///< building the scene and the armies, and the war's intro [s]
  double spawnSeconds = 0;      ///< the War button's set-up of both armies and their first frame [s]
  bool fromContent = false;     ///< the battlefield came from the content files
  double examinedPerSearch = 0; ///< units the index looked at per search (indexed search)
  uint64_t searchMismatches = 0;///< answers where the index and the scan differed (checked search)
  uint64_t framesRun = 0;       ///< measured frames actually run
  EGameStatus status = EGameStatus::PLAYING;  ///< the director's status after them
  /// Hash of every live war unit's id, position, rotation and energy after them, in list order: two
  /// builds that play the same war print the same value.
  uint64_t stateHash = 0;
};

/// Builds the game scene on a save of `level` with the gold for the followers, and plays into the war as
/// a player does (Play, the purchases on the buy panel, the war panel, War); runs the intro, then
/// measures `frames` frames of 1/60 s. The save files live in a temporary data folder for the run; the
/// player's own are neither read nor written.
Result<WarBenchResult> RunWarBench(const WarBenchOptions& options);

/// Peak resident memory of this process [MiB].
double PeakRssMb();

}  // namespace hf
