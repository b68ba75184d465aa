// The bot's hands on the HUD: finds elements by the names the layout gives them and presses them where a
// player would, through the scene's pointer queue. A press goes down on the element's screen centre in one
// frame and comes up in the next, so the event system sees an ordinary click.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace hf {

class GameObject;
class Input;
class Scene;
class EventSystem;

/// Pointer ids the bot uses: one finger per job, as a player's two thumbs and a tap.
enum EBotPointer : int { kTapPointer = 11, kVillagePadPointer = 12, kMovePadPointer = 13, kTurnPadPointer = 14 };

class HudDriver {
 public:
  /// `canvas` is the HUD's canvas object; the scene must hold the Input and EventSystem services.
  HudDriver(Scene& scene, GameObject& canvas);

  /// True when the element exists and it and every parent are active.
  bool Shown(std::string_view name) const;
  /// The element's screen centre [pixels]; none when there is no such element.
  std::optional<Vec2> Centre(std::string_view name) const;
  /// True when a press on the centre of button `name` would reach that button and it can click.
  bool CanPress(std::string_view name) const;
  /// Starts a tap on button `name`: down now, up at the next BeforeFrame. False (and nothing queued)
  /// while another tap is under way or when the button cannot be pressed.
  bool Press(std::string_view name);
  /// True while a tap's release is still to come.
  bool tapping() const { return mTapAt.has_value(); }
  /// Finishes a tap begun in the previous frame; call once before each frame's input is dispatched.
  void BeforeFrame();

  /// True when a press at `screen` would reach no element (the game's screen-half handler takes it).
  bool FreeAt(Vec2 screen) const;
  /// Raw pointer samples for the pads.
  void Down(int pointer, Vec2 screen);
  void Move(int pointer, Vec2 screen);
  void Up(int pointer, Vec2 screen);

  Vec2 screenSize() const;
  GameObject* Find(std::string_view name) const;

 private:
  Scene* mScene;
  GameObject* mCanvas;
  Input* mInput;
  EventSystem* mEvents;
  std::optional<Vec2> mTapAt;
  mutable std::unordered_map<std::string, ObjectRef> mCache;
};

}  // namespace hf
