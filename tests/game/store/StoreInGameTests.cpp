// The store operations in the game scene: the rate-us panel of the HUD and its fade.
#include "game/GameTestContext.h"
#include "game/store/StoreService.h"
#include "platform/ui/CanvasGroup.h"

namespace hf::test {
namespace {

TEST(StoreInGame, TheRateUsPanelFadesInFromTransparentEachTimeItOpens) {
  GameTestContext ctx;
  StoreService& store = *ctx.parts.services.store;
  GameObject& panel = *store.pnlRateUs;
  const CanvasGroup* group = panel.GetComponent<CanvasGroup>();
  ASSERT_NE(group, nullptr) << "the HUD's rate-us panel fades through its canvas group";

  store.OnClickRateUsPanel();
  EXPECT_TRUE(panel.activeSelf());
  ctx.Simulate(0.5f);
  EXPECT_NEAR(group->alpha, 0.5f, 0.05f);
  // Opened again while it is still up (a second tap): the fade starts over.
  store.OnClickRateUsPanel();
  EXPECT_LT(group->alpha, 0.05f);
  ctx.Simulate(0.5f);
  store.OnClickLater();
  EXPECT_FALSE(panel.activeSelf());
  store.OnClickRateUsPanel();
  EXPECT_LT(group->alpha, 0.05f);
  ctx.Simulate(2);
  EXPECT_FLOAT_EQ(group->alpha, 1);
  store.OnClickRateUsOK();
  EXPECT_FALSE(panel.activeSelf());
}

}  // namespace
}  // namespace hf::test
