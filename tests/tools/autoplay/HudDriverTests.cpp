// The bot's hands on the HUD: what it can see, what a tap reaches, and that a tap is an ordinary click.
#include <gtest/gtest.h>

#include "game/GameTestContext.h"
#include "tools/autoplay/HudDriver.h"

namespace hf {
namespace {

using test::GameTestContext;

struct Hud {
  GameTestContext ctx;
  HudDriver hud{ctx.scene, *ctx.parts.canvas};
  /// One frame as the bot runs it: the driver's release first, then the frame.
  void Frame() {
    hud.BeforeFrame();
    ctx.Step();
  }
};

TEST(HudDriver, SeesOnlyWhatIsShownUpToTheRoot) {
  Hud h;
  EXPECT_TRUE(h.hud.Shown("pnlMain"));
  EXPECT_TRUE(h.hud.Shown("btPlay"));
  EXPECT_FALSE(h.hud.Shown("pnlCrowd"));
  EXPECT_FALSE(h.hud.Shown("btCallCL")) << "active itself, but its panel is hidden";
  EXPECT_FALSE(h.hud.Shown("btNoSuchButton"));
  EXPECT_FALSE(h.hud.Centre("btNoSuchButton"));
}

TEST(HudDriver, ATapIsOneClickAndWaitsForItsRelease) {
  Hud h;
  int clicks = 0;
  UiButton& play = *h.hud.Find("btPlay")->GetComponent<UiButton>();
  play.onClick.AddListener([&] { ++clicks; });
  ASSERT_TRUE(h.hud.Press("btPlay"));
  EXPECT_FALSE(h.hud.Press("btShare")) << "one tap at a time";
  h.ctx.Step();
  EXPECT_EQ(clicks, 0) << "a button clicks on release";
  EXPECT_TRUE(play.isPressed());
  h.Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(h.hud.tapping());
  h.Frame();
  EXPECT_EQ(clicks, 1);
}

TEST(HudDriver, RefusesWhatAPlayerCouldNotPress) {
  Hud h;
  struct Case {
    const char* name;
    const char* why;
  };
  const Case cases[] = {{"btCallCL", "hidden with its panel"},
                        {"lblTitle", "a label, not a button"},
                        {"btNoSuchButton", "no such element"}};
  for (const Case& c : cases) {
    EXPECT_FALSE(h.hud.CanPress(c.name)) << c.why;
    EXPECT_FALSE(h.hud.Press(c.name)) << c.why;
  }
  EXPECT_EQ(h.ctx.input().queuedPointerCount(), 0u) << "a refused tap queues nothing";

  // The loading cover lies over the main panel and takes every press.
  const Vec2 play = *h.hud.Centre("btPlay");
  EXPECT_FALSE(h.hud.FreeAt(play)) << "the Play button is there";
  h.ctx.director().pnlLoading->SetActive(true);
  EXPECT_FALSE(h.hud.CanPress("btPlay"));
  EXPECT_FALSE(h.hud.FreeAt(Vec2(10, 10)));
  h.ctx.director().pnlLoading->SetActive(false);
  EXPECT_TRUE(h.hud.CanPress("btPlay"));
  EXPECT_TRUE(h.hud.FreeAt(Vec2(10, 10))) << "the backdrop of the main panel takes no press";
}

}  // namespace
}  // namespace hf
