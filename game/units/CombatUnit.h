// One warrior of either side, in either mode: the player's warrior, army leaders, soldiers, archers and
// the village's units. It sits on the warrior's scene object next to a character mover, an animation
// player, an audio source and a navigation agent (and sometimes a box collider).
//
// The members are declared in the order of the game's unit model. References to other objects are weak
// (Ref<T>): they read as none once the object is destroyed. Damage is never applied by the attacker: it
// adds to `damage`, which the unit applies in its own next frame step.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/records/CreateCombatUnitData.h"
#include "game/records/Enums.h"
#include "game/units/UnitList.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace hf {

class AudioClip;
class AudioSource;
class AnimationPlayer;
class Arrow;
class BoxCollider;
class CharacterMover;
class NavAgent;
class UnitBar;
class UnitDirector;
class UnitIndicator;

class CombatUnit : public ComponentT<CombatUnit> {
 public:
  Ref<UnitDirector> canvasUI;                       ///< the scene's director
  EPlayerType playerType = EPlayerType::Friend;     ///< the unit's side
  EWarriorType warriorType = EWarriorType::Player;  ///< the unit's role; selects its behaviour
  ERace race = ERace::Human;                        ///< saved; selects the template when rebuilt
  std::shared_ptr<const AudioClip> clipDeath;       ///< played when the unit dies
  std::shared_ptr<const AudioClip> clipSword;       ///< played when a strike lands or an arrow is loosed
  Ref<CharacterMover> characterController;          ///< taken at start
  float moveY = 0;                                  ///< forward/back deflection of the move pad
  float moveX = 0;                                  ///< sideways deflection of the move pad
  float rotate = 0;                                 ///< sideways deflection of the rotation pad
  float moveKeyY = 0;                               ///< forward/back input from the keyboard
  float moveKeyX = 0;                               ///< sideways input from the keyboard
  float rotateKey = 0;                              ///< turning input from the keyboard
  float speed = 20;                                 ///< pad/key moves go deflection × this [world units/s]
  float crowdSpeed = 4;                             ///< the village leader's walking speed [world units/s]
  std::string idleAnimName;                         ///< clip names; empty: the template has no such clip
  std::string runAnimName;
  std::string deathAAnimName;
  std::string deathBAnimName;
  std::string attackAAnimName;
  std::string attackBAnimName;
  std::string damageAnimName;
  std::string fireAnimName;
  std::string sittingAnimName;
  Ref<AnimationPlayer> anim;                        ///< taken at start
  float energy = 100;                               ///< the unit dies at 0 or less
  Ref<UnitBar> simpleBarEnergy;                     ///< floating energy bar, made by SetBaar
  std::optional<float> dtDamageTime;                ///< [s] since the last hit
  float maxEnergy = 0;                              ///< energy at start; the bars' maximum
  float damage = 0;                                 ///< received since the last frame step
  std::optional<float> deathTime;                   ///< [s] since death
  Ref<NavAgent> navMeshAgent;                       ///< the unit's navigation agent
  Ref<AudioSource> audioSource;                     ///< taken at start
  float power = 10;                                 ///< strength of an ordinary strike
  Ref<CombatUnit> leader;                           ///< squad leader, if any
  Colour color;                                     ///< indicator colour
  std::string leaderName;                           ///< name shown on the indicator
  std::string attackF1AnimName;                     ///< special spinning attack clip
  std::string sprintingAnimName;                    ///< sprint clip
  std::string flipAnimName;                         ///< flip clip
  std::string backAnimName;                         ///< back-step clip
  Ref<GameObject> forCamera;                        ///< war camera mount of the player's warrior
  Ref<Arrow> arrow;                                 ///< the arrow template an archer shoots
  bool isStatic = false;                            ///< holds a fixed post; only archers target it
  Ref<GameObject> head1;                            ///< first head model
  Ref<GameObject> head2;                            ///< second head (the won helmet); lowers damage while shown
  float arrowPower = 2;                             ///< strength of this unit's arrows
  Ref<UnitIndicator> indicator;                     ///< on-screen indicator, if any
  std::optional<Vec3> firstPosition;                ///< where a village unit was placed
  std::optional<Quat> firstQuaternion;              ///< the facing it was placed with
  float mana = 100;                                 ///< spent by the player's special moves
  bool isCall = false;                              ///< a leader's call mode: followers follow
  std::string uniqId;                               ///< the unit's unique id
  Ref<CombatUnit> parentPrefabUnit;                 ///< the template this unit was made from
  std::optional<Vec3> pos;                          ///< the village leader's last position
  std::optional<float> animTime;                    ///< spaces out a war leader's flips and sprints [s]
  bool isF1 = false;                                ///< the current spin has dealt its damage
  bool isA = false;                                 ///< the village leader's current strike has dealt its damage
  bool isAttackA = false;                           ///< a plain attack is queued
  std::optional<Vec3> firstTargetPoint;             ///< the point a village unit walks back to
  std::optional<float> followTime;                  ///< limits the leader's calls to one per second [s]
  bool isFire = false;                              ///< the current swing has struck or shot
  std::string attackName;                           ///< clip of the current swing
  std::vector<Ref<CombatUnit>> units;               ///< followers in formation order
  std::optional<Vec3> targetPosition;               ///< the follower's slot given by the leader's call
  std::optional<Quat> targetRotation;               ///< the facing that goes with it
  std::optional<float> hornTime;                    ///< [s] since the leader sounded the horn

  // Engine hooks.
  void Start() override;
  void Update(float dt) override;
  void OnTriggerEnter(GameObject& other) override;
  void OnCloned(const CloneMap& map) override;
  void PrefetchStep(int pass) const override;

  // Life (model, bar, indicator, helmet).
  /// Creates the hidden floating energy bar.
  void SetBaar();
  /// Adds to the pending damage; applied in the next frame step.
  void Damage(float amount);
  /// Destroys the indicator, the floating bar and the unit's own object.
  void Destroy();
  /// Plays `clip` from its start on the unit's audio source.
  void PlayAudio(const std::shared_ptr<const AudioClip>& clip);
  /// Gives the unit an indicator showing `count` under `parent`.
  void SetIndicator(int count, GameObject* parent);
  /// True while the unit has an indicator that has not been destroyed.
  bool ShownIndicator() const;
  /// The leader's id, absent without a (live) leader.
  std::optional<std::string> UniqLeaderId() const;
  /// The followers list itself.
  std::vector<Ref<CombatUnit>>& Units() { return units; }
  /// Hides the first head and shows the second (the won helmet).
  void WearHelmet2();
  void SetParentPrefabUnit(CombatUnit& prefab) { parentPrefabUnit = prefab; }

  // Frame step and war behaviours.
  void MainUpdate(float time);
  void UpdatePlayer(float time);
  void UpdateLeader(float time);
  void UpdateSword(float time);
  void UpdateArcher(float time);
  /// Soldier and archer step: strike or shoot within `reach`, chase within the chase range, else hold place.
  void UpdateFighter(float reach, bool shoots);
  void Attack(CombatUnit& opponent);
  void AttackLeader(CombatUnit& opponent);
  void AttackArrow(CombatUnit& opponent);
  void FireBow(CombatUnit& combatUnitTarget);
  bool IsAttack() const;
  void Follow();
  void TimerFollow(float time);

  // Village behaviours.
  /// The village leader: queued attack, dashes, spin, swing, the rotation pad, the keys and the `pos` hold.
  void UpdateCrowdPlayer(float time);
  /// A village soldier: strikes within 2, chases within 8 on its leash, else its slot or home.
  void UpdateCrowdSword(float time);
  /// A village archer: shoots within 8, chases moving opponents within 15 on its leash, else its slot or home.
  void UpdateCrowdArcher(float time);
  void UpdateCrowdKing(float time);
  void UpdateCrowdCommander(float time);
  /// Runs `step` unless the unit is walking home or has strayed more than 25 from home (it then walks back).
  void RunFirstPoint(const std::function<void()>& step);
  /// Walks home when more than 5 from it, else stands.
  void WaitFirstPoint();
  /// Walks to the slot the leader called the unit to; on arrival takes the facing and forgets both.
  void TargetPositionControl();
  /// Puts the village camera 10 along the unit's up and 3 toward the world's back of the unit.
  void SetCam();

  // Squads.
  /// Makes one follower of `prefabUnit` for this leader and appends it to `combatUnits`.
  CombatUnit* CreateOwnUnitOne(const CombatUnit& prefabUnit, EPlayerType type, EWarriorType role,
                               UnitList& combatUnits, std::optional<Vec3> position = std::nullopt,
                               GameObject* parent = nullptr, std::optional<std::string> id = std::nullopt);
  /// Ten followers of `prefabUnit`.
  void CreateOwnUnit(const CombatUnit& prefabUnit, EPlayerType type, EWarriorType role, UnitList& combatUnits);
  /// Followers from the recipe rows, on this leader's side.
  void CreateOwnUnit(const std::vector<CreateCombatUnitData>& createCombatUnitDatas, UnitList& combatUnits);
  /// War copies of the village followers `crowd` (same template, side and id).
  void CreateOwnUnit(const std::vector<Ref<CombatUnit>>& crowd, UnitList& combatUnits);
  /// Puts the first ten followers in the formation behind the leader, dropping the dead first.
  void SetUnitsBackDirect();
  /// Puts `t` on formation place `k` behind this leader, facing as it faces.
  void PlaceInFormation(Transform& t, int k) const;
  /// Sends the first ten followers to their slots in front of the leader, dropping the dead first.
  void Call();
  /// The front slot of `follower` among the first ten followers, or none.
  std::optional<Vec3> FindMyPosition(const CombatUnit& follower) const;
  /// Sends every follower to its slot for six seconds.
  void Horn();
  /// Drops dead (and destroyed) followers; the others keep their order.
  void ClearUnits();
  /// Hands every follower and the call mode to `newLeader`.
  void ChangeLeader(CombatUnit& newLeader);
  void AddUnit(CombatUnit& unit) { units.emplace_back(unit); }
  void SetLeader(CombatUnit& newLeader) { leader = newLeader; }
  /// Kills the first follower that has `fallen`'s id (a war casualty carried back to the village).
  void SetEnergyFromWar(const CombatUnit& fallen);

  // The player's moves.
  void Move(std::optional<Vec2> v);
  void Rotate(std::optional<Vec2> v);
  bool AtkF1();
  bool Spr();
  bool Flp();
  bool Back();
  void AtkA();
  void AttackA();

  /// True if the clip `name` is non-empty and playing.
  bool IsPlaying(const std::string& name) const;
  /// Plays clip `name` (nothing for an empty name or without an animation player).
  void Play(const std::string& name);
  /// Normalised time of clip `name`, 0 when it is not known.
  float NormalizedTime(const std::string& name) const;
  /// Sets the navigation destination (nothing without an agent).
  void SetDestination(Vec3 destination);
  /// Moves through the character mover (directly without one).
  void MoveBy(Vec3 delta);
  /// True while the unit's energy is above 0.
  bool alive() const { return energy > 0; }

 private:
  void DeathStart();
  void DeadStep(float time);
  void HornStep(float time);
  void PlaceBar();
  /// Starts a swing if none plays and turns to `opponent`; true when the hit moment has just passed.
  bool Swing(CombatUnit& opponent, bool withSpecial, bool bow);
  /// Stands where it is and idles.
  void StandIdle();
  /// Sets the destination to `destination` and runs.
  void RunTo(Vec3 destination);
  /// The village return step: the called slot if any, else home when strayed.
  void ReturnStep();
  /// Moves by `delta` as the village leader: keeps `pos` and the camera with it.
  void CrowdMove(Vec3 delta);
  UnitDirector* director() const;
};

}  // namespace hf
