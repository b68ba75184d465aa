// The village: Play, its population (new from the markers or restored from the save), the re-spawn of
// the roaming groups, the buy panel and its purchases, the rewarded video and the store buttons.
#include <string>
#include <unordered_map>

#include "game/director/CanvasUI.h"
#include "game/director/CapsuleWarrior.h"
#include "game/director/Gold.h"
#include "game/records/CombatUnitData.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiText.h"

namespace hf {

namespace {

// Fills the village, refills it and handles what the player buys or earns there. OnClickPlay makes
// the population, from the markers when the record holds no snapshots and from the snapshots
// otherwise; a missing leader, king or commander is then added. Units made from markers or
// snapshots enter combatUnitsForCrowd, which CreateAgain searches by id to find the markers whose
// unit is gone. Purchases and video rewards change gameData.gold, refresh the labels and save the
// record.
constexpr float kHelmetDrop = 0.5f;  ///< the helmet lies this far below its marker [world units]

// Used for the unit that becomes the player at Play; a unit without an agent is left as it is.
void SwitchOffNavigation(CombatUnit& unit) {
  if (NavAgent* agent = unit.navMeshAgent.get()) agent->enabled = false;
}

}  // namespace

// ---- Play ------------------------------------------------------------------------------------------------

void CanvasUI::OnClickPlay() {
  if (!Shown(pnlMain)) return;  // Play answers only on the main panel, so the village is made once
  Show(village, true);
  // Comes before the helmet step below, which needs the player this call makes or restores.
  CreateFirstForVillage();
  if (UiText* l = lblGoldCrowd.get()) l->text = std::to_string(gameData.gold);
  SetCallCaptions(gameData.isCall, {btCallCL.get()});
  Show(pnlCrowd, true);
  Show(pnlMain, false);
  if (CombatUnit* p = LivePlayer(); p && gameData.isHelmet2) {
    p->WearHelmet2();
  } else if (const GameObject* helmet = helmet2Prefab.get(); helmet && capsuleColliderHelmet2) {
    // A marker at height 2 puts the helmet at 1.5.
    const Vec3 at = capsuleColliderHelmet2->transform.position() - kUp * kHelmetDrop;
    GameObject& h = scene().Instantiate(*helmet, at, helmet->transform.rotation());
    h.SetActive(true);
  } else if (helmet2Prefab) {
    Log::Warning("village: no capsuleColliderHelmet2 marker; the second helmet is not laid out");
  }
  gameStatus = EGameStatus::PLAYING;
  firstPlayTime = 0.0f;
}

// ---- Population ------------------------------------------------------------------------------------------

CombatUnit* CanvasUI::CreateVillagePlayer() {
  const CombatUnit* tpl = elfSpearmanPrefab.get();
  const CapsuleWarrior* marker = capsuleColliderCrowd.get();
  // The template gives the body, the marker the id, role and place, so both are required. Callers
  // accept null and carry on without a leader.
  if (!tpl || !marker) {
    Log::Error("village: no leader template or no leader marker; the village has no leader");
    return nullptr;
  }
  return CreatePrefabForCrowd(*tpl, EPlayerType::Friend, *marker,
                              marker->isNotTransform ? Vec3(0) : marker->transform().position(), false);
}

// The marker is a local object that ends with this call. That is enough, because
// CreatePrefabForCrowd copies its fields and keeps no reference to it.
void CanvasUI::CreateKing() {
  const CombatUnit* tpl = elfMagePrefab.get();
  if (!tpl) {
    Log::Error("village: no king template; the village has no king");
    return;
  }
  CapsuleWarrior king;  // made at run time: it has no place of its own
  king.warriorType = EWarriorType::CrowdKing;
  king.isNotTransform = true;
  king.isStatic = false;
  king.uniqId = kKingId;
  CreatePrefabForCrowd(*tpl, EPlayerType::Friend, king, kKingPosition, true);
}

// The template is tested inside the loop, so its absence is reported only when a commander marker
// exists, and just once because the method returns.
void CanvasUI::CreateCommanders() {
  const CombatUnit* tpl = humanPirestPrefab.get();
  for (const Ref<CapsuleWarrior>& m : villageCapsuleColliders) {
    const CapsuleWarrior* marker = m.get();
    if (!marker || marker->warriorType != EWarriorType::CrowdCommander) continue;
    if (!tpl) {
      Log::Error("village: no commander template; the village has no commanders");
      return;
    }
    CreatePrefabForCrowd(*tpl, EPlayerType::Friend, *marker, marker->transform().position(), false);
  }
}

// With snapshots present this runs in three steps: make the units, link followers to leaders, add
// missing roles. Linking waits until all units exist, since a follower may be stored before its
// leader.
void CanvasUI::CreateFirstForVillage() {
  auto takeAsPlayer = [this](CombatUnit& unit) {
    player = unit;
    SwitchOffNavigation(unit);
    unit.SetCam();
  };

  if (gameData.combatUnitDatas.empty()) {
    if (CombatUnit* p = CreateVillagePlayer()) takeAsPlayer(*p);
    CreateKing();
    CreateCommanders();
    for (const Ref<CapsuleWarrior>& m : undeadCapsuleColliders)
      if (m) CreateUndead(*m);
    for (const auto* group : {&humanCapsuleColliders, &humanJungleCapsuleColliders, &humanBackHouseCapsuleColliders})
      for (const Ref<CapsuleWarrior>& m : *group)
        if (m) CreateHuman(*m);
    return;
  }

  // Restore: the first snapshot of an id makes its unit; later ones with the same id are skipped.
  std::unordered_map<std::string, Ref<CombatUnit>> restored;
  // Runs parallel to the snapshots: entry i is the unit that snapshot i made, or null if it was
  // skipped or failed. For the ids a, b, a, with templates for all, the entries are unit, unit,
  // null.
  std::vector<CombatUnit*> madeBy(gameData.combatUnitDatas.size(), nullptr);
  for (size_t i = 0; i < gameData.combatUnitDatas.size(); ++i) {
    const CombatUnitData& data = gameData.combatUnitDatas[i];
    const std::string id = data.uniqId.value_or("");
    if (restored.count(id)) continue;
    CombatUnit* unit = CreatePrefabForCrowd(data);
    // A failed snapshot is not entered in restored, so a later one with the same id may still make
    // the unit.
    if (!unit) continue;
    if (data.warriorType == EWarriorType::CrowdPlayer) {
      takeAsPlayer(*unit);
      // The call state comes from the game record, because SaveCombatUnits does not put it in the
      // snapshots.
      unit->isCall = gameData.isCall;
    }
    restored.emplace(id, *unit);
    madeBy[i] = unit;
  }
  // Links: each restored unit joins the first unit carrying its saved leader's id. Only the snapshot
  // that made a unit links it, so a repeated id cannot enter one follower twice.
  for (size_t i = 0; i < gameData.combatUnitDatas.size(); ++i) {
    const CombatUnitData& data = gameData.combatUnitDatas[i];
    CombatUnit* unit = madeBy[i];
    if (!unit || !data.uniqLeaderId) continue;
    for (const UnitList::Entry& e : combatUnitsForCrowd.entries()) {
      CombatUnit* leader = e.unit.get();
      if (!leader || leader->uniqId != *data.uniqLeaderId) continue;
      // A unit that names itself as leader gets no link, so it cannot become its own follower. The
      // search ends at the first match either way.
      if (leader != unit) {
        unit->leader = *leader;
        leader->AddUnit(*unit);
      }
      break;
    }
  }
  // Roles are looked up among the units that exist, not in the snapshots, so a king whose snapshot
  // could not be restored is made anew.
  bool anyCommander = false, anyKing = false, anyPlayer = false;
  for (const UnitList::Entry& e : combatUnitsForCrowd.entries()) {
    const CombatUnit* u = e.unit.get();
    if (!u) continue;
    anyCommander |= u->warriorType == EWarriorType::CrowdCommander;
    anyKing |= u->warriorType == EWarriorType::CrowdKing;
    anyPlayer |= u->warriorType == EWarriorType::CrowdPlayer;
  }
  if (anyPlayer) {
    // Only a restored player is given this energy; one made by CreateVillagePlayer keeps what its
    // template brought.
    if (CombatUnit* p = LivePlayer()) p->energy = kRestoredPlayerEnergy;
  } else if (CombatUnit* p = CreateVillagePlayer()) {
    takeAsPlayer(*p);
  }
  if (!anyKing) CreateKing();
  // One surviving commander is enough to skip this, so commanders lost earlier are not replaced as
  // long as another remains.
  if (!anyCommander) CreateCommanders();
}

// Swordsmen and archers are the only roles served here; a marker with another role, or an unset
// template, is passed over without a message. The unit takes over the marker's id, which
// CreateAgain relies on.
void CanvasUI::CreateUndead(const CapsuleWarrior& capsuleCollider) {
  const Ref<CombatUnit>* tpl = capsuleCollider.warriorType == EWarriorType::CrowdSword    ? &undeadInfantryPrefab
                               : capsuleCollider.warriorType == EWarriorType::CrowdArcher ? &undeadArcherPrefab
                                                                                          : nullptr;
  if (tpl && *tpl)
    CreatePrefabForCrowd(**tpl, EPlayerType::Enemy, capsuleCollider, capsuleCollider.transform().position(), false);
}

// Follows the same rules as CreateUndead with the human templates, and these units are enemies
// too.
void CanvasUI::CreateHuman(const CapsuleWarrior& capsuleCollider) {
  const Ref<CombatUnit>* tpl = capsuleCollider.warriorType == EWarriorType::CrowdSword    ? &humanSwordPrefab
                               : capsuleCollider.warriorType == EWarriorType::CrowdArcher ? &humanArcherPrefab
                                                                                          : nullptr;
  if (tpl && *tpl)
    CreatePrefabForCrowd(**tpl, EPlayerType::Enemy, capsuleCollider, capsuleCollider.transform().position(), false);
}

// The marker's id is the key: its unit carries the same id, so a marker is served again only when
// no existing unit has it. Repeated calls therefore add nothing while the units are there. Leader,
// king and commanders are not re-spawned here.
void CanvasUI::CreateAgain() {
  auto present = [this](const std::string& id) {
    for (const UnitList::Entry& e : combatUnitsForCrowd.entries())
      if (const CombatUnit* u = e.unit.get(); u && u->uniqId == id) return true;
    return false;
  };
  for (const Ref<CapsuleWarrior>& m : undeadCapsuleColliders)
    if (m && !present(m->uniqId)) CreateUndead(*m);
  for (const auto* group : {&humanCapsuleColliders, &humanJungleCapsuleColliders, &humanBackHouseCapsuleColliders})
    for (const Ref<CapsuleWarrior>& m : *group)
      if (m && !present(m->uniqId)) CreateHuman(*m);
}

// ---- The buy panel ---------------------------------------------------------------------------------------

void CanvasUI::OnCloseBuySoldier() { Show(pnlBuySoldier, false); }

void CanvasUI::OnBuySoldier() { BuyFollower(kSoldierPrice, elfInfantryPrefab, EWarriorType::CrowdSword); }

void CanvasUI::OnBuyArcher() { BuyFollower(kArcherPrice, elfArcherPrefab, EWarriorType::CrowdArcher); }

void CanvasUI::ShowGold() {
  const std::string gold = std::to_string(gameData.gold);
  if (UiText* l = lblGoldCrowd.get()) l->text = gold;
  if (UiText* l = lblGoldCrowdBuyPanel.get()) l->text = gold;
}

// Every check, and the spawn itself, comes before the payment, so a purchase that fails costs
// nothing. Gold equal to the price is enough.
void CanvasUI::BuyFollower(int32_t price, const Ref<CombatUnit>& prefab, EWarriorType role) {
  if (gameData.gold < price) {
    Warning(lblWarningBuyPanel.get(), "Not enough gold!");
    return;
  }
  CombatUnit* leader = LivePlayer();
  const CombatUnit* tpl = prefab.get();
  if (!leader || !tpl) {
    Log::Error("village: nobody to lead a bought follower, or no template for it; nothing is bought");
    return;
  }
  // Without the recruiting marker the follower appears around the leader instead.
  const Vec3 p = warriorCapsule ? warriorCapsule->transform.position() : leader->transform().position();
  Random& random = scene().random();
  // Both coordinates vary independently, so the places fill a square at constant height. With a
  // centre of 10 and a spread of 2, x lies between 8 and 12.
  const float x = random.Range(p.x - kBuySpread, p.x + kBuySpread);
  const float z = random.Range(p.z - kBuySpread, p.z + kBuySpread);
  if (!leader->CreateOwnUnitOne(*tpl, EPlayerType::Friend, role, combatUnitsForCrowd, Vec3(x, p.y, z), village.get())) {
    Log::Error("village: the follower could not be made; nothing is bought");
    return;
  }
  // The price is widened to 64 bits before the sign changes, so the negation cannot overflow.
  gameData.gold = AddGold(gameData.gold, -int64_t(price));
  ShowGold();
  CallHook(playFireMan, "the recruit sound");
  // Runs after the payment, so the new gold and the current units go into the same write.
  SaveCombatUnits();
}

// ---- Rewarded video and the store ------------------------------------------------------------------------

void CanvasUI::OnClickVideoCrowd() {
  if (!showVideo) {
    Log::Info("rewarded video: no ad service is wired, so no video is shown");
    return;
  }
  // The callback holds a reference instead of the bare this pointer, because the video may end
  // after the director is gone; the reward is then dropped.
  Ref<CanvasUI> self(*this);
  showVideo([self] {
    if (CanvasUI* d = self.get()) d->VideoReward();
  });
}

// Reached through the callback given to showVideo, so starting a video pays nothing by itself. The
// new gold is saved at once.
void CanvasUI::VideoReward() {
  if (UiButton* b = btVideoCrowd.get()) b->gameObject().SetActive(false);
  timeVideo = 0.0f;
  gameData.gold = AddGold(gameData.gold, kVideoReward);
  if (UiText* l = lblGoldCrowd.get()) l->text = std::to_string(gameData.gold);
  Save(gameData);
}

void CanvasUI::OnClickShare() { CallHook(onClickShare, "Share"); }
void CanvasUI::OnClickRateUsPanel() { CallHook(onClickRateUsPanel, "Rate us"); }
void CanvasUI::OnClickLater() { CallHook(onClickLater, "Rate later"); }
void CanvasUI::OnClickRateUsOK() { CallHook(onClickRateUsOK, "Rate now"); }

}  // namespace hf
