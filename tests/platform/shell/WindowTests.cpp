// The window on a display of the test's own (Xvfb, Mesa's software OpenGL): what the renderer draws
// lands where the camera says, and SDL's mouse, finger, controller and resize events reach the scene
// the way a player's would.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "OwnDisplay.h"
#include "TestWindow.h"
#include "game/director/CanvasUI.h"
#include "game/director/GameSceneBuilder.h"
#include "game/units/CombatUnit.h"
#include "platform/content/UiLayoutLoader.h"
#include "platform/core/Camera.h"
#include "platform/core/GameObject.h"
#include "platform/core/ModelDesc.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/shell/InputPump.h"
#include "platform/shell/Renderer.h"
#include "platform/shell/Screenshot.h"
#include "platform/shell/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiDrawList.h"

namespace hf {
namespace {

::testing::Environment* const kDisplay = ::testing::AddGlobalTestEnvironment(new test::OwnDisplay);

// The simulated step of every frame. Game time here follows the number of frames and not the
// clock: 90 frames are 1.5 seconds however fast they run.
constexpr float kFrame = 1.0f / 60.0f;

// Held as int so that sums such as p.g + 60 do not wrap round at 255.
struct Rgb {
  int r, g, b;
};
// Reads one pixel of a picture of four bytes a pixel, given a point in screen coordinates. Points
// outside the picture are clamped to its edge, so a marker projected off the screen reads an edge
// pixel and not memory beyond the vector.
Rgb PixelAt(const std::vector<uint8_t>& rgba, glm::ivec2 size, Vec2 screen) {
  // Screen points count from the bottom-left; the picture's rows from the top.
  const int x = std::clamp(int(screen.x), 0, size.x - 1), y = std::clamp(size.y - 1 - int(screen.y), 0, size.y - 1);
  // In a 640 by 360 picture the point (10, 20) is row 339, so the index is (339 * 640 + 10) * 4 =
  // 867880. The fourth byte is passed over.
  const size_t i = (size_t(y) * size_t(size.x) + size_t(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

// Corners 0 and 2 lie opposite each other, so half their sum is the centre. A name that is not
// drawn fails the test but still returns the point (0, 0), and the caller carries on with it.
Vec2 CentreOf(const Scene& scene, std::string_view name) {
  for (const UiDrawItem& item : BuildUiDrawList(scene))
    if (item.object && item.object->name == name && item.kind == EUiDrawKind::Quad)
      return (item.corners[0] + item.corners[2]) * 0.5f;
  ADD_FAILURE() << name << " is not drawn";
  return {0, 0};
}

// One turn of the game loop. The order matters: the pump takes SDL's queued events into the scene,
// the event system hands them to the UI, and only then does time move on. So an event pushed
// before this call has had its effect when it returns, and the tests check straight afterwards.
void Frame(Scene& scene, InputPump& pump) {
  pump.Pump(scene);
  scene.GetService<EventSystem>()->DispatchInput();
  scene.Tick(kFrame);
}

// Projects known points with the scene's camera and compares them with the pixels the renderer
// really drew there, so camera and renderer must agree on handedness, on the up direction and on
// scale.
TEST(WindowRender, MarkersAppearWhereWorldToScreenPutsThem) {
  auto window = test::OpenWindow();
  ASSERT_TRUE(window);
  Renderer renderer;
  ASSERT_TRUE(renderer.Init());
  Scene scene;
  GameObject& eye = scene.CreateObject("eye");
  eye.transform.SetPositionAndRotation({0, 3, -12}, Euler(10, 0, 0));
  const Camera& cam = eye.AddComponent<Camera>();
  // Off-centre markers: a mirrored (wrong-handed) or flipped picture puts them on the other side.
  struct Case {
    Vec3 at;
    Colour colour;
    bool red;
  } cases[] = {{{4, 0, 0}, {1, 0, 0, 1}, true}, {{-3, 0, 4}, {0, 1, 0, 1}, false}, {{1.5f, 2, -4}, {1, 0, 0, 1}, true}};
  for (const Case& c : cases) {
    GameObject& m = scene.CreateObject("marker");
    m.transform.SetPosition(c.at);
    ModelDesc& d = m.AddComponent<ModelDesc>();
    d.kind = "marker";
    d.body = c.colour;
  }
  scene.Tick(kFrame);
  const glm::ivec2 size = window->drawableSize();
  const RenderStats stats = renderer.Draw(scene, size);
  EXPECT_EQ(stats.models, 3);
  // Read before any Swap, since the back buffer's content is undefined once it has been swapped.
  const std::vector<uint8_t> picture = ReadFramebuffer(size);
  for (const Case& c : cases) {
    // Aims 0.9 above the marker's origin, at its body instead of the point where it stands.
    const Vec3 s = cam.WorldToScreenPoint(c.at + Vec3(0, 0.9f, 0), Vec2(size));
    // The depth must be positive, as a point behind the camera has no meaningful place on the
    // screen.
    ASSERT_GT(s.z, 0);
    const Rgb p = PixelAt(picture, size, {s.x, s.y});
    const Rgb mirrored = PixelAt(picture, size, {float(size.x) - s.x, s.y});
    if (c.red) {
      // Only the lead of one channel over the others is asked for, not an exact colour, so shading
      // may darken the marker without failing the test.
      EXPECT_GT(p.r, p.g + 60) << "marker at x " << c.at.x << " drawn elsewhere";
      EXPECT_GT(p.r, p.b + 60);
      EXPECT_FALSE(mirrored.r > mirrored.g + 60 && mirrored.r > mirrored.b + 60) << "the picture is mirrored";
    } else {
      EXPECT_GT(p.g, p.r + 60) << "marker at x " << c.at.x << " drawn elsewhere";
      EXPECT_GT(p.g, p.b + 30);
    }
  }
}

// The HUD's layout with input and events but no game behind it, so a press on Play does nothing
// but raise clicks. The listener holds this object's address, so a HudScene must stay where it was
// built. If the layout has no such button, play stays null and the tests that need it assert so.
struct HudScene {
  Scene scene;
  UiButton* play = nullptr;
  int clicks = 0;
  HudScene() {
    scene.AddService<Input>();
    scene.AddService<EventSystem>(scene);
    auto layout = LoadUiLayout(scene, ContentPath("ui/hud.json"));
    EXPECT_TRUE(layout) << (layout ? "" : layout.error());
    // Templates are passed over, because an object that is only a pattern for copies may carry the
    // same name.
    scene.ForEachObject([&](GameObject& o) {
      if (o.name == "btPlay" && !o.isTemplate()) play = o.GetComponent<UiButton>();
    });
    if (play) play->onClick.AddListener([this] { ++clicks; });
  }
};

// SDL gives fingers as fractions of the window counted from the top, while the tests use pixels
// from the bottom-left: in a 640 by 360 window the point (32, 18) becomes (0.05, 0.95).
SDL_Event FingerEvent(Uint32 type, SDL_FingerID id, Vec2 screen, glm::ivec2 size) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = screen.x / float(size.x);
  e.tfinger.y = 1.0f - screen.y / float(size.y);
  return e;
}

// Mouse events carry whole pixels counted from the top, so only y is turned round: a height of 18
// in a window 360 high becomes 342.
SDL_Event MouseEvent(Uint32 type, Vec2 screen, glm::ivec2 size) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = int(screen.x);
  e.button.y = size.y - int(screen.y);
  return e;
}

TEST(WindowInput, PressesOnAHudButtonClickItFromMouseAndFingers) {
  auto window = test::OpenWindow();
  ASSERT_TRUE(window);
  enum class Way { Mouse, Finger, SecondFinger };
  for (Way way : {Way::Mouse, Way::Finger, Way::SecondFinger}) {
    // A new HUD and pump for each way, so that clicks starts from 0 and no press is carried over
    // in them.
    HudScene hud;
    ASSERT_NE(hud.play, nullptr);
    InputPump pump(window.get(), {});
    pump.SyncScreenSize(hud.scene);
    Frame(hud.scene, pump);
    const glm::ivec2 size = window->drawableSize();
    const Vec2 at = CentreOf(hud.scene, "btPlay");
    const Vec2 elsewhere{float(size.x) * 0.05f, float(size.y) * 0.05f};
    // A first finger rests near the bottom-left corner, away from the button, and is never lifted.
    // The press under test then comes from finger 77 and must click as if it were alone.
    if (way == Way::SecondFinger) {
      SDL_Event hold = FingerEvent(SDL_FINGERDOWN, 901, elsewhere, size);
      SDL_PushEvent(&hold);
      Frame(hud.scene, pump);
    }
    SDL_Event down = way == Way::Mouse ? MouseEvent(SDL_MOUSEBUTTONDOWN, at, size)
                                       : FingerEvent(SDL_FINGERDOWN, 77, at, size);
    SDL_PushEvent(&down);
    Frame(hud.scene, pump);
    EXPECT_TRUE(hud.play->isPressed());
    EXPECT_EQ(hud.clicks, 0) << "a click waits for the release";
    SDL_Event up = way == Way::Mouse ? MouseEvent(SDL_MOUSEBUTTONUP, at, size) : FingerEvent(SDL_FINGERUP, 77, at, size);
    SDL_PushEvent(&up);
    Frame(hud.scene, pump);
    EXPECT_EQ(hud.clicks, 1) << "way " << int(way);
  }
}

TEST(WindowInput, KeysHoldTheirAliasesAndClickTheFirstShownButtonOfTheirList) {
  auto window = test::OpenWindow();
  ASSERT_TRUE(window);
  HudScene hud;
  ASSERT_NE(hud.play, nullptr);
  // Aliases let one key hold another down too. A button list is searched in order, and names that
  // do not exist or are not shown are skipped.
  InputPumpOptions o;
  o.keyAliases = {{EKey::W, EKey::UpArrow}};
  o.keyButtons[EKey::Return] = {"btNotThere", "btOk", "btPlay"};  // btOk's panel is hidden
  o.keyButtons[EKey::C] = {"btCall"};                             // hidden on the main panel
  InputPump pump(window.get(), o);
  pump.SyncScreenSize(hud.scene);
  Frame(hud.scene, pump);
  const Input& in = *hud.scene.GetService<Input>();
  // Sends one key event and runs one frame, so the key's state can be checked as soon as it
  // returns.
  auto key = [&](SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&e);
    Frame(hud.scene, pump);
  };
  key(SDL_SCANCODE_W, true);
  EXPECT_TRUE(in.GetKey(EKey::W));
  EXPECT_TRUE(in.GetKey(EKey::UpArrow)) << "W walks as the up arrow does";
  key(SDL_SCANCODE_W, false);
  EXPECT_FALSE(in.GetKey(EKey::UpArrow));

  key(SDL_SCANCODE_C, true);
  key(SDL_SCANCODE_C, false);
  EXPECT_EQ(hud.clicks, 0) << "a key whose buttons are all hidden clicks nothing";
  key(SDL_SCANCODE_RETURN, true);
  // The click comes as the key goes down, unlike the mouse and the fingers, which click on
  // release; hence the release further down must not add another.
  EXPECT_EQ(hud.clicks, 1) << "Return clicks the first shown button of its list";
  key(SDL_SCANCODE_RETURN, true, true);
  EXPECT_EQ(hud.clicks, 1) << "a held key's repeats click no more";
  key(SDL_SCANCODE_RETURN, false);
  EXPECT_EQ(hud.clicks, 1);
}

// Follows a new size from the window through the pump to the canvas. SyncScreenSize is not called
// here, so the first frame alone has to bring the starting size across.
TEST(WindowInput, AResizedWindowIsTheScreenTheUiLaysOutTo) {
  auto window = test::OpenWindow(640, 360);
  ASSERT_TRUE(window);
  HudScene hud;
  InputPump pump(window.get(), {});
  Frame(hud.scene, pump);
  ASSERT_EQ(hud.scene.GetService<Input>()->screenSize(), glm::ivec2(640, 360));
  // Corners 0 and 3 share the bottom edge, so their distance in x is the button's width on the
  // screen.
  auto width = [&] {
    for (const UiDrawItem& item : BuildUiDrawList(hud.scene))
      if (item.object && item.object->name == "btPlay") return item.corners[3].x - item.corners[0].x;
    return 0.0f;
  };
  const float before = width();
  window->Resize(960, 540);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The size change comes back through the display's own events and may take more than one frame,
  // so frames run until it arrives or five seconds of real time are over.
  while (hud.scene.GetService<Input>()->screenSize() != glm::ivec2(960, 540) && std::chrono::steady_clock::now() < until) {
    Frame(hud.scene, pump);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(hud.scene.GetService<Input>()->screenSize(), glm::ivec2(960, 540));
  EXPECT_EQ(Canvas::ScreenSizeOf(hud.scene), Vec2(960, 540));
  // 960 / 640 and 540 / 360 are both 1.5, so a layout that scales with the screen widens the
  // button by exactly that.
  EXPECT_NEAR(width() / before, 1.5f, 0.01f);
}

// Plays the real game scene through a virtual SDL controller: plug in, press Start, walk, stop,
// walk with both sticks, unplug. The steps build on one another, as each begins from the state the
// last one left.
TEST(WindowInput, AControllerPluggedInWhilePlayingPressesPlayWithStartAndWalksTheLeaderWithItsLeftStick) {
  auto window = test::OpenWindow();
  ASSERT_TRUE(window);
  Scene scene(3);
  GameSceneOptions o;
  o.hudLayout = ContentPath("ui/hud.json");
  o.gameFile = ContentPath("game.json");
  o.navCacheDir = std::filesystem::temp_directory_path() / "hornfall-test-navcache";
  o.loadSaves = false;
  auto built = BuildGameScene(scene, o);
  ASSERT_TRUE(built) << (built ? "" : built.error());
  CanvasUI& d = *built.value().director;
  InputPumpOptions bindings;
  // imgPlayerRotateCrowd stands in both lists, so either stick can hold the village's pad; the
  // last part of the test depends on it.
  bindings.leftStickPads = {"imgPlayerMove", "imgPlayerRotateCrowd"};  // the village walks on the right pad
  bindings.rightStickPads = {"imgPlayerRotate", "imgPlayerRotateCrowd"};
  bindings.buttons[EPadButton::Start] = {std::nullopt, {"btPlay", "btOk"}};
  InputPump pump(window.get(), bindings);
  Frame(scene, pump);
  ASSERT_TRUE(d.pnlMain && d.pnlMain->activeSelf());

  // Plugged in now: SDL announces it, the pump opens it.
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  // The test opens the device for itself, as the calls that set buttons and axes need a handle to
  // it.
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  ASSERT_NE(stick, nullptr) << SDL_GetError();
  // The pump learns of the device from an event, so it gets up to ten frames to open it.
  for (int i = 0; i < 10 && pump.controllerCount() == 0; ++i) Frame(scene, pump);
  ASSERT_EQ(pump.controllerCount(), 1u);

  // Start presses the main panel's Play: the village begins.
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 1);
  // The button is held over several frames and then let go over several, so that both changes have
  // been picked up before the panel is checked.
  for (int i = 0; i < 3; ++i) Frame(scene, pump);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 0);
  for (int i = 0; i < 3; ++i) Frame(scene, pump);
  EXPECT_FALSE(d.pnlMain->activeSelf()) << "Start did not press Play";
  // At most 600 frames, ten simulated seconds, for the opening pause to run out; the leader is
  // taken only after that.
  for (int i = 0; i < 60 * 10 && d.firstPlayTime; ++i) Frame(scene, pump);
  CombatUnit* leader = d.player.get();
  ASSERT_NE(leader, nullptr);

  const Vec3 start = leader->transform().position();
  // SDL's vertical axis is negative upwards, so the lowest value is a stick pushed fully forward.
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32767);  // pushed away from the player
  for (int i = 0; i < 90; ++i) Frame(scene, pump);
  const Vec3 moved = leader->transform().position() - start;
  // Height is left out, so rising or sinking with the ground does not count as walking.
  EXPECT_GT(glm::length(Vec3(moved.x, 0, moved.z)), 1.0f) << "the leader walks";

  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 0);  // let go: he stops
  // Half a simulated second to come to rest before the place is noted; the next half second may
  // then move him less than 0.3.
  for (int i = 0; i < 30; ++i) Frame(scene, pump);
  const Vec3 rest = leader->transform().position();
  for (int i = 0; i < 30; ++i) Frame(scene, pump);
  EXPECT_LT(glm::length(leader->transform().position() - rest), 0.3f);

  // Both sticks on the village's one pad are one thumb: letting go of one, he walks on with the other.
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32767);
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  for (int i = 0; i < 30; ++i) Frame(scene, pump);
  EXPECT_TRUE(d.IsDown);
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 0);
  // Ten frames let the change of sticks settle, so the distance measured next comes from the right
  // stick alone.
  for (int i = 0; i < 10; ++i) Frame(scene, pump);
  const Vec3 onRight = leader->transform().position();
  for (int i = 0; i < 30; ++i) Frame(scene, pump);
  EXPECT_TRUE(d.IsDown) << "the right stick still holds the pad";
  EXPECT_GT(glm::length(leader->transform().position() - onRight), 0.5f) << "he stopped with a stick still pushed";
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTX, 0);
  for (int i = 0; i < 5; ++i) Frame(scene, pump);
  EXPECT_FALSE(d.IsDown);
  // The test's own handle is closed before the device is taken away, and the frames after that let
  // the pump hear of the removal and drop the controller.
  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(index);
  for (int i = 0; i < 5; ++i) Frame(scene, pump);
  EXPECT_EQ(pump.controllerCount(), 0u);
}

// Compares the same corner of the HUD without the overlay and with it, and checks that each press
// of F3 turns it over.
TEST(WindowInput, F3ShowsTheDebugOverlayOverTheTopLeftOfThePicture) {
  auto window = test::OpenWindow();
  ASSERT_TRUE(window);
  Renderer renderer;
  ASSERT_TRUE(renderer.Init());
  HudScene hud;
  InputPump pump(window.get(), {});
  Frame(hud.scene, pump);
  const glm::ivec2 size = window->drawableSize();
  // Draws a frame and copies out its top 60 rows, 160 pixels wide. Rows count from the bottom
  // here, so in a window 360 high they are 300 to 359; the copy holds 9600 pixels in 28800 bytes.
  auto topLeft = [&] {
    if (pump.overlay()) renderer.SetOverlay("frame 16.67 ms\ndraw calls 12\ntriangles 34567");
    renderer.Draw(hud.scene, size);
    const std::vector<uint8_t> picture = ReadFramebuffer(size);
    std::vector<uint8_t> corner;
    for (int y = size.y - 60; y < size.y; ++y)
      for (int x = 0; x < 160; ++x) {
        const Rgb p = PixelAt(picture, size, {float(x), float(y)});
        corner.insert(corner.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b)});
      }
    return corner;
  };
  // Taken before the first F3, as the picture the later one is measured against.
  const std::vector<uint8_t> without = topLeft();
  ASSERT_FALSE(pump.overlay());
  // Two presses turn the overlay on and off again, so a third is needed after the loop to have it
  // showing for the second picture.
  for (bool expected : {true, false}) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_F3;
    SDL_PushEvent(&key);
    Frame(hud.scene, pump);
    EXPECT_EQ(pump.overlay(), expected);
  }
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_F3;
  SDL_PushEvent(&key);
  Frame(hud.scene, pump);
  ASSERT_TRUE(pump.overlay());
  const std::vector<uint8_t> with = topLeft();
  size_t changed = 0;
  for (size_t i = 0; i + 2 < with.size(); i += 3)
    if (std::abs(int(with[i]) - int(without[i])) + std::abs(int(with[i + 1]) - int(without[i + 1])) +
            std::abs(int(with[i + 2]) - int(without[i + 2])) > 40)
      ++changed;
  // A tenth of the corner, 960 of its 9600 pixels, must be exceeded, and a pixel counts only if
  // its channels changed by more than 40 in all.
  EXPECT_GT(changed, with.size() / 3 / 10) << "the overlay's panel and text are not drawn";
}

}  // namespace
}  // namespace hf
