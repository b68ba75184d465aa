/*
 * Builds small scenes in code and checks what the UI widgets compute from them, with no window or
 * renderer involved. Tree tests start from a canvas, hang rectangles and widgets under it, then
 * read back either the widget's own answer or the items of BuildUiDrawList, which stand for what
 * would be drawn. Each test owns its scene, so nothing carries over between them. The expected
 * numbers depend on the screen size given to MakeCanvas, since it sets the scale from layout units
 * to pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiTestTree.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/FindByName.h"
#include "platform/ui/UiBar.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiPad.h"
#include "platform/ui/UiText.h"

using namespace hf;
using namespace hf::test;

TEST(CanvasGroup, AlphaMultipliesDownTheTree) {
  Scene scene;
  GameObject& canvas = MakeCanvas(scene);
  RectTransform& panel = AddStretched(canvas, "pnlRateUs");
  RectTransform& box = AddRect(panel.gameObject(), "box", {100, 100}, {500, 500});
  RectTransform& labelRect = AddRect(box.gameObject(), "lblWarning", {100, 40}, {50, 50});
  UiText& label = labelRect.gameObject().AddComponent<UiText>();
  label.text = "Not enough mana!";
  label.colour = {1, 0, 0, 0.8f};

  EXPECT_FLOAT_EQ(label.drawnColour().a, 0.8f);
  CanvasGroup& outer = panel.gameObject().AddComponent<CanvasGroup>();
  CanvasGroup& inner = box.gameObject().AddComponent<CanvasGroup>();
  outer.alpha = 0.5f;
  inner.alpha = 0.5f;
  // AlphaOf gives only the product of the groups above the label, 0.5 * 0.5 = 0.25; the label's
  // own 0.8 comes in with drawnColour, 0.8 * 0.25 = 0.2.
  EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(labelRect.gameObject()), 0.25f);
  EXPECT_FLOAT_EQ(label.drawnColour().a, 0.2f);
  EXPECT_FLOAT_EQ(label.drawnColour().r, 1.0f);  // only the alpha changes
  // A disabled group drops out of the product instead of hiding its children: 0.8 * 0.5 = 0.4.
  inner.enabled = false;
  EXPECT_FLOAT_EQ(label.drawnColour().a, 0.4f);
  outer.alpha = 2;  // out of range counts as opaque
  EXPECT_FLOAT_EQ(label.drawnColour().a, 0.8f);

  // The canvas, panel and box carry no graphic, so the label is the only item. The size is
  // asserted because items[0] is read next.
  std::vector<UiDrawItem> items = BuildUiDrawList(scene);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].kind, EUiDrawKind::Text);
  EXPECT_FLOAT_EQ(items[0].colour.a, 0.8f);
  outer.alpha = 0;  // a panel faded out draws nothing
  EXPECT_TRUE(BuildUiDrawList(scene).empty());
}

TEST(UiBar, FractionOfTheMaximum) {
  struct Case {
    float value, max, fraction;
  };
  // NaN compares equal to nothing, so its case passes only if the bar turns it into a real 0.
  const float nan = std::nanf("");
  // Values past either end clamp to 0 or 1, and a maximum of zero or less gives an empty bar, not
  // a division such as 5 / 0.
  const Case cases[] = {{50, 100, 0.5f}, {100, 100, 1}, {150, 100, 1}, {-5, 100, 0},
                        {5, 0, 0},       {5, -10, 0},   {nan, 100, 0}, {30, 40, 0.75f}};
  for (const Case& c : cases) {
    // A new bar for each case keeps an earlier fraction from passing for the current one.
    UiBar bar;
    bar.UpdateBar(c.value, c.max);
    EXPECT_FLOAT_EQ(bar.fraction(), c.fraction) << c.value << " / " << c.max;
  }
}

TEST(UiDrawList, BackToFrontWithScaledGeometry) {
  Scene scene;
  GameObject& canvas = MakeCanvas(scene, 960, 540);  // scale 0.5
  RectTransform& panel = AddRect(canvas, "pnlCrowd", {400, 200}, {400, 200});
  panel.gameObject().AddComponent<UiImage>().sprite = "panel";
  RectTransform& barRect = AddRect(panel.gameObject(), "energyBarCrowd", {200, 20}, {200, 100}, {0, 0});
  barRect.gameObject().AddComponent<UiBar>().UpdateBar(25, 100);
  RectTransform& textRect = AddRect(panel.gameObject(), "lblGoldCrowd", {200, 50}, {200, 150}, {0, 0});
  UiText& text = textRect.gameObject().AddComponent<UiText>();
  text.text = "120";
  text.fontSize = 40;
  // This image would add a fifth item if it were active; the count of 4 below is one for the
  // panel, two for the bar and one for the text.
  RectTransform& hidden = AddRect(panel.gameObject(), "hidden", {10, 10}, {0, 0});
  hidden.gameObject().AddComponent<UiImage>();
  hidden.gameObject().SetActive(false);

  const std::vector<UiDrawItem> items = BuildUiDrawList(scene);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].sprite, "panel");
  EXPECT_EQ(items[0].corners[0], Vec2(100, 50));  // 200..600 x 100..300 reference = 100..300 x 50..150 pixels
  EXPECT_EQ(items[0].corners[2], Vec2(300, 150));
  // The bar: its background over the whole rectangle, then a quarter of fill from the left.
  EXPECT_EQ(items[1].object, &barRect.gameObject());
  EXPECT_EQ(items[2].object, &barRect.gameObject());
  EXPECT_FLOAT_EQ(items[1].corners[2].x - items[1].corners[0].x, 100);
  // The background is 200 * 0.5 = 100 pixels wide and the bar holds 25 of 100, so the fill is 25
  // pixels wide.
  EXPECT_FLOAT_EQ(items[2].corners[2].x - items[2].corners[0].x, 25);
  EXPECT_EQ(items[2].corners[0], items[1].corners[0]);
  EXPECT_EQ(items[3].kind, EUiDrawKind::Text);
  EXPECT_EQ(items[3].text, "120");
  // Font size scales with the canvas like the geometry: 40 * 0.5 = 20.
  EXPECT_FLOAT_EQ(items[3].fontSize, 20);
}

TEST(UiTemplates, CopiesPointAtTheirOwnKnobAndStartWithoutListeners) {
  Scene scene;
  GameObject& canvas = MakeCanvas(scene);
  GameObject& tpl = scene.CreateTemplate("padPrefab");
  auto& tplRect = tpl.AddComponent<RectTransform>();
  tplRect.sizeDelta = {200, 200};
  GameObject& tplKnob = scene.CreateObject("Knob", &tpl);
  auto& tplKnobRect = tplKnob.AddComponent<RectTransform>();
  UiPad& tplPad = tpl.AddComponent<UiPad>();
  // The reference points inside the template's own tree. Instantiate has to redirect it to the
  // matching child of the copy, or moving one pad's knob would move the template's.
  tplPad.knob.Reset(&tplKnobRect);
  UiButton& tplButton = tpl.AddComponent<UiButton>();
  tplButton.interactable = false;
  // Gives the template a listener to lose: the copy must keep plain settings such as interactable
  // but start with an empty listener list.
  tplButton.onClick.AddListener([] {});

  GameObject& copy = scene.Instantiate(tpl, &canvas);
  UiPad* pad = copy.GetComponent<UiPad>();
  ASSERT_NE(pad, nullptr);
  ASSERT_NE(pad->knob.get(), nullptr);
  EXPECT_EQ(&pad->knob->gameObject(), copy.FindChild("Knob"));
  pad->SetKnobPosition({30, 40});
  EXPECT_EQ(tplKnobRect.anchoredPosition, Vec2(0, 0));  // the template is untouched
  EXPECT_EQ(copy.GetComponent<UiButton>()->onClick.listenerCount(), 0u);
  EXPECT_FALSE(copy.GetComponent<UiButton>()->interactable);
}

TEST(FindByName, FindsTypedElementsAndNamesWhatIsMissing) {
  Scene scene;
  GameObject& canvas = MakeCanvas(scene);
  RectTransform& panel = AddStretched(canvas, "pnlMain");
  RectTransform& play = AddRect(panel.gameObject(), "btPlay", {300, 100}, {960, 400});
  play.gameObject().AddComponent<UiButton>();
  // The caption is a separate child created after its button, so caption() has to find a text that
  // was not there when the button was added.
  GameObject& caption = scene.CreateObject("Text", &play.gameObject());
  UiText& label = caption.AddComponent<UiText>();
  panel.gameObject().SetActive(false);

  EXPECT_EQ(FindByName<UiButton>(canvas, "btPlay"), play.gameObject().GetComponent<UiButton>());  // hidden ones too
  EXPECT_EQ(FindByName<UiButton>(canvas, "btPlay")->caption(), &label);
  // The name matches but the type must sit on that same object; the text on its child does not
  // count.
  EXPECT_EQ(FindByName<UiText>(canvas, "btPlay"), nullptr);
  EXPECT_EQ(FindByName<RectTransform>(canvas, "pnlMain"), &panel);
  EXPECT_EQ(FindByName<UiButton>(canvas, "btWar"), nullptr);

  Result<UiButton*> missing = RequireByName<UiButton>(canvas, "btWar", "button");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("btWar"), std::string::npos);
  // The object exists without a UiBar, so the error must say it is the wrong kind, using the word
  // passed as the last argument, and not report it as missing.
  Result<UiBar*> wrongKind = RequireByName<UiBar>(canvas, "btPlay", "bar");
  ASSERT_FALSE(wrongKind.ok());
  EXPECT_NE(wrongKind.error().find("not a bar"), std::string::npos);
}
