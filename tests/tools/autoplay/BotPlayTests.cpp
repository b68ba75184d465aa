// The bot at the controls of the real game: its drags steer the village leader and the war warrior as
// it means them to, and from a new game it buys with its gold and goes to war.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/GameTestContext.h"
#include "tools/autoplay/AutoplayBot.h"
#include "tools/autoplay/HudDriver.h"
#include "tools/autoplay/PadDriver.h"
#include "tools/autoplay/Steering.h"

namespace hf {
namespace {

using test::GameTestContext;
using test::GameTestOptions;

GameTestOptions Content() {
  GameTestOptions o;
  o.content = true;
  return o;
}

/// Play, War and the war's intro, as a player goes there: the player's warrior at the controls. With
/// `alone`, every other unit is then taken off the field, so that a test places its own.
CombatUnit* IntoTheWar(GameTestContext& ctx, bool alone) {
  ctx.StartWar();
  CanvasUI& d = ctx.director();
  if (testing::Test::HasFatalFailure()) return nullptr;
  if (!ctx.RunUntil([&d] { return d.gameStatus == EGameStatus::PLAYING; }, 60)) return nullptr;
  if (alone)
    for (CombatUnit* u : d.combatUnits.Alive())
      if (u != d.player.get()) {
        d.Remove(*u);
        u->Destroy();
      }
  return d.player.get();
}

TEST(BotSteering, TheVillageDragRunsTheLeaderWhereItPointsAndLettingGoStopsHim) {
  GameTestContext ctx(Content());
  ctx.Enter(false);
  CanvasUI& d = ctx.director();
  ASSERT_TRUE(d.player);
  HudDriver hud(ctx.scene, *ctx.parts.canvas);
  VillagePadDriver pad(ctx.scene, hud, kVillagePadPointer);
  // East, north, south-west and a shallow south-south-east, changed while the pointer stays down.
  const Vec2 directions[] = {{1, 0}, {0, 1}, {-1, -1}, {0.3f, -1}};
  for (Vec2 direction : directions) {
    SCOPED_TRACE(testing::Message() << direction.x << "," << direction.y);
    pad.Steer(direction);
    ctx.Step();
    ASSERT_TRUE(d.IsDown);
    const Vec2 want = glm::normalize(direction);
    EXPECT_NEAR(d.eulerRotation.x, want.x, 1e-3f);
    EXPECT_NEAR(d.eulerRotation.z, want.y, 1e-3f);
    EXPECT_NEAR(d.eulerRotation.y, 0, 1e-6f);
    const Vec3 before = d.player->transform().position();
    ctx.Simulate(0.5f);
    const Vec2 ran = Ground(d.player->transform().position() - before);
    ASSERT_GT(glm::length(ran), 0.5f) << "the leader runs while the pad is held";
    EXPECT_GT(glm::dot(glm::normalize(ran), want), 0.9f) << "and runs the way the drag points";
  }
  pad.Steer(std::nullopt);
  ctx.Step();
  EXPECT_FALSE(d.IsDown);
  const Vec3 stopped = d.player->transform().position();
  ctx.Simulate(0.5f);
  EXPECT_LT(GroundDistance(stopped, d.player->transform().position()), 0.05f);
}

TEST(BotSteering, TheWarPadsGiveTheDeflectionAskedClampedAndLettingGoStops) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  CombatUnit* me = IntoTheWar(ctx, false);
  ASSERT_TRUE(me);
  HudDriver hud(ctx.scene, *ctx.parts.canvas);
  WarPadDriver move(ctx.scene, hud, kMovePadPointer, "imgPlayerMove", true);
  WarPadDriver turn(ctx.scene, hud, kTurnPadPointer, "imgPlayerRotate", false);
  struct Case {
    Vec2 walk, turn, wantWalk;
    float wantTurn;
  };
  const Case cases[] = {
      {{0.1f, 0.25f}, {-0.2f, 0}, {0.1f, 0.25f}, -0.2f},
      {{0, 0.05f}, {0.01f, 0}, {0, 0.05f}, 0.01f},          // small offsets, under the drag threshold
      {{1, -1}, {3, 0}, {0.25f, -0.25f}, 0.25f},            // beyond the pad: clamped as the knob is
  };
  for (const Case& c : cases) {
    move.Hold(c.walk);
    turn.Hold(c.turn);
    ctx.Step();
    EXPECT_NEAR(me->moveX, c.wantWalk.x, 2e-3f);
    EXPECT_NEAR(me->moveY, c.wantWalk.y, 2e-3f);
    EXPECT_NEAR(me->rotate, c.wantTurn, 2e-3f);
  }
  move.Hold(std::nullopt);
  turn.Hold(std::nullopt);
  ctx.Step();
  EXPECT_FALSE(d.isLeftMoveDown);
  EXPECT_FALSE(d.isRightRotateDown);
  EXPECT_EQ(me->moveY, 0.0f);
  EXPECT_EQ(me->rotate, 0.0f);
}

/// Frames with the bot at the controls.
struct Autoplay {
  GameTestContext ctx;
  AutoplayBot bot;
  std::vector<std::string> lines;
  explicit Autoplay(const GameTestOptions& o = Content())
      : ctx(o), bot(ctx.scene, ctx.director(), *ctx.parts.canvas) {
    bot.report = [this](const std::string& line) { lines.push_back(line); };
  }
  bool PlayUntil(const std::function<bool()>& done, float seconds) {
    for (int f = 0; f < int(seconds / test::kFrame); ++f) {
      if (done()) return true;
      bot.BeforeFrame();
      ctx.Step();
      bot.AfterFrame();
    }
    return done();
  }
  bool Said(const std::string& text) const {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST(AutoplayBot, FromANewGameItBuysWithItsGoldThenGoesToWar) {
  Autoplay a;
  CanvasUI& d = a.ctx.director();
  const int32_t gold = d.gameData.gold;
  ASSERT_TRUE(a.PlayUntil([&] { return !d.isCrowdMode; }, 60)) << "no war within a minute";
  const AutoplayStats& s = a.bot.stats();
  EXPECT_GE(s.soldiersBought + s.archersBought, 2) << "a new game's gold buys two followers at least";
  EXPECT_LT(d.gameData.gold, gold);
  EXPECT_TRUE(a.Said("Play: the village holds"));
  EXPECT_TRUE(a.Said("bought a soldier for"));
  EXPECT_TRUE(a.Said("war of level 1 begins"));
  EXPECT_GE(a.bot.Followers(), 2);
  EXPECT_TRUE(d.gameData.isCall) << "the bot takes its followers along";
}

TEST(AutoplayBot, InTheVillageTheLeaderFightsOffAGroupNearByAndPicksUpTheCoinsTheyDrop) {
  // A saved village: the leader alone, and two of the village's swordsmen a few steps off. Nobody but
  // the leader can beat them, and nobody else can take their coins.
  GameTestOptions o = Content();
  GameData save = test::VillageSave(1, 0, 0, test::kContentStart);
  for (int i = 0; i < 2; ++i)
    save.combatUnitDatas.push_back(test::Snapshot("foe-" + std::to_string(i), ERace::Human, EWarriorType::CrowdSword,
                                                  EPlayerType::Enemy, test::kContentStart + Vec3(3.5f, 0, 2.0f * i)));
  save.gold = 0;  // nothing to buy: the fight comes first
  o.save = save;
  Autoplay a(o);
  CanvasUI& d = a.ctx.director();
  auto foesLeft = [&d] {
    int n = 0;
    for (const UnitList::Entry& e : d.combatUnitsForCrowd.entries())
      if (const CombatUnit* u = e.unit.get(); u && u->alive() && u->playerType == EPlayerType::Enemy) ++n;
    return n;
  };
  ASSERT_TRUE(a.PlayUntil([&] { return !d.pnlMain->activeSelf(); }, 5)) << "Play was not pressed";
  ASSERT_EQ(foesLeft(), 2);
  ASSERT_TRUE(a.PlayUntil([&] { return foesLeft() == 0; }, 60)) << foesLeft() << " still stand";
  EXPECT_TRUE(d.isCrowdMode);
  EXPECT_EQ(a.bot.stats().villageKills, 2);
  EXPECT_EQ(a.bot.stats().villageDefeats, 0);
  EXPECT_TRUE(a.Said("of the village fell")) << "a line for the fallen";
  // Each falls with a coin of 15 gold or more; the leader walks over them.
  ASSERT_TRUE(a.PlayUntil([&] { return a.bot.stats().coinsPicked == 2; }, 30)) << a.bot.stats().coinsPicked;
  EXPECT_GE(d.gameData.gold, 2 * 15);
}

TEST(AutoplayBot, InWarItTurnsToTheNearestEnemyAndClosesIn) {
  Autoplay a(GameTestOptions{});
  CanvasUI& d = a.ctx.director();
  CombatUnit* me = IntoTheWar(a.ctx, true);
  ASSERT_TRUE(me);
  const Vec3 at = me->transform().position() + me->transform().right() * 8.0f;  // to his right
  CombatUnit& enemy = a.ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::Sword, at);
  test::Pin(enemy);
  enemy.energy = 1e6f;  // it stays the target
  auto away = [&] { return GroundDistance(me->transform().position(), at); };
  // He turns first and walks up facing him (the spin that follows in reach turns him round).
  ASSERT_TRUE(a.PlayUntil([&] { return away() < 4.0f; }, 6)) << "still " << away() << " away";
  EXPECT_LT(std::abs(TurnBetween(me->transform().forward(), at - me->transform().position())), 15.0f);
  ASSERT_TRUE(a.PlayUntil([&] { return away() < 2.0f; }, 3)) << "still " << away() << " away";
}

}  // namespace
}  // namespace hf
