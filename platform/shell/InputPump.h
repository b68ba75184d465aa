// SDL events into the scene's Input service: the mouse is pointer -1, fingers keep small ids of their
// own (0, 1, ... while held), keys become EKeys (some also hold another key, some click named HUD
// buttons), and game controllers (plugged in at any time) play as a thumb and fingers would: each stick
// presses, drags and releases at a pad's rest position, face and shoulder buttons click a shown panel's
// button or hold keys, Start clicks the shown panel's main button.
//
// Window keys are handled here too: F11 full screen, F12 a screenshot request, F3 the debug overlay.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/EKey.h"

union SDL_Event;

namespace hf {

class Scene;
class Window;

/// Controller buttons by their place on an Xbox-style pad (A bottom, B right, X left, Y top).
enum class EPadButton { A, B, X, Y, Back, Start, LeftShoulder, RightShoulder };

/// What a controller button does: click the first shown HUD button among `buttons`; with none of them
/// shown, hold `key`.
struct PadBinding {
  std::optional<EKey> key;
  std::vector<std::string> buttons;
};

struct InputPumpOptions {
  /// HUD objects whose centre a stick presses at (the first shown one), for the left and right stick;
  /// with none shown the stick presses at a fixed place in its screen half.
  std::vector<std::string> leftStickPads, rightStickPads;
  std::map<EPadButton, PadBinding> buttons;
  /// Keys that click the first shown HUD button of their list when pressed.
  std::map<EKey, std::vector<std::string>> keyButtons;
  /// Keys that hold another key as well (WASD for the arrows).
  std::map<EKey, EKey> keyAliases;
  /// A full stick drags this far when no pad is shown [fraction of the screen height]; over a shown pad a
  /// full stick drags to the pad's edge.
  float stickReach = 0.09f;
};

/// Pointer ids the controller uses (far from finger ids).
inline constexpr int kLeftStickPointer = 1000, kRightStickPointer = 1001, kPadClickPointer = 1002;

class InputPump {
 public:
  InputPump(Window* window, InputPumpOptions options);
  ~InputPump();
  InputPump(const InputPump&) = delete;
  InputPump& operator=(const InputPump&) = delete;

  /// Drains SDL's queue into `scene`; then turns the sticks into pointer samples.
  void Pump(Scene& scene);
  /// One event (Pump calls it; tests may too).
  void Handle(const SDL_Event& e, Scene& scene);
  /// The controllers' stick state into pointer samples (Pump calls it after the events).
  void StickStep(Scene& scene);

  bool quitRequested() const { return mQuit; }
  /// True once per F12 press.
  bool TakeScreenshotRequest() { return std::exchange(mScreenshot, false); }
  bool overlay() const { return mOverlay; }
  size_t controllerCount() const { return mControllers.size(); }
  /// The screen size last reported to the scene [pixels].
  glm::ivec2 screenSize() const { return mScreen; }
  /// Reports the window's drawable size to the scene's Input.
  void SyncScreenSize(Scene& scene);

  /// The pad button for an SDL game controller button, if bindable.
  static std::optional<EPadButton> PadButtonOf(int sdlButton);
  /// The key for an SDL scancode, if the game knows it.
  static std::optional<EKey> KeyOf(int scancode);

 private:
  struct Stick {
    Vec2 value{0, 0};  ///< -1..1, y up
    bool down = false;
    Vec2 origin{0, 0};
    Vec2 last{0, 0};
    float reach = 0;  ///< [pixels] of a full deflection
    std::string pad;  ///< the HUD pad it holds (empty: a screen half)
  };
  struct PadPlace {
    std::string name;
    Vec2 centre{0, 0};
    float reach = 0;
  };
  Vec2 ToScreen(float x, float y) const;  ///< window points (top-left origin) to pixels from the bottom-left
  PadPlace PadAt(const Scene& scene, const std::vector<std::string>& names, bool left) const;
  /// Clicks the first shown HUD button among `names`; false if none is shown.
  bool ClickButton(Scene& scene, const std::vector<std::string>& names);
  void ReleaseAll(Scene& scene);

  Window* mWindow;
  InputPumpOptions mOptions;
  glm::ivec2 mScreen{0, 0};
  bool mQuit = false, mScreenshot = false, mOverlay = false;
  bool mMouseDown = false;
  std::map<int64_t, int> mFingers;  ///< SDL finger id to our pointer id
  std::map<int, void*> mControllers;  ///< joystick instance id to SDL_GameController
  std::array<Stick, 2> mSticks{};
  std::map<int, std::array<float, 4>> mAxes;  ///< per controller: left x, left y, right x, right y
};

}  // namespace hf
