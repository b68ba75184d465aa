// A whole headless game played by the autoplay bot: builds the game scene from the content files, runs
// it at 1/60 s a frame for the given game time (or until the process is asked to quit), runs the game's
// quit step (snapshot and save) and fingerprints the result.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/director/GameServices.h"
#include "platform/core/Result.h"
#include "tools/autoplay/AutoplayBot.h"

namespace hf {

struct AutoplayOptions {
  double minutes = 5;   ///< game time to play [minutes]
  uint64_t seed = 1;    ///< the scene's random source
  /// The ad networks the game shows (by default none that fill); their gaps run on game time.
  GameServicesOptions services;
  /// One line per event that matters, time-stamped with the game time.
  std::function<void(const std::string&)> progress;
  /// The bot presses the rewarded video button when it shows.
  bool watchVideos = true;
};

struct AutoplayResult {
  AutoplayStats stats;
  AdWatchStats ads;
  int32_t warLevel = 0;
  int32_t gold = 0;
  int followers = 0;         ///< living followers of the village leader at the end
  int villageUnits = 0;      ///< units on the village's list at the end, as its save keeps them
  uint64_t frames = 0;       ///< frames played
  double gameMinutes = 0;    ///< game time played [minutes]
  double framesPerSecond = 0;///< frames played per second of wall time
  uint64_t stateHash = 0;    ///< see StateHash
  int quitSignal = 0;        ///< the signal that ended the run early, 0 when it ran its time
  bool quitEarly = false;    ///< the process was asked to quit before the time was up
};

/// Plays a game in the data folder set up by AppPaths (its saves are read at start and written as the
/// game writes them). Fails when the scene cannot be built or the quit step's save cannot be read back.
Result<AutoplayResult> RunAutoplay(const AutoplayOptions& options);

}  // namespace hf
