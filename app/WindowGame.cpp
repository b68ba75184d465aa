#include "app/WindowGame.h"

#include <cstdio>

#include "app/AdsOption.h"
#include "game/director/CanvasUI.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/AppPaths.h"
#include "platform/core/Log.h"
#include "platform/shell/Screenshot.h"
#include "platform/ui/EventSystem.h"

namespace hf {

InputPumpOptions GameInputBindings() {
  InputPumpOptions o;
  // In a war the left pad walks and the right one turns; in the village one pad on the right walks the
  // leader, so either stick presses there.
  o.leftStickPads = {"imgPlayerMove", "imgPlayerRotateCrowd"};
  o.rightStickPads = {"imgPlayerRotate", "imgPlayerRotateCrowd"};
  // Face buttons: in play the special moves (the keys the game reads); over a panel or an ad, A takes
  // its main button, X buys an archer and B closes it. The plain strike works in the village only, so in
  // a war A and Space press the war's attack, the Spin button.
  const std::vector<std::string> confirm = {"btAdClose", "btPlay", "btOk", "btWar", "btBuySoldier", "btRateUs"};
  const std::vector<std::string> close = {"btAdClose", "btCloseBuySoldier", "btCloseWar", "btLaterRate"};
  const std::vector<std::string> warAttack = {"btAtk", "btAtkL"};
  std::vector<std::string> confirmOrAttack = confirm;
  confirmOrAttack.insert(confirmOrAttack.end(), warAttack.begin(), warAttack.end());
  o.buttons[EPadButton::A] = {EKey::Space, confirmOrAttack};  // strike
  o.buttons[EPadButton::X] = {EKey::Q, {"btBuyArcher"}};   // spin
  o.buttons[EPadButton::Y] = {EKey::R, {}};                // sprint
  o.buttons[EPadButton::B] = {EKey::E, close};             // flip
  o.buttons[EPadButton::RightShoulder] = {EKey::F, {}};    // step back
  o.buttons[EPadButton::LeftShoulder] = {std::nullopt, {"btCall", "btCallL", "btCallCL"}};
  o.buttons[EPadButton::Back] = {std::nullopt, {"btHornCR"}};
  o.buttons[EPadButton::Start] = {std::nullopt, confirm};
  // The keyboard: the game itself reads the arrows and Space, Q, E, R, F; WASD walk too, and the HUD's
  // other buttons have keys of their own.
  o.keyAliases = {{EKey::W, EKey::UpArrow}, {EKey::S, EKey::DownArrow}, {EKey::A, EKey::LeftArrow},
                  {EKey::D, EKey::RightArrow}};
  o.keyButtons[EKey::Return] = {"btAdClose", "btPlay", "btOk", "btWar", "btRateUs"};
  o.keyButtons[EKey::Escape] = close;
  o.keyButtons[EKey::Space] = warAttack;
  o.keyButtons[EKey::C] = {"btCall", "btCallL", "btCallCL"};
  o.keyButtons[EKey::H] = {"btHornCR"};
  o.keyButtons[EKey::V] = {"btVideoCrowd"};
  o.keyButtons[EKey::Alpha1] = {"btBuySoldier"};
  o.keyButtons[EKey::Alpha2] = {"btBuyArcher"};
  return o;
}

WindowGame::Opened WindowGame::Open(const WindowGameOptions& options) {
  Opened out;
  auto window = Window::Open(options.window);
  if (!window) {
    out.failure = EFailure::NoWindow;
    out.error = window.error();
    return out;
  }
  std::unique_ptr<WindowGame> game(new WindowGame(std::move(window.value()), options));
  if (Status s = game->mRenderer.Init(); !s) {
    out.failure = EFailure::Renderer;
    out.error = "the renderer could not start: " + s.error();
    return out;
  }
  const auto dataDir = AppPaths::DataDir();
  GameSceneOptions o;
  o.hudLayout = ContentPath("ui/hud.json");
  o.gameFile = ContentPath("game.json");  // the whole world: the village and the battlefield
  o.navCacheDir = options.navCacheDir ? *options.navCacheDir : dataDir ? dataDir.value() : std::filesystem::path();
  o.services = app::GameServicesForProcess();
  auto built = BuildGameScene(game->mScene, o);
  if (!built) {
    out.failure = EFailure::Game;
    out.error = built.error();
    return out;
  }
  game->mBuilt = built.value();
  game->mScreenshotDir = options.screenshotDir ? options.screenshotDir
                         : dataDir             ? std::optional<std::filesystem::path>(dataDir.value())
                                               : std::nullopt;
  game->mPump.SyncScreenSize(game->mScene);
  if (options.sound && game->mAudio.Open()) {
    game->mAudio.SetVolume(options.volume);
    game->mAudio.SetMixer(game->mScene.GetService<AudioMixer>());
  }
  out.game = std::move(game);
  return out;
}

WindowGame::WindowGame(std::unique_ptr<Window> window, const WindowGameOptions& options)
    : mWindow(std::move(window)), mScene(options.seed), mPump(mWindow.get(), GameInputBindings()) {}

WindowGame::~WindowGame() { mAudio.SetMixer(nullptr); }

void WindowGame::Tick(float dt) {
  if (EventSystem* e = mScene.GetService<EventSystem>()) e->DispatchInput();
  mScene.Tick(dt);
  mFrameMs = mFrameMs * 0.9 + 0.1 * double(dt) * 1000.0;
}

RenderStats WindowGame::Draw() {
  if (mPump.overlay()) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "frame %.2f ms  (%.0f fps)\nmodels %d  culled %d\ndraw calls %d\ntriangles %lld",
                  mFrameMs, mFrameMs > 0 ? 1000.0 / mFrameMs : 0.0, mStats.models, mStats.culled, mStats.drawCalls,
                  static_cast<long long>(mStats.triangles));
    mRenderer.SetOverlay(buf);
  }
  mStats = mRenderer.Draw(mScene, mWindow->drawableSize());
  return mStats;
}

void WindowGame::Present() {
  if (mPump.TakeScreenshotRequest()) {
    if (!mScreenshotDir) {
      Log::Warning("screenshot: no data folder to write it to");
    } else {
      const glm::ivec2 size = mWindow->drawableSize();
      const std::filesystem::path path = ScreenshotPath(*mScreenshotDir);
      if (Status s = WritePng(path, ReadFramebuffer(size), size); s) {
        mLastScreenshot = path;
        Log::Info("screenshot: ", path.string());
      } else {
        Log::Warning("screenshot: ", s.error());
      }
    }
  }
  mWindow->Swap();
}

void WindowGame::Frame(float dt) {
  Input();
  Tick(dt);
  Draw();
  Present();
}

}  // namespace hf
