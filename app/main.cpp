// hornfall: the game executable. Until the window shell lands, it runs the headless core.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "game/director/WarBench.h"
#include "game/records/SaveFiles.h"
#include "platform/core/AppPaths.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace {

constexpr const char* kUsage =
    "usage: hornfall [options]\n"
    "  --headless          run without a window\n"
    "  --frames N          frames to run headless: measured frames of --bench-war (default 600),\n"
    "                      otherwise the longest the headless war may run (default 10800, 3 minutes)\n"
    "  --seed S            seed of the scene's random source (default 1)\n"
    "  --data-dir DIR      folder for save files (default $XDG_DATA_HOME/hornfall)\n"
    "  --bench-war LEVEL   with --headless: run the war of LEVEL and print its frame times\n"
    "  --search MODE       opponent search of --bench-war: indexed (default), linear, or checked\n"
    "                      (both, every answer compared; prints search_mismatches)\n"
    "  --battlefield KIND  battlefield of --bench-war: content (default, from content/) or code (flat)\n"
    "  --help              this text\n";

bool ParseUInt(std::string_view text, unsigned long long& out) {
  if (text.empty() || text.size() > 19) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + unsigned(c - '0');
  }
  return true;
}


}  // namespace

/// The headless war bench: one "name: value" line per figure.
int RunBenchWar(const hf::WarBenchOptions& options) {
  hf::Log::SetLevel(hf::ELogLevel::Error);
  auto result = hf::RunWarBench(options);
  if (!result) {
    std::fprintf(stderr, "hornfall: --bench-war: %s\n", result.error().c_str());
    return 1;
  }
  const hf::WarBenchResult& r = result.value();
  std::printf("units: %zu\n", r.units);
  std::printf("frame_ms_median: %.3f\n", r.frameMsMedian);
  std::printf("frame_ms_p99: %.3f\n", r.frameMsP99);
  std::printf("search_ms_median: %.3f\n", r.searchMsMedian);
  std::printf("peak_rss_mb: %.1f\n", hf::PeakRssMb());
  if (options.search == hf::EOpponentSearch::Checked) {
    std::printf("search_mismatches: %llu\n", static_cast<unsigned long long>(r.searchMismatches));
    return r.searchMismatches == 0 ? 0 : 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  unsigned long long frames = 600, seed = 1, benchLevel = 0;
  bool headless = false, benchWar = false, framesGiven = false;
  hf::EOpponentSearch search = hf::EOpponentSearch::Indexed;
  bool contentBattlefield = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "hornfall: %s needs a value\n%s", name, kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--headless") {
      headless = true;
    } else if (a == "--bench-war") {
      if (!ParseUInt(value("--bench-war"), benchLevel) || benchLevel > 100000ull) {
        std::fprintf(stderr, "hornfall: --bench-war needs a war level, a whole number up to 100000\n");
        return 2;
      }
      benchWar = true;
    } else if (a == "--search") {
      const std::string_view mode = value("--search");
      if (mode == "indexed") {
        search = hf::EOpponentSearch::Indexed;
      } else if (mode == "linear") {
        search = hf::EOpponentSearch::Linear;
      } else if (mode == "checked") {
        search = hf::EOpponentSearch::Checked;
      } else {
        std::fprintf(stderr, "hornfall: --search needs 'indexed', 'linear' or 'checked', not '%.*s'\n", int(mode.size()),
                     mode.data());
        return 2;
      }
    } else if (a == "--battlefield") {
      const std::string_view kind = value("--battlefield");
      if (kind != "content" && kind != "code") {
        std::fprintf(stderr, "hornfall: --battlefield needs 'content' or 'code', not '%.*s'\n", int(kind.size()),
                     kind.data());
        return 2;
      }
      contentBattlefield = kind == "content";
    } else if (a == "--frames") {
      framesGiven = true;
      if (!ParseUInt(value("--frames"), frames) || frames > 100000000ull) {
        std::fprintf(stderr, "hornfall: --frames needs a whole number up to 100000000\n");
        return 2;
      }
    } else if (a == "--seed") {
      if (!ParseUInt(value("--seed"), seed)) {
        std::fprintf(stderr, "hornfall: --seed needs a whole number\n");
        return 2;
      }
    } else if (a == "--data-dir") {
      hf::AppPaths::SetDataDirOverride(value("--data-dir"));
    } else {
      std::fprintf(stderr, "hornfall: unknown option '%s'\n%s", argv[i], kUsage);
      return 2;
    }
  }

  if (benchWar) {
    if (!headless) {
      std::fprintf(stderr, "hornfall: --bench-war runs only with --headless\n");
      return 2;
    }
    hf::WarBenchOptions options;
    options.level = int32_t(benchLevel);
    options.frames = frames;
    options.search = search;
    options.seed = seed;
    options.contentBattlefield = contentBattlefield;
    return RunBenchWar(options);
  }

  auto dataDir = hf::AppPaths::DataDir();
  if (!dataDir) {
    std::fprintf(stderr, "hornfall: %s\n", dataDir.error().c_str());
    return 1;
  }
  std::printf("hornfall: the window is not built yet; running the headless core\n");
  std::printf("data folder: %s\n", dataDir.value().c_str());

  // The war the player would fight next: the level comes from the saved record (read only here).
  hf::GameData gameData;
  const hf::SaveFiles::LoadReport report = hf::SaveFiles::Load(gameData);
  if (!report.problem.empty()) std::printf("save file: %s\n", report.problem.c_str());
  hf::WarBenchOptions options;
  options.level = gameData.warLevel < 1 ? 1 : gameData.warLevel;
  options.frames = frames;
  options.seed = seed;
  options.stopWhenDecided = true;
  if (!framesGiven) options.frames = frames = 10800;
  std::printf("running the war of level %d headless, the player's warrior standing, for at most %llu frames...\n",
              int(options.level), frames);
  auto result = hf::RunWarBench(options);
  if (!result) {
    std::fprintf(stderr, "hornfall: %s\n", result.error().c_str());
    return 1;
  }
  const hf::WarBenchResult& r = result.value();
  std::printf("battlefield: %s\n", r.fromContent ? "content/scenes/battlefield.json" : "flat field made in code");
  const char* outcome = r.status == hf::EGameStatus::WIN    ? "WIN: no enemy is left"
                        : r.status == hf::EGameStatus::LOST ? "LOST: the player's warrior fell"
                                                            : "still fighting";
  std::printf("after %.1f s of battle: %s\n", double(r.framesRun) / 60.0, outcome);
  std::printf("war units at the start: %zu, still listed: %zu\n", r.units, r.unitsAtEnd);
  std::printf("frame time: median %.3f ms, p99 %.3f ms; opponent searches %.3f ms a frame\n", r.frameMsMedian,
              r.frameMsP99, r.searchMsMedian);
  return 0;
}
