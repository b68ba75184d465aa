// The director's state, start step, frame loop and quit step, and what it offers the units.
#include "game/director/CanvasUI.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "game/director/CapsuleWarrior.h"
#include "game/director/Gold.h"
#include "game/director/PointMove.h"
#include "game/units/GoldDrop.h"
#include "platform/anim/CameraAnimator.h"
#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiBar.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiText.h"

namespace hf {

namespace {

// Runs the scene frame by frame: while the main panel is up only the loading cover's clock moves;
// afterwards a frame goes to the village step or the war step, then to the keys and the player's
// bars. isCrowdMode picks the step, while gameStatus gates the fighting and keeps one defeat or
// win from being settled twice. Units call back in for opponent searches, moves and deaths, and
// each of the two unit lists has its own index beside it. The start step has to come first, since
// it sets the panels, buttons and cameras that the frames rely on.
constexpr float kEnemyCountSeconds = 2;      ///< the war counts its enemies this often [s]
constexpr float kLoadingCoverSeconds = 10;   ///< the loading cover closes after this at the latest [s]
constexpr float kManaPerSecond = 0.5f;       ///< the player's mana regeneration [1/s]
constexpr float kManaCap = 100;
constexpr float kDefaultDpi = 96;

}  // namespace

CanvasUI::CanvasUI()
    : mWarIndex(std::make_unique<OpponentIndex>()), mCrowdIndex(std::make_unique<OpponentIndex>()) {
  // The lists are declared before the indexes in the class, so they are already constructed when
  // the indexes are attached to them.
  mWarIndex->Attach(combatUnits);
  mCrowdIndex->Attach(combatUnitsForCrowd);
}

// A copy (never needed in play: the director is not part of a template) starts with its own indexes.
CanvasUI::CanvasUI(const CanvasUI& other)
    : UnitDirector(other),
      IPointerHandler(other),
      gameStatus(other.gameStatus),
      isCrowdMode(other.isCrowdMode),
      gameData(other.gameData),
      adsData(other.adsData),
      combatUnits(other.combatUnits),
      combatUnitsForCrowd(other.combatUnitsForCrowd),
      mWarIndex(std::make_unique<OpponentIndex>(other.mWarIndex->cellSize())),
      mCrowdIndex(std::make_unique<OpponentIndex>(other.mCrowdIndex->cellSize())) {
  // Attached to this object's own copied lists, not to those of `other`; only the cell size is
  // taken over. Members missing from the initialiser list above keep their header defaults, so a
  // copy starts without panels, buttons, cameras or hooks.
  mWarIndex->Attach(combatUnits);
  mCrowdIndex->Attach(combatUnitsForCrowd);
}

CanvasUI::~CanvasUI() {
  // Members are still alive in the destructor body, so both indexes let go of their lists before
  // either list is destroyed.
  mWarIndex->Detach();
  mCrowdIndex->Detach();
}

// Looks only at the object's own active flag, not at its parents. An empty reference counts as not
// shown.
bool CanvasUI::Shown(const Ref<GameObject>& obj) {
  const GameObject* o = obj.get();
  return o && o->activeSelf();
}

// An empty reference is skipped, so a scene may leave a panel out.
void CanvasUI::Show(const Ref<GameObject>& obj, bool on) {
  if (GameObject* o = obj.get()) o->SetActive(on);
}

CombatUnit* CanvasUI::LivePlayer() const { return player.get(); }

// ---- Start, frame and quit ------------------------------------------------------------------------------

void CanvasUI::Start() {
  LoadAds();
  Load();
  if (Camera* cam = warCamera.get()) quaternionFirstWarCamera = cam->transform().rotation();
  CollectMarkers();
  // The village camera draws first, matching the default of isCrowdMode. The war camera stays off
  // until WarFrame takes over from the intro camera.
  if (Camera* cam = crowdCamera.get()) cam->enabled = true;
  if (Camera* cam = warCamera.get()) cam->enabled = false;
  for (const Ref<GameObject>* p : {&pnlBuySoldier, &pnlGame, &pnlCrowd, &pnlWar, &pnlResult}) Show(*p, false);
  Show(pnlMain, true);
  WireButtons();
  rightButtons = {btAtk, btBack, btCall, btFlp, btSpr};
  leftButtons = {btAtkL, btBackL, btCallL, btFlpL, btSprL};
  // The loading cover shows at the second start of every two (counted by the ad pacing).
  Show(pnlLoading, getIntersitialCountByKey && getIntersitialCountByKey("first") == 2);
  // A zero, negative or NaN value becomes 96. A positive value set before the start step is kept.
  if (!(dpi > 0) || std::isnan(dpi)) dpi = kDefaultDpi;
}

void CanvasUI::WireButtons() {
  // Adds a listener and removes none, so a second run would make one click fire its handler twice.
  // The listener holds a bare `this`, so the director must still exist whenever a wired button is
  // clicked. Buttons the scene leaves out are skipped.
  auto wire = [this](const Ref<UiButton>& button, void (CanvasUI::*op)()) {
    if (UiButton* b = button.get()) b->onClick.AddListener([this, op] { (this->*op)(); });
  };
  for (const Ref<UiButton>* b : {&btCall, &btCallL, &btCallCL}) wire(*b, &CanvasUI::OnClickCall);
  for (const Ref<UiButton>* b : {&btAtk, &btAtkL, &btAtkCL}) wire(*b, &CanvasUI::OnClickAtk);
  for (const Ref<UiButton>* b : {&btSpr, &btSprL, &btSprCL}) wire(*b, &CanvasUI::OnClickSpr);
  for (const Ref<UiButton>* b : {&btFlp, &btFlpL, &btFlpCL}) wire(*b, &CanvasUI::OnClickFlp);
  for (const Ref<UiButton>* b : {&btBack, &btBackL, &btBackCL}) wire(*b, &CanvasUI::OnClickBack);
  wire(btACL, &CanvasUI::OnClickACL);
  wire(btHornCR, &CanvasUI::OnClickHornCR);
  wire(btBuySoldier, &CanvasUI::OnBuySoldier);
  wire(btBuyArcher, &CanvasUI::OnBuyArcher);
  wire(btCloseBuySoldier, &CanvasUI::OnCloseBuySoldier);
  wire(btPlay, &CanvasUI::OnClickPlay);
  wire(btOk, &CanvasUI::OnClickOk);
  wire(btWar, &CanvasUI::OnClickWar);
  wire(btCloseWar, &CanvasUI::OnClickCloseWar);
  wire(btVideoCrowd, &CanvasUI::OnClickVideoCrowd);
  wire(btShare, &CanvasUI::OnClickShare);
  wire(btRateUsPanel, &CanvasUI::OnClickRateUsPanel);
  wire(btLaterRate, &CanvasUI::OnClickLater);
  wire(btRateUs, &CanvasUI::OnClickRateUsOK);
}

// Refills each marker list from its group. Clearing first keeps a repeated call from adding
// duplicates, and a group that is not set leaves its list empty.
void CanvasUI::CollectMarkers() {
  const std::pair<const Ref<GameObject>*, std::vector<Ref<CapsuleWarrior>>*> groups[] = {
      {&undeadCapsules, &undeadCapsuleColliders},
      {&humanCapsules, &humanCapsuleColliders},
      {&humanJungleCapsules, &humanJungleCapsuleColliders},
      {&humanBackHouseCapsules, &humanBackHouseCapsuleColliders},
      {&villageCapsules, &villageCapsuleColliders}};
  for (const auto& [group, markers] : groups) {
    markers->clear();
    if (const GameObject* g = group->get())
      for (CapsuleWarrior* m : g->GetComponentsInChildren<CapsuleWarrior>(true)) markers->emplace_back(*m);
  }
}

void CanvasUI::CallHook(const std::function<void()>& hook, const char* what) {
  // Calling an empty std::function throws, so the hook is tested first.
  if (hook)
    hook();
  else
    Log::Info(what, ": no service is wired, so nothing happens");
}

void CanvasUI::Update(float dt) {
  if (Shown(pnlMain)) {
    if (Shown(pnlLoading)) {
      timeLoagding += dt;
      // Whichever comes first closes the cover: 10 s on the clock or the hook reporting a loaded
      // ad. The interstitial is requested in both cases, and only once, because the hidden cover
      // keeps later frames out of this block.
      if (timeLoagding >= kLoadingCoverSeconds || (isIntersitialLoaded && isIntersitialLoaded())) {
        Show(pnlLoading, false);
        if (showIntersitial) showIntersitial("first", 3);
      }
    }
    // No game timer, key or mana step runs behind the main panel.
    return;
  }
  if (isCrowdMode)
    VillageFrame(dt);
  else
    WarFrame(dt);

  KeyManager(dt);

  // Looked up only now, so a change of player made by the mode step or by a key already counts in
  // this frame.
  CombatUnit* p = LivePlayer();
  if (!p) return;
  // Mana rises by 0.5 per second, so empty to full takes 200 s. The last step is clipped: 99.9
  // with a dt of 1 would give 100.4 and becomes 100. That frame still updates the bar, so it ends
  // up full; later frames skip the work.
  if (p->mana < kManaCap) {
    p->mana = std::min(p->mana + dt * kManaPerSecond, kManaCap);
    UpdateManaBar(*p);
  }
  if (p->energy < 100)
    if (UiBar* bar = energyBarCrowd.get()) bar->UpdateBar(p->energy, 100);
}

void CanvasUI::VillageFrame(float dt) {
  // An empty optional means the timer is not running. Once set it counts up, and clearing it at 2
  // s ends the wait.
  if (firstPlayTime) {
    *firstPlayTime += dt;
    if (*firstPlayTime >= kFirstPlaySeconds) firstPlayTime.reset();
  }
  LabeControl(lblWarning.get());
  LabeControl(lblWarningBuyPanel.get());
  if (timeVideo) {
    *timeVideo += dt;
    // Clearing the timer ends the wait, so the button is switched back on once for each reward.
    if (*timeVideo >= kVideoReturnSeconds) {
      timeVideo.reset();
      if (UiButton* b = btVideoCrowd.get()) b->gameObject().SetActive(true);
    }
  }
  // These timers advance only in the village; the war step leaves them as they are.
  gameData.gameTimerCrowd += dt;
  gameData.goldTimerCrowd += dt;
  gameData.unitsTimerCrowd += dt;
  // Respawning comes before the unit save, so when both fall due in one frame the snapshot is
  // taken after the killed groups are back.
  if (gameData.gameTimerCrowd > kRespawnSeconds) {
    gameData.gameTimerCrowd = 0;
    CreateAgain();
  }
  if (gameData.unitsTimerCrowd > kUnitSaveSeconds) {
    gameData.unitsTimerCrowd = 0;
    SaveCombatUnits();
  }
  // The timer restarts from 0 and drops any excess, so a single frame of 12 s still pays one gold,
  // not two.
  if (gameData.goldTimerCrowd > kGoldIncomeSeconds) {
    gameData.goldTimerCrowd = 0;
    gameData.gold = AddGold(gameData.gold, 1);
    const std::string gold = std::to_string(gameData.gold);
    if (UiText* l = lblGoldCrowd.get()) l->text = gold;
    if (UiText* l = lblGoldCrowdBuyPanel.get()) l->text = gold;
  }
}

void CanvasUI::WarFrame(float dt) {
  CombatUnit* p = LivePlayer();
  // Without a player unit the whole step is skipped, including the hand-over from the intro camera
  // at its end.
  if (!p) return;
  if (gameStatus == EGameStatus::PLAYING) {
    // Written as a negation so that a NaN energy also counts as a defeat.
    if (!(p->energy > 0)) {
      // Widened to 64 bits before multiplying, so a high level cannot overflow. A defeat at level
      // 3 costs 3 * 30 / 2 = 45 gold and leaves the level unchanged.
      const int64_t penalty = int64_t(gameData.warLevel) * kWarGoldPerLevel / 2;
      if (UiText* l = lblWinGold.get()) l->text = "- " + std::to_string(penalty) + " Gold";
      // The gold has to change before ResultStep, which saves the record. The LOST status set
      // there keeps the next frame from charging again.
      gameData.gold = AddGold(gameData.gold, -penalty);
      ResultStep("LOST", Colour{1, 0, 0, 1}, EGameStatus::LOST);
    } else {
      // The two pads are tested separately, so the player can move and turn in the same frame.
      if (isLeftMoveDown)
        if (PointMove* pad = imgPlayerMove.get()) p->Move(pad->VectorXY());
      if (isRightRotateDown)
        if (PointMove* pad = imgPlayerRotate.get()) p->Rotate(pad->VectorXY());
      if (UiBar* bar = energyBar.get()) bar->UpdateBar(p->energy, 100);
      timerControl += dt;
      // Enemies are counted at intervals rather than every frame, so a win can show up to about 2
      // s after the last enemy is gone.
      if (timerControl >= kEnemyCountSeconds) {
        timerControl = 0;
        size_t enemies = 0;
        // Entries whose unit no longer exists give null and are not counted.
        for (const UnitList::Entry& e : combatUnits.entries())
          if (const CombatUnit* u = e.unit.get(); u && u->playerType == EPlayerType::Enemy) ++enemies;
        if (enemies == 0 && gameStatus != EGameStatus::WIN) {
          // The level goes up before the reward is worked out, so winning at level 3 moves to
          // level 4 and pays 4 * 30 = 120 gold. At the largest int32_t the level stays put,
          // because signed overflow is undefined.
          gameData.warLevel = gameData.warLevel < std::numeric_limits<int32_t>::max() ? gameData.warLevel + 1
                                                                                      : gameData.warLevel;
          const int64_t reward = int64_t(gameData.warLevel) * kWarGoldPerLevel;
          if (UiText* l = lblWinGold.get()) l->text = "+ " + std::to_string(reward) + " Gold";
          gameData.gold = AddGold(gameData.gold, reward);
          if (UiText* l = lblGoldCrowd.get()) l->text = std::to_string(gameData.gold);
          ResultStep("WIN", Colour{0, 0, 1, 1}, EGameStatus::WIN);
        }
      }
    }
  }
  // The intro camera hands over to the war camera when its path is done; that starts the war.
  if (CameraAnimator* intro = cameraAnim1.get();
      intro && intro->enabled && intro->gameObject().activeInHierarchy() && intro->NormalizedTime() >= 1) {
    // Switching the intro object off makes the condition above false, so the hand-over happens
    // once. It comes after the PLAYING block, so fighting begins with the next frame.
    if (Camera* cam = warCamera.get()) cam->enabled = true;
    intro->gameObject().SetActive(false);
    gameStatus = EGameStatus::PLAYING;
  }
}

// Shared ending of a won or lost war. Callers settle gold and level first, because the save at the
// end writes gameData as it stands. Moving the status away from PLAYING is what stops the fighting
// steps in WarFrame.
void CanvasUI::ResultStep(const std::string& text, Colour colour, EGameStatus status) {
  Show(pnlResult, true);
  if (UiText* l = lblResult.get()) {
    l->text = text;
    l->colour = colour;
  }
  gameStatus = status;
  Save(gameData);
}

void CanvasUI::OnApplicationQuit() { SaveCombatUnits(); }

// ---- What the units ask ----------------------------------------------------------------------------------

Camera* CanvasUI::GetMainCam() const { return isCrowdMode ? crowdCamera.get() : warCamera.get(); }

Vec2 CanvasUI::ScreenSize() const { return Canvas::ScreenSizeOf(scene()); }

// Any side other than Friend gets the green bar.
const GameObject* CanvasUI::BarTemplate(EPlayerType side) const {
  return side == EPlayerType::Friend ? simpleBarSBluePrefab.get() : simpleBarSGreenPrefab.get();
}

// Goes by which panel is visible, not by isCrowdMode. When pnlGame is hidden or not set, the
// answer is pnlCrowd, which is null if that is not set either.
GameObject* CanvasUI::BarPanel() const { return Shown(pnlGame) ? pnlGame.get() : pnlCrowd.get(); }

void CanvasUI::UpdateCrowdEnergyBar(float energy, float maxEnergy) {
  if (UiBar* bar = energyBarCrowd.get()) bar->UpdateBar(energy, maxEnergy);
}

GameObject* CanvasUI::WarCameraObject() const {
  Camera* cam = warCamera.get();
  return cam ? &cam->gameObject() : nullptr;
}

// ---- Opponent search and kills ---------------------------------------------------------------------------

namespace {

/// Adds the time of one search, times `weight`, to `total` (nothing for a weight of 0).
class SearchTimer {
 public:
  // With a weight of 0 neither the constructor nor the destructor reads the clock, so an unsampled
  // search costs almost nothing extra.
  SearchTimer(double weight, double& total) : mWeight(weight), mTotal(total) {
    if (mWeight > 0) mStart = std::chrono::steady_clock::now();
  }
  // Runs when the search method returns, whichever case it returns from. In Checked mode the time
  // therefore covers the index, the scan and their comparison.
  ~SearchTimer() {
    if (mWeight > 0)
      mTotal += mWeight * std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
  }
  // A copy would add the same search to the total a second time.
  SearchTimer(const SearchTimer&) = delete;
  SearchTimer& operator=(const SearchTimer&) = delete;

 private:
  double mWeight;
  double& mTotal;
  std::chrono::steady_clock::time_point mStart;
};

// Serves both the single-target and the list searches. Both answers are computed before the call,
// and the scan's is returned, so in Checked mode play follows the plain scan even where the index
// differs.
template <class Answer>
Answer Checked(Answer indexed, Answer linear, const CombatUnit& current, uint64_t& mismatches, const char* what) {
  if (!SameAnswer(indexed, linear)) {
    ++mismatches;
    Log::Error("opponent search: the index and the scan differ for unit '", current.uniqId, "' (", what, ")");
  }
  return linear;
}

}  // namespace

double CanvasUI::SearchWeight() {
  // A frame makes thousands of searches, and two clock reads around each cost about half of what they
  // measured. The frame's first search, which refreshes the index, is always timed; of the others one in
  // kSearchSample is, and counts for all of them.
  constexpr uint32_t kSearchSample = 8;
  if (!mTimeSearches) return 0;
  // mSearchFrame starts at UINT64_MAX, so the very first timed search counts as the start of a new
  // frame.
  if (const uint64_t frame = scene().frameCount(); frame != mSearchFrame) {
    mSearchFrame = frame;
    return 1;
  }
  // With the counter at 0, a frame of 17 searches times the first with weight 1, then those at
  // counts 0 and 8 with weight 8 each: 1 + 8 + 8 = 17, one for each search. The counter runs on
  // from frame to frame, so the sampled positions shift.
  return mSearchCalls++ % kSearchSample == 0 ? double(kSearchSample) : 0;
}

std::optional<TargetOpponent> CanvasUI::FindTargetOpponent(CombatUnit& current, bool isLeader) {
  // The timer is declared before the switch so that it spans the whole search. SearchWeight
  // advances the sampling state, so it must be called exactly once per search.
  SearchTimer t(SearchWeight(), mSearchSeconds);
  switch (searchMode) {
    case EOpponentSearch::Linear: return LinearFindNearest(combatUnits, current, isLeader);
    case EOpponentSearch::Checked:
      return Checked(mWarIndex->FindNearest(current, isLeader), LinearFindNearest(combatUnits, current, isLeader),
                     current, mSearchMismatches, "nearest in war");
    default: return mWarIndex->FindNearest(current, isLeader);
  }
}

std::optional<TargetOpponent> CanvasUI::FindTargetOpponentWithin(CombatUnit& current, bool isLeader, float dist) {
  SearchTimer t(SearchWeight(), mSearchSeconds);
  switch (searchMode) {
    // The scan has no distance limit, so its nearest opponent is filtered afterwards. That is
    // enough: if the nearest one is too far, all the others are too. The index takes the limit
    // directly.
    case EOpponentSearch::Linear: return NearerThan(LinearFindNearest(combatUnits, current, isLeader), dist);
    case EOpponentSearch::Checked:
      return Checked(mWarIndex->FindNearest(current, isLeader, dist),
                     NearerThan(LinearFindNearest(combatUnits, current, isLeader), dist), current, mSearchMismatches,
                     "nearest within a distance in war");
    default: return mWarIndex->FindNearest(current, isLeader, dist);
  }
}

// The method called decides which list is searched; isCrowdMode is not consulted here.
std::optional<TargetOpponent> CanvasUI::FindTargetOpponentForCrowd(CombatUnit& current, bool isLeader) {
  SearchTimer t(SearchWeight(), mSearchSeconds);
  switch (searchMode) {
    case EOpponentSearch::Linear: return LinearFindNearest(combatUnitsForCrowd, current, isLeader);
    case EOpponentSearch::Checked:
      return Checked(mCrowdIndex->FindNearest(current, isLeader),
                     LinearFindNearest(combatUnitsForCrowd, current, isLeader), current, mSearchMismatches,
                     "nearest in the village");
    default: return mCrowdIndex->FindNearest(current, isLeader);
  }
}

std::vector<TargetOpponent> CanvasUI::FindTargetOpponents(CombatUnit& current, float dist) {
  SearchTimer t(SearchWeight(), mSearchSeconds);
  switch (searchMode) {
    case EOpponentSearch::Linear: return LinearFindWithin(combatUnits, current, dist);
    case EOpponentSearch::Checked:
      return Checked(mWarIndex->FindWithin(current, dist), LinearFindWithin(combatUnits, current, dist), current,
                     mSearchMismatches, "radius in war");
    default: return mWarIndex->FindWithin(current, dist);
  }
}

std::vector<TargetOpponent> CanvasUI::FindTargetOpponentsForCrowd(CombatUnit& current, float dist) {
  SearchTimer t(SearchWeight(), mSearchSeconds);
  switch (searchMode) {
    case EOpponentSearch::Linear: return LinearFindWithin(combatUnitsForCrowd, current, dist);
    case EOpponentSearch::Checked:
      return Checked(mCrowdIndex->FindWithin(current, dist), LinearFindWithin(combatUnitsForCrowd, current, dist),
                     current, mSearchMismatches, "radius in the village");
    default: return mCrowdIndex->FindWithin(current, dist);
  }
}

// The unit does not say which list it belongs to, so both indexes are told.
void CanvasUI::UnitMoved(CombatUnit& unit) {
  mWarIndex->UnitMoved(unit);
  mCrowdIndex->UnitMoved(unit);
}

void CanvasUI::Remove(CombatUnit& current) {
  combatUnits.RemoveFirst(current);
  combatUnitsForCrowd.RemoveFirst(current);
}

// In the village a fallen enemy may leave a coin and the leader's fall costs gold; other deaths
// there have no effect here. In war only friendly deaths are passed on, since WarFrame finds out
// about the enemies by counting them.
void CanvasUI::Killed(CombatUnit& combatUnit) {
  if (isCrowdMode) {
    if (combatUnit.playerType == EPlayerType::Enemy) {
      // Static enemies leave no coin.
      if (combatUnit.isStatic) return;
      if (const GameObject* coinTemplate = goldCoinW.get()) {
        GameObject& coin = scene().Instantiate(*coinTemplate, combatUnit.transform().position(), QuatIdentity());
        // Drawn once, before the loop, so every GoldDrop on the coin gets the same amount.
        const int gold = scene().random().RangeInt(kCoinGoldMin, kCoinGoldMax);
        for (const auto& c : coin.components())
          if (auto* drop = dynamic_cast<GoldDrop*>(c.get())) drop->SetGold(gold);
        scene().Destroy(coin, kCoinSeconds);
        // Switched on last, after the amount and the lifetime are set. This also lets the template
        // itself be kept inactive.
        coin.SetActive(true);
      }
      return;
    }
    // The status test charges the defeat once: further reports of the leader's death do nothing
    // while the status is CROWDLOST. At level 5 the cost is 5 * 30 / 2 = 75 gold.
    if (combatUnit.warriorType == EWarriorType::CrowdPlayer && gameStatus != EGameStatus::CROWDLOST) {
      const int64_t penalty = int64_t(gameData.warLevel) * kWarGoldPerLevel / 2;
      if (UiText* l = lblWinGold.get()) l->text = "- " + std::to_string(penalty) + " Gold";
      gameData.gold = AddGold(gameData.gold, -penalty);
      if (UiText* l = lblResult.get()) {
        l->text = "LOST";
        l->colour = Colour{1, 0, 0, 1};
      }
      Show(pnlResult, true);
      gameStatus = EGameStatus::CROWDLOST;
    }
    return;
  }
  // The village leader waits in playerCrowd during a war and is told of each fallen friendly unit,
  // not just of the player's own. If no leader is held there, nothing happens.
  if (combatUnit.playerType == EPlayerType::Friend)
    if (CombatUnit* village = playerCrowd.get()) village->SetEnergyFromWar(combatUnit);
}

}  // namespace hf
