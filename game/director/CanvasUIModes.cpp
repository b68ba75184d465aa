// Into a war and back: the war panel, the War button, and OK on the result panel.
#include "game/director/CanvasUI.h"
#include "game/director/CapsuleWarrior.h"
#include "game/director/PointMove.h"
#include "platform/anim/CameraAnimator.h"
#include "platform/core/Camera.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiBar.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiText.h"

namespace hf {

// Switches the game between the village and a war while keeping the two player units apart.
// OnClickWar parks the village player in playerCrowd and puts a new war leader in player;
// OnClickOk destroys the war units and puts the parked one back. isCrowdMode tells which side is
// active and so which results OK accepts. fromWar is raised on the way back and used up by the
// next ShowPnlWar, which then opens nothing.
void CanvasUI::ShowPnlWar() {
  if (firstPlayTime) return;
  if (fromWar) {
    fromWar = false;
    return;
  }
  if (UiText* l = lblWarLevel.get()) l->text = "Level " + std::to_string(gameData.warLevel);
  Show(pnlWar, true);
  if (PointMove* pad = imgPlayerRotateCrowd.get()) pad->OnPointerUp(nullptr);
  IsDown = false;
}

void CanvasUI::ShowPnlBuySoldier() {
  if (firstPlayTime) return;
  if (UiText* l = lblGoldCrowdBuyPanel.get()) l->text = std::to_string(gameData.gold);
  Show(pnlBuySoldier, true);
  // Ends a crowd-mode gesture that may be in progress, so the pad is not left held behind the open
  // panel.
  if (PointMove* pad = imgPlayerRotateCrowd.get()) pad->OnPointerUp(nullptr);
  IsDown = false;
}

void CanvasUI::OnClickCloseWar() { Show(pnlWar, false); }

void CanvasUI::OnClickWar() {
  timerControl = 0;
  Show(pnlWar, false);
  Show(terrainForWar, true);
  // Must happen before player is overwritten below: OnClickOk restores the village player from
  // here, and its units are the source of the war squad.
  playerCrowd = player;

  const std::vector<SpawnPose> friends = SpawnPoints(warT1FriendCapsules.get());
  const SpawnPose home = friends.empty() ? SpawnPose{} : friends[0];
  std::vector<Ref<CombatUnit>> crowd;
  if (CombatUnit* village = playerCrowd.get()) crowd = village->units;
  CombatUnit* warrior = nullptr;
  if (const CombatUnit* tpl = elfSpearmanPrefab.get())
    warrior = CreatePrefabWithLeader(*tpl, crowd, EPlayerType::Friend, true, home);
  player = warrior;

  SetCallCaptions(warrior && warrior->isCall, {btCall.get(), btCallL.get()});
  if (gameData.isHelmet2 && warrior) warrior->WearHelmet2();
  if (Camera* cam = crowdCamera.get()) cam->enabled = false;
  // The player's leader already stands at the first friendly point, which this call reserves
  // before it places the other squads.
  GetCreateCombatUnitDatasByLevel();
  Show(village, false);
  Show(pnlGame, true);
  Show(pnlCrowd, false);
  isCrowdMode = false;
  gameStatus = EGameStatus::PAUSE;
  if (CameraAnimator* intro = cameraAnim1.get()) intro->gameObject().SetActive(true);
  CallHook(playHorn, "the horn sound");
  SaveCombatUnits();
}

void CanvasUI::OnClickOk() {
  // OK only answers a result: a village defeat, or a war won or lost.
  if (isCrowdMode) {
    if (gameStatus != EGameStatus::CROWDLOST) return;
    // The old unit is kept within reach before player changes, so that ChangeLeader can be called
    // on it with the replacement.
    playerCrowd = player;
    CombatUnit* fallen = playerCrowd.get();
    CombatUnit* fresh = CreateVillagePlayer();  // its navigation stays on, unlike the one made at Play
    player = fresh;
    if (fresh) {
      if (gameData.isHelmet2) fresh->WearHelmet2();
      if (fallen) fallen->ChangeLeader(*fresh);
      fresh->SetCam();
      if (UiBar* bar = manaBarCrowd.get()) bar->UpdateBar(fresh->mana, 100);
      if (UiBar* bar = energyBarCrowd.get()) bar->UpdateBar(fresh->energy, 100);
    }
    if (showIntersitial) showIntersitial("warEnd", 1);
  } else {
    if (gameStatus != EGameStatus::WIN && gameStatus != EGameStatus::LOST) return;
    fromWar = true;
    // CreateLeader hung this camera on the player's war leader, so it is detached before the loop
    // destroys that unit.
    if (Camera* cam = warCamera.get()) cam->transform().SetParent(nullptr, true);
    for (CombatUnit* u : combatUnits.Alive()) u->Destroy();
    combatUnits.clear();
    if (Camera* cam = crowdCamera.get()) cam->enabled = true;
    if (Camera* cam = warCamera.get()) cam->enabled = false;
    player = playerCrowd;
    Show(pnlGame, false);
    Show(pnlCrowd, true);
    Show(village, true);
    Show(terrainForWar, false);
    isCrowdMode = true;
    if (showIntersitial) showIntersitial("warEnd", 1);
    SaveCombatUnits();
  }
  gameStatus = EGameStatus::PLAYING;
  Show(pnlResult, false);
}

}  // namespace hf
