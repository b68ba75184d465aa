// Ads in the window on a display of the test's own: the interstitial of a counted occasion and the
// village's rewarded video are drawn over the game, and the mouse works them through SDL's events, as a
// player's would.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "OwnDisplay.h"
#include "game/ads/AdsManager.h"
#include "game/director/CanvasUI.h"
#include "game/director/GameSceneBuilder.h"
#include "game/records/SaveFiles.h"
#include "platform/ads/AdNetworks.h"
#include "platform/ads/AdOverlay.h"
#include "platform/core/AppPaths.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/shell/InputPump.h"
#include "platform/shell/Renderer.h"
#include "platform/shell/Screenshot.h"
#include "platform/shell/Window.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiDrawList.h"

namespace hf {
namespace {

::testing::Environment* const kDisplay = ::testing::AddGlobalTestEnvironment(new test::OwnDisplay);

constexpr float kFrame = 1.0f / 60.0f;

struct Rgb {
  int r, g, b;
};

/// A game in a window with networks that fill after `loadSeconds`, started in `dataDir`.
struct WindowGame {
  explicit WindowGame(const std::filesystem::path& dataDir) {
    AppPaths::SetDataDirOverride(dataDir);
    AdsManager::isBannerForBanner = false;  // a new process
    WindowOptions wo;
    wo.width = 640;
    wo.height = 360;
    wo.vsync = false;
    auto opened = Window::Open(wo);
    if (!opened) {
      ADD_FAILURE() << opened.error();
      return;
    }
    window = std::move(opened.value());
    if (Status s = renderer.Init(); !s) ADD_FAILURE() << s.error();
    AdNetworkSettings ads;
    ads.loadSeconds = 1;
    ads.rewardedSeconds = 2;
    GameSceneOptions o;
    o.hudLayout = ContentPath("ui/hud.json");
    o.battlefieldSize = 60;
    o.battlefieldCorner = {-30, 0, -30};
    o.spawnColumns = 2;
    o.spawnRows = 1;
    o.services.adNetworks = MakeAdNetworks(ads);
    auto built = BuildGameScene(scene, o);
    if (!built) {
      ADD_FAILURE() << built.error();
      return;
    }
    parts = built.value();
    pump = std::make_unique<InputPump>(window.get(), InputPumpOptions{});
    pump->SyncScreenSize(scene);
  }
  ~WindowGame() { AdsManager::isBannerForBanner = false; }

  void Frame() {
    pump->Pump(scene);
    scene.GetService<EventSystem>()->DispatchInput();
    scene.Tick(kFrame);
  }
  void Simulate(float seconds) {
    for (int i = 0; i < int(seconds / kFrame + 0.5f); ++i) Frame();
  }
  /// Draws a frame and reads the pixel at `screen` (from the bottom-left).
  Rgb Pixel(Vec2 screen) {
    const glm::ivec2 size = window->drawableSize();
    renderer.Draw(scene, size);
    renderer.Finish();
    const std::vector<uint8_t> rgba = ReadFramebuffer(size);
    window->Swap();
    const int x = std::clamp(int(screen.x), 0, size.x - 1), y = std::clamp(size.y - 1 - int(screen.y), 0, size.y - 1);
    const size_t i = (size_t(y) * size_t(size.x) + size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  /// Where element `name` is drawn: a point a tenth in from its bottom-left corner (clear of its label).
  std::optional<Vec2> NearCorner(std::string_view name) const {
    for (const UiDrawItem& item : BuildUiDrawList(scene))
      if (item.object && item.object->name == name && item.kind == EUiDrawKind::Quad)
        return item.corners[0] + (item.corners[2] - item.corners[0]) * 0.1f;
    return std::nullopt;
  }
  /// A mouse click at the centre of the drawn element `name`, through SDL's event queue.
  void Click(std::string_view name) {
    const glm::ivec2 size = window->drawableSize();
    std::optional<Vec2> at;
    for (const UiDrawItem& item : BuildUiDrawList(scene))
      if (item.object && item.object->name == name && item.kind == EUiDrawKind::Quad)
        at = (item.corners[0] + item.corners[2]) * 0.5f;
    ASSERT_TRUE(at) << name << " is not drawn";
    for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = int(at->x);
      e.button.y = size.y - int(at->y);
      SDL_PushEvent(&e);
      Frame();
    }
  }
  AdOverlay& overlay() { return *parts.services.overlay; }

  std::unique_ptr<Window> window;
  Renderer renderer;
  Scene scene;
  GameScene parts;
  std::unique_ptr<InputPump> pump;
};

std::filesystem::path FreshDir(const std::string& name) {
  const auto d = std::filesystem::temp_directory_path() / ("hornfall-window-ads-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

int StoredCount(const std::filesystem::path& dir, const std::string& key) {
  AdsData data;
  (void)SaveFiles::LoadFile(dir / "ads.dat", data);
  const int32_t* v = data.dicAds.Find(key);
  return v ? int(*v) : -1;
}

int Difference(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

TEST(WindowAds, TheSecondStartsInterstitialIsDrawnOverTheGameAndTheMouseClosesIt) {
  const auto dir = FreshDir("second-start");
  AdsData before;
  before.dicAds.Set("first", 1);  // one start already counted: this one is the second
  ASSERT_TRUE(SaveFiles::SaveFile(dir / "ads.dat", before));
  WindowGame game(dir);
  ASSERT_TRUE(game.window && game.parts.director);
  CanvasUI& d = *game.parts.director;
  game.Frame();
  ASSERT_TRUE(d.pnlLoading->activeInHierarchy()) << "the second start shows the loading cover";
  const glm::ivec2 size = game.window->drawableSize();
  const Vec2 probe{float(size.x) * 0.2f, float(size.y) * 0.6f};  // clear of the ad's labels and button
  const Rgb coverAtProbe = game.Pixel(probe);

  game.Simulate(1.2f);  // the primary interstitial loads: the cover closes and asks for it
  EXPECT_FALSE(d.pnlLoading->activeInHierarchy());
  ASSERT_TRUE(game.overlay().showingFullScreen());
  EXPECT_EQ(StoredCount(dir, "first"), 0);
  const std::optional<Vec2> onClose = game.NearCorner("btAdClose");
  ASSERT_TRUE(onClose);
  const Rgb adAtProbe = game.Pixel(probe);
  const Rgb closeButton = game.Pixel(*onClose);
  EXPECT_GT(closeButton.r + closeButton.g + closeButton.b, 450) << "the light close button is drawn";
  EXPECT_GT(Difference(adAtProbe, coverAtProbe), 30) << "the ad's backdrop covers the game";

  game.Click("btAdClose");
  game.Frame();
  EXPECT_FALSE(game.overlay().showingFullScreen());
  EXPECT_GT(Difference(game.Pixel(*onClose), closeButton), 200) << "the ad is gone from the picture";
  EXPECT_TRUE(d.pnlMain->activeInHierarchy());
  std::filesystem::remove_all(dir);
}

TEST(WindowAds, TheVideoButtonsRewardedVideoPaysTheVideoReward) {
  const auto dir = FreshDir("video");
  WindowGame game(dir);
  ASSERT_TRUE(game.window && game.parts.director);
  CanvasUI& d = *game.parts.director;
  game.Frame();
  game.Click("btPlay");
  game.Simulate(kFirstPlaySeconds + 0.5f);  // Play's pause is over and the networks have their videos
  ASSERT_TRUE(d.btVideoCrowd->gameObject().activeInHierarchy());
  const int32_t gold = d.gameData.gold;

  game.Click("btVideoCrowd");
  ASSERT_TRUE(game.overlay().showingFullScreen());
  const std::optional<Vec2> onClose = game.NearCorner("btAdClose");
  ASSERT_TRUE(onClose);
  const Rgb closeButton = game.Pixel(*onClose);
  EXPECT_GT(closeButton.r + closeButton.g + closeButton.b, 450) << "the video and its button are drawn";
  EXPECT_LT(d.gameData.gold - gold, kVideoReward) << "nothing is paid before the video ends";

  game.Simulate(2.2f);  // the video's countdown
  EXPECT_GE(d.gameData.gold - gold, kVideoReward);
  EXPECT_LT(d.gameData.gold - gold, kVideoReward + 2) << "one reward (and the village's income)";
  game.Click("btAdClose");
  game.Frame();
  EXPECT_FALSE(game.overlay().showingFullScreen());
  EXPECT_FALSE(d.btVideoCrowd->gameObject().activeInHierarchy()) << "the button rests after a reward";
  GameData saved;
  (void)SaveFiles::LoadFile(dir / "zebv1.dat", saved);
  EXPECT_EQ(saved.gold, d.gameData.gold);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hf
