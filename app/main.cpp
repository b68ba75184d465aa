// hornfall: the game executable: the window by default; headless modes for benches, the bot and
// machines without a display.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/AdsOption.h"
#include "app/AutoplayMode.h"
#include "app/WindowMode.h"
#include "game/director/WarBench.h"
#include "platform/core/AppPaths.h"
#include "platform/core/Log.h"

namespace {

// Printed to stdout by --help, and to stderr after an unknown option or a missing value. The
// defaults quoted here are plain text, so they must be changed together with the code that holds
// them: 600 frames in RunGame, 5 and 2 minutes in AutoplayMode.h, 1280x720 in RunWindowMode.
constexpr const char* kUsage =
    "usage: hornfall [options]\n"
    "  --headless          run without a window\n"
    "  --window            open the window or fail (exit 2); without it a machine with no display runs headless\n"
    "  --screenshot FILE   render --frames frames of --scene in the window and write the last one as a PNG\n"
    "  --bench-render      render --frames frames of --scene and print draw_calls, triangles, frame_ms_median\n"
    "                      and frame_ms_p99\n"
    "  --scene NAME        scene of --screenshot and --bench-render: menu (default), village or war\n"
    "  --war-level L       war level of --scene war (default 1)\n"
    "  --size WxH          window size of --screenshot and --bench-render in pixels (default 1280x720)\n"
    "  --autoplay          with --headless: the bot plays the game (the default without options:\n"
    "                      2 minutes) and prints its progress and a summary\n"
    "  --minutes M         game time --autoplay plays, in minutes (default 5; decimals allowed)\n"
    "  --frames N          measured frames of --bench-war (default 600)\n"
    "  --seed S            seed of the scene's random source (default 1)\n"
    "  --data-dir DIR      folder for save files (default $XDG_DATA_HOME/hornfall)\n"
    "  --content-dir DIR   folder of the game's content (default ../share/hornfall beside the executable)\n"
    "  --bench-war LEVEL   with --headless: run the war of LEVEL and print its frame times\n"
    "  --search MODE       opponent search of --bench-war: indexed (default), linear, or checked\n"
    "                      (both, every answer compared; prints search_mismatches)\n"
    "  --battlefield KIND  battlefield of --bench-war: content (default, from content/) or code (flat)\n"
    "  --ads POLICY        ad networks: fill (default), nofill, flaky (a seeded share of loads fails) or off\n"
    "  --help              this text\n";

// Reads an unsigned decimal number made of digits alone; signs, spaces and an empty text are
// refused. On failure `out` may hold a partial value ("12x" leaves 12), so callers must not use it
// then.
bool ParseUInt(std::string_view text, unsigned long long& out) {
  // The largest 19-digit number, 9999999999999999999, still fits in 64 bits, so the length limit
  // rules out overflow in the loop. Leading zeros count towards the 19.
  if (text.empty() || text.size() > 19) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // For "42", `out` goes from 0 to 4 and then to 4 * 10 + 2 = 42.
    out = out * 10 + unsigned(c - '0');
  }
  return true;
}


}  // namespace

/// The headless war bench: one "name: value" line per figure.
int RunBenchWar(const hf::WarBenchOptions& options) {
  hf::Log::SetLevel(hf::ELogLevel::Error);
  auto result = hf::RunWarBench(options);
  // A failed bench returns before the first figure, so stdout never holds half a result.
  if (!result) {
    std::fprintf(stderr, "hornfall: --bench-war: %s\n", result.error().c_str());
    return 1;
  }
  const hf::WarBenchResult& r = result.value();
  std::printf("units: %zu\n", r.units);
  std::printf("frame_ms_median: %.3f\n", r.frameMsMedian);
  std::printf("frame_ms_p99: %.3f\n", r.frameMsP99);
  std::printf("search_ms_median: %.3f\n", r.searchMsMedian);
  std::printf("nav_ms_median: %.3f\n", r.navMsMedian);
  std::printf("physics_ms_median: %.3f\n", r.physicsMsMedian);
  std::printf("units_ms_median: %.3f\n", r.unitsMsMedian);
  std::printf("scene_ms_median: %.3f\n", r.sceneMsMedian);
  std::printf("destroy_ms_median: %.3f\n", r.destroyMsMedian);
  // The setup time arrives in seconds, unlike the medians above: 0.25 is printed as 250.0.
  std::printf("setup_ms: %.1f\n", r.spawnSeconds * 1000.0);
  std::printf("peak_rss_mb: %.1f\n", hf::PeakRssMb());
  std::printf("state_hash: %016llx\n", static_cast<unsigned long long>(r.stateHash));
  // Only the checked search compares its answers, so the extra line appears in that mode alone.
  // One mismatch is enough for exit status 1, which lets a script detect it without reading the
  // output.
  if (options.search == hf::EOpponentSearch::Checked) {
    std::printf("search_mismatches: %llu\n", static_cast<unsigned long long>(r.searchMismatches));
    return r.searchMismatches == 0 ? 0 : 1;
  }
  return 0;
}

// Reads every option first, then checks which ones go together, then starts one mode, so the order
// of options does not matter to those checks. A misused option gives exit status 2 and a content
// folder that can't be found gives 1; otherwise the chosen mode decides the status.
int RunGame(int argc, char** argv) {
  unsigned long long frames = 600, seed = 1, benchLevel = 0;
  // `framesGiven` records that --frames was typed, which the value cannot show: an explicit 600
  // equals the default.
  bool headless = false, benchWar = false, framesGiven = false, autoplay = false;
  // Empty until --minutes is read, so the checks below can tell a missing option from a given one.
  std::optional<double> minutes;
  hf::EOpponentSearch search = hf::EOpponentSearch::Indexed;
  bool contentBattlefield = true;
  hf::WindowModeOptions window;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Takes the argument after the option and moves `i` onto it, so the loop does not read it as
    // an option. Whatever comes next is taken, even a text starting with "--".
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "hornfall: %s needs a value\n%s", name, kUsage);
        // A return here would only leave the lambda, so a missing value ends the process directly.
        std::exit(2);
      }
      return argv[++i];
    };
    // Handled in argument order: a bad option before --help still ends with its own error.
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--headless") {
      headless = true;
    } else if (a == "--autoplay") {
      autoplay = true;
    } else if (a == "--minutes") {
      minutes = hf::ParseMinutes(value("--minutes"));
      if (!minutes) {
        std::fprintf(stderr, "hornfall: --minutes needs a game time in minutes above 0 and up to %g, e.g. 5 or 0.5\n",
                     hf::kAutoplayMaxMinutes);
        return 2;
      }
    } else if (a == "--window") {
      window.forced = true;
    } else if (a == "--screenshot") {
      window.screenshot = value("--screenshot");
    } else if (a == "--bench-render") {
      window.benchRender = true;
    } else if (a == "--scene") {
      const std::string_view name = value("--scene");
      if (name == "menu") {
        window.scene = hf::EWindowScene::Menu;
      } else if (name == "village") {
        window.scene = hf::EWindowScene::Village;
      } else if (name == "war") {
        window.scene = hf::EWindowScene::War;
      } else {
        std::fprintf(stderr, "hornfall: --scene needs 'menu', 'village' or 'war', not '%.*s'\n", int(name.size()),
                     name.data());
        return 2;
      }
    } else if (a == "--war-level") {
      unsigned long long level = 0;
      // The range check also makes the narrowing to int below lossless.
      if (!ParseUInt(value("--war-level"), level) || level < 1 || level > 100000ull) {
        std::fprintf(stderr, "hornfall: --war-level needs a war level, a whole number from 1 to 100000\n");
        return 2;
      }
      window.warLevel = int(level);
    } else if (a == "--bench-war") {
      // Level 0 is accepted here, while --war-level starts at 1.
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
    } else if (a == "--size") {
      const std::string_view size = value("--size");
      const size_t x = size.find('x');
      unsigned long long w = 0, h = 0;
      // "1280x720" splits at index 4 into "1280" and "720". The missing 'x' is tested first,
      // before `x` is used as a position. "640x" leaves an empty height and "64x64x64" a height
      // with a letter in it; ParseUInt refuses both.
      if (x == std::string_view::npos || !ParseUInt(size.substr(0, x), w) || !ParseUInt(size.substr(x + 1), h) ||
          w < 64 || h < 64 || w > 8192 || h > 8192) {
        std::fprintf(stderr, "hornfall: --size needs a width and height from 64 to 8192, e.g. 3840x2160\n");
        return 2;
      }
      // RunWindowMode takes 0 as "no size given", which the minimum of 64 keeps distinct. A given
      // size also overrides the saved window size in ordinary play.
      window.width = int(w);
      window.height = int(h);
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
    } else if (a == "--ads") {
      const std::string_view policy = value("--ads");
      // SetAdPolicy only stores the policy; the networks are built later, when a mode asks for its
      // game services.
      if (!hf::app::SetAdPolicy(policy)) {
        std::fprintf(stderr, "hornfall: --ads needs 'fill', 'nofill', 'flaky' or 'off', not '%.*s'\n", int(policy.size()),
                     policy.data());
        return 2;
      }
    } else if (a == "--data-dir") {
      // The override has to be in place before a mode looks up the data folder, which happens
      // after all options are read.
      hf::AppPaths::SetDataDirOverride(value("--data-dir"));
    } else if (a == "--content-dir") {
      hf::AppPaths::SetContentDirOverride(value("--content-dir"));
    } else {
      std::fprintf(stderr, "hornfall: unknown option '%s'\n%s", argv[i], kUsage);
      return 2;
    }
  }

  // Waits for the end of parsing because --seed may come last, and must precede the modes, which
  // build the ad networks from this seed.
  hf::app::SetAdSeed(seed);
  // Checked once for all modes, so a missing content folder is reported before any of them starts.
  const hf::Result<std::filesystem::path> contentDir = hf::AppPaths::ContentDir();
  if (!contentDir) {
    std::fprintf(stderr, "hornfall: %s\n", contentDir.error().c_str());
    return 1;
  }

  if (autoplay && benchWar) {
    std::fprintf(stderr, "hornfall: choose one of --autoplay and --bench-war\n");
    return 2;
  }
  // Refused rather than ignored, so nobody expects a time limit that the other modes would not
  // apply.
  if (minutes && !autoplay) {
    std::fprintf(stderr, "hornfall: --minutes goes with --autoplay\n");
    return 2;
  }
  if (autoplay) {
    if (!headless) {
      std::fprintf(stderr, "hornfall: --autoplay runs only with --headless\n");
      return 2;
    }
    if (framesGiven) {
      std::fprintf(stderr, "hornfall: --autoplay plays for --minutes, not --frames\n");
      return 2;
    }
    // An explicit --autoplay without --minutes plays 5 minutes; the fallback at the end of this
    // function plays 2.
    return hf::RunAutoplayMode(minutes.value_or(hf::kAutoplayDefaultMinutes), seed);
  }
  if (benchWar) {
    if (!headless) {
      std::fprintf(stderr, "hornfall: --bench-war runs only with --headless\n");
      return 2;
    }
    hf::WarBenchOptions options;
    // The level was capped at 100000 when parsed, so it fits in 32 bits.
    options.level = int32_t(benchLevel);
    options.frames = frames;
    options.search = search;
    options.seed = seed;
    options.contentBattlefield = contentBattlefield;
    return RunBenchWar(options);
  }

  if (!headless) {
    window.seed = seed;
    // Without --frames the window options keep their own default of 120, not the 600 meant for the
    // war bench.
    if (framesGiven) window.frames = frames;
    const int code = hf::RunWindowMode(window);
    // kNoWindow is -1 and must not leave as an exit status. It comes back only when neither
    // --window nor a screenshot or render bench was asked for; those get 2 instead.
    if (code != hf::kNoWindow) return code;
    // No display: the bot shows the game headless instead (the line above said how to get a window).
  } else if (window.forced || !window.screenshot.empty() || window.benchRender) {
    // Reached only with --headless, which contradicts each of these three options.
    std::fprintf(stderr, "hornfall: --window, --screenshot and --bench-render need the window, not --headless\n");
    return 2;
  } else if (framesGiven) {
    std::fprintf(stderr, "hornfall: --frames goes with --bench-war, --screenshot or --bench-render\n");
    return 2;
  }
  // Without a mode the bot plays a short game, so a newcomer sees the whole loop.
  return hf::RunAutoplayMode(hf::kShowcaseMinutes, seed);
}

/// The top-level guard: anything unexpected ends in one message and exit code 1, never an abort.
int main(int argc, char** argv) {
  try {
    return RunGame(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hornfall: stopped by an unexpected error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "hornfall: stopped by an unexpected error\n");
  }
  // Both handlers fall through to here; a normal run has already returned RunGame's status.
  return 1;
}
