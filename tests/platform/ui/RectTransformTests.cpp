#include <gtest/gtest.h>

#include <cmath>

#include "UiTestTree.h"
#include "platform/ui/UiPad.h"

using namespace hf;
using namespace hf::test;

namespace {

void ExpectNear(Vec2 a, Vec2 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

}  // namespace

TEST(Canvas, ScaleWithScreenSizeBlendsWidthAndHeight) {
  struct Case {
    Vec2 screen;
    float match;
    float scale;
  };
  const Case cases[] = {
      {{1920, 1080}, 0.5f, 1.0f},   {{960, 540}, 0.5f, 0.5f},      {{3840, 2160}, 0.0f, 2.0f},
      {{2400, 1080}, 0.0f, 1.25f},  {{2400, 1080}, 1.0f, 1.0f},    {{2400, 1080}, 0.5f, std::sqrt(1.25f)},
      {{1280, 720}, 0.3f, 2.0f / 3}, {{2400, 1080}, 7.0f, 1.0f},  // match clamped to 1
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Canvas::ScaleFor(c.screen, kReferenceResolution, c.match), c.scale, 1e-5f)
        << c.screen.x << "x" << c.screen.y << " match " << c.match;
  EXPECT_EQ(Canvas::ScaleFor({0, 1080}, kReferenceResolution, 0.5f), 1.0f);
  EXPECT_EQ(Canvas::ScaleFor({1920, 1080}, {0, 0}, 0.5f), 1.0f);
}

TEST(RectTransform, ScreenToLocalUnderAHalfScale) {
  Scene scene;
  GameObject& canvas = MakeCanvas(scene, 960, 540);  // scale 0.5
  ASSERT_FLOAT_EQ(canvas.GetComponent<Canvas>()->scaleFactor(), 0.5f);
  // 200 x 100 reference pixels, pivot 300, 200 from the bottom-left corner: pixel (150, 100).
  RectTransform& r = AddRect(canvas, "box", {200, 100}, {300, 200});
  ExpectNear(r.screenPosition(), {150, 100});

  const std::optional<Vec2> local = r.ScreenPointToLocal({200, 125});
  ASSERT_TRUE(local);
  ExpectNear(*local, {100, 50});  // 50 pixels right, 25 up = 100, 50 reference pixels
  ExpectNear(r.LocalPointToScreen({-100, -50}), {100, 75});
  const UiRect s = r.ScreenRect();
  ExpectNear(s.min, {100, 75});
  ExpectNear(s.max, {200, 125});
  EXPECT_TRUE(r.ContainsScreenPoint({200, 125}));  // edges belong to the rectangle
  EXPECT_FALSE(r.ContainsScreenPoint({200.5f, 100}));
}

TEST(RectTransform, StretchedAnchorsFollowAWideScreen) {
  Scene scene;
  GameObject& canvas = MakeCanvas(scene, 2400, 1080, 1.0f);  // match height: scale 1, canvas 2400 wide
  RectTransform& panel = AddStretched(canvas, "panel");
  panel.sizeDelta = {-100, -80};  // 50 and 40 pixels of margin on every side
  ExpectNear(panel.size(), {2300, 1000});
  ExpectNear(panel.ScreenRect().min, {50, 40});
  // A top-right corner element keeps its distance to that corner.
  RectTransform& corner = AddRect(*&panel.gameObject(), "corner", {100, 100}, {-60, -60}, {1, 1});
  ExpectNear(corner.screenPosition(), {2350 - 60, 1040 - 60});
}

TEST(RectTransform, PivotIsTheLocalOriginAndRotationTurnsTheFrame) {
  Scene scene;
  GameObject& canvas = MakeCanvas(scene, 1920, 1080);
  RectTransform& r = AddRect(canvas, "box", {200, 100}, {500, 500}, {0, 0}, {0, 0});  // pivot at lower-left
  EXPECT_EQ(r.rect().min, Vec2(0, 0));
  EXPECT_EQ(r.rect().max, Vec2(200, 100));
  r.localAngle = 90;  // local +x now points up the screen
  ExpectNear(r.LocalPointToScreen({10, 0}), {500, 510});
  const std::optional<Vec2> back = r.ScreenPointToLocal({500, 510});
  ASSERT_TRUE(back);
  ExpectNear(*back, {10, 0});
  RectTransform& child = AddRect(r.gameObject(), "child", {10, 10}, {0, 0});
  EXPECT_NEAR(child.screenAngle(), 90, 1e-4f);
  child.SetScreenAngle(180);
  EXPECT_NEAR(child.localAngle, 90, 1e-4f);
}

TEST(RectTransform, PlacesAtAScreenPointUnderAnOffsetPanel) {
  Scene scene;
  GameObject& canvas = MakeCanvas(scene, 1440, 810);  // scale 0.75
  RectTransform& panel = AddRect(canvas, "pnlGame", {800, 600}, {100, 50}, {0.5f, 0.5f});
  RectTransform& bar = AddRect(panel.gameObject(), "bar", {120, 16}, {0, 0}, {0.5f, 0.5f});
  bar.SetScreenPosition(Vec3(700, 400, 12.5f));  // a camera's screen point; z is ignored
  ExpectNear(bar.screenPosition(), {700, 400});
  // Moving the panel moves the bar with it.
  panel.anchoredPosition += Vec2(40, 0);
  ExpectNear(bar.screenPosition(), {730, 400});

  // Re-parenting keeps the bar on the screen by default.
  RectTransform& other = AddRect(canvas, "pnlCrowd", {300, 300}, {-200, 0}, {1, 1});
  bar.SetParent(&other.gameObject());
  ExpectNear(bar.screenPosition(), {730, 400});
  EXPECT_EQ(bar.gameObject().transform.parent(), &other.gameObject());
}

TEST(RectTransform, SetSizeAccountsForStretchedAnchors) {
  Scene scene;
  GameObject& canvas = MakeCanvas(scene);
  RectTransform& r = AddStretched(canvas, "wide");
  r.anchorMin = {0, 0.5f};
  r.anchorMax = {1, 0.5f};
  r.SetSize({1000, 50});
  ExpectNear(r.size(), {1000, 50});
  ExpectNear(r.sizeDelta, {1000 - 1920, 50});
}

TEST(UiPad, LocalFrameIsTheCentreAndTheKnobFollows) {
  Scene scene;
  GameObject& canvas = MakeCanvas(scene, 960, 540);  // scale 0.5
  // Pivot at the lower-left on purpose: the pad's local frame is still its centre.
  RectTransform& padRect = AddRect(canvas, "imgPlayerMove", {300, 200}, {400, 300}, {0, 0}, {0, 0});
  RectTransform& knob = AddRect(padRect.gameObject(), "Knob", {80, 80}, {0, 0}, {0.5f, 0.5f});
  UiPad& pad = padRect.gameObject().AddComponent<UiPad>();
  ASSERT_EQ(pad.knob.get(), &knob);  // found by name at Awake

  const Vec2 centre = padRect.LocalPointToScreen(padRect.rect().center());
  ExpectNear(centre, {275, 200});
  const std::optional<Vec2> local = pad.ScreenPointToLocal(centre + Vec2(30, -20));
  ASSERT_TRUE(local);
  ExpectNear(*local, {60, -40});
  EXPECT_EQ(pad.size(), Vec2(300, 200));
  EXPECT_EQ(pad.radius(), 100);

  pad.SetKnobPosition({150, -100});
  ExpectNear(pad.knobPosition(), {150, -100});
  ExpectNear(knob.screenPosition(), centre + Vec2(75, -50));
  pad.SetKnobPosition({0, 0});
  ExpectNear(knob.screenPosition(), centre);

  // The pad moves to a press point and back home.
  const Vec2 home = padRect.screenPosition();
  padRect.SetScreenPosition(Vec2(600, 100));
  ExpectNear(knob.screenPosition(), Vec2(600, 100) + (centre - home));
  padRect.SetScreenPosition(home);
  ExpectNear(knob.screenPosition(), centre);
}

TEST(RectTransform, ElementsWithoutACanvasUseScreenPixels) {
  Scene scene;  // no Input service: the default 1920 x 1080 screen
  GameObject& loose = scene.CreateObject("loose");
  auto& r = loose.AddComponent<RectTransform>();
  r.anchorMin = r.anchorMax = {1, 1};
  r.sizeDelta = {10, 10};
  r.anchoredPosition = {-5, -5};
  ExpectNear(r.screenPosition(), {1915, 1075});
}

TEST(RectTransform, PlacementFollowsWhatItsObjectAndParentBecome) {
  Scene scene;
  GameObject& canvas = MakeCanvas(scene);  // scale 1
  GameObject& holder = scene.CreateObject("holder", &canvas);
  RectTransform& r = AddRect(holder, "r", {100, 100}, {10, 20});
  ExpectNear(r.screenPosition(), {10, 20});  // a plain parent passes the canvas through

  // The parent gains a rectangle, then a canvas (which a placement looks for first).
  RectTransform& holderRect = holder.AddComponent<RectTransform>();
  holderRect.sizeDelta = {200, 100};
  ExpectNear(r.screenPosition(), {870, 510});
  holder.AddComponent<Canvas>();
  ExpectNear(r.screenPosition(), {10, 20});

  // Another parent; then one made in the slot of a destroyed one.
  RectTransform& other = AddRect(canvas, "other", {400, 400}, {0, 0}, {1, 1});
  r.SetParent(&other.gameObject(), false);
  ExpectNear(r.screenPosition(), {1730, 900});
  r.SetParent(&canvas, false);
  scene.DestroyImmediate(other.gameObject());
  RectTransform& again = AddRect(canvas, "again", {400, 400}, {0, 0}, {0, 0});
  r.SetParent(&again.gameObject(), false);
  ExpectNear(r.screenPosition(), {-190, -180});

  // A copy places under the copy of the parent; the element gaining a canvas fills the screen.
  GameObject& copy = scene.Instantiate(again.gameObject(), &canvas);
  copy.GetComponent<RectTransform>()->anchoredPosition = {100, 0};
  const RectTransform& copied = *copy.transform.children().at(0)->GetComponent<RectTransform>();
  ExpectNear(copied.screenPosition(), {-90, -180});
  ExpectNear(r.screenPosition(), {-190, -180});
  r.gameObject().AddComponent<Canvas>();
  ExpectNear(r.screenPosition(), {960, 540});
}
