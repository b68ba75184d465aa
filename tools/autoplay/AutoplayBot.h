// The autoplay bot: plays the game as a person does, through the HUD's buttons, the pads and the keys
// only. It reads what a player sees (panels, the gold, where the units and pick-ups are) from the scene
// and never writes the director's state.
//
// What it does: Play on the main panel; in the village it switches its followers' call on, buys
// soldiers and archers at a commander while it has the gold, walks over coins and the helmet, fights
// roaming groups that come near (and goes looking for them while its crowd is too small for the next war
// and it cannot buy), presses the rewarded video button when it shows, and walks to the king to start a
// war once its crowd is big enough for the war level; in war it turns toward the nearest enemy, walks up
// to him and spins; OK on every result. Ads in front of the game are the AdWatcher's. Routes through the
// village come from the navigation mesh; the leader is steered along them with the village rotation pad.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "tools/autoplay/AdWatcher.h"
#include "tools/autoplay/HudDriver.h"
#include "tools/autoplay/PadDriver.h"

namespace hf {

class CanvasUI;
class CombatUnit;
class Scene;

/// What the bot did and saw, counted as it happened.
struct AutoplayStats {
  int warsWon = 0;
  int warsLost = 0;
  int soldiersBought = 0;
  int archersBought = 0;
  int coinsPicked = 0;
  int villageDefeats = 0;
  int villageKills = 0;  ///< enemies of the village that fell while the bot played
  bool helmet = false;   ///< the helmet was picked up in this run
};

class AutoplayBot {
 public:
  AutoplayBot(Scene& scene, CanvasUI& director, GameObject& canvas);

  /// Receives one line per event that matters (Play, a purchase, a war's start and result, the helmet,
  /// a village defeat), stamped with the game time.
  std::function<void(const std::string&)> report;

  /// Reads the game and queues this frame's input; call before the frame's input is dispatched.
  void BeforeFrame();
  /// Notes what the frame changed; call after the frame.
  void AfterFrame();
  /// Lets go of every pointer and key (before the game quits).
  void ReleaseAll();

  const AutoplayStats& stats() const { return mStats; }
  /// What the bot saw of the ads (nothing when the scene shows none).
  AdWatchStats adStats() const { return mAds ? mAds->stats() : AdWatchStats{}; }
  /// Living followers of the village leader.
  int Followers() const;
  /// Units of the village (its list), living or fallen, as the village save keeps them.
  int VillageUnits() const;

  /// The bot asks for a rewarded video when the village shows its button (default on). Without an ad
  /// service the press is answered by one log line and nothing else.
  bool watchVideos = true;

 private:
  enum class EGoal { None, Commander, King, Helmet, Coin, Fight, Hunt, Retreat };

  // Panels and taps.
  bool Tap(const char* button);
  bool HandlePanels();
  void BuyPanel();
  /// The price on a buy panel label; very large when it shows none.
  int Price(const char* label) const;

  // The village.
  void Village(CombatUnit& leader);
  void ChooseGoal(CombatUnit& leader);
  std::optional<Vec3> GoalPoint() const;
  std::optional<Vec2> RouteDirection(CombatUnit& leader, Vec3 goal, float arrive);
  CombatUnit* NearestEnemy(const CombatUnit& from, bool movingOnly, float within, int* countWithin2 = nullptr) const;
  bool WarReady() const;

  // The war.
  void War(CombatUnit& warrior);

  /// Presses the video button when it shows, at most once every kVideoRetrySeconds.
  bool Video();

  // Watching.
  std::string Stamp() const;
  void Say(const std::string& line);

  Scene* mScene;
  CanvasUI* mDirector;
  HudDriver mHud;
  VillagePadDriver mVillagePad;
  WarPadDriver mMovePad, mTurnPad;
  std::optional<AdWatcher> mAds;  ///< closes ads and sits through rewarded videos
  AutoplayStats mStats;
  float mNextTap = 0;             ///< [s of game time] the next tap is due no earlier
  float mNextThink = 0;           ///< [s] the next goal choice
  std::string mPanel;             ///< the panel shown in the last frame, if any

  // Village state.
  EGoal mGoal = EGoal::None;
  Ref<CombatUnit> mTarget;        ///< the enemy of Fight and Hunt
  Vec3 mGoalPoint{0, 0, 0};       ///< the point of the other goals
  bool mWantWar = false;
  std::optional<Vec3> mStepOutTo; ///< a trigger did not answer: walk out to here, then in again
  float mInsideFor = 0;           ///< [s] spent standing on the goal's trigger without its panel
  std::vector<Vec3> mRoute;
  size_t mRouteNext = 0;
  Vec3 mRouteGoal{0, 0, 0};
  float mRoutePlannedAt = -100;
  Vec3 mLastPos{0, 0, 0};
  float mStuckFor = 0;
  float mSidestepUntil = 0;
  bool mSidestepLeft = false;
  bool mSpaceHeld = false;
  bool mQHeld = false;

  // What the last frame showed.
  bool mWasVillage = true;
  int mLastStatus = 0;
  int32_t mLastGold = 0;
  bool mHadHelmet = false;
  int mLastFollowers = 0;
  int32_t mWarLevelAtStart = 0;
  bool mPrimed = false;
  bool mOnMain = false;
  bool mVideoShown = false;
  float mNextVideo = 0;             ///< [s] the next press on the video button is due no earlier
  std::vector<std::string> mVillageFoes;  ///< ids of the village's living enemies after the last frame
};

}  // namespace hf
