#include "app/WindowMode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/AdsOption.h"
#include "game/director/CanvasUI.h"
#include "game/director/GameSceneBuilder.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/AppPaths.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/QuitRequest.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/shell/AudioDevice.h"
#include "platform/shell/InputPump.h"
#include "platform/shell/Renderer.h"
#include "platform/shell/Screenshot.h"
#include "platform/shell/Settings.h"
#include "platform/shell/Window.h"
#include "platform/system/DesktopSystem.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UiDrawList.h"

namespace hf {

namespace {

constexpr float kFixedFrame = 1.0f / 60.0f;  ///< frame time of the screenshot and bench modes [s]
constexpr float kLongestFrame = 1.0f / 15.0f; ///< a stall never advances the game more than this [s]

/// How a controller plays the game: the HUD's pads and buttons by the names the layout gives them.
InputPumpOptions ControllerBindings() {
  InputPumpOptions o;
  o.leftStickPads = {"imgPlayerMove"};
  o.rightStickPads = {"imgPlayerRotate", "imgPlayerRotateCrowd"};
  o.buttons[EPadButton::A] = {EKey::Space, {}};            // strike
  o.buttons[EPadButton::X] = {EKey::Q, {}};                // spin
  o.buttons[EPadButton::Y] = {EKey::R, {}};                // sprint
  o.buttons[EPadButton::B] = {EKey::E, {}};                // flip
  o.buttons[EPadButton::RightShoulder] = {EKey::F, {}};    // step back
  o.buttons[EPadButton::LeftShoulder] = {std::nullopt, {"btCall", "btCallL", "btCallCL"}};
  o.buttons[EPadButton::Back] = {std::nullopt, {"btHornCR"}};
  o.buttons[EPadButton::Start] = {std::nullopt, {"btPlay", "btOk", "btWar", "btBuySoldier"}};
  return o;
}

/// Clicks the shown HUD element `name` with a pointer press and release at its centre, as a finger would.
bool Click(Scene& scene, const std::string& name) {
  for (const UiDrawItem& item : BuildUiDrawList(scene))
    if (item.object && item.object->name == name && item.kind == EUiDrawKind::Quad) {
      const Vec2 c = (item.corners[0] + item.corners[2]) * 0.5f;
      Input* in = scene.GetService<Input>();
      in->QueuePointer(EPointerPhase::Down, 7, c);
      in->QueuePointer(EPointerPhase::Up, 7, c);
      return true;
    }
  return false;
}

struct Game {
  Scene scene;
  GameScene built;
  explicit Game(uint64_t seed) : scene(seed) {}
  CanvasUI* director() const { return built.director.get(); }
  void Frame(float dt) {
    if (EventSystem* e = scene.GetService<EventSystem>()) e->DispatchInput();
    scene.Tick(dt);
  }
};

Result<std::unique_ptr<Game>> BuildGame(uint64_t seed, bool loadSaves) {
  auto game = std::make_unique<Game>(seed);
  GameSceneOptions o;
  o.hudLayout = ContentPath("ui/hud.json");
  o.battlefieldFile = ContentPath("scenes/battlefield.json");
  o.templatesFile = ContentPath("templates/units.json");
  o.propsFile = ContentPath("templates/props.json");
  o.loadSaves = loadSaves;
  o.services = app::GameServicesForProcess();
  auto built = BuildGameScene(game->scene, o);
  if (!built) return Error{built.error()};
  game->built = built.value();
  InstallDesktopSystem(game->scene);  // sharing to the clipboard, store links to the browser
  return game;
}

/// Brings the game to `target` the way a player does: Play on the main panel, then the war button.
void ReachScene(Game& g, EWindowScene target, int warLevel, const std::function<void()>& frame) {
  frame();  // start steps: the main panel shows
  if (target == EWindowScene::Menu) return;
  Click(g.scene, "btPlay");
  frame();
  if (target == EWindowScene::Village) return;
  CanvasUI* d = g.director();
  if (!d) return;
  // The war panel is what the king offers when the leader walks up to him; here it is opened directly
  // and its War button pressed, for the war of the asked level.
  d->gameData.warLevel = warLevel;
  if (GameObject* main = d->pnlMain.get()) main->SetActive(false);
  if (GameObject* war = d->pnlWar.get()) war->SetActive(true);
  frame();
  Click(g.scene, "btWar");
  frame();
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

std::string Overlay(const RenderStats& s, double frameMs, const Scene& scene) {
  size_t people = 0;
  (void)scene;
  people = size_t(s.models);
  char buf[256];
  std::snprintf(buf, sizeof buf, "frame %.2f ms  (%.0f fps)\nmodels %zu  culled %d\ndraw calls %d\ntriangles %lld",
                frameMs, frameMs > 0 ? 1000.0 / frameMs : 0.0, people, s.culled, s.drawCalls,
                static_cast<long long>(s.triangles));
  return buf;
}

}  // namespace

int RunWindowMode(const WindowModeOptions& options) {
  const bool scripted = !options.screenshot.empty() || options.benchRender;
  auto dataDir = AppPaths::DataDir();
  const std::filesystem::path settingsPath =
      dataDir ? dataDir.value() / Settings::kFileName : std::filesystem::path(Settings::kFileName);
  Settings settings = scripted ? Settings{} : Settings::Load(settingsPath);

  WindowOptions wo;
  wo.width = options.width > 0 ? options.width : scripted ? 1280 : settings.windowWidth;
  wo.height = options.height > 0 ? options.height : scripted ? 720 : settings.windowHeight;
  wo.fullScreen = !scripted && settings.fullScreen;
  wo.vsync = !options.benchRender;
  auto opened = Window::Open(wo);
  if (!opened) {
    std::fprintf(stderr,
                 "hornfall: %s. To play in a window, run it on a desktop (a DISPLAY or WAYLAND_DISPLAY to draw on), "
                 "or give it one with: xvfb-run -a hornfall\n",
                 opened.error().c_str());
    return options.forced || scripted ? 2 : kNoWindow;
  }
  Window& window = *opened.value();
  Renderer renderer;
  if (Status s = renderer.Init(); !s) {
    std::fprintf(stderr, "hornfall: the renderer could not start: %s\n", s.error().c_str());
    return 2;
  }
  if (scripted) Log::SetLevel(ELogLevel::Error);
  auto built = BuildGame(options.seed, !scripted);
  if (!built) {
    std::fprintf(stderr, "hornfall: %s\n", built.error().c_str());
    return 1;
  }
  Game& game = *built.value();
  InputPump pump(&window, ControllerBindings());
  pump.SyncScreenSize(game.scene);

  AudioDevice audio;
  if (!scripted && audio.Open()) {
    audio.SetVolume(settings.volume);
    audio.SetMixer(game.scene.GetService<AudioMixer>());
  }

  using Clock = std::chrono::steady_clock;
  if (scripted) {
    const glm::ivec2 size = window.drawableSize();
    auto frame = [&] {
      pump.Pump(game.scene);
      game.Frame(kFixedFrame);
    };
    ReachScene(game, options.scene, options.warLevel, frame);
    std::vector<double> ms;
    RenderStats last;
    const uint64_t frames = std::max<uint64_t>(1, options.frames);
    for (uint64_t f = 0; f < frames; ++f) {
      frame();
      const auto start = Clock::now();
      last = renderer.Draw(game.scene, window.drawableSize());
      renderer.Finish();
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
  double frameMs = 0;
  RenderStats stats;
  while (true) {
    pump.Pump(game.scene);
    if (pump.quitRequested()) QuitRequest::Request();  // the window's close button quits as a signal does
    if (QuitRequest::Requested()) break;
    const auto now = Clock::now();
    const float dt = std::clamp(std::chrono::duration<float>(now - previous).count(), 0.0f, kLongestFrame);
    previous = now;
    game.Frame(dt);
    frameMs = frameMs * 0.9 + 0.1 * double(dt) * 1000.0;
    if (pump.overlay()) renderer.SetOverlay(Overlay(stats, frameMs, game.scene));
    stats = renderer.Draw(game.scene, window.drawableSize());
    if (pump.TakeScreenshotRequest() && dataDir) {
      const glm::ivec2 size = window.drawableSize();
      const std::filesystem::path path = ScreenshotPath(dataDir.value());
      if (Status s = WritePng(path, ReadFramebuffer(size), size); s)
        Log::Info("screenshot: ", path.string());
      else
        Log::Warning("screenshot: ", s.error());
    }
    window.Swap();
  }
  // The process's quit step: the director keeps what the player has.
  if (CanvasUI* d = game.director()) d->OnApplicationQuit();
  audio.SetMixer(nullptr);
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
