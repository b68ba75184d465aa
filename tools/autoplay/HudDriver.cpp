/*
 * Turns element names into pointer events on the scene's input queue. Press asks CanPress first,
 * queues the down and keeps the point in mTapAt; the next BeforeFrame queues the up there and
 * clears it, which lets another tap start. The pads send their own samples through Down, Move and
 * Up under separate pointer ids.
 */
#include "tools/autoplay/HudDriver.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/FindByName.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"

namespace hf {

HudDriver::HudDriver(Scene& scene, GameObject& canvas)
    : mScene(&scene), mCanvas(&canvas), mInput(scene.GetService<Input>()), mEvents(scene.GetService<EventSystem>()) {}

GameObject* HudDriver::Find(std::string_view name) const {
  auto it = mCache.find(std::string(name));
  // A remembered object is used only while its reference still resolves. Once it is gone, or when
  // the earlier search found nothing, the canvas is searched again, so an element that appears
  // later is still found.
  if (it != mCache.end())
    if (GameObject* obj = it->second.get()) return obj;
  GameObject* obj = FindObjectByName(*mCanvas, name);
  mCache[std::string(name)] = obj;
  return obj;
}

bool HudDriver::Shown(std::string_view name) const {
  const GameObject* obj = Find(name);
  return obj && obj->activeInHierarchy();
}

std::optional<Vec2> HudDriver::Centre(std::string_view name) const {
  const GameObject* obj = Find(name);
  const RectTransform* rect = obj ? obj->GetComponent<RectTransform>() : nullptr;
  if (!rect) return std::nullopt;
  return rect->ScreenRect().center();
}

bool HudDriver::CanPress(std::string_view name) const {
  // Shown also proves that the element exists, so obj below needs no null check.
  if (!mEvents || !Shown(name)) return false;
  const GameObject* obj = Find(name);
  const UiButton* button = obj->GetComponent<UiButton>();
  const std::optional<Vec2> at = Centre(name);
  if (!button || !at || !button->IsInteractable()) return false;
  // A player sees what is on top: the press must reach this button, not a panel over it.
  return mEvents->Raycast(*at).component == button;
}

bool HudDriver::Press(std::string_view name) {
  if (tapping() || !mInput || !CanPress(name)) return false;
  // The point is stored so that the release lands exactly where the press did, even if the button
  // moves in between.
  mTapAt = Centre(name);
  mInput->QueuePointer(EPointerPhase::Down, kTapPointer, *mTapAt);
  return true;
}

void HudDriver::BeforeFrame() {
  if (!mTapAt) return;
  if (mInput) mInput->QueuePointer(EPointerPhase::Up, kTapPointer, *mTapAt);
  mTapAt.reset();
}

bool HudDriver::FreeAt(Vec2 screen) const {
  if (!mEvents) return false;
  const EventSystem::Hit hit = mEvents->Raycast(screen);
  return hit.kind == EPointerTarget::Background;
}

void HudDriver::Down(int pointer, Vec2 screen) {
  if (mInput) mInput->QueuePointer(EPointerPhase::Down, pointer, screen);
}
void HudDriver::Move(int pointer, Vec2 screen) {
  if (mInput) mInput->QueuePointer(EPointerPhase::Move, pointer, screen);
}
void HudDriver::Up(int pointer, Vec2 screen) {
  if (mInput) mInput->QueuePointer(EPointerPhase::Up, pointer, screen);
}

Vec2 HudDriver::screenSize() const { return Canvas::ScreenSizeOf(*mScene); }

}  // namespace hf
