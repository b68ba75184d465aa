// The panel fade on the HUD's rate-us panel: from transparent to opaque over a second, again each time
// the panel is shown or its alpha is set back to 0.
#include <gtest/gtest.h>

#include "game/GameTestContext.h"
#include "game/props/PanelAlphaCode.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/FindByName.h"

namespace hf::test {
namespace {

TEST(PanelAlphaCode, TheRateUsPanelFadesInEachTimeItIsShown) {
  GameTestContext ctx;
  GameObject* panel = FindObjectByName(*ctx.parts.canvas, "pnlRateUs");
  ASSERT_NE(panel, nullptr);
  PanelAlphaCode* fade = panel->GetComponent<PanelAlphaCode>();
  ASSERT_NE(fade, nullptr);
  const GameObject* button = FindObjectByName(*panel, "btRateUs");
  ASSERT_NE(button, nullptr);

  for (int shown = 1; shown <= 2; ++shown) {
    SCOPED_TRACE(shown == 1 ? "first time shown" : "shown again");
    panel->SetActive(true);
    ctx.Step();
    EXPECT_LE(CanvasGroup::AlphaOf(*button), 2 * kFrame) << "starts transparent";
    ctx.Simulate(0.5f);
    EXPECT_NEAR(CanvasGroup::AlphaOf(*button), 0.5f, 2 * kFrame);
    ctx.Simulate(0.6f);
    EXPECT_EQ(CanvasGroup::AlphaOf(*button), 1.0f) << "opaque after about a second";
    ctx.Simulate(1);
    EXPECT_EQ(CanvasGroup::AlphaOf(*button), 1.0f) << "and stays so";
    panel->SetActive(false);
    ctx.Step();
  }

  // Set back to 0 while shown (as the rate-us panel's opening does): the fade starts over.
  panel->SetActive(true);
  ctx.Simulate(2);
  fade->SetAlpha(0);
  ctx.Simulate(0.25f);
  EXPECT_NEAR(CanvasGroup::AlphaOf(*button), 0.25f, 2 * kFrame);
}

}  // namespace
}  // namespace hf::test
