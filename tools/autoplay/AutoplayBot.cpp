#include "tools/autoplay/AutoplayBot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "game/director/CanvasUI.h"
#include "game/director/CapsuleWarrior.h"
#include "game/props/Helmet.h"
#include "game/units/CombatUnit.h"
#include "game/units/GoldDrop.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavWorld.h"
#include "platform/ui/UiText.h"
#include "tools/autoplay/Steering.h"

namespace hf {

namespace {

constexpr float kTapGap = 0.25f;          ///< [s] between two taps, as a quick thumb
constexpr float kPanelReaction = 0.4f;    ///< [s] from a panel appearing to the first tap on it
constexpr float kThinkEvery = 0.5f;       ///< [s] between goal choices
constexpr int kMaxFollowers = 10;         ///< the formation holds ten; more only crowd the leader
constexpr float kRouteReplanSeconds = 2;
constexpr float kWaypointReached = 0.7f;  ///< [world units]
constexpr float kStrikeReach = 2.3f;      ///< [world units] the leader strikes enemies this near
constexpr float kSpinReach = 1.9f;
constexpr float kFightRange = 9;          ///< [world units] roaming enemies this near are fought
constexpr float kCoinRange = 30;
constexpr float kLowEnergy = 30;
constexpr float kHuntEnergy = 50;         ///< the leader goes looking for a fight only this fresh
constexpr float kStepOut = 6;             ///< [world units] how far to walk off a trigger that did not answer
constexpr float kTriggerPatience = 0.8f;  ///< [s] standing on a trigger before stepping out
constexpr float kFullTurnDegrees = 15;    ///< war: the rotation pad is fully deflected at this heading error
constexpr float kWarStrikeRange = 2.0f;
constexpr float kWarCloseIn = 6;          ///< [world units] nearer than this the warrior hurries
constexpr float kVideoRetrySeconds = 30;  ///< a video press that did not pay is tried again this much later

bool Alive(const CombatUnit* u) { return u && u->alive() && u->gameObject().activeInHierarchy(); }

/// The first whole number in `text`, or none.
std::optional<int> FirstNumber(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) continue;
    long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 1000000; ++i)
      value = value * 10 + (text[i] - '0');
    return int(value);
  }
  return std::nullopt;
}

/// Ground direction of `v`, or none when it has no ground length.
std::optional<Vec2> Direction(Vec2 v) {
  const float length = glm::length(v);
  if (length < 1e-4f) return std::nullopt;
  return v / length;
}

}  // namespace

AutoplayBot::AutoplayBot(Scene& scene, CanvasUI& director, GameObject& canvas)
    : mScene(&scene),
      mDirector(&director),
      mHud(scene, canvas),
      mVillagePad(scene, mHud, kVillagePadPointer),
      mMovePad(scene, mHud, kMovePadPointer, "imgPlayerMove", true),
      mTurnPad(scene, mHud, kTurnPadPointer, "imgPlayerRotate", false) {
  mLastGold = director.gameData.gold;
  mHadHelmet = director.gameData.isHelmet2;
  if (GameObject* adCanvas = scene.Find("adCanvas")) mAds.emplace(scene, *adCanvas);
}

// ---- Watching ------------------------------------------------------------------------------------------

int AutoplayBot::Followers() const {
  const CombatUnit* leader = (mDirector->isCrowdMode ? mDirector->player : mDirector->playerCrowd).get();
  if (!leader) return 0;
  int n = 0;
  for (const Ref<CombatUnit>& f : leader->units)
    if (const CombatUnit* u = f.get(); u && u->alive()) ++n;
  return n;
}

int AutoplayBot::VillageUnits() const {
  int n = 0;
  for (const UnitList::Entry& e : mDirector->combatUnitsForCrowd.entries())
    if (e.unit.get()) ++n;
  return n;
}

namespace {

/// Ids of the living enemies on the village's list, sorted.
std::vector<std::string> LivingFoes(const CanvasUI& d) {
  std::vector<std::string> ids;
  for (const UnitList::Entry& e : d.combatUnitsForCrowd.entries())
    if (const CombatUnit* u = e.unit.get(); u && u->alive() && u->playerType == EPlayerType::Enemy)
      ids.push_back(u->uniqId);
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

std::string AutoplayBot::Stamp() const {
  const int tenths = int(mScene->time() * 10.0f);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "[%02d:%02d.%d] ", tenths / 600, (tenths / 10) % 60, tenths % 10);
  return buffer;
}

void AutoplayBot::Say(const std::string& line) {
  if (report) report(Stamp() + line);
}

void AutoplayBot::AfterFrame() {
  const CanvasUI& d = *mDirector;
  const bool village = d.isCrowdMode;
  const int status = int(d.gameStatus);
  const int32_t gold = d.gameData.gold;
  const int followers = Followers();
  const bool onMain = mHud.Shown("pnlMain");
  if (mOnMain && !onMain && village) {
    Say("Play: the village holds " + std::to_string(VillageUnits()) + " units; gold " + std::to_string(gold) + ", war level " +
        std::to_string(d.gameData.warLevel) + ", " + std::to_string(followers) + " followers");
  }
  mOnMain = onMain;
  const bool videoShown = village && mHud.Shown("btVideoCrowd");
  std::vector<std::string> foes = village ? LivingFoes(d) : std::vector<std::string>{};
  if (!mPrimed) {
    mPrimed = true;
    mWasVillage = village;
    mLastStatus = status;
    mLastGold = gold;
    mLastFollowers = followers;
    mHadHelmet = d.gameData.isHelmet2;
    mVideoShown = videoShown;
    mVillageFoes = std::move(foes);
    return;
  }

  // Village enemies that were alive after the last frame and are not now fell in this one. (A war
  // between the two frames empties the list; coming back fills it again.)
  if (village && mWasVillage) {
    int fallen = 0;
    for (const std::string& id : mVillageFoes)
      if (!std::binary_search(foes.begin(), foes.end(), id)) ++fallen;
    if (fallen > 0) {
      mStats.villageKills += fallen;
      Say(std::string(fallen == 1 ? "an enemy" : std::to_string(fallen) + " enemies") + " of the village fell: " +
          std::to_string(foes.size()) + " left, " + std::to_string(mStats.villageKills) + " in this run");
    }
  }
  mVillageFoes = std::move(foes);

  if (mVideoShown && !videoShown && village && gold > mLastGold) {
    Say("rewarded video watched: +" + std::to_string(gold - mLastGold) + " gold, " + std::to_string(gold) + " gold");
    mLastGold = gold;  // not a coin
  }
  mVideoShown = videoShown;
  if (village && followers > mLastFollowers && gold < mLastGold) {
    const CombatUnit* leader = d.player.get();
    const CombatUnit* newest = leader && !leader->units.empty() ? leader->units.back().get() : nullptr;
    const bool archer = newest && newest->warriorType == EWarriorType::CrowdArcher;
    (archer ? mStats.archersBought : mStats.soldiersBought)++;
    Say(std::string("bought ") + (archer ? "an archer" : "a soldier") + " for " + std::to_string(mLastGold - gold) +
        " gold: " + std::to_string(followers) + " followers, " + std::to_string(gold) + " gold left");
  } else if (village && mWasVillage && gold - mLastGold >= 2 && status == int(EGameStatus::PLAYING)) {
    ++mStats.coinsPicked;  // the income is 1 gold at a time; a coin brings more
  }
  if (mWasVillage && !village) {
    mWarLevelAtStart = d.gameData.warLevel;
    size_t enemies = 0;
    for (const UnitList::Entry& e : d.combatUnits.entries())
      if (const CombatUnit* u = e.unit.get(); u && u->playerType == EPlayerType::Enemy) ++enemies;
    Say("war of level " + std::to_string(mWarLevelAtStart) + " begins: " + std::to_string(followers) +
        " followers against " + std::to_string(enemies) + " enemies");
  }
  if (!village && status != mLastStatus) {
    if (status == int(EGameStatus::WIN)) {
      ++mStats.warsWon;
      Say("war of level " + std::to_string(mWarLevelAtStart) + " won: war level " + std::to_string(d.gameData.warLevel) +
          ", gold " + std::to_string(gold));
    } else if (status == int(EGameStatus::LOST)) {
      ++mStats.warsLost;
      Say("war of level " + std::to_string(mWarLevelAtStart) + " lost: war level " +
          std::to_string(d.gameData.warLevel) + ", gold " + std::to_string(gold));
    }
  }
  if (!mWasVillage && village)
    Say("back in the village: " + std::to_string(followers) + " followers, gold " + std::to_string(gold) +
        ", war level " + std::to_string(d.gameData.warLevel));
  if (village && status != mLastStatus && status == int(EGameStatus::CROWDLOST)) {
    ++mStats.villageDefeats;
    Say("village defeat: the leader fell; gold " + std::to_string(gold));
  }
  if (!mHadHelmet && d.gameData.isHelmet2) {
    mStats.helmet = true;
    Say("helmet picked up");
  }
  mWasVillage = village;
  mLastStatus = status;
  mLastGold = gold;
  mLastFollowers = followers;
  mHadHelmet = d.gameData.isHelmet2;
}

// ---- Taps and panels -----------------------------------------------------------------------------------

bool AutoplayBot::Tap(const char* button) {
  if (mScene->time() < mNextTap) return false;
  if (!mHud.Press(button)) return false;
  mNextTap = mScene->time() + kTapGap;
  return true;
}

void AutoplayBot::ReleaseAll() {
  mVillagePad.Steer(std::nullopt);
  mMovePad.Hold(std::nullopt);
  mTurnPad.Hold(std::nullopt);
  if (Input* input = mScene->GetService<Input>()) {
    input->SetKey(EKey::Space, false);
    input->SetKey(EKey::Q, false);
  }
  mSpaceHeld = mQHeld = false;
}

bool AutoplayBot::HandlePanels() {
  static const char* const kPanels[] = {"pnlLoading", "pnlMain", "pnlResult", "pnlWar", "pnlBuySoldier"};
  const char* shown = nullptr;
  for (const char* p : kPanels)
    if (mHud.Shown(p)) {
      shown = p;
      break;
    }
  if (!shown) {
    mPanel.clear();
    return false;
  }
  ReleaseAll();
  const std::string panel = shown;
  if (panel != mPanel) mNextTap = std::max(mNextTap, mScene->time() + kPanelReaction);
  mPanel = panel;
  if (panel == "pnlLoading") return true;  // the cover takes every press until it closes
  if (panel == "pnlMain") {
    Tap("btPlay");
  } else if (panel == "pnlResult") {
    Tap("btOk");
  } else if (panel == "pnlWar") {
    Tap(mWantWar ? "btWar" : "btCloseWar");
  } else {
    BuyPanel();
  }
  return true;
}

int AutoplayBot::Price(const char* label) const {
  // As the buy panel shows it, the way a player learns it.
  const GameObject* obj = mHud.Find(label);
  const UiText* text = obj ? obj->GetComponent<UiText>() : nullptr;
  return text ? FirstNumber(text->text).value_or(std::numeric_limits<int>::max()) : std::numeric_limits<int>::max();
}

void AutoplayBot::BuyPanel() {
  const CombatUnit* leader = mDirector->player.get();
  int soldiers = 0, archers = 0;
  if (leader)
    for (const Ref<CombatUnit>& f : leader->units)
      if (const CombatUnit* u = f.get(); u && u->alive())
        (u->warriorType == EWarriorType::CrowdArcher ? archers : soldiers)++;
  const int32_t gold = mDirector->gameData.gold;
  const bool refused = mHud.Shown("lblWarningBuyPanel");
  if (!refused && soldiers + archers < kMaxFollowers) {
    const bool archerNext = archers * 2 < soldiers;
    if (archerNext && gold >= Price("lblPriceArcher")) {
      Tap("btBuyArcher");
      return;
    }
    if (gold >= Price("lblPriceSoldier")) {
      Tap("btBuySoldier");
      return;
    }
  }
  Tap("btCloseBuySoldier");
}

// ---- The village ---------------------------------------------------------------------------------------

bool AutoplayBot::Video() {
  // The ad service pays through the director's reward step; the button hides while the reward lasts.
  if (!watchVideos || mScene->time() < mNextVideo || !mHud.CanPress("btVideoCrowd")) return false;
  if (!Tap("btVideoCrowd")) return false;
  mNextVideo = mScene->time() + kVideoRetrySeconds;
  return true;
}

CombatUnit* AutoplayBot::NearestEnemy(const CombatUnit& from, bool movingOnly, float within, int* countWithin2) const {
  CombatUnit* best = nullptr;
  float bestDistance = within;
  if (countWithin2) *countWithin2 = 0;
  const UnitList& list = mDirector->isCrowdMode ? mDirector->combatUnitsForCrowd : mDirector->combatUnits;
  const Vec3 here = from.transform().position();
  for (const UnitList::Entry& e : list.entries()) {
    CombatUnit* u = e.unit.get();
    if (!Alive(u) || u->playerType == from.playerType) continue;
    if (movingOnly && u->isStatic) continue;
    const float distance = Distance(here, u->transform().position());
    if (countWithin2 && distance < kSpinReach) ++*countWithin2;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = u;
    }
  }
  return best;
}

bool AutoplayBot::WarReady() const {
  return Followers() >= std::min(1 + int(mDirector->gameData.warLevel), kMaxFollowers) && Followers() >= 2;
}

namespace {

/// The ground point of a named scene object, else of the first unit with `role`.
std::optional<Vec3> Landmark(const Scene& scene, const CanvasUI& d, const char* name, EWarriorType role,
                             Vec3 near) {
  if (const GameObject* obj = scene.Find(name)) return obj->transform.position();
  std::optional<Vec3> best;
  float bestDistance = std::numeric_limits<float>::max();
  for (const UnitList::Entry& e : d.combatUnitsForCrowd.entries())
    if (const CombatUnit* u = e.unit.get(); u && u->warriorType == role) {
      const float distance = GroundDistance(near, u->transform().position());
      if (distance < bestDistance) {
        bestDistance = distance;
        best = u->transform().position();
      }
    }
  return best;
}

/// The nearest live pick-up with a component of type T within `within`, or none.
template <class T>
std::optional<Vec3> NearestPickUp(const Scene& scene, Vec3 near, float within) {
  std::optional<Vec3> best;
  float bestDistance = within;
  scene.ForEachObject([&](GameObject& obj) {
    if (obj.isTemplate() || !obj.activeInHierarchy() || !obj.GetComponent<T>()) return;
    const float distance = GroundDistance(near, obj.transform.position());
    if (distance < bestDistance) {
      bestDistance = distance;
      best = obj.transform.position();
    }
  });
  return best;
}

}  // namespace

void AutoplayBot::ChooseGoal(CombatUnit& leader) {
  const CanvasUI& d = *mDirector;
  const Vec3 here = leader.transform().position();
  const EGoal before = mGoal;
  const int followers = Followers();
  CombatUnit* enemy = NearestEnemy(leader, true, kFightRange);
  std::optional<Vec3> point;
  mTarget = nullptr;
  if (enemy && leader.energy < kLowEnergy) {
    mGoal = EGoal::Retreat;
    const CapsuleWarrior* home = d.capsuleColliderCrowd.get();
    point = home ? home->transform().position() : here;
  } else if (enemy && (followers >= 2 || Distance(here, enemy->transform().position()) < 4)) {
    mGoal = EGoal::Fight;
    mTarget = enemy;
  } else if (std::optional<Vec3> coin = NearestPickUp<GoldDrop>(*mScene, here, kCoinRange)) {
    mGoal = EGoal::Coin;
    point = coin;
  } else if (followers < kMaxFollowers && d.gameData.gold >= Price("lblPriceSoldier") &&
             (point = Landmark(*mScene, d, "missionCommander", EWarriorType::CrowdCommander, here))) {
    mGoal = EGoal::Commander;
  } else if (!d.gameData.isHelmet2 &&
             (point = NearestPickUp<Helmet>(*mScene, here, std::numeric_limits<float>::max()))) {
    mGoal = EGoal::Helmet;
  } else if (WarReady() && (point = Landmark(*mScene, d, "missionKing", EWarriorType::CrowdKing, here))) {
    mGoal = EGoal::King;
  } else if (CombatUnit* prey = leader.energy >= kHuntEnergy ? NearestEnemy(leader, true, std::numeric_limits<float>::max())
                                                              : nullptr) {
    mGoal = EGoal::Hunt;
    mTarget = prey;
  } else if ((point = Landmark(*mScene, d, "missionKing", EWarriorType::CrowdKing, here))) {
    mGoal = EGoal::King;
  } else {
    mGoal = EGoal::None;
  }
  if (point) mGoalPoint = *point;
  mWantWar = mGoal == EGoal::King;
  if (mGoal != before) {
    mStepOutTo.reset();
    mInsideFor = 0;
    mRoute.clear();
  }
}

std::optional<Vec2> AutoplayBot::RouteDirection(CombatUnit& leader, Vec3 goal, float arrive) {
  const Vec3 here = leader.transform().position();
  if (GroundDistance(here, goal) <= arrive) return std::nullopt;
  const float now = mScene->time();
  if (mRoute.empty() || GroundDistance(mRouteGoal, goal) > 1.5f || now - mRoutePlannedAt > kRouteReplanSeconds) {
    mRoute.clear();
    const NavWorld* nav = mScene->GetService<NavWorld>();
    if (const NavMesh* mesh = nav ? nav->mesh() : nullptr)
      if (Result<NavPath> path = mesh->FindPath(here, goal); path) mRoute = path.value().points;
    if (mRoute.size() < 2) mRoute = {here, goal};
    mRoute.back() = goal;
    mRouteNext = 1;
    mRouteGoal = goal;
    mRoutePlannedAt = now;
  }
  while (mRouteNext + 1 < mRoute.size() && GroundDistance(here, mRoute[mRouteNext]) < kWaypointReached) ++mRouteNext;
  std::optional<Vec2> direction = Direction(Ground(mRoute[std::min(mRouteNext, mRoute.size() - 1)] - here));
  if (!direction) return std::nullopt;
  // Held by a wall or a crowd: a short step to one side, then a fresh route.
  if (now < mSidestepUntil) {
    const Vec2 side(direction->y, -direction->x);
    return mSidestepLeft ? -side : side;
  }
  return direction;
}

void AutoplayBot::Village(CombatUnit& leader) {
  const float now = mScene->time();
  const float dt = mScene->deltaTime() > 0 ? mScene->deltaTime() : 1.0f / 60.0f;
  Input* input = mScene->GetService<Input>();
  const Vec3 here = leader.transform().position();

  // Followers come along when the call is on.
  if (!mDirector->gameData.isCall && Followers() > 0 && Tap("btCallCL")) return;
  if (Video()) return;

  if (now >= mNextThink) {
    ChooseGoal(leader);
    mNextThink = now + kThinkEvery;
  }

  // Strike whoever is in reach; spin when several are.
  int crowded = 0;
  CombatUnit* close = NearestEnemy(leader, true, kStrikeReach, &crowded);
  // The spin button costs mana; while the HUD says "Not enough mana!" the bot strikes instead.
  const bool spun = crowded >= 2 && !mHud.Shown("lblWarning") && Tap("btAtkCL");
  const bool strike = close != nullptr && !spun;
  if (input && strike != mSpaceHeld) input->SetKey(EKey::Space, strike);
  mSpaceHeld = strike;

  std::optional<Vec2> direction;
  switch (mGoal) {
    case EGoal::Fight:
    case EGoal::Hunt:
      if (CombatUnit* target = mTarget.get(); Alive(target))
        direction = RouteDirection(leader, target->transform().position(), 1.6f);
      else
        mNextThink = now;
      break;
    case EGoal::Retreat:
    case EGoal::Coin:
    case EGoal::Helmet:
      direction = RouteDirection(leader, mGoalPoint, mGoal == EGoal::Retreat ? 2.0f : 0.3f);
      if (!direction) mNextThink = now;
      break;
    case EGoal::Commander:
    case EGoal::King:
      if (mStepOutTo) {
        direction = RouteDirection(leader, *mStepOutTo, 1.0f);
        if (!direction) mStepOutTo.reset();
      } else {
        direction = RouteDirection(leader, mGoalPoint, 0.4f);
        if (!direction && (mInsideFor += dt) > kTriggerPatience) {
          // Standing on the trigger without its panel (it was swallowed, or came too early): out and in again.
          mInsideFor = 0;
          const CapsuleWarrior* home = mDirector->capsuleColliderCrowd.get();
          const Vec3 towards = home ? home->transform().position() : here + Vec3(1, 0, 0);
          const std::optional<Vec2> away = Direction(Ground(towards - mGoalPoint));
          Vec3 out = mGoalPoint + (away ? Vec3(away->x, 0, away->y) : Vec3(1, 0, 0)) * kStepOut;
          const NavWorld* nav = mScene->GetService<NavWorld>();
          if (const NavMesh* mesh = nav ? nav->mesh() : nullptr)
            if (std::optional<Vec3> onMesh = mesh->FindNearest(out)) out = *onMesh;
          mStepOutTo = out;
        }
      }
      break;
    case EGoal::None: break;
  }

  // Stuck: steering but hardly moving for a while.
  if (direction && now >= mSidestepUntil) {
    mStuckFor = GroundDistance(here, mLastPos) < 0.5f * leader.crowdSpeed * dt ? mStuckFor + dt : 0;
    if (mStuckFor > 0.7f) {
      mStuckFor = 0;
      mSidestepLeft = !mSidestepLeft;
      mSidestepUntil = now + 0.6f;
      mRoute.clear();
    }
  }
  mLastPos = here;
  mVillagePad.Steer(direction);
}

// ---- The war -------------------------------------------------------------------------------------------

void AutoplayBot::War(CombatUnit& warrior) {
  Input* input = mScene->GetService<Input>();
  if (mDirector->gameStatus != EGameStatus::PLAYING) {
    ReleaseAll();
    return;
  }
  int crowded = 0;
  CombatUnit* enemy = NearestEnemy(warrior, false, std::numeric_limits<float>::max(), &crowded);
  if (!enemy) {
    ReleaseAll();
    return;
  }
  const Vec3 here = warrior.transform().position();
  const Vec3 there = enemy->transform().position();
  const float distance = GroundDistance(here, there);
  const float turn = TurnBetween(warrior.transform().forward(), there - here);

  // Right thumb: turn toward the enemy.
  mTurnPad.Hold(Vec2(TurnDeflection(turn, kFullTurnDegrees), 0));

  // Left thumb: walk up to him, or back off when nearly beaten.
  std::optional<Vec2> walk;
  if (warrior.energy < kLowEnergy * 0.7f)
    walk = Vec2(0, -kPadFullDeflection);
  else if (distance > kWarStrikeRange * 0.85f && std::abs(turn) < 70)
    // Slowly while the enemy is far, so that the army keeps up; briskly over the last steps.
    walk = Vec2(0, kPadFullDeflection * (distance > kWarCloseIn ? 0.4f : std::clamp((distance - 1.2f) / 2.0f, 0.3f, 1.0f)));
  mMovePad.Hold(walk);

  // Spin when enemies are in reach: the button while it is free and no mana warning shows, else the key.
  const bool spin = distance < kWarStrikeRange;
  bool tapped = false;
  if (spin && crowded >= 2 && !mHud.Shown("lblWarning") && !mMovePad.held()) tapped = Tap("btAtkL");
  const bool hold = spin && !tapped;
  if (input && hold != mQHeld) input->SetKey(EKey::Q, hold);
  mQHeld = hold;
}

// ---- Each frame ----------------------------------------------------------------------------------------

void AutoplayBot::BeforeFrame() {
  mHud.BeforeFrame();
  if (mAds && mAds->BeforeFrame()) {  // an ad covers the game
    ReleaseAll();
    return;
  }
  if (HandlePanels()) return;
  CombatUnit* me = mDirector->player.get();
  if (!Alive(me)) {
    ReleaseAll();
    return;
  }
  if (mDirector->isCrowdMode)
    Village(*me);
  else
    War(*me);
}

}  // namespace hf
