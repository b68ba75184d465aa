#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestTree.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UiButton.h"

using namespace hf;
using namespace hf::test;

namespace {

/// Records every pointer event it receives, like the game's screen-half handler would see them.
struct Recorder : ComponentT<Recorder>, IPointerHandler {
  struct Entry {
    std::string what;
    PointerEventData e;
  };
  std::vector<Entry> log;
  void OnPointerDown(const PointerEventData& e) override { log.push_back({"down", e}); }
  void OnPointerUp(const PointerEventData& e) override { log.push_back({"up", e}); }
  void OnBeginDrag(const PointerEventData& e) override { log.push_back({"begin", e}); }
  void OnDrag(const PointerEventData& e) override { log.push_back({"drag", e}); }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const Entry& x : log) out.push_back(x.what);
    return out;
  }
};

using Names = std::vector<std::string>;

/// A HUD on a 1920 x 1080 screen: a background handler on the canvas and a panel with one button.
class EventSystemTest : public ::testing::Test {
 protected:
  Scene scene;
  GameObject& canvas = MakeCanvas(scene);
  EventSystem& events = scene.AddService<EventSystem>(scene);
  Recorder& background = canvas.AddComponent<Recorder>();
  RectTransform& panel = AddStretched(canvas, "pnlGame");
  RectTransform& buttonRect = AddRect(panel.gameObject(), "btAtk", {200, 200}, {1700, 200});  // 1600..1800, 100..300
  UiButton& button = buttonRect.gameObject().AddComponent<UiButton>();
  int clicks = 0;

  void SetUp() override {
    // The canvas carries the handler, but as the background it only gets what no element takes.
    events.SetBackgroundHandler(&background);
    button.onClick.AddListener([this] { ++clicks; });
  }
  void Tap(int id, Vec2 at) {
    events.PointerDown(id, at);
    events.PointerUp(id, at);
  }
};

}  // namespace

TEST_F(EventSystemTest, PressOnAButtonClicksItAndNeverReachesTheBackground) {
  events.PointerDown(0, {1700, 200});
  EXPECT_TRUE(button.isPressed());
  EXPECT_EQ(events.TargetOf(0), EPointerTarget::Button);
  events.PointerMove(0, {1750, 250});  // a drag over the button stays with the button
  events.PointerUp(0, {1750, 250});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.isPressed());
  EXPECT_TRUE(background.log.empty());
}

TEST_F(EventSystemTest, PressBesideTheButtonGoesToTheBackgroundWithItsPressPosition) {
  events.PointerDown(3, {1599, 200});  // one pixel left of the button
  EXPECT_EQ(events.TargetOf(3), EPointerTarget::Background);
  events.PointerMove(3, {1640, 210});  // now over the button: still the background's pointer
  events.PointerUp(3, {1650, 210});
  EXPECT_EQ(clicks, 0);
  ASSERT_EQ(background.Names(), (Names{"down", "begin", "drag", "up"}));
  for (const auto& entry : background.log) {
    EXPECT_EQ(entry.e.pointerId, 3);
    EXPECT_EQ(entry.e.pressPosition, Vec2(1599, 200));
  }
  EXPECT_EQ(background.log[0].e.position, Vec2(1599, 200));
  EXPECT_EQ(background.log[2].e.position, Vec2(1640, 210));
  EXPECT_EQ(background.log[2].e.delta, Vec2(41, 10));
  EXPECT_EQ(background.log[3].e.position, Vec2(1650, 210));
}

TEST_F(EventSystemTest, BeginDragOnlyAfterTheThresholdThenDrags) {
  events.PointerDown(0, {500, 500});
  events.PointerMove(0, {506, 500});
  events.PointerMove(0, {506, 507.9f});  // 9.9 pixels away
  EXPECT_EQ(background.Names(), (Names{"down"}));
  events.PointerMove(0, {500, 510});  // exactly 10 pixels from the press point
  EXPECT_EQ(background.Names(), (Names{"down", "begin", "drag"}));
  EXPECT_TRUE(background.log[1].e.dragging);
  events.PointerMove(0, {500, 500});  // back near the press point: still a drag
  events.PointerMove(0, {500, 500});  // no movement: nothing
  events.PointerMove(0, {490, 500});
  EXPECT_EQ(background.Names(), (Names{"down", "begin", "drag", "drag", "drag"}));

  // A larger threshold on a new press.
  events.PointerUp(0, {490, 500});
  background.log.clear();
  events.dragThreshold = 40;
  events.PointerDown(1, {500, 500});
  events.PointerMove(1, {530, 500});
  EXPECT_EQ(background.Names(), (Names{"down"}));
  events.PointerMove(1, {540, 500});
  EXPECT_EQ(background.Names(), (Names{"down", "begin", "drag"}));
}

TEST_F(EventSystemTest, TwoPointersOnTheTwoHalvesAreRoutedByTheirOwnPresses) {
  const int half = 1920 / 2;
  events.PointerDown(0, {300, 500});   // left half
  events.PointerDown(1, {1300, 600});  // right half
  events.PointerMove(0, {1200, 500});  // the left finger wanders onto the right half
  events.PointerMove(1, {1320, 600});
  events.PointerUp(1, {1320, 600});    // the right finger lifts first
  events.PointerMove(0, {1210, 510});
  events.PointerUp(0, {1210, 510});

  std::vector<std::string> left, right;
  for (const auto& entry : background.log)
    (entry.e.pressPosition.x < half ? left : right).push_back(entry.what + std::to_string(entry.e.pointerId));
  EXPECT_EQ(left, (Names{"down0", "begin0", "drag0", "drag0", "up0"}));
  EXPECT_EQ(right, (Names{"down1", "begin1", "drag1", "up1"}));
  EXPECT_EQ(events.heldPointerCount(), 0u);
}

TEST_F(EventSystemTest, ReleasingOutsideTheButtonDoesNotClickIt) {
  events.PointerDown(0, {1700, 200});
  events.PointerMove(0, {1500, 200});
  EXPECT_FALSE(button.isPressed());  // pressed look only while over the button
  events.PointerUp(0, {1500, 200});
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(background.log.empty());

  // Sliding off and back on before the release still clicks.
  events.PointerDown(0, {1700, 200});
  events.PointerMove(0, {1500, 200});
  events.PointerMove(0, {1780, 290});
  EXPECT_TRUE(button.isPressed());
  events.PointerUp(0, {1780, 290});
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, AHiddenPanelsButtonsTakeNothing) {
  panel.gameObject().SetActive(false);
  Tap(0, {1700, 200});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(background.Names(), (Names{"down", "up"}));

  // Hidden between press and release: no click, and the pointer stays the button's.
  panel.gameObject().SetActive(true);
  background.log.clear();
  events.PointerDown(0, {1700, 200});
  panel.gameObject().SetActive(false);
  events.PointerUp(0, {1700, 200});
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(background.log.empty());

  // A disabled button component takes nothing either.
  panel.gameObject().SetActive(true);
  button.enabled = false;
  Tap(0, {1700, 200});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(background.Names(), (Names{"down", "up"}));
}

TEST_F(EventSystemTest, CanvasGroupsLetPointersThroughOrStopClicks) {
  CanvasGroup& group = panel.gameObject().AddComponent<CanvasGroup>();
  group.blocksRaycasts = false;
  Tap(0, {1700, 200});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(background.Names(), (Names{"down", "up"}));

  background.log.clear();
  group.blocksRaycasts = true;
  group.interactable = false;  // the button still takes the press, but cannot click
  Tap(0, {1700, 200});
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(background.log.empty());
  group.interactable = true;
  button.interactable = false;
  Tap(0, {1700, 200});
  EXPECT_EQ(clicks, 0);
  button.interactable = true;
  Tap(0, {1700, 200});
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, TheFrontmostElementTakesThePress) {
  // A later sibling overlapping the button is drawn over it.
  RectTransform& cover = AddRect(panel.gameObject(), "cover", {100, 100}, {1750, 250});  // 1700..1800, 200..300
  Recorder& area = cover.gameObject().AddComponent<Recorder>();
  Tap(0, {1750, 250});
  EXPECT_EQ(area.Names(), (Names{"down", "up"}));
  EXPECT_EQ(clicks, 0);
  Tap(0, {1650, 150});  // the part of the button not covered
  EXPECT_EQ(clicks, 1);

  // A child of the area is in front of the area.
  RectTransform& inner = AddRect(cover.gameObject(), "btInner", {40, 40}, {50, 50});
  int innerClicks = 0;
  inner.gameObject().AddComponent<UiButton>().onClick.AddListener([&] { ++innerClicks; });
  Tap(0, {1750, 250});
  EXPECT_EQ(innerClicks, 1);
  EXPECT_EQ(area.Names(), (Names{"down", "up"}));
  EXPECT_TRUE(background.log.empty());

  // A canvas with a higher sorting order is in front of everything on this one.
  GameObject& top = scene.CreateObject("TopCanvas");
  top.AddComponent<Canvas>().sortingOrder = 5;
  RectTransform& topArea = AddRect(top, "blocker", {400, 400}, {1700, 200});
  Recorder& topRecorder = topArea.gameObject().AddComponent<Recorder>();
  Tap(0, {1650, 150});
  EXPECT_EQ(topRecorder.Names(), (Names{"down", "up"}));
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, AnAreaWithItsOwnHandlersKeepsThePointerFromTheBackground) {
  RectTransform& areaRect = AddRect(panel.gameObject(), "touchArea", {400, 400}, {400, 400});
  Recorder& area = areaRect.gameObject().AddComponent<Recorder>();
  events.PointerDown(0, {400, 400});
  events.PointerMove(0, {900, 900});  // far outside the area: still the area's pointer
  events.PointerUp(0, {900, 900});
  EXPECT_EQ(area.Names(), (Names{"down", "begin", "drag", "up"}));
  EXPECT_TRUE(background.log.empty());
}

TEST_F(EventSystemTest, QueuedInputIsDispatchedInOrderBeforeTheFrame) {
  Input& input = *scene.GetService<Input>();
  input.QueuePointer(EPointerPhase::Down, 0, {1700, 200});
  input.QueuePointer(EPointerPhase::Down, 1, {100, 100});
  input.QueuePointer(EPointerPhase::Up, 0, {1700, 200});
  input.QueuePointer(EPointerPhase::Up, 1, {100, 100});
  events.DispatchInput();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(background.Names(), (Names{"down", "up"}));
  EXPECT_EQ(input.queuedPointerCount(), 0u);

  // Samples a frame driver did not dispatch are handled when the scene's services step.
  input.QueuePointer(EPointerPhase::Down, 0, {1700, 200});
  input.QueuePointer(EPointerPhase::Up, 0, {1700, 200});
  scene.Tick(0.02f);
  EXPECT_EQ(clicks, 2);
}

TEST_F(EventSystemTest, CancelReleasesWithoutClickingAndBadSamplesAreDropped) {
  events.PointerDown(0, {1700, 200});
  events.PointerDown(1, {300, 300});
  events.CancelAll();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(background.Names(), (Names{"down", "up"}));  // the handler hears the release
  EXPECT_EQ(events.heldPointerCount(), 0u);

  // A second down for a held pointer closes the first press without a click.
  background.log.clear();
  events.PointerDown(0, {1700, 200});
  events.PointerDown(0, {300, 300});
  events.PointerUp(0, {300, 300});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(background.Names(), (Names{"down", "up"}));

  const float nan = std::nanf("");
  events.PointerDown(2, {nan, 10});
  EXPECT_FALSE(events.IsHeld(2));
  events.PointerMove(7, {10, 10});  // a hovering mouse without a press
  events.PointerUp(7, {10, 10});
  EXPECT_EQ(background.log.size(), 2u);
}

TEST_F(EventSystemTest, HandlersThatGoAwayMidPressAreNotCalled) {
  events.PointerDown(0, {300, 300});
  scene.DestroyImmediate(canvas);  // the background handler's object is gone
  events.PointerMove(0, {400, 400});
  events.PointerUp(0, {400, 400});
  EXPECT_EQ(events.heldPointerCount(), 0u);
  EXPECT_EQ(events.backgroundHandler(), nullptr);
  EXPECT_EQ(events.Raycast({300, 300}).kind, EPointerTarget::None);
}

TEST_F(EventSystemTest, AClickMayHideItsPanelOrDestroyTheButton) {
  button.onClick.RemoveAllListeners();
  button.onClick.AddListener([&] { panel.gameObject().SetActive(false); });
  button.onClick.AddListener([&] {
    ++clicks;
    scene.Destroy(button.gameObject());
  });
  Tap(0, {1700, 200});
  EXPECT_EQ(clicks, 1);
  scene.Tick(0.02f);
  EXPECT_EQ(scene.Find("btAtk"), nullptr);
  panel.gameObject().SetActive(true);
  Tap(0, {1700, 200});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(background.Names(), (Names{"down", "up"}));
}

TEST_F(EventSystemTest, HitTestingFollowsTheCanvasScale) {
  (void)scene.GetService<Input>()->SetScreenSize(960, 540);  // the button is now at 800..900, 50..150
  Tap(0, {850, 100});
  EXPECT_EQ(clicks, 1);
  Tap(0, {1700, 200});  // off the small screen's button
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(background.Names(), (Names{"down", "up"}));
}

TEST_F(EventSystemTest, HiddenCanvasesTakeNothingAndCopiedCanvasesDo) {
  canvas.SetActive(false);
  Tap(0, {1700, 200});
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(background.log.empty());  // the background handler lives on the hidden canvas
  canvas.SetActive(true);
  Tap(0, {1700, 200});
  EXPECT_EQ(clicks, 1);

  // A canvas template copied into the scene joins the hit tests.
  GameObject& tpl = scene.CreateTemplate("popupCanvas");
  tpl.AddComponent<Canvas>().sortingOrder = 1;
  RectTransform& popup = AddRect(tpl, "btPopup", {300, 300}, {1700, 200});
  popup.gameObject().AddComponent<UiButton>();
  EXPECT_EQ(events.Raycast({1700, 200}).component, &button);
  GameObject& copy = scene.Instantiate(tpl);
  EXPECT_EQ(events.Raycast({1700, 200}).object, copy.FindChild("btPopup"));
  scene.DestroyImmediate(copy);
  EXPECT_EQ(events.Raycast({1700, 200}).component, &button);
}
