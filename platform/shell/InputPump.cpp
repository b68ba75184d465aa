/*
 * Turns SDL events into the scene's Input: keys are set directly, while mouse, fingers and
 * controller sticks become pointers. Pump drains the event queue through Handle and then runs
 * StickStep, which acts on the axis values just stored in mAxes. A stick works as a virtual thumb
 * dragged on an on-screen pad that PadAt finds in the UI draw list; controller buttons and mapped
 * keys press shown buttons through ClickButton. Positions are drawable pixels with y up.
 * mMouseDown, mFingers and mSticks record which pointers are down, so that ReleaseAll can cancel
 * them.
 */
#include "platform/shell/InputPump.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/shell/LeakChecks.h"
#include "platform/shell/Window.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UiDrawList.h"

namespace hf {

namespace {

// Compared with the length of the whole deflection, not with each axis, so the zone is round.
constexpr float kDeadZone = 0.22f;

// Adds the service when the scene has none yet, so callers can use the result without a null
// check.
Input* InputOf(Scene& scene) {
  Input* in = scene.GetService<Input>();
  return in ? in : &scene.AddService<Input>();
}

}  // namespace

// Failing to start controller support is just logged; keyboard, mouse and touch go on working. The
// window may be null, and then the screen size is not read from it.
InputPump::InputPump(Window* window, InputPumpOptions options) : mWindow(window), mOptions(std::move(options)) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    Log::Warning("input: game controllers are not available (", SDL_GetError(), ")");
  KeepLoadedLibrariesForLeakReports();
}

// Controllers are closed first, while the subsystem they belong to is still running.
InputPump::~InputPump() {
  for (auto& [id, c] : mControllers) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Takes physical key positions, not the characters of the user's layout. The three ranges need
// EKey to keep its letters, digits 1 to 9 and function keys consecutive, as SDL does. Zero is
// separate because SDL numbers it after 9.
std::optional<EKey> InputPump::KeyOf(int sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return EKey(int(EKey::A) + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return EKey(int(EKey::Alpha1) + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return EKey(int(EKey::F1) + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_0: return EKey::Alpha0;
    case SDL_SCANCODE_SPACE: return EKey::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return EKey::Return;
    case SDL_SCANCODE_ESCAPE: return EKey::Escape;
    case SDL_SCANCODE_TAB: return EKey::Tab;
    case SDL_SCANCODE_BACKSPACE: return EKey::Backspace;
    case SDL_SCANCODE_DELETE: return EKey::Delete;
    case SDL_SCANCODE_UP: return EKey::UpArrow;
    case SDL_SCANCODE_DOWN: return EKey::DownArrow;
    case SDL_SCANCODE_LEFT: return EKey::LeftArrow;
    case SDL_SCANCODE_RIGHT: return EKey::RightArrow;
    case SDL_SCANCODE_LSHIFT: return EKey::LeftShift;
    case SDL_SCANCODE_RSHIFT: return EKey::RightShift;
    case SDL_SCANCODE_LCTRL: return EKey::LeftControl;
    case SDL_SCANCODE_RCTRL: return EKey::RightControl;
    case SDL_SCANCODE_LALT: return EKey::LeftAlt;
    case SDL_SCANCODE_RALT: return EKey::RightAlt;
    default: return std::nullopt;
  }
}

// Buttons not listed, such as the direction pad, give nullopt, and Handle then ignores them.
std::optional<EPadButton> InputPump::PadButtonOf(int b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return EPadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return EPadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return EPadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return EPadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return EPadButton::Back;
    case SDL_CONTROLLER_BUTTON_START: return EPadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return EPadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return EPadButton::RightShoulder;
    default: return std::nullopt;
  }
}

// Scales window units to drawable pixels and turns y up. With an 800x600 window on a 1600x1200
// drawable, (100, 150) becomes (200, 1200 - 300) = (200, 900). A window side of zero falls back to
// a scale of 1.
Vec2 InputPump::ToScreen(float x, float y) const {
  const glm::ivec2 win = mWindow ? mWindow->windowSize() : mScreen;
  const float sx = win.x > 0 ? float(mScreen.x) / float(win.x) : 1.0f;
  const float sy = win.y > 0 ? float(mScreen.y) / float(win.y) : 1.0f;
  return {x * sx, float(mScreen.y) - y * sy};
}

void InputPump::SyncScreenSize(Scene& scene) {
  if (!mWindow) return;
  const glm::ivec2 size = mWindow->drawableSize();
  // A size below one pixel is ignored and the last good one kept, so positions are not scaled to
  // nothing.
  if (size.x < 1 || size.y < 1) return;
  mScreen = size;
  if (Status s = InputOf(scene)->SetScreenSize(size.x, size.y); !s) Log::Warning("input: ", s.error());
}

// Called on focus loss, after which the matching release events may not arrive here. mAxes is
// kept, so a stick that is still deflected goes down again in the next StickStep.
void InputPump::ReleaseAll(Scene& scene) {
  Input& in = *InputOf(scene);
  in.ReleaseAllKeys();
  if (mMouseDown) in.QueuePointer(EPointerPhase::Cancel, kMousePointerId, {0, 0});
  mMouseDown = false;
  for (auto& [sdlId, id] : mFingers) in.QueuePointer(EPointerPhase::Cancel, id, {0, 0});
  mFingers.clear();
  for (size_t i = 0; i < mSticks.size(); ++i)
    if (mSticks[i].down) {
      in.QueuePointer(EPointerPhase::Cancel, i == 0 ? kLeftStickPointer : kRightStickPointer, mSticks[i].last);
      mSticks[i].down = false;
    }
}

void InputPump::Pump(Scene& scene) {
  // Handle scales pointer positions by mScreen, so the size is fetched before the first events are
  // read.
  if (mScreen.x == 0) SyncScreenSize(scene);
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(e, scene);
  StickStep(scene);
}

void InputPump::Handle(const SDL_Event& e, Scene& scene) {
  Input& in = *InputOf(scene);
  switch (e.type) {
    case SDL_QUIT: mQuit = true; break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        SyncScreenSize(scene);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        ReleaseAll(scene);
      } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        mQuit = true;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      // Repeats are skipped so that holding F11 or F3 toggles once per press.
      if (down && !e.key.repeat) {
        if (e.key.keysym.scancode == SDL_SCANCODE_F11 && mWindow) mWindow->SetFullScreen(!mWindow->fullScreen());
        if (e.key.keysym.scancode == SDL_SCANCODE_F12) mScreenshot = true;
        if (e.key.keysym.scancode == SDL_SCANCODE_F3) mOverlay = !mOverlay;
      }
      if (auto key = KeyOf(e.key.keysym.scancode)) {
        in.SetKey(*key, down);
        // The alias is set along with the key, not in place of it, and follows it on release as
        // well.
        if (auto alias = mOptions.keyAliases.find(*key); alias != mOptions.keyAliases.end())
          in.SetKey(alias->second, down);
        if (auto clicks = mOptions.keyButtons.find(*key); down && !e.key.repeat && clicks != mOptions.keyButtons.end())
          ClickButton(scene, clicks->second);
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL also reports touches as mouse events under this id; the finger cases handle them, and
      // letting both through would press twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      mMouseDown = e.type == SDL_MOUSEBUTTONDOWN;
      in.QueuePointer(mMouseDown ? EPointerPhase::Down : EPointerPhase::Up, kMousePointerId,
                      ToScreen(float(e.button.x), float(e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      // Motion counts only during a press, so a hovering mouse queues nothing.
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mMouseDown) break;
      in.QueuePointer(EPointerPhase::Move, kMousePointerId, ToScreen(float(e.motion.x), float(e.motion.y)));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are fractions of the window.
      const Vec2 at{e.tfinger.x * float(mScreen.x), (1.0f - e.tfinger.y) * float(mScreen.y)};
      const int64_t sdlId = int64_t(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        // Finds the lowest id no finger holds: with 0 and 2 in use, the new finger gets 1.
        int id = 0;
        for (bool taken = true; taken; ++id) {
          taken = false;
          for (auto& [k, v] : mFingers) taken = taken || v == id;
          if (!taken) break;
        }
        mFingers[sdlId] = id;
        in.QueuePointer(EPointerPhase::Down, id, at);
      } else if (auto it = mFingers.find(sdlId); it != mFingers.end()) {
        // Reached just for a finger still in the map; once ReleaseAll has cancelled it, its later
        // motion and lift are dropped.
        in.QueuePointer(e.type == SDL_FINGERUP ? EPointerPhase::Up : EPointerPhase::Move, it->second, at);
        if (e.type == SDL_FINGERUP) mFingers.erase(it);
      }
      break;
    }
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
      if (!c) {
        Log::Warning("input: a controller could not be opened (", SDL_GetError(), ")");
        break;
      }
      // The added event carries a device index, while removal and axis events carry the instance
      // id, so the map is keyed by the latter.
      const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
      if (!mControllers.count(id)) {
        mControllers[id] = c;
        Log::Info("input: controller connected: ", SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?");
      } else {
        // Already in the map: this close drops the extra reference the second open took, and the
        // first stays valid.
        SDL_GameControllerClose(c);
      }
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = mControllers.find(e.cdevice.which);
      if (it != mControllers.end()) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
        mControllers.erase(it);
        Log::Info("input: controller disconnected");
      }
      // Without this the last deflection would stay in StickStep's sum and keep the thumb pressed.
      mAxes.erase(e.cdevice.which);
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      auto& axes = mAxes[e.caxis.which];
      // The range is uneven: -32768 / 32767 falls just below -1 and is clamped. SDL's y axes point
      // down, hence the minus signs below.
      const float v = std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: axes[0] = v; break;
        case SDL_CONTROLLER_AXIS_LEFTY: axes[1] = -v; break;
        case SDL_CONTROLLER_AXIS_RIGHTX: axes[2] = v; break;
        case SDL_CONTROLLER_AXIS_RIGHTY: axes[3] = -v; break;
        default: break;
      }
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const std::optional<EPadButton> button = PadButtonOf(e.cbutton.button);
      auto it = button ? mOptions.buttons.find(*button) : mOptions.buttons.end();
      if (it == mOptions.buttons.end()) break;
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      // A shown panel's button takes the press; the key is held only when none is shown.
      if (down && ClickButton(scene, it->second.buttons)) break;
      // A release comes here even if its press went to a button, so a key held before a panel
      // appeared is still let go.
      if (it->second.key) in.SetKey(*it->second.key, down);
      break;
    }
    default: break;
  }
}

// Names are tried in order, so an earlier name wins wherever it stands in the draw list. With none
// shown, the thumb gets a place low on its own side: on a 1000x500 screen the left one is at (180,
// 150). The empty name tells StickStep that there is no pad.
InputPump::PadPlace InputPump::PadAt(const Scene& scene, const std::vector<std::string>& names, bool left) const {
  if (!names.empty()) {
    const std::vector<UiDrawItem> items = BuildUiDrawList(scene);
    for (const std::string& name : names)
      for (const UiDrawItem& item : items)
        if (item.object && item.object->name == name && item.kind == EUiDrawKind::Quad) {
          const Vec2 size = glm::abs(item.corners[2] - item.corners[0]);
          return {name, (item.corners[0] + item.corners[2]) * 0.5f, std::min(size.x, size.y) * 0.5f};
        }
  }
  return {"", {float(mScreen.x) * (left ? 0.18f : 0.82f), float(mScreen.y) * 0.3f},
          mOptions.stickReach * float(mScreen.y)};
}

// Queues a full click, down and up, at the centre of the first listed button that is shown. False
// means nothing was queued, and Handle then falls back to the mapped key.
bool InputPump::ClickButton(Scene& scene, const std::vector<std::string>& names) {
  if (names.empty()) return false;
  const std::vector<UiDrawItem> items = BuildUiDrawList(scene);
  for (const std::string& name : names)
    for (const UiDrawItem& item : items)
      if (item.object && item.object->name == name && item.kind == EUiDrawKind::Quad) {
        const Vec2 c = (item.corners[0] + item.corners[2]) * 0.5f;
        Input& in = *InputOf(scene);
        in.QueuePointer(EPointerPhase::Down, kPadClickPointer, c);
        in.QueuePointer(EPointerPhase::Up, kPadClickPointer, c);
        return true;
      }
  return false;
}

// Runs once per Pump, after the events. Each stick is one pointer: it goes down on leaving the
// dead zone, moves with the deflection and goes up on returning.
void InputPump::StickStep(Scene& scene) {
  Vec2 sum[2] = {{0, 0}, {0, 0}};
  // Sticks of all connected controllers are added up, so each of them can steer.
  for (const auto& [id, a] : mAxes) {
    sum[0] += Vec2(a[0], a[1]);
    sum[1] += Vec2(a[2], a[3]);
  }
  Input& in = *InputOf(scene);
  const EventSystem* events = scene.GetService<EventSystem>();
  // Without an event system, or with a threshold that is not finite, the drag distance counts as
  // 0.
  const float threshold = events && std::isfinite(events->dragThreshold) ? std::max(0.0f, events->dragThreshold) : 0;
  // Past the dead zone a stick's deflection starts from nothing and reaches 1 at the rim.
  Vec2 v[2];
  bool active[2];
  for (int i = 0; i < 2; ++i) {
    const float len = glm::length(sum[i]);
    active[i] = len >= kDeadZone;
    // A deflection of 0.61 gives (0.61 - 0.22) / 0.78 = 0.5, and a sum longer than 1 counts as 1.
    // An active stick has a length of at least the dead zone, so the division is never by zero.
    v[i] = active[i] ? sum[i] / len * ((std::min(len, 1.0f) - kDeadZone) / (1.0f - kDeadZone)) : Vec2(0, 0);
  }
  // Both sticks on the one pad (the village's): one thumb, led by the sum of the two.
  PadPlace pads[2];
  // The pad is looked up only when a thumb lands; a held stick keeps its origin and reach until it
  // is let go.
  for (int i = 0; i < 2; ++i)
    if (active[i] && !mSticks[size_t(i)].down)
      pads[i] = PadAt(scene, i == 0 ? mOptions.leftStickPads : mOptions.rightStickPads, i == 0);
  if (active[0] && active[1]) {
    const std::string& left = mSticks[0].down ? mSticks[0].pad : pads[0].name;
    const std::string& right = mSticks[1].down ? mSticks[1].pad : pads[1].name;
    // Empty names do not count as the same pad, since the two fallback places lie on opposite
    // sides.
    if (!left.empty() && left == right) {
      const int lead = mSticks[1].down ? 1 : 0;  // the thumb already on the pad stays there
      const float len = glm::length(v[0] + v[1]);
      // Capped at length 1 so the thumb stays within reach: (1, 0) and (0, 1) together give about
      // (0.71, 0.71). The other stick turns inactive, and the loop below lifts its thumb if it was
      // down.
      v[lead] = len > 1 ? (v[0] + v[1]) / len : v[0] + v[1];
      active[1 - lead] = false;
    }
  }
  for (int i = 0; i < 2; ++i) {
    Stick& s = mSticks[size_t(i)];
    const int pointer = i == 0 ? kLeftStickPointer : kRightStickPointer;
    if (!active[i]) {
      if (s.down) in.QueuePointer(EPointerPhase::Up, pointer, s.last);
      s.down = false;
      continue;
    }
    const float len = glm::length(v[i]);
    // The length can be zero right at the edge of the dead zone or when two joined sticks cancel
    // out; up is then used instead of dividing by zero.
    const Vec2 direction = len > 1e-6f ? v[i] / len : Vec2(0, 1);
    if (!s.down) {
      const PadPlace& pad = pads[i];
      s.origin = pad.centre;
      s.reach = pad.reach;
      s.pad = pad.name;
      // The thumb lands just behind the pad's centre and its drag begins on the centre, so a drag measured
      // from where it began (the village pad) points where the stick does.
      in.QueuePointer(EPointerPhase::Down, pointer, s.origin - direction * (threshold + 1.0f));
      // This move is one pixel longer than the drag threshold. With a threshold of 10 and the
      // stick pushed right, the thumb goes down 11 pixels left of the centre and moves onto it.
      in.QueuePointer(EPointerPhase::Move, pointer, s.origin);
      s.down = true;
      s.last = s.origin;
    }
    const Vec2 at = s.origin + v[i] * s.reach;
    // A stick held still queues no further moves; last also gives the place for a later Up or
    // Cancel.
    if (at != s.last) in.QueuePointer(EPointerPhase::Move, pointer, at);
    s.last = at;
  }
}

}  // namespace hf
