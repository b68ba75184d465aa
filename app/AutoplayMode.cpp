/*
 * Checks the bot's play time and runs one headless autoplay game from start to summary.
 * RunAutoplayMode finds the data folder, installs the quit handlers, hands RunAutoplay its options
 * and prints the figures it returns. Progress and summary go to stdout and failures to stderr, so
 * a script can read the figures alone.
 */
#include "app/AutoplayMode.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/AdsOption.h"
#include "platform/core/AppPaths.h"
#include "platform/core/Log.h"
#include "platform/core/QuitRequest.h"
#include "tools/autoplay/AutoplaySession.h"

namespace hf {

std::optional<double> ParseMinutes(std::string_view text) {
  if (text.empty() || text.size() > 32) return std::nullopt;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.')) return std::nullopt;  // no signs, exponents or words
  // strtod needs a terminating null, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  // strtod reports a range error through errno but does not clear it on success, so an older error
  // would look like a bad number.
  errno = 0;
  const double value = std::strtod(copy.c_str(), &end);
  // The character check lets "1.2.3" and "." through. strtod stops after "1.2" in the first and
  // reads nothing of the second, so `end` falls short of the text's end and both are refused.
  if (errno != 0 || end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  if (!(value > 0) || value > kAutoplayMaxMinutes) return std::nullopt;
  return value;
}

namespace {

const char* SignalName(int signal) {
  switch (signal) {
    case 0: return "request";
    case 2: return "SIGINT";
    case 15: return "SIGTERM";
    default: return "signal";
  }
}

}  // namespace

int RunAutoplayMode(double minutes, uint64_t seed) {
  auto dataDir = AppPaths::DataDir();
  if (!dataDir) {
    std::fprintf(stderr, "hornfall: %s\n", dataDir.error().c_str());
    return 1;
  }
  if (!QuitRequest::InstallSignalHandlers())
    std::fprintf(stderr, "hornfall: could not install the SIGINT/SIGTERM handlers: %s\n", std::strerror(errno));
  Log::SetLevel(ELogLevel::Warning);  // a save or cache it could not read is worth a line
  std::printf("autoplay: %.2f minutes of game time, seed %llu, data folder %s\n", minutes,
              static_cast<unsigned long long>(seed), dataDir.value().c_str());
  // Stdout may be a pipe with a large buffer; flushing shows this line before the long game
  // starts.
  std::fflush(stdout);

  AutoplayOptions options;
  options.minutes = minutes;
  options.seed = seed;
  // This may build the ad networks, so the ad policy and seed must be set by now.
  options.services = app::GameServicesForProcess();
  options.progress = [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  };
  Result<AutoplayResult> played = RunAutoplay(options);
  if (!played) {
    std::fprintf(stderr, "hornfall: --autoplay: %s\n", played.error().c_str());
    return 1;
  }
  const AutoplayResult& r = played.value();
  // An early quit is no failure: the summary still follows and the status is 0.
  if (r.quitEarly) std::printf("asked to quit (%s): the game saved and stopped\n", SignalName(r.quitSignal));
  std::printf("wars_won: %d\n", r.stats.warsWon);
  std::printf("wars_lost: %d\n", r.stats.warsLost);
  std::printf("war_level: %d\n", int(r.warLevel));
  std::printf("gold: %d\n", int(r.gold));
  std::printf("followers: %d\n", r.followers);
  std::printf("soldiers_bought: %d\n", r.stats.soldiersBought);
  std::printf("archers_bought: %d\n", r.stats.archersBought);
  std::printf("coins_picked: %d\n", r.stats.coinsPicked);
  std::printf("helmet: %s\n", r.stats.helmet ? "yes" : "no");
  std::printf("village_kills: %d\n", r.stats.villageKills);
  std::printf("village_defeats: %d\n", r.stats.villageDefeats);
  std::printf("interstitials_closed: %d\n", r.ads.interstitialsClosed);
  std::printf("ad_videos_watched: %d\n", r.ads.videosWatched);
  std::printf("village_units: %d\n", r.villageUnits);
  std::printf("frames: %llu\n", static_cast<unsigned long long>(r.frames));
  std::printf("game_minutes: %.2f\n", r.gameMinutes);
  std::printf("frames_per_second: %.1f\n", r.framesPerSecond);
  std::printf("state_hash: %016llx\n", static_cast<unsigned long long>(r.stateHash));
  std::fflush(stdout);
  return 0;
}

}  // namespace hf
