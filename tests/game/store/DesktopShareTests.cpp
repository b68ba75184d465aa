// Sharing and store links in the window: the share text lands on the desktop's clipboard with a notice
// drawn in front of the HUD; addresses that are not plain web addresses never reach the desktop.
#include <SDL.h>

#include "game/GameTestContext.h"
#include "game/store/StoreLinks.h"
#include "game/store/StoreService.h"
#include "platform/ads/AdOverlay.h"
#include "platform/core/Log.h"
#include "platform/system/DesktopSystem.h"
#include "platform/ui/UiDrawList.h"

namespace hf::test {
namespace {

/// SDL's video subsystem on its dummy driver, for the clipboard.
struct SdlVideo {
  SdlVideo() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  ~SdlVideo() {
    if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  std::string Clipboard() const {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
  }
  bool ok = false;
};

bool NoticeDrawn(const Scene& scene) {
  for (const UiDrawItem& item : BuildUiDrawList(scene))
    if (item.kind == EUiDrawKind::Text && item.text == kShareNotice) return true;
  return false;
}

TEST(DesktopShare, TheShareTextGoesToTheClipboardWithANoticeForAWhile) {
  SdlVideo video;
  ASSERT_TRUE(video.ok) << SDL_GetError();
  GameTestContext ctx;
  InstallDesktopSystem(ctx.scene);
  StoreService& store = *ctx.parts.services.store;
  SDL_SetClipboardText("before");

  ctx.Click(ctx.director().btShare);
  EXPECT_EQ(video.Clipboard(), ShareText(store.settings));
  EXPECT_TRUE(NoticeDrawn(ctx.scene));
  ctx.Simulate(float(kNoticeSeconds) - 0.5f);
  EXPECT_TRUE(NoticeDrawn(ctx.scene));
  ctx.Simulate(0.6f);
  EXPECT_FALSE(NoticeDrawn(ctx.scene));
}

TEST(DesktopShare, AnAddressThatIsNotAPlainWebAddressNeverReachesTheDesktop) {
  SdlVideo video;
  ASSERT_TRUE(video.ok) << SDL_GetError();
  GameTestContext ctx;
  InstallDesktopSystem(ctx.scene);
  SystemServices& system = *ctx.scene.GetService<SystemServices>();
  Log::Clear();
  EXPECT_FALSE(system.OpenUrl("https://maker.example/x\"; xdg-open file:///etc/passwd"));
  EXPECT_FALSE(Log::Contains("open URL: https://maker.example"));
  EXPECT_TRUE(system.openedUrls().empty());
}

}  // namespace
}  // namespace hf::test
