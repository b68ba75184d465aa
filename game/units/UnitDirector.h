// The battle director as the units see it. The director (game/director's CanvasUI) implements it; units
// hold a weak reference to it and ask it for the game status, the current camera, opponents, the HUD
// templates and panels and the village rotation pad, and tell it of deaths, removals and pick-ups.
#pragma once

#include <optional>
#include <vector>

#include "game/records/Enums.h"
#include "game/records/TargetOpponent.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hf {

class Camera;
class CombatUnit;
class GameObject;

class UnitDirector : public Component {
 public:
  /// The game's status; units act only while PLAYING.
  virtual EGameStatus GameStatus() const = 0;
  /// True in the village, false in war.
  virtual bool IsCrowdMode() const = 0;
  /// The camera of the current mode: the village camera in the village, the war camera in war.
  virtual Camera* GetMainCam() const = 0;
  /// The village camera, or null.
  virtual Camera* CrowdCamera() const = 0;
  /// The screen size [pixels].
  virtual Vec2 ScreenSize() const = 0;

  /// Nearest eligible opponent of `current` in the war list (leaders and players only if `isLeader`).
  virtual std::optional<TargetOpponent> FindTargetOpponent(CombatUnit& current, bool isLeader) = 0;
  /// FindTargetOpponent's answer if it lies strictly nearer than `dist`, else none (a bounded search for
  /// units that act only on opponents within a range).
  virtual std::optional<TargetOpponent> FindTargetOpponentWithin(CombatUnit& current, bool isLeader, float dist) = 0;
  /// The same over the village list.
  virtual std::optional<TargetOpponent> FindTargetOpponentForCrowd(CombatUnit& current, bool isLeader) = 0;
  /// Every eligible opponent strictly nearer than `dist`, in war list order.
  virtual std::vector<TargetOpponent> FindTargetOpponents(CombatUnit& current, float dist) = 0;
  /// The same over the village list.
  virtual std::vector<TargetOpponent> FindTargetOpponentsForCrowd(CombatUnit& current, float dist) = 0;
  /// `unit` has just died.
  virtual void Killed(CombatUnit& unit) = 0;
  /// `unit`'s body is taken away: it leaves both lists.
  virtual void Remove(CombatUnit& unit) = 0;
  /// `unit` moved itself during a frame step; keeps the opponent search current.
  virtual void UnitMoved(CombatUnit& unit) = 0;

  /// The floating bar template for a unit of `side` (blue for friends, green for enemies), or null.
  virtual const GameObject* BarTemplate(EPlayerType side) const = 0;
  /// The HUD panel floating bars go under: the war HUD when shown, else the village HUD.
  virtual GameObject* BarPanel() const = 0;
  /// The indicator template, or null.
  virtual const GameObject* IndicatorTemplate() const = 0;
  /// Updates the village HUD's energy bar.
  virtual void UpdateCrowdEnergyBar(float energy, float maxEnergy) = 0;
  /// The war camera's scene object, or null.
  virtual GameObject* WarCameraObject() const = 0;
  /// Opens the war panel (the village leader touched the king).
  virtual void ShowPnlWar() = 0;
  /// Opens the buy panel (the village leader touched a commander).
  virtual void ShowPnlBuySoldier() = 0;
  /// A friendly unit picked up a coin worth `gold`.
  virtual void WinGold(int gold) = 0;
  /// The village leader picked up the second helmet.
  virtual void WinHelmet() = 0;

  /// True while the village rotation pad is held.
  virtual bool CrowdPadDown() const = 0;
  /// The world direction the village rotation pad points to (zero when not deflected).
  virtual Vec3 CrowdPadDirection() const = 0;

  /// Screen point of `world` as the current mode's camera sees it; (0, 0, -1) without a camera.
  Vec3 ScreenPointOf(Vec3 world) const;
};

}  // namespace hf
