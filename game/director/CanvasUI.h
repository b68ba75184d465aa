// The battle director: the one controller of the game scene, a component on the UI canvas. It holds the
// game record, both unit lists, the unit the player controls, the mode (village or war) and the game
// status; it spawns every unit, answers the units' opponent searches, counts the war's enemies, turns the
// player's touches, buttons and keys into orders, and saves the record.
//
// Units reach it through UnitDirector. The editor references (panels, labels, buttons, bars, pads,
// cameras, templates, spawn point groups) are set by whoever builds the scene before its start step.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/director/OpponentIndex.h"
#include "game/director/OpponentSearch.h"
#include "game/director/SpawnPlacer.h"
#include "game/records/AdsData.h"
#include "game/records/CreateCombatUnitData.h"
#include "game/records/GameData.h"
#include "game/units/CombatUnit.h"
#include "game/units/UnitDirector.h"
#include "game/units/UnitList.h"
#include "hornfall/BuildSettings.h"
#include "platform/core/Ref.h"
#include "platform/ui/IPointerHandler.h"

namespace hf {

class CameraAnimator;
class CapsuleWarrior;
class PointMove;
class UiBar;
class UiButton;
class UiText;
struct CombatUnitData;

/// The app's package identifier, used in store links (a build setting).
inline constexpr const char* kPackageName = build::kPackageName;
/// Navigation speed of units placed at village markers or rebuilt from the save [world units/s].
inline constexpr float kWarriorSpeed = 4.5f;
/// What a soldier (a village sword follower) costs [gold].
inline constexpr int32_t kSoldierPrice = 100;
/// What an archer costs [gold].
inline constexpr int32_t kArcherPrice = 120;
/// What a watched rewarded video pays [gold].
inline constexpr int32_t kVideoReward = 60;
/// Bought followers appear this far from the buy marker at most, in x and in z [world units].
inline constexpr float kBuySpread = 4;
/// The war and buy panels refuse to open this long after Play [s].
inline constexpr float kFirstPlaySeconds = 2;
/// The video button returns this long after a reward [s].
inline constexpr float kVideoReturnSeconds = 120;
/// Village gold income: one gold this often [s].
inline constexpr float kGoldIncomeSeconds = 5;
/// The village units are saved this often [s].
inline constexpr float kUnitSaveSeconds = 120;
/// Roaming village groups whose units were killed come back this often [s].
inline constexpr float kRespawnSeconds = 300;
/// A won war pays the new level times this; a lost war (or a village defeat) costs half of it per level [gold].
inline constexpr int64_t kWarGoldPerLevel = 30;
/// A coin dropped where a roaming village enemy falls is worth from kCoinGoldMin to kCoinGoldMax [gold]
/// and lies kCoinSeconds before it goes.
inline constexpr int kCoinGoldMin = 15;
inline constexpr int kCoinGoldMax = 39;
inline constexpr float kCoinSeconds = 20;
/// Where the king sits, and his id.
inline constexpr Vec3 kKingPosition{32.28f, 1.77f, 74.34f};
inline constexpr const char* kKingId = "K1";
/// A village leader restored from the save starts with this energy (and so this maximum).
inline constexpr float kRestoredPlayerEnergy = 1000;

class CanvasUI : public UnitDirector, public IPointerHandler {
 public:
  CanvasUI();
  CanvasUI(const CanvasUI& other);
  ~CanvasUI() override;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<CanvasUI>(*this); }

  // ---- State ----
  EGameStatus gameStatus = EGameStatus::PAUSE;
  bool isCrowdMode = true;                      ///< true in the village, false in war
  GameData gameData;                            ///< the player's progress
  AdsData adsData;                              ///< interstitial counters
  UnitList combatUnits;                         ///< the current war's units, both sides
  UnitList combatUnitsForCrowd;                 ///< the village's units, both sides
  Ref<CombatUnit> player;                       ///< the unit the player controls now
  Ref<CombatUnit> playerCrowd;                  ///< the village leader held back during a war
  float timerControl = 0;                       ///< [s] since the last enemy count in war
  float timeLoagding = 0;                       ///< [s] the loading cover has been shown
  std::optional<float> firstPlayTime;           ///< [s] since Play; the war and buy panels refuse meanwhile
  std::optional<float> timeVideo;               ///< [s] since a rewarded video paid
  bool fromWar = false;                         ///< the next request to open the war panel only clears this
  Quat quaternionFirstWarCamera = QuatIdentity();///< the war camera's rotation at start
  std::string packageName = kPackageName;

  // ---- Player controls ----
  bool isLeftMoveDown = false;                  ///< war: the move pad is held
  bool isRightRotateDown = false;               ///< war: the rotation pad is held
  Vec2 initialPosition{0, 0};                   ///< village: where the current drag began [pixels]
  Quat pov = Quat(0, 0, 0, 0);                  ///< applied to the village direction (all zero: no turn)
  float maxDistanceInInch = 0.3f;               ///< drag length of a full village deflection [inches]
  float dpi = 0;                                ///< screen pixels per inch; 96 from the start step
  float warriorSpeed = kWarriorSpeed;           ///< see kWarriorSpeed
  bool IsDown = false;                          ///< village: the rotation pad is held
  Vec3 eulerRotation{0, 0, 0};                  ///< village: the direction the leader runs in

  // ---- Editor references ----
  Ref<CombatUnit> elfSpearmanPrefab, elfInfantryPrefab, elfArcherPrefab, elfMagePrefab;
  Ref<CombatUnit> undeadInfantryPrefab, undeadSpearmanPrefab, undeadArcherPrefab;
  Ref<CombatUnit> humanSwordPrefab, humanArcherPrefab, humanPirestPrefab;
  Ref<GameObject> simpleBarSBluePrefab, simpleBarSGreenPrefab, indicatorPrefab, helmet2Prefab, goldCoinW;
  Ref<Camera> crowdCamera, warCamera;
  Ref<CameraAnimator> cameraAnim1;              ///< the war's intro camera path
  Ref<GameObject> pnlMain, pnlLoading, pnlCrowd, pnlGame, pnlBuySoldier, pnlWar, pnlResult;
  Ref<UiText> lblResult, lblWinGold, lblGoldCrowd, lblGoldCrowdBuyPanel, lblWarning, lblWarningBuyPanel, lblWarLevel;
  Ref<UiButton> btCall, btAtk, btSpr, btFlp, btBack;
  Ref<UiButton> btCallL, btAtkL, btSprL, btFlpL, btBackL;
  Ref<UiButton> btCallCL, btAtkCL, btSprCL, btFlpCL, btBackCL, btACL, btHornCR;
  Ref<UiButton> btOk, btWar, btCloseWar, btVideoCrowd;
  Ref<UiButton> btPlay, btBuySoldier, btBuyArcher, btCloseBuySoldier;
  Ref<UiButton> btShare, btRateUsPanel, btLaterRate, btRateUs;
  Ref<UiBar> energyBar, manaBar, energyBarCrowd, manaBarCrowd;
  Ref<PointMove> imgPlayerMove, imgPlayerRotate, imgPlayerRotateCrowd;
  Ref<GameObject> warT1FriendCapsules, warT1EnemyCapsules;  ///< war spawn point groups
  Ref<GameObject> village;                      ///< the village scenery and its units
  Ref<GameObject> terrainForWar;                ///< the battlefield
  Ref<CapsuleWarrior> capsuleColliderCrowd;     ///< where the village leader is made
  Ref<GameObject> warriorCapsule;               ///< where bought soldiers and archers appear
  Ref<GameObject> capsuleColliderHelmet2;       ///< where the second helmet lies
  /// The village marker groups: objects whose descendants carry CapsuleWarrior markers.
  Ref<GameObject> undeadCapsules, humanCapsules, humanJungleCapsules, humanBackHouseCapsules, villageCapsules;
  /// Their markers, inactive ones included, in hierarchy order (collected at start).
  std::vector<Ref<CapsuleWarrior>> undeadCapsuleColliders, humanCapsuleColliders, humanJungleCapsuleColliders,
      humanBackHouseCapsuleColliders, villageCapsuleColliders;
  std::vector<Ref<UiButton>> rightButtons, leftButtons;

  // ---- Run-time hooks for the parts other systems provide (an unset hook logs what it would do) ----
  std::function<void()> playHorn;               ///< the horn sound of a war start and of the horn button
  std::function<void()> playGood;               ///< the reward sound of a coin or the helmet
  std::function<void()> playFireMan;            ///< the recruit sound of a purchase
  /// Shows a rewarded video; runs the reward step (on the main thread) when the player has earned it.
  std::function<void(std::function<void()>)> showVideo;
  /// The store links: share the game, open the rate-us panel, rate later, rate now.
  std::function<void()> onClickShare, onClickRateUsPanel, onClickLater, onClickRateUsOK;
  /// Counts an interstitial occasion (key, maximum count) and shows an ad when it is due.
  std::function<void(const std::string&, int)> showIntersitial;
  /// Counts an occasion and returns the new count (the loading cover shows at the second start).
  std::function<int(const std::string&)> getIntersitialCountByKey;
  /// True while an interstitial is loaded.
  std::function<bool()> isIntersitialLoaded;

  // ---- Engine hooks ----
  void Start() override;
  void Update(float dt) override;
  /// The app quits: snapshot the village and save.
  void OnApplicationQuit();

  // ---- UnitDirector ----
  EGameStatus GameStatus() const override { return gameStatus; }
  bool IsCrowdMode() const override { return isCrowdMode; }
  Camera* GetMainCam() const override;
  Camera* CrowdCamera() const override { return crowdCamera.get(); }
  Vec2 ScreenSize() const override;
  std::optional<TargetOpponent> FindTargetOpponent(CombatUnit& current, bool isLeader) override;
  std::optional<TargetOpponent> FindTargetOpponentWithin(CombatUnit& current, bool isLeader, float dist) override;
  std::optional<TargetOpponent> FindTargetOpponentForCrowd(CombatUnit& current, bool isLeader) override;
  std::vector<TargetOpponent> FindTargetOpponents(CombatUnit& current, float dist) override;
  std::vector<TargetOpponent> FindTargetOpponentsForCrowd(CombatUnit& current, float dist) override;
  void Killed(CombatUnit& combatUnit) override;
  void Remove(CombatUnit& current) override;
  void UnitMoved(CombatUnit& unit) override;
  const GameObject* BarTemplate(EPlayerType side) const override;
  GameObject* BarPanel() const override;
  const GameObject* IndicatorTemplate() const override { return indicatorPrefab.get(); }
  void UpdateCrowdEnergyBar(float energy, float maxEnergy) override;
  GameObject* WarCameraObject() const override;
  void ShowPnlWar() override;
  void ShowPnlBuySoldier() override;
  void WinGold(int gold) override;
  void WinHelmet() override;
  bool CrowdPadDown() const override { return IsDown; }
  Vec3 CrowdPadDirection() const override { return eulerRotation; }

  // ---- Opponent search ----
  EOpponentSearch searchMode = EOpponentSearch::Indexed;
  /// Answers that differed between the index and the plain scan (Checked mode).
  uint64_t searchMismatches() const { return mSearchMismatches; }
  /// Seconds spent in searches since the last reset (measured only when timing is on, from a sample of them).
  double searchSeconds() const { return mSearchSeconds; }
  void SetSearchTiming(bool on) { mTimeSearches = on; }
  void ResetSearchSeconds() { mSearchSeconds = 0; }
  OpponentIndex& warIndex() { return *mWarIndex; }
  OpponentIndex& crowdIndex() { return *mCrowdIndex; }

  // ---- Spawning ----
  /// A village unit at a spawn marker (the marker's id, role and static flag).
  CombatUnit* CreatePrefabForCrowd(const CombatUnit& prefab, EPlayerType type, const CapsuleWarrior& capsuleWarrior,
                                   Vec3 position, bool showIndicator);
  /// A village unit rebuilt from a saved snapshot; none (with a log line) when no template fits it.
  CombatUnit* CreatePrefabForCrowd(const CombatUnitData& combatUnitData);
  /// The template a snapshot is rebuilt from, or null.
  const CombatUnit* FindPrefabByCombatUnitData(const CombatUnitData& combatUnitData) const;
  /// A war leader at `spawnPoint`; the player's carries the war camera.
  CombatUnit* CreateLeader(const CombatUnit& prefabLeader, EPlayerType type, bool isPlayer,
                           const SpawnPose& spawnPoint);
  /// A war squad: a leader and ten followers of `prefabUnit`.
  CombatUnit* CreatePrefabWithLeader(const CombatUnit& prefabLeader, const CombatUnit& prefabUnit, EPlayerType type,
                                     EWarriorType role, bool isPlayer, const SpawnPose& spawnPoint);
  /// A war squad from recipe rows.
  CombatUnit* CreatePrefabWithLeader(const CombatUnit& prefabLeader, EPlayerType type,
                                     const std::vector<CreateCombatUnitData>& createCombatUnitDatas, bool isPlayer,
                                     const SpawnPose& spawnPoint);
  /// A war squad of copies of the village followers `crowd`.
  CombatUnit* CreatePrefabWithLeader(const CombatUnit& prefabLeader, const std::vector<Ref<CombatUnit>>& crowd,
                                     EPlayerType type, bool isPlayer, const SpawnPose& spawnPoint);
  /// Every enemy and allied squad of the war at gameData.warLevel.
  void GetCreateCombatUnitDatasByLevel();
  /// The spawn points of a group: its capsule colliders, inactive ones included, in hierarchy order.
  static std::vector<SpawnPose> SpawnPoints(const GameObject* group);


  // ---- Mode changes, panels and purchases ----
  /// Play on the main panel: the village comes up with its population and the game runs.
  void OnClickPlay();
  void OnClickWar();
  void OnClickCloseWar();
  void OnClickOk();
  void OnCloseBuySoldier();
  void OnBuySoldier();
  void OnBuyArcher();
  /// Asks for a rewarded video; its reward step pays kVideoReward.
  void OnClickVideoCrowd();
  /// What a rewarded video pays, once the ad service says it was watched.
  void VideoReward();
  void OnClickShare();
  void OnClickRateUsPanel();
  void OnClickLater();
  void OnClickRateUsOK();

  // ---- Village population ----
  /// Builds the village at Play: from the markers in a new game, else from the saved snapshots.
  void CreateFirstForVillage();
  /// An undead sword or archer at a roaming marker (other roles make nothing).
  void CreateUndead(const CapsuleWarrior& capsuleCollider);
  /// A human sword or archer at a roaming marker (other roles make nothing).
  void CreateHuman(const CapsuleWarrior& capsuleCollider);
  /// Makes the unit of every roaming marker whose unit is gone.
  void CreateAgain();

  // ---- Player controls ----
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnBeginDrag(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void KeyManager(float time);
  void OnClickCall();
  void OnClickAtk();
  void OnClickSpr();
  void OnClickFlp();
  void OnClickBack();
  void OnClickACL();
  void OnClickHornCR();
  /// Runs `action` if the player has at least 10 mana, else warns "Not enough mana!".
  void ManaControl(const std::function<void()>& action);
  /// Shows `message` on `label` at full opacity.
  void Warning(UiText* label, const std::string& message);
  /// Fades a shown warning label out over 2 s and then hides it.
  void LabeControl(UiText* label);

  // ---- Saving ----
  /// Off: the save files are neither read nor written (benchmarks, tools).
  void SetSaveFiles(bool on) { mSaveFiles = on; }
  bool saveFiles() const { return mSaveFiles; }
  void Load();
  void LoadAds();
  void Save(const GameData& data);
  void SaveAds(const AdsData& data);
  /// Snapshots the living village units into gameData and saves it.
  void SaveCombatUnits();

 private:
  void WireButtons();
  void CollectMarkers();
  void BuyFollower(int32_t price, const Ref<CombatUnit>& prefab, EWarriorType role);
  void ShowGold();
  /// The village leader, as Play or a defeat makes him at capsuleColliderCrowd.
  CombatUnit* CreateVillagePlayer();
  void CreateKing();
  void CreateCommanders();
  /// Runs `hook`, or logs that `what` has no service behind it.
  static void CallHook(const std::function<void()>& hook, const char* what);
  void WarFrame(float dt);
  void VillageFrame(float dt);
  void ResultStep(const std::string& text, Colour colour, EGameStatus status);
  /// The player unit if its object still exists.
  CombatUnit* LivePlayer() const;
  void PaidMove(bool (CombatUnit::*move)(), float cost);
  void SetCallCaptions(bool on, std::initializer_list<UiButton*> buttons);
  void UpdateManaBar(const CombatUnit& p);
  bool LeftHalf(Vec2 pressPosition) const;
  /// How much the next search's time counts in searchSeconds (0: not timed).
  double SearchWeight();
  static bool Shown(const Ref<GameObject>& obj);
  static void Show(const Ref<GameObject>& obj, bool on);

  std::unique_ptr<OpponentIndex> mWarIndex;
  std::unique_ptr<OpponentIndex> mCrowdIndex;
  uint64_t mSearchMismatches = 0;
  double mSearchSeconds = 0;
  uint64_t mSearchFrame = UINT64_MAX;  ///< frame of the last search made with timing on
  uint32_t mSearchCalls = 0;           ///< later searches of a frame made with timing on; picks those timed
  bool mTimeSearches = false;
  bool mSaveFiles = true;
};

}  // namespace hf
