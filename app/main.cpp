// hornfall: the game executable. Until the window shell lands, it runs the headless core.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "game/director/WarBench.h"
#include "platform/core/AppPaths.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace {

constexpr const char* kUsage =
    "usage: hornfall [options]\n"
    "  --headless          run without a window\n"
    "  --frames N          frames to run headless (default 600)\n"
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

/// A wandering object the headless core steps, so a run shows the frame loop at work.
struct Wanderer : hf::ComponentT<Wanderer> {
  float speed = 2;
  void Update(float dt) override {
    transform().Rotate(hf::kUp, scene().random().Range(-90.0f, 90.0f) * dt);
    transform().Translate(transform().forward() * speed * dt);
  }
};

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
  bool headless = false, benchWar = false;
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

  hf::Scene scene(seed);
  for (int i = 0; i < 100; ++i) {
    hf::GameObject& o = scene.CreateObject("wanderer" + std::to_string(i));
    o.transform.SetPosition({scene.random().Range(-50.0f, 50.0f), 0, scene.random().Range(-50.0f, 50.0f)});
    o.AddComponent<Wanderer>();
  }
  for (unsigned long long f = 0; f < frames; ++f) scene.Tick(1.0f / 60.0f);
  const hf::Vec3 p = scene.Find("wanderer0")->transform.position();
  std::printf("ran %llu frames (%.1f s of game time) with %zu objects; wanderer0 at (%.2f, %.2f, %.2f)\n", frames,
              double(scene.time()), scene.objectCount(), double(p.x), double(p.y), double(p.z));
  return 0;
}
