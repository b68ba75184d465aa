#include "app/WindowMode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>
#include <vector>

#include "app/WindowGame.h"
#include "game/director/CanvasUI.h"
#include "game/records/SaveFiles.h"
#include "platform/core/AppPaths.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/QuitRequest.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/shell/Screenshot.h"
#include "platform/shell/Settings.h"
#include "platform/ui/UiDrawList.h"

namespace hf {

namespace {

constexpr float kFixedFrame = 1.0f / 60.0f;  ///< frame time of the screenshot and bench modes [s]
constexpr float kLongestFrame = 1.0f / 15.0f; ///< a stall never advances the game more than this [s]

/// Clicks the shown HUD element `name` as a finger would: pressed at its centre for a frame, then
/// released.
bool Click(Scene& scene, const std::string& name, const std::function<void()>& frame) {
  for (const UiDrawItem& item : BuildUiDrawList(scene))
    if (item.object && item.object->name == name && item.kind == EUiDrawKind::Quad) {
      const Vec2 c = (item.corners[0] + item.corners[2]) * 0.5f;
      Input* in = scene.GetService<Input>();
      in->QueuePointer(EPointerPhase::Down, 7, c);
      frame();
      in->QueuePointer(EPointerPhase::Up, 7, c);
      frame();
      return true;
    }
  return false;
}

/// A data folder of its own for a scripted run (screenshots, the render bench): the scene's save is
/// written there, never over the player's, and the folder goes when the run ends.
class ScratchDataFolder {
 public:
  explicit ScratchDataFolder(const GameData& save) {
    mDir = std::filesystem::temp_directory_path() / ("hornfall-render-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(mDir, ec);
    std::filesystem::create_directories(mDir, ec);
    AppPaths::SetDataDirOverride(mDir);
    mSaved = SaveFiles::Save(save);
  }
  ~ScratchDataFolder() {
    std::error_code ec;
    std::filesystem::remove_all(mDir, ec);
  }
  ScratchDataFolder(const ScratchDataFolder&) = delete;
  ScratchDataFolder& operator=(const ScratchDataFolder&) = delete;
  const Status& saved() const { return mSaved; }

 private:
  std::filesystem::path mDir;
  Status mSaved = Status::Ok();
};

/// Followers a scripted war buys before it starts, so both armies are on the field.
constexpr int kScriptedSoldiers = 6;
constexpr int kScriptedArchers = 4;

/// Brings the game to `target` the way a player does: Play on the main panel; for a war the commander's
/// buy panel (the soldiers and archers the save's gold pays for), then the king's panel and War.
Status ReachScene(WindowGame& g, EWindowScene target, const std::function<void()>& frame) {
  frame();  // start steps: the director reads the save
  if (target == EWindowScene::Menu) return Status::Ok();
  auto press = [&](const char* name) -> Status {
    if (!Click(g.scene(), name, frame)) return Error{std::string("the HUD does not show ") + name};
    return Status::Ok();
  };
  if (Status s = press("btPlay"); !s) return s;
  CanvasUI* d = g.director();
  if (!d) return Error{"the game scene has no director"};
  // The panels open once Play's first moments are over.
  for (int i = 0; i < 60 * 60 && d->firstPlayTime; ++i) frame();
  if (target == EWindowScene::Village) return Status::Ok();
  d->ShowPnlBuySoldier();
  frame();
  for (int i = 0; i < kScriptedSoldiers; ++i)
    if (Status s = press("btBuySoldier"); !s) return s;
  for (int i = 0; i < kScriptedArchers; ++i)
    if (Status s = press("btBuyArcher"); !s) return s;
  if (Status s = press("btCloseBuySoldier"); !s) return s;
  d->ShowPnlWar();
  frame();
  if (Status s = press("btWar"); !s) return s;
  if (d->isCrowdMode) return Error{"War did not start the war"};
  return Status::Ok();
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

int RunWindowMode(const WindowModeOptions& options) {
  const bool scripted = !options.screenshot.empty() || options.benchRender;
  auto dataDir = AppPaths::DataDir();
  const std::filesystem::path settingsPath =
      dataDir ? dataDir.value() / Settings::kFileName : std::filesystem::path(Settings::kFileName);
  Settings settings = scripted ? Settings{} : Settings::Load(settingsPath);
  // A scripted run plays from a save of its own: the asked war level and gold for its followers.
  std::optional<ScratchDataFolder> scratch;
  if (scripted) {
    GameData save;
    save.warLevel = options.warLevel;
    save.gold = kScriptedSoldiers * kSoldierPrice + kScriptedArchers * kArcherPrice;
    scratch.emplace(save);
    if (!scratch->saved()) {
      std::fprintf(stderr, "hornfall: the scripted run's save: %s\n", scratch->saved().error().c_str());
      return 1;
    }
  }

  WindowGameOptions wo;
  wo.seed = options.seed;
  wo.window.width = options.width > 0 ? options.width : scripted ? 1280 : settings.windowWidth;
  wo.window.height = options.height > 0 ? options.height : scripted ? 720 : settings.windowHeight;
  wo.window.fullScreen = !scripted && settings.fullScreen;
  wo.window.vsync = !options.benchRender;
  wo.sound = !scripted;
  wo.volume = settings.volume;
  // A scripted run keeps the player's navigation cache; its save and pictures stay in its own folder.
  if (dataDir) wo.navCacheDir = dataDir.value();
  if (scripted) Log::SetLevel(ELogLevel::Error);
  WindowGame::Opened opened = WindowGame::Open(wo);
  if (!opened.game) {
    if (opened.failure == WindowGame::EFailure::NoWindow) {
      std::fprintf(stderr,
                   "hornfall: %s. To play in a window, run it on a desktop (a DISPLAY or WAYLAND_DISPLAY to draw on), "
                   "or give it one with: xvfb-run -a hornfall\n",
                   opened.error.c_str());
      return options.forced || scripted ? 2 : kNoWindow;
    }
    std::fprintf(stderr, "hornfall: %s\n", opened.error.c_str());
    return opened.failure == WindowGame::EFailure::Renderer ? 2 : 1;
  }
  WindowGame& game = *opened.game;
  Window& window = game.window();

  using Clock = std::chrono::steady_clock;
  if (scripted) {
    const glm::ivec2 size = window.drawableSize();
    auto frame = [&] {
      game.Input();
      game.Tick(kFixedFrame);
    };
    if (Status s = ReachScene(game, options.scene, frame); !s) {
      std::fprintf(stderr, "hornfall: %s\n", s.error().c_str());
      return 1;
    }
    std::vector<double> ms;
    RenderStats last;
    const uint64_t frames = std::max<uint64_t>(1, options.frames);
    for (uint64_t f = 0; f < frames; ++f) {
      frame();
      const auto start = Clock::now();
      last = game.Draw();
      game.renderer().Finish();
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (f + 1 == frames && !options.screenshot.empty()) {
        if (Status s = WritePng(options.screenshot, ReadFramebuffer(size), size); !s) {
          std::fprintf(stderr, "hornfall: %s\n", s.error().c_str());
          return 1;
        }
      }
      window.Swap();
    }
    if (options.benchRender) {
      std::printf("draw_calls: %d\n", last.drawCalls);
      std::printf("triangles: %lld\n", static_cast<long long>(last.triangles));
      std::printf("models: %d\n", last.models);
      std::printf("frame_ms_median: %.3f\n", Percentile(ms, 0.5));
      std::printf("frame_ms_p99: %.3f\n", Percentile(ms, 0.99));
      std::printf("renderer: %s\n", window.glRenderer().c_str());
    }
    return 0;
  }

  Log::Info("window: ", window.glRenderer());
  if (!QuitRequest::InstallSignalHandlers()) Log::Warning("window: Ctrl-C will not save before quitting");
  auto previous = Clock::now();
  while (true) {
    game.Input();
    if (game.pump().quitRequested()) QuitRequest::Request();  // the window's close button quits as a signal does
    if (QuitRequest::Requested()) break;
    const auto now = Clock::now();
    const float dt = std::clamp(std::chrono::duration<float>(now - previous).count(), 0.0f, kLongestFrame);
    previous = now;
    game.Tick(dt);
    game.Draw();
    game.Present();
  }
  // The process's quit step: the director keeps what the player has.
  if (CanvasUI* d = game.director()) d->OnApplicationQuit();
  settings.fullScreen = window.fullScreen();
  if (!window.fullScreen()) {
    const glm::ivec2 size = window.windowSize();
    settings.windowWidth = std::clamp(size.x, 320, 16384);
    settings.windowHeight = std::clamp(size.y, 320, 16384);
  }
  if (dataDir)
    if (Status s = settings.Save(settingsPath); !s) Log::Warning("settings: ", s.error());
  return 0;
}

}  // namespace hf
