// What the village's pick-ups give: a coin's gold and the second helmet.
#include "game/director/CanvasUI.h"
#include "game/director/Gold.h"
#include "platform/core/Log.h"
#include "platform/ui/UiText.h"

namespace hf {

namespace {

void PlayRewardSound(const std::function<void()>& playGood) {
  if (playGood)
    playGood();
  else
    Log::Info("sound: no audio manager is wired; the reward sound is not played");
}

}  // namespace

void CanvasUI::WinGold(int gold) {
  gameData.gold = AddGold(gameData.gold, gold);
  if (UiText* l = lblGoldCrowd.get()) l->text = std::to_string(gameData.gold);
  PlayRewardSound(playGood);
}

void CanvasUI::WinHelmet() {
  gameData.isHelmet2 = true;
  if (CombatUnit* p = LivePlayer()) p->WearHelmet2();
  PlayRewardSound(playGood);
  Save(gameData);
}

}  // namespace hf
