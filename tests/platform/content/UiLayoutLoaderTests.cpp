/*
 * Checks that a JSON layout becomes a canvas with its tree of interface elements, and that faulty
 * layouts are refused with the file and the path of the fault. The loader returns the root object,
 * the canvas and a list of templates; the tests then find elements by name below the root and
 * inspect their components. One test sends pointer events to a loaded button, a table covers bad
 * values, and the last test holds the shipped hud.json to the names and component types expected
 * of it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/content/UiLayoutLoader.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/FindByName.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBar.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiPad.h"
#include "platform/ui/UiSprites.h"
#include "platform/ui/UiText.h"

using namespace hf;

namespace {

std::filesystem::path SourceDir() { return HORNFALL_SOURCE_DIR; }
// Only builds a path; a name without a file behind it is used on purpose to test the error for a
// missing layout.
std::filesystem::path Fixture(const char* name) { return SourceDir() / "tests/platform/content/fixtures" / name; }

// Tells whether part occurs anywhere in text, so messages can be checked without fixing their full
// wording.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// Goes through the elements of one fixture and reads back the components the loader made for each.
// Elements are found by name, so the order in the file matters only for the template list.
TEST(UiLayoutLoader, BuildsEveryKindOfElementFromTheFixture) {
  Scene scene;
  scene.AddService<Input>();
  Result<UiLayout> loaded = LoadUiLayout(scene, Fixture("ui_small.json"));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  const UiLayout& layout = loaded.value();
  ASSERT_TRUE(layout.root);
  GameObject& root = *layout.root;
  EXPECT_EQ(root.name, "TestCanvas");
  ASSERT_TRUE(layout.canvas);
  EXPECT_EQ(layout.canvas->matchWidthOrHeight, 1.0f);
  EXPECT_EQ(layout.canvas->sortingOrder, 2);
  ASSERT_NE(root.GetComponent<UiSprites>(), nullptr);
  // Maps the name used in the layout to the name of the picture. Find() gives a pointer, which is
  // followed here.
  EXPECT_EQ(*root.GetComponent<UiSprites>()->Find("spriteAmazon"), "store-amazon");

  GameObject* pnlMain = FindObjectByName(root, "pnlMain");
  ASSERT_NE(pnlMain, nullptr);
  EXPECT_TRUE(pnlMain->activeInHierarchy());
  const Colour panelColour = pnlMain->GetComponent<UiImage>()->colour;
  // Colour parts are bytes scaled to 0 to 1: 64 / 255 is about 0.251 and 128 / 255 about 0.502.
  // The fourth part is the alpha.
  EXPECT_NEAR(panelColour.b, 64 / 255.0f, 1e-6f);
  EXPECT_NEAR(panelColour.a, 128 / 255.0f, 1e-6f);

  UiButton* play = FindByName<UiButton>(root, "btPlay");
  ASSERT_NE(play, nullptr);
  // Checked before use because a button without a caption in its file has none, as the minimal
  // layout below shows.
  ASSERT_NE(play->caption(), nullptr);
  EXPECT_EQ(play->caption()->text, "Play");
  EXPECT_EQ(play->caption()->fontSize, 64);
  EXPECT_EQ(play->gameObject().GetComponent<UiImage>()->sprite, "button-green");
  // This is the centre of the button. The click test below relies on the same place: 760 to 1160
  // has its middle at 960, and 140 to 260 at 200.
  EXPECT_EQ(FindByName<RectTransform>(root, "btPlay")->screenPosition(), Vec2(960, 200));

  UiText* title = FindByName<UiText>(root, "lblTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->alignment, ETextAlignment::Top);
  EXPECT_EQ(title->colour.g, 0.9f);
  RectTransform* store = FindByName<RectTransform>(root, "imgStore");
  // On a canvas of 1920 × 1080 this corner is 20 units in from both edges.
  EXPECT_EQ(store->ScreenRect().max, Vec2(1900, 1060));

  GameObject* pnlGame = FindObjectByName(root, "pnlGame");
  ASSERT_NE(pnlGame, nullptr);
  // Found although it is switched off, so lookups by name also reach panels that are hidden at the
  // start.
  EXPECT_FALSE(pnlGame->activeSelf());
  EXPECT_EQ(pnlGame->GetComponent<CanvasGroup>()->alpha, 0.5f);
  UiBar* energy = FindByName<UiBar>(root, "energyBar");
  ASSERT_NE(energy, nullptr);
  EXPECT_FLOAT_EQ(energy->fraction(), 0.5f);
  EXPECT_EQ(energy->fillColour.r, 0.9f);
  UiPad* pad = FindByName<UiPad>(root, "imgPlayerMove");
  ASSERT_NE(pad, nullptr);
  // The knob is a separate object that the loader makes and links to the pad. It is checked first,
  // as the lines below follow the link.
  ASSERT_TRUE(pad->knob);
  EXPECT_EQ(pad->knob->size(), Vec2(120, 120));
  EXPECT_EQ(pad->knob->gameObject().GetComponent<UiImage>()->sprite, "pad-knob");
  EXPECT_EQ(pad->radius(), 150);

  // Templates are returned in a list of their own, in contrast to the elements that hang below the
  // root.
  ASSERT_EQ(layout.templates.size(), 1u);
  GameObject& barTemplate = *layout.templates[0];
  EXPECT_TRUE(barTemplate.isTemplate());
  EXPECT_EQ(barTemplate.name, "simpleBarSBluePrefab");
  // Instantiating with a parent hangs the copy below pnlMain, which gives its rectangle a canvas
  // to be placed on.
  GameObject& bar = scene.Instantiate(barTemplate, pnlMain);
  EXPECT_FALSE(bar.activeSelf());  // bars start hidden
  // Position can be set and read back while the bar is still hidden, so it can be put in place
  // before it is shown.
  bar.GetComponent<RectTransform>()->SetScreenPosition(Vec2(400, 300));
  EXPECT_EQ(bar.GetComponent<RectTransform>()->screenPosition(), Vec2(400, 300));
}

TEST(UiLayoutLoader, ALoadedButtonClicksThroughTheEventSystem) {
  Scene scene;
  scene.AddService<Input>();
  // Takes the scene as its argument because it has to find the elements under the pointer there.
  EventSystem& events = scene.AddService<EventSystem>(scene);
  Result<UiLayout> loaded = LoadUiLayout(scene, Fixture("ui_small.json"));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  int plays = 0;
  // The listener holds plays by reference, which works because plays outlives every event sent
  // below.
  FindByName<UiButton>(*loaded.value().root, "btPlay")->onClick.AddListener([&] { ++plays; });
  // The point is away from the centre of the button, so the test depends on its width and height
  // and not just on its position.
  events.PointerDown(0, {1100, 220});  // inside 760..1160 x 140..260
  // Down and up use the same pointer number and the same point, which together make one click. The
  // count must be 1, not one for each event.
  events.PointerUp(0, {1100, 220});
  EXPECT_EQ(plays, 1);
}

TEST(UiLayoutLoader, ABrokenFileNamesTheFileAndThePathAndAddsNothing) {
  Scene scene;
  // Taken before the load, so the later comparison shows that objects made before the fault was
  // met do not stay.
  const size_t before = scene.objectCount();
  Result<UiLayout> loaded = LoadUiLayout(scene, Fixture("ui_broken_size.json"));
  ASSERT_FALSE(loaded.ok());
  const std::string& error = loaded.error();
  EXPECT_TRUE(Has(error, "ui_broken_size.json")) << error;
  // Indexes count from 0, so this is the second child of the second child of the root, followed by
  // the field within its block. Reordering elements in the fixture changes this path.
  EXPECT_TRUE(Has(error, "/children/1/children/1/rect/size")) << error;
  EXPECT_TRUE(Has(error, "array of 2 numbers")) << error;
  EXPECT_EQ(scene.objectCount(), before);

  // A file that cannot be opened gives an ordinary failed result, just like a file with bad
  // content.
  Result<UiLayout> missing = LoadUiLayout(scene, Fixture("no_such_layout.json"));
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(Has(missing.error(), "no_such_layout.json")) << missing.error();
}

// Each row holds one fault and what the message must say about it. The rows cover the top level,
// required fields, unknown keys, types, ranges, and the blocks for rectangles, captions, knobs,
// canvas and sprites.
TEST(UiLayoutLoader, RejectsBadValuesWithTheirPath) {
  // json is the text to load, path the place that must be named and what a part of the reason.
  struct Case {
    const char* json;
    const char* path;
    const char* what;
  };
  // A path ends at the deepest point that can be blamed: for the size [1, "2"] it is the element,
  // /rect/size/1, but for a negative width it is the whole size. A missing field is reported at
  // its element. In the last row the key "x~y" appears as x~0y, since ~ is written ~0 in a path.
  const Case cases[] = {
      {R"([1, 2])", "case.json: /: ", "expected an object"},
      {R"({"children": {}})", "/children", "array of elements"},
      {R"({"children": [{"kind": "panel"}]})", "/children/0", "needs a \"name\""},
      {R"({"children": [{"name": "", "kind": "panel"}]})", "/children/0/name", "must not be empty"},
      {R"({"children": [{"name": "a"}]})", "/children/0", "needs a \"kind\""},
      {R"({"children": [{"name": "a", "kind": "window"}]})", "/children/0/kind", "unknown kind 'window'"},
      {R"({"children": [{"name": "a", "kind": "panel", "colr": [1, 1, 1]}]})", "/children/0/colr", "unknown key 'colr'"},
      {R"({"children": [{"name": "a", "kind": "text", "knob": {}}]})", "/children/0/knob", "unknown key 'knob' for a text"},
      {R"({"children": [{"name": "a", "kind": "image", "colour": [2, 0, 0]}]})", "/children/0/colour/0", "outside 0 to 1"},
      {R"({"children": [{"name": "a", "kind": "image", "colour": "#12345G"}]})", "/children/0/colour", "hex digit"},
      {R"({"children": [{"name": "a", "kind": "image", "colour": [1, 1]}]})", "/children/0/colour", "expected a colour"},
      {R"({"children": [{"name": "a", "kind": "text", "fontSize": 0}]})", "/children/0/fontSize", "above 0"},
      {R"({"children": [{"name": "a", "kind": "text", "alignment": "middle"}]})", "/children/0/alignment", "unknown alignment"},
      {R"({"children": [{"name": "a", "kind": "panel", "active": 1}]})", "/children/0/active", "true or false"},
      {R"({"children": [{"name": "a", "kind": "panel", "rect": {"size": [1, "2"]}}]})", "/children/0/rect/size/1", "expected a number"},
      {R"({"children": [{"name": "a", "kind": "panel", "rect": {"size": [-5, 2]}}]})", "/children/0/rect/size", "width must not be negative"},
      {R"({"children": [{"name": "a", "kind": "panel", "rect": {"anchorMin": [0.6, 0], "anchorMax": [0.5, 1]}}]})",
       "/children/0/rect/anchorMax", "anchorMax must not be"},
      {R"({"children": [{"name": "a", "kind": "panel", "rect": {"anchorMin": [1.5, 0]}}]})", "/children/0/rect/anchorMin/0", "outside 0 to 1"},
      {R"({"children": [{"name": "a", "kind": "panel", "rect": {"anchor": "middle"}}]})", "/children/0/rect/anchor", "unknown anchor 'middle'"},
      {R"({"children": [{"name": "a", "kind": "panel", "rect": {"anchor": "top", "anchorMin": [0, 0]}}]})", "/children/0/rect/anchor", "not both"},
      {R"({"children": [{"name": "a", "kind": "bar", "maxValue": 0}]})", "/children/0/maxValue", "above 0"},
      {R"({"children": [{"name": "a", "kind": "pad", "knob": {"size": [10, 10], "shape": "round"}}]})", "/children/0/knob/shape", "unknown key 'shape'"},
      {R"({"children": [{"name": "a", "kind": "button", "caption": {"txt": "x"}}]})", "/children/0/caption/txt", "unknown key 'txt'"},
      {R"({"children": [{"name": "a", "kind": "panel", "canvasGroup": {"alpha": -1}}]})", "/children/0/canvasGroup/alpha", "outside 0 to 1"},
      {R"({"children": [{"name": "a", "kind": "panel", "children": [{"name": "b", "kind": "panel"}, {"name": "c", "kind": "text", "text": 5}]}]})",
       "/children/0/children/1/text", "expected a string"},
      {R"({"templates": [{"name": "t", "kind": "bar", "value": "full"}]})", "/templates/0/value", "expected a number"},
      {R"({"canvas": {"referenceResolution": [0, 1080]}})", "/canvas/referenceResolution/0", "outside"},
      {R"({"canvas": {"sortingOrder": 1.5}})", "/canvas/sortingOrder", "whole number"},
      {R"({"sprites": {"spriteGoogle": 3}})", "/sprites/spriteGoogle", "expected a string"},
      {R"({"children": [{"name": "a", "kind": "panel", "comment": 7}]})", "/children/0/comment", "must be a string"},
      {R"({"children": [], "extra": 1})", "/extra", "unknown key 'extra' for a layout"},
      {R"({"children": [{"name": "a/b", "kind": "panel", "x~y": 1}]})", "/children/0/x~0y", "unknown key"},
  };
  for (const Case& c : cases) {
    // A new scene for each row keeps the count below free of leftovers from an earlier row.
    Scene scene;
    Result<UiLayout> loaded = LoadUiLayoutText(scene, c.json, "case.json");
    // Prints the JSON on failure, because the rows have no labels to tell them apart.
    ASSERT_FALSE(loaded.ok()) << c.json;
    const std::string& error = loaded.error();
    // The message must begin with the file name; 0 is the position of the match.
    EXPECT_EQ(error.rfind("case.json: ", 0), 0u) << error;
    // Looks for the path anywhere in the message, so a row with /children/0 would also accept a
    // deeper path. The reason checked next narrows it down.
    EXPECT_TRUE(Has(error, c.path)) << c.json << "\n  -> " << error;
    EXPECT_TRUE(Has(error, c.what)) << c.json << "\n  -> " << error;
    // Holds also for faults deep in the tree or in a template, where earlier elements were already
    // read.
    EXPECT_EQ(scene.objectCount(), 0u) << c.json;
  }
}

// Text that is broken, empty or nested too deeply must give an error and leave the scene empty.
// The three loads share one scene, so the count at the end covers them together.
TEST(UiLayoutLoader, InvalidJsonAndDeepNestingAreReportedNotCrashed) {
  Scene scene;
  Result<UiLayout> syntax = LoadUiLayoutText(scene, "{\n  \"children\": [\n    {\"name\": \"a\",, }\n  ]\n}", "bad.json");
  ASSERT_FALSE(syntax.ok());
  EXPECT_TRUE(Has(syntax.error(), "bad.json: line 3, column")) << syntax.error();
  EXPECT_TRUE(Has(syntax.error(), "not valid JSON")) << syntax.error();

  // Empty text is an error and not an empty layout; the smallest valid text is an object.
  Result<UiLayout> empty = LoadUiLayoutText(scene, "", "empty.json");
  ASSERT_FALSE(empty.ok());
  EXPECT_TRUE(Has(empty.error(), "empty.json")) << empty.error();

  std::string deep = R"({"children": [)";
  // 80 panels within each other pass the limit of 64. The closing loop must run as often as the
  // opening one, or the text would fail as invalid JSON instead.
  for (int i = 0; i < 80; ++i) deep += R"({"name": "n", "kind": "panel", "children": [)";
  for (int i = 0; i < 80; ++i) deep += "]}";
  deep += "]}";
  Result<UiLayout> nested = LoadUiLayoutText(scene, deep, "deep.json");
  ASSERT_FALSE(nested.ok());
  // Prints only the first 200 characters, in case the message repeats the long path.
  EXPECT_TRUE(Has(nested.error(), "nested deeper than 64")) << nested.error().substr(0, 200);
  EXPECT_EQ(scene.objectCount(), 0u);
}

// Fixes what a layout gets when it leaves nearly everything out, so changing a default shows up
// here. No Input service is added, and the load must work without it.
TEST(UiLayoutLoader, DefaultsForAMinimalLayout) {
  Scene scene;
  Result<UiLayout> loaded = LoadUiLayoutText(scene, R"({"children": [{"name": "btOk", "kind": "button"}]})", "min.json");
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  GameObject& root = *loaded.value().root;
  EXPECT_EQ(root.name, "Canvas");
  EXPECT_EQ(loaded.value().canvas->referenceResolution, kReferenceResolution);
  RectTransform* r = FindByName<RectTransform>(root, "btOk");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->size(), Vec2(100, 100));
  // Half of 1920 × 1080: an element without a rect block sits in the middle of the canvas, with
  // the size 100 × 100 checked above.
  EXPECT_EQ(r->screenPosition(), Vec2(960, 540));
  // No caption object is made when the file gives none, so code that changes a caption has to
  // check for null.
  EXPECT_EQ(FindByName<UiButton>(root, "btOk")->caption(), nullptr);
  EXPECT_TRUE(root.activeInHierarchy());
}

// Ties the layout file to the element names listed here. Renaming an element in hud.json, or
// giving it another kind, fails this test instead of a lookup while the game runs.
TEST(HudLayout, OffersEveryElementTheDirectorLooksUp) {
  Scene scene;
  scene.AddService<Input>();
  Result<UiLayout> loaded = LoadUiLayout(scene, SourceDir() / "content/ui/hud.json");
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  const GameObject& root = *loaded.value().root;

  // Panels are looked up by RectTransform, so this checks that the name exists with a place on the
  // screen, not which kind of element it is.
  for (const char* name : {"pnlMain", "pnlLoading", "pnlCrowd", "pnlGame", "pnlBuySoldier", "pnlWar", "pnlResult",
                           "pnlRateUs"})
    EXPECT_TRUE(RequireByName<RectTransform>(root, name, "panel").ok()) << name;
  // These must carry a UiText, so an element of the same name but another kind does not pass.
  for (const char* name : {"lblResult", "lblWinGold", "lblGoldCrowd", "lblGoldCrowdBuyPanel", "lblWarning",
                           "lblWarningBuyPanel", "lblWarLevel"})
    EXPECT_TRUE(RequireByName<UiText>(root, name, "label").ok()) << name;
  // The lists use EXPECT, so one run reports every missing button and not just the first.
  for (const char* name :
       {"btCall", "btAtk", "btSpr", "btFlp", "btBack", "btCallL", "btAtkL", "btSprL", "btFlpL", "btBackL", "btCallCL",
        "btAtkCL", "btSprCL", "btFlpCL", "btBackCL", "btACL", "btHornCR", "btBuySoldier", "btBuyArcher",
        "btCloseBuySoldier", "btPlay", "btOk", "btWar", "btCloseWar", "btVideoCrowd", "btShare", "btRateUsPanel",
        "btLaterRate", "btRateUs"})
    EXPECT_TRUE(RequireByName<UiButton>(root, name, "button").ok()) << name;
  // These three buttons were already checked for their type. Here they also need a caption, which
  // is optional in the file.
  for (const char* name : {"btCall", "btCallL", "btCallCL"}) {
    UiButton* b = FindByName<UiButton>(root, name);
    // Stops the test here if the button is missing, since the next line follows the pointer.
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->caption(), nullptr) << name << " needs a caption for Call/Wait";
  }
  for (const char* name : {"energyBar", "manaBar", "energyBarCrowd", "manaBarCrowd"})
    EXPECT_TRUE(RequireByName<UiBar>(root, name, "bar").ok()) << name;
  // A pad alone is not enough: the knob is a second object that the layout may leave out.
  for (const char* name : {"imgPlayerMove", "imgPlayerRotate", "imgPlayerRotateCrowd"}) {
    UiPad* pad = FindByName<UiPad>(root, name);
    ASSERT_NE(pad, nullptr) << name;
    EXPECT_TRUE(pad->knob) << name;
  }
  EXPECT_TRUE(RequireByName<UiImage>(root, "imgStore", "image").ok());
  EXPECT_NE(FindObjectByName(root, "pnlRateUs")->GetComponent<CanvasGroup>(), nullptr);  // it fades in
  const UiSprites* sprites = root.GetComponent<UiSprites>();
  ASSERT_NE(sprites, nullptr);
  // Checks only that each name is listed, not which picture it stands for.
  for (const char* name : {"spriteGoogle", "spriteAmazon", "spriteSamsung"}) EXPECT_NE(sprites->Find(name), nullptr);

  // Templates the game instantiates: the two floating bars and the unit marker.
  std::vector<std::string> templates;
  // Collects the names in the order of the file. The comparison below checks that order as well,
  // because the code after it picks a template by index.
  for (const ObjectRef& t : loaded.value().templates) templates.push_back(t->name);
  EXPECT_EQ(templates, (std::vector<std::string>{"simpleBarSBluePrefab", "simpleBarSGreenPrefab", "indicatorPrefab"}));
  // Index 2 is the third template, indicatorPrefab. Its parts are searched below the template
  // itself, as templates do not hang below the root.
  const GameObject& indicator = *loaded.value().templates[2];
  for (const char* name : {"onScreenText", "onScreenName", "UiRotational", "UiStational"})
    EXPECT_NE(FindObjectByName(indicator, name), nullptr) << name;

  // Only the main menu shows at start.
  for (const GameObject* child : root.transform.children())
    EXPECT_EQ(child->activeSelf(), child->name == "pnlMain") << child->name;
}
