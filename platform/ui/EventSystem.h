// Routes pointers (mouse and touches) to the UI: buttons, elements with their own handlers, and the
// background handler that takes everything else.
//
// A press is hit-tested from the front (later siblings and deeper children are drawn over earlier
// ones; canvases by sortingOrder): the frontmost button or pointer-handler element under it takes the
// pointer for the whole press. Hidden elements, disabled components and subtrees under a canvas group
// that does not block raycasts take nothing. A button clicks when its pointer is released over it
// while it is interactable. Several pointers are tracked at once, each routed by its own press.
//
// The scene's Input queue is drained by DispatchInput, which the frame driver calls before
// Scene::Tick so that a frame sees its input first; samples still queued when the scene's services
// step are dispatched then, at the end of that frame.
#pragma once

#include <type_traits>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/SceneService.h"
#include "platform/input/PointerInput.h"
#include "platform/ui/IPointerHandler.h"

namespace hf {

class Scene;
class GameObject;
class Component;

/// Distance a held pointer must move from its press point before it drags [screen pixels].
inline constexpr float kDefaultDragThreshold = 10;

/// What a press takes.
enum class EPointerTarget : uint8_t { None, Button, Handler, Background };

class EventSystem : public SceneService {
 public:
  explicit EventSystem(Scene& scene) : mScene(&scene) {}

  float dragThreshold = kDefaultDragThreshold;  ///< [screen pixels]; begin-drag at this distance or more

  /// Sets the receiver of every pointer no element takes (the game's screen-half handler).
  template <class T>
    requires std::is_base_of_v<Component, T> && std::is_base_of_v<IPointerHandler, T>
  void SetBackgroundHandler(T* handler) {
    mBackground.Reset(handler);
  }
  void ClearBackgroundHandler() { mBackground.Reset(); }
  /// The background handler, or null (none set, or its object is gone).
  IPointerHandler* backgroundHandler() const;

  /// Routes every sample queued in the scene's Input service, in order.
  void DispatchInput();
  /// Routes one sample now. Samples with a position that is not a finite number are dropped.
  void Process(const PointerInput& sample);
  void PointerDown(int pointerId, Vec2 position) { Process({EPointerPhase::Down, pointerId, position}); }
  void PointerMove(int pointerId, Vec2 position) { Process({EPointerPhase::Move, pointerId, position}); }
  void PointerUp(int pointerId, Vec2 position) { Process({EPointerPhase::Up, pointerId, position}); }
  /// Releases every held pointer without clicks (the window lost focus).
  void CancelAll();

  /// What a press at `screen` would go to.
  struct Hit {
    EPointerTarget kind = EPointerTarget::None;
    GameObject* object = nullptr;    ///< the element hit (null for the background)
    Component* component = nullptr;  ///< the button or the handler component
  };
  Hit Raycast(Vec2 screen) const;

  bool IsHeld(int pointerId) const;
  size_t heldPointerCount() const { return mPointers.size(); }
  /// What the held pointer went to; None when it is not held.
  EPointerTarget TargetOf(int pointerId) const;

  void FrameStep(Scene& scene, float dt) override;

 private:
  struct Pointer {
    int id = 0;
    Vec2 pressPosition{0, 0};
    Vec2 position{0, 0};
    bool dragging = false;
    bool overButton = false;  ///< counted in the button's pressed look
    EPointerTarget kind = EPointerTarget::None;
    Ref<Component> target;    ///< the button or handler, or the background handler taken at the press
  };

  void Down(int id, Vec2 position);
  void Move(int id, Vec2 position);
  void Release(int id, Vec2 position, bool click);
  Pointer* Find(int id);
  /// The handler to call for `p`, or null when it is gone, hidden or disabled.
  static IPointerHandler* HandlerOf(const Pointer& p);
  static PointerEventData EventOf(const Pointer& p, Vec2 delta);
  void SetOverButton(int id, bool over);

  Scene* mScene;
  Ref<Component> mBackground;
  std::vector<Pointer> mPointers;
};

}  // namespace hf
