// The store operations in the game scene, through the HUD's buttons as a player presses them: sharing,
// the rate-us panel with its fade, rating later and rating now.
#include "game/GameTestContext.h"
#include "game/store/StoreLinks.h"
#include "game/store/StoreService.h"
#include "platform/system/SystemServices.h"
#include "platform/ui/CanvasGroup.h"

namespace hf::test {
namespace {

TEST(StoreInGame, TheRateUsPanelFadesInFromTransparentEachTimeItOpens) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  StoreService& store = *ctx.parts.services.store;
  GameObject& panel = *store.pnlRateUs;
  const CanvasGroup* group = panel.GetComponent<CanvasGroup>();
  ASSERT_NE(group, nullptr) << "the HUD's rate-us panel fades through its canvas group";

  ctx.Click(d.btRateUsPanel);
  EXPECT_TRUE(panel.activeSelf());
  ctx.Simulate(0.5f);
  EXPECT_NEAR(group->alpha, 0.5f, 0.05f);
  // Opened again while it is still up (the button is reached another way): the fade starts over.
  store.OnClickRateUsPanel();
  EXPECT_LT(group->alpha, 0.05f);
  ctx.Simulate(2);
  ctx.Click(d.btLaterRate);
  EXPECT_FALSE(panel.activeSelf());
  ctx.Click(d.btRateUsPanel);
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_LT(group->alpha, 0.05f);
}

TEST(StoreInGame, ShareAndRateThroughTheHudReachTheSystem) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  StoreService& store = *ctx.parts.services.store;
  SystemServices& system = *ctx.scene.GetService<SystemServices>();

  ctx.Click(d.btShare);
  EXPECT_EQ(system.sharedTexts(), std::vector<std::string>{ShareText(store.settings)});
  ctx.Click(d.btRateUsPanel);
  ASSERT_TRUE(store.pnlRateUs->activeSelf());
  ctx.Simulate(1.5f);  // faded in
  ctx.Click(d.btRateUs);
  EXPECT_FALSE(store.pnlRateUs->activeSelf());
  const std::optional<std::string> rating = RatingAddress(store.settings);
  ASSERT_TRUE(rating) << "the game's store has a rating page";
  EXPECT_EQ(system.openedUrls(), std::vector<std::string>{*rating});
}

}  // namespace
}  // namespace hf::test
