/*
 * Turns pointer samples into button clicks and handler callbacks. A press is hit-tested against
 * the canvases and stored in mPointers with its target; later moves and the release look that
 * entry up by id and stay with the target, so a drag that leaves an element still reaches it.
 * Callbacks may run code that presses or releases pointers, so events are built from copies, and
 * an entry is erased before its release is reported.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"

namespace hf {

namespace {

bool IsLive(const Component& c) { return c.enabled && c.gameObject().activeInHierarchy(); }

/// Walks one canvas tree in draw order and keeps the last (frontmost) element under `screen`.
/// `background` is never taken as an element: it only gets what no element takes.
void HitTree(const GameObject& obj, const UiPlacement& parent, Vec2 screen, const Component* background,
             EventSystem::Hit& best) {
  if (!obj.activeInHierarchy()) return;
  // This drops the children too, since they are reached only through this call. Groups above the
  // canvas object are not seen here, so Raycast checks those itself.
  if (const CanvasGroup* g = obj.GetComponent<CanvasGroup>(); g && g->enabled && !g->blocksRaycasts) return;

  const Canvas* canvas = obj.GetComponent<Canvas>();
  const RectTransform* rt = obj.GetComponent<RectTransform>();
  // An object with neither a canvas nor a rectangle hands its parent's placement on to its
  // children and cannot be hit itself.
  UiPlacement here = parent;
  if (canvas) {
    here = canvas->placement();
  } else if (rt) {
    here = rt->PlaceIn(parent);
  }

  if (canvas || rt) {
    Component* button = nullptr;
    Component* handler = nullptr;
    for (const auto& c : obj.components()) {
      if (!c->enabled || c.get() == background) continue;
      if (!button && dynamic_cast<UiButton*>(c.get())) button = c.get();
      if (!handler && dynamic_cast<IPointerHandler*>(c.get())) handler = c.get();
    }
    if (button || handler) {
      const std::optional<Vec2> local = here.space.ToLocal(screen);
      if (local && here.rect().Contains(*local)) {
        // Each match overwrites the one before, so the last visited, which is drawn in front,
        // wins. Children are tested even where they stick out of their parent's rectangle. On one
        // object a button goes before a handler.
        best.object = const_cast<GameObject*>(&obj);
        best.kind = button ? EPointerTarget::Button : EPointerTarget::Handler;
        best.component = button ? button : handler;
      }
    }
  }
  for (const GameObject* child : obj.transform.children()) HitTree(*child, here, screen, background, best);
}

}  // namespace

IPointerHandler* EventSystem::backgroundHandler() const {
  Component* c = mBackground.get();
  return c ? dynamic_cast<IPointerHandler*>(c) : nullptr;
}

EventSystem::Hit EventSystem::Raycast(Vec2 screen) const {
  Hit best;
  for (const Canvas* canvas : Canvas::RootsInDrawOrder(*mScene)) {
    const GameObject& root = canvas->gameObject();
    // Groups above the canvas object count too.
    if (const GameObject* parent = root.transform.parent(); parent && !CanvasGroup::BlocksRaycastsAt(*parent)) continue;
    HitTree(root, canvas->placement(), screen, mBackground.get(), best);
  }
  // With no element hit and no live background handler the kind stays None; the press is still
  // tracked, but calls nobody.
  if (best.kind == EPointerTarget::None && mBackground) best.kind = EPointerTarget::Background;
  return best;
}

// At most 16 batches are taken in one call, so a handler that answers each sample by queueing
// another cannot hold up the frame forever.
void EventSystem::DispatchInput() {
  Input* input = mScene->GetService<Input>();
  if (!input) return;
  // Handlers may queue more samples; they are routed in this same call, after the earlier ones.
  for (int guard = 0; guard < 16 && input->queuedPointerCount() > 0; ++guard)
    for (const PointerInput& sample : input->TakePointerQueue()) Process(sample);
}

void EventSystem::FrameStep(Scene& scene, float dt) {
  (void)scene;
  (void)dt;
  DispatchInput();
}

void EventSystem::Process(const PointerInput& sample) {
  if (!std::isfinite(sample.position.x) || !std::isfinite(sample.position.y)) {
    Log::Warning("pointer ", sample.pointerId, ": dropped a sample without a valid position");
    return;
  }
  switch (sample.phase) {
    case EPointerPhase::Down: Down(sample.pointerId, sample.position); break;
    case EPointerPhase::Move: Move(sample.pointerId, sample.position); break;
    case EPointerPhase::Up: Release(sample.pointerId, sample.position, true); break;
    case EPointerPhase::Cancel: Release(sample.pointerId, sample.position, false); break;
  }
}

void EventSystem::CancelAll() {
  while (!mPointers.empty()) {
    const Pointer& p = mPointers.front();
    // Release erases the entry and its handler may change the list, so each round starts again
    // from the front. The id and position are passed by value and outlive the entry.
    Release(p.id, p.position, false);
  }
}

bool EventSystem::IsHeld(int pointerId) const {
  return std::any_of(mPointers.begin(), mPointers.end(), [&](const Pointer& p) { return p.id == pointerId; });
}

EPointerTarget EventSystem::TargetOf(int pointerId) const {
  for (const Pointer& p : mPointers)
    if (p.id == pointerId) return p.kind;
  return EPointerTarget::None;
}

EventSystem::Pointer* EventSystem::Find(int id) {
  for (Pointer& p : mPointers)
    if (p.id == id) return &p;
  return nullptr;
}

IPointerHandler* EventSystem::HandlerOf(const Pointer& p) {
  if (p.kind != EPointerTarget::Handler && p.kind != EPointerTarget::Background) return nullptr;
  Component* c = p.target.get();
  // Checked again for each event: a handler disabled or hidden during a press gets nothing while
  // it is so, not even the pointer-up.
  if (!c || !IsLive(*c)) return nullptr;
  return dynamic_cast<IPointerHandler*>(c);
}

PointerEventData EventSystem::EventOf(const Pointer& p, Vec2 delta) {
  PointerEventData e;
  e.pointerId = p.id;
  e.position = p.position;
  e.pressPosition = p.pressPosition;
  e.delta = delta;
  e.dragging = p.dragging;
  return e;
}

void EventSystem::SetOverButton(int id, bool over) {
  Pointer* p = Find(id);
  // A pointer counts at most once per button. Two fingers on it make mPressCount 2, and lifting
  // one leaves 1, so the button still counts as pressed.
  if (!p || p->overButton == over) return;
  p->overButton = over;
  if (auto* b = dynamic_cast<UiButton*>(p->target.get())) b->mPressCount = std::max(0, b->mPressCount + (over ? 1 : -1));
}

void EventSystem::Down(int id, Vec2 position) {
  if (Find(id)) Release(id, position, false);  // a lost release: close the old press first

  const Hit hit = Raycast(position);
  Pointer p;
  p.id = id;
  p.pressPosition = position;
  p.position = position;
  p.kind = hit.kind;
  if (hit.kind == EPointerTarget::Background) {
    // The press keeps this handler; setting another background handler later affects new presses
    // only.
    p.target = mBackground;
  } else {
    p.target.Reset(hit.component);
  }
  // Stored before any callback, so a handler that queries or releases this pointer from
  // OnPointerDown finds it. The local p stays valid even if the list changes.
  mPointers.push_back(p);

  if (p.kind == EPointerTarget::Button) {
    const auto* b = static_cast<const UiButton*>(hit.component);
    // A button that is not interactable still takes the pointer, so the press does not fall
    // through to the background.
    if (b->IsInteractable()) SetOverButton(id, true);
    return;
  }
  if (IPointerHandler* h = HandlerOf(p)) h->OnPointerDown(EventOf(p, {0, 0}));
}

void EventSystem::Move(int id, Vec2 position) {
  Pointer* p = Find(id);
  if (!p) return;  // a hovering mouse: nothing is held
  const Vec2 delta = position - p->position;
  if (delta == Vec2(0, 0)) return;
  p->position = position;

  bool begins = false;
  if (!p->dragging) {
    const float threshold = std::isfinite(dragThreshold) ? std::max(0.0f, dragThreshold) : kDefaultDragThreshold;
    // Measured from the press point, not from the last sample, so slow movement adds up: a press
    // at (0, 0) starts dragging at (6, 8), which is 10 away. Once set, dragging stays on even if
    // the pointer comes back.
    begins = glm::length(position - p->pressPosition) >= threshold;
    p->dragging = begins;
  }

  if (p->kind == EPointerTarget::Button) {
    auto* b = dynamic_cast<UiButton*>(p->target.get());
    // Buttons get no drag events. Sliding off the button, or under something in front of it, ends
    // its pressed look, and sliding back restores it.
    SetOverButton(id, b && b->IsInteractable() && Raycast(position).component == b);
    return;
  }
  if (!p->dragging) return;

  const Pointer copy = *p;  // handlers may add or remove pointers
  IPointerHandler* h = HandlerOf(copy);
  if (!h) return;
  if (begins) {
    h->OnBeginDrag(EventOf(copy, delta));
    if (!Find(id)) return;  // released meanwhile
    // OnBeginDrag may have disabled or destroyed the target, so the handler is looked up again
    // before OnDrag.
    h = HandlerOf(copy);
    if (!h) return;
  }
  h->OnDrag(EventOf(copy, delta));
}

void EventSystem::Release(int id, Vec2 position, bool click) {
  Pointer* found = Find(id);
  if (!found) return;
  // Must come before the erase, because SetOverButton finds the pointer by its id.
  SetOverButton(id, false);
  Pointer p = *found;
  const Vec2 delta = position - p.position;
  p.position = position;
  // From here on the pointer is no longer held, so a callback may press the same id again without
  // this call removing the new press.
  mPointers.erase(mPointers.begin() + (found - mPointers.data()));

  if (p.kind == EPointerTarget::Button) {
    auto* b = dynamic_cast<UiButton*>(p.target.get());
    // The release is hit-tested anew, so a click needs this same button to be frontmost at that
    // point. A cancelled press never clicks.
    if (click && b && b->IsInteractable() && Raycast(position).component == b) b->onClick.Invoke();
    return;
  }
  if (IPointerHandler* h = HandlerOf(p)) h->OnPointerUp(EventOf(p, delta));
}

}  // namespace hf
