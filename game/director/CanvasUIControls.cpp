// The player's controls: the screen-half pointer handlers, the keys and the move buttons.
#include <cmath>

#include "game/director/CanvasUI.h"
#include "game/director/PointMove.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/UiBar.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiText.h"

namespace hf {

namespace {

// Turns pointer events, pressed keys and button clicks into orders for the living player unit. A
// gesture runs from OnPointerDown through OnDrag to OnPointerUp, and each step picks its pad from
// the half where the press began, so a finger that crosses the middle keeps its pad. isCrowdMode
// chooses the layout: both halves act outside it, the right half alone inside it. Button moves
// other than AtkA go through PaidMove, which checks mana first and charges after success, while
// keys call the moves directly.
constexpr float kMoveManaNeeded = 10;  ///< a paid move needs this much mana
constexpr float kSpinCost = 10;
constexpr float kDashCost = 5;
constexpr float kKeyWalk = 0.2f;       ///< keyboard walking deflection
constexpr float kKeyTurn = 0.7f;       ///< keyboard turning deflection
constexpr float kWarningFadePerSecond = 0.5f;

void ShowButtons(const std::vector<Ref<UiButton>>& buttons, bool on) {
  for (const Ref<UiButton>& b : buttons)
    if (UiButton* button = b.get()) button->gameObject().SetActive(on);
}

}  // namespace

// The integer halving puts the border on a whole pixel: a width of 1081 gives 540, so x = 539.5 is
// left and x = 540 is right.
bool CanvasUI::LeftHalf(Vec2 pressPosition) const {
  const int width = int(ScreenSize().x);
  return pressPosition.x < float(width / 2);
}

// The side's buttons are hidden only outside crowd mode and stay hidden until OnPointerUp shows
// them again.
void CanvasUI::OnPointerDown(const PointerEventData& e) {
  if (Shown(pnlMain) || Shown(pnlBuySoldier)) return;
  const bool left = LeftHalf(e.pressPosition);
  if (isCrowdMode) {
    if (left) return;
    if (PointMove* pad = imgPlayerRotateCrowd.get()) pad->MoveTo(e.pressPosition);
    IsDown = true;
  } else if (left) {
    if (PointMove* pad = imgPlayerMove.get()) pad->MoveTo(e.pressPosition);
    isLeftMoveDown = true;
    ShowButtons(leftButtons, false);
  } else {
    if (PointMove* pad = imgPlayerRotate.get()) pad->MoveTo(e.pressPosition);
    isRightRotateDown = true;
    ShowButtons(rightButtons, false);
  }
}

// OnDrag measures the crowd-mode deflection from this point. It is the position at the start of
// the drag, not the press, so travel between the two does not count.
void CanvasUI::OnBeginDrag(const PointerEventData& e) {
  if (isCrowdMode && !LeftHalf(e.pressPosition)) initialPosition = e.position;
}

void CanvasUI::OnDrag(const PointerEventData& e) {
  if (Shown(pnlMain)) return;
  const bool left = LeftHalf(e.pressPosition);
  if (!isCrowdMode) {
    if (PointMove* pad = (left ? imgPlayerMove : imgPlayerRotate).get()) pad->OnDrag(e);
    return;
  }
  if (left) return;
  if (PointMove* pad = imgPlayerRotateCrowd.get()) pad->OnDrag(e);
  // Dividing by dpi turns pixels into inches, so the same finger travel gives the same deflection
  // on screens of different density.
  const Vec2 inches = (e.position - initialPosition) / dpi;
  const float length = std::sqrt(inches.x * inches.x + inches.y * inches.y);
  // A drag that is back at its starting point has no direction; the zero vector avoids dividing by
  // zero.
  const Vec2 direction = length > 0.00001f ? inches / length : Vec2(0, 0);
  const float deflection = std::min(length, maxDistanceInInch);
  // With a limit of 0.5 inch, a drag of 0.25 gives 0.5, and a drag of 2 is first cut to 0.5 and
  // gives 1. A limit of zero or less gives 0.
  const float scale = maxDistanceInInch > 0 ? deflection / maxDistanceInInch : 0.0f;
  eulerRotation = hf::Rotate(pov, Vec3(direction.x * scale, 0, direction.y * scale));
}

// Releases the pad and clears the flag even when no player is alive. Move and Rotate receive an
// absent value, not a zero vector, as the end of the input.
void CanvasUI::OnPointerUp(const PointerEventData& e) {
  if (Shown(pnlMain)) return;
  const bool left = LeftHalf(e.pressPosition);
  CombatUnit* p = LivePlayer();
  if (isCrowdMode) {
    if (left) return;
    if (PointMove* pad = imgPlayerRotateCrowd.get()) pad->OnPointerUp(&e);
    if (p && p->isCall) p->Call();
    IsDown = false;
  } else if (left) {
    if (PointMove* pad = imgPlayerMove.get()) pad->OnPointerUp(&e);
    if (p) p->Move(std::nullopt);
    isLeftMoveDown = false;
    ShowButtons(leftButtons, true);
  } else {
    if (PointMove* pad = imgPlayerRotate.get()) pad->OnPointerUp(&e);
    if (p) p->Rotate(std::nullopt);
    isRightRotateDown = false;
    ShowButtons(rightButtons, true);
  }
}

// The first action key found wins and ends the call, so Q, Space, E, R, F is an order of priority.
// The walking and turning values are written only when none of them is pressed.
void CanvasUI::KeyManager(float time) {
  (void)time;
  CombatUnit* p = LivePlayer();
  const Input* input = scene().GetService<Input>();
  if (!p || !input || p->energy <= 0) return;
  if (input->GetKey(EKey::Q)) {
    p->AtkF1();
    return;
  }
  if (input->GetKey(EKey::Space)) {
    p->AtkA();
    return;
  }
  if (input->GetKey(EKey::E)) {
    p->Flp();
    return;
  }
  if (input->GetKey(EKey::R)) {
    p->Spr();
    return;
  }
  if (input->GetKey(EKey::F)) {
    p->Back();
    return;
  }
  // Down wins over Up, and Right over Left, when both are pressed. With neither, the value goes
  // back to 0.
  p->moveKeyY = input->GetKey(EKey::DownArrow) ? -kKeyWalk : input->GetKey(EKey::UpArrow) ? kKeyWalk : 0.0f;
  p->rotateKey = input->GetKey(EKey::RightArrow) ? kKeyTurn : input->GetKey(EKey::LeftArrow) ? -kKeyTurn : 0.0f;
}

// The threshold is the same for every action, whatever its cost: with 7 mana even a dash costing 5
// is refused with the warning.
void CanvasUI::ManaControl(const std::function<void()>& action) {
  CombatUnit* p = LivePlayer();
  if (!p) return;
  if (p->mana >= kMoveManaNeeded)
    action();
  else
    Warning(lblWarning.get(), "Not enough mana!");
}

void CanvasUI::UpdateManaBar(const CombatUnit& p) {
  if (UiBar* bar = (isCrowdMode ? manaBarCrowd : manaBar).get()) bar->UpdateBar(p.mana, 100);
}

// Mana is taken only when the move returns true, so a refused move is free. The gate of 10 covers
// the highest cost passed here: from 12 mana, the subtraction leaves 2 after a spin and 7 after a
// dash.
void CanvasUI::PaidMove(bool (CombatUnit::*move)(), float cost) {
  ManaControl([this, move, cost] {
    CombatUnit* p = LivePlayer();
    if (!p || !(p->*move)()) return;
    p->mana -= cost;
    UpdateManaBar(*p);
  });
}

void CanvasUI::OnClickAtk() { PaidMove(&CombatUnit::AtkF1, kSpinCost); }
void CanvasUI::OnClickSpr() { PaidMove(&CombatUnit::Spr, kDashCost); }
void CanvasUI::OnClickFlp() { PaidMove(&CombatUnit::Flp, kDashCost); }
void CanvasUI::OnClickBack() { PaidMove(&CombatUnit::Back, kDashCost); }

void CanvasUI::OnClickACL() {
  if (CombatUnit* p = LivePlayer()) p->AtkA();
}

void CanvasUI::OnClickHornCR() {
  CombatUnit* p = LivePlayer();
  if (!p) return;
  CallHook(playHorn, "the horn sound");
  p->Horn();
}

// The caption names what the next press will do, so an active call reads "Wait".
void CanvasUI::SetCallCaptions(bool on, std::initializer_list<UiButton*> buttons) {
  for (UiButton* b : buttons)
    if (UiText* caption = b ? b->caption() : nullptr) caption->text = on ? "Wait" : "Call";
}

// In crowd mode the flag belongs to gameData and is saved, and CreateFirstForVillage hands it to
// the restored player. Otherwise only the unit's own flag flips and nothing is written.
void CanvasUI::OnClickCall() {
  CombatUnit* p = LivePlayer();
  if (!p) return;
  if (isCrowdMode) {
    gameData.isCall = !gameData.isCall;
    p->isCall = gameData.isCall;
    SetCallCaptions(p->isCall, {btCallCL.get()});
    Save(gameData);
  } else {
    p->isCall = !p->isCall;
    SetCallCaptions(p->isCall, {btCall.get(), btCallL.get()});
  }
  if (p->isCall) p->Call();
}

void CanvasUI::Warning(UiText* label, const std::string& message) {
  if (!label) return;
  // Full opacity restarts the fade when a new warning arrives while an older one is still fading.
  label->colour.a = 1;
  label->text = message;
  label->gameObject().SetActive(true);
}

void CanvasUI::LabeControl(UiText* label) {
  if (!label || !label->gameObject().activeSelf()) return;
  const float alpha = label->colour.a - kWarningFadePerSecond * scene().deltaTime();
  if (alpha <= 0)
    label->gameObject().SetActive(false);
  else
    label->colour.a = alpha;
}

}  // namespace hf
