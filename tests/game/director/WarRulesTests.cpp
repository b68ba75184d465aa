// The war's rules: the intro, the 2 s enemy count, the win and the loss with their gold, the loss that
// beats a late win, the save at the result, and OK back to the village.
#include <gtest/gtest.h>

#include "game/GameTestContext.h"
#include "game/records/SaveFiles.h"
#include "platform/anim/CameraAnimator.h"
#include "platform/core/Camera.h"
#include "platform/ui/UiText.h"
#include "TestNames.h"

namespace hf {
namespace {

using test::GameTestContext;

/// A saved game at `level` with `gold`: the village leader with two soldiers and an archer.
test::GameTestOptions Saved(int level, int gold = 300) {
  test::GameTestOptions o;
  o.save = test::VillageSave(level, 2, 1);
  o.save->gold = gold;
  return o;
}

// Hits only units listed in combatUnits, the war's own list, so it needs a running war. The bodies
// stay counted as enemies for a while, which is why no win follows in the same frame.
void KillEnemies(CanvasUI& d) {
  for (CombatUnit* u : d.combatUnits.Alive())
    if (u->playerType == EPlayerType::Enemy) u->Damage(1e6f);
}

// The load outcome is dropped, so a save that failed to load shows up only through the values the
// caller compares.
GameData SavedRecord() {
  GameData saved;
  (void)SaveFiles::LoadFile(test::TestDataDir() / "zebv1.dat", saved);
  return saved;
}

TEST(WarRules, TheIntroRunsPausedThenTheWarCameraTakesOver) {
  GameTestContext ctx(Saved(1));
  ctx.StartWar();
  CanvasUI& d = ctx.director();
  EXPECT_EQ(d.gameStatus, EGameStatus::PAUSE);
  EXPECT_TRUE(d.cameraAnim1->gameObject().activeSelf());
  EXPECT_FALSE(d.warCamera->enabled);
  EXPECT_FALSE(d.crowdCamera->enabled);
  EXPECT_FALSE(d.village->activeSelf());
  EXPECT_TRUE(d.pnlGame->activeSelf());
  // During a war the leader exists twice: player is the war copy on the battlefield, playerCrowd
  // the unit that stays behind in the village.
  CombatUnit& p = *d.player;
  EXPECT_EQ(p.warriorType, EWarriorType::Player);
  EXPECT_EQ(d.playerCrowd->warriorType, EWarriorType::CrowdPlayer);
  EXPECT_EQ(p.units.size(), 3u);
  const Vec3 at = p.transform().position();
  ASSERT_TRUE(ctx.RunUntil([&] { return d.gameStatus == EGameStatus::PLAYING; }, 2.0f));
  EXPECT_TRUE(d.warCamera->enabled);
  EXPECT_FALSE(d.cameraAnim1->gameObject().activeSelf());
  EXPECT_LT(Distance(p.transform().position(), at), 0.3f) << "nobody walked during the intro";
  // The village was saved as the war started: the leader, his three followers and the king.
  EXPECT_EQ(SavedRecord().combatUnitDatas.size(), 5u);
}

TEST(WarRules, AWonWarAtLevelOnePaysSixtyAndRaisesTheLevelAtTheFirstCountAfterTheBodiesAreGone) {
  GameTestContext ctx(Saved(1));
  ctx.StartWar();
  CanvasUI& d = ctx.director();
  ASSERT_TRUE(ctx.RunUntil([&] { return d.gameStatus == EGameStatus::PLAYING; }, 2.0f));
  KillEnemies(d);
  const float killedAt = ctx.scene.time();
  ASSERT_TRUE(ctx.RunUntil([&] { return d.gameStatus == EGameStatus::WIN; }, 10.0f));
  // The bodies go about 5 s after the kill and the enemies are counted every 2 s. The first count
  // that finds none therefore comes between 5 and 7 s, and 0.2 s is left for frame steps.
  EXPECT_GE(ctx.scene.time() - killedAt, 5.0f);
  EXPECT_LE(ctx.scene.time() - killedAt, 7.2f);
  EXPECT_EQ(d.gameData.warLevel, 2);
  // The reward is 30 gold times the level just reached: 2 * 30 = 60, and 300 + 60 = 360.
  EXPECT_EQ(d.gameData.gold, 360);
  EXPECT_EQ(d.lblWinGold->text, "+ 60 Gold");
  EXPECT_EQ(d.lblResult->text, "WIN");
  EXPECT_EQ(d.lblResult->colour, (Colour{0, 0, 1, 1}));
  EXPECT_EQ(d.lblGoldCrowd->text, "360");
  EXPECT_TRUE(d.pnlResult->activeSelf());
  const GameData saved = SavedRecord();
  EXPECT_EQ(saved.warLevel, 2);
  EXPECT_EQ(saved.gold, 360);
}

// The loss is 15 gold times the level and stops at no floor: at level 4 it is 60, so 10 gold
// becomes -50.
struct LossCase {
  int level;
  int goldBefore;
  int goldAfter;
  const char* label;
};

class Loss : public ::testing::TestWithParam<LossCase> {};

TEST_P(Loss, ALostWarCostsFifteenGoldPerLevelEvenBelowZero) {
  const LossCase& c = GetParam();
  GameTestContext ctx(Saved(c.level, c.goldBefore));
  ctx.StartWar();
  CanvasUI& d = ctx.director();
  ASSERT_TRUE(ctx.RunUntil([&] { return d.gameStatus == EGameStatus::PLAYING; }, 2.0f));
  d.player->Damage(1e6f);
  // One second is shorter than the period of the enemy count, so a loss that waited for a count
  // could miss this limit.
  ASSERT_TRUE(ctx.RunUntil([&] { return d.gameStatus == EGameStatus::LOST; }, 1.0f));
  EXPECT_EQ(d.gameData.gold, c.goldAfter);
  EXPECT_EQ(d.gameData.warLevel, c.level);
  EXPECT_EQ(d.lblWinGold->text, c.label);
  EXPECT_EQ(d.lblResult->text, "LOST");
  EXPECT_EQ(d.lblResult->colour, (Colour{1, 0, 0, 1}));
  EXPECT_EQ(SavedRecord().gold, c.goldAfter);
}

INSTANTIATE_TEST_SUITE_P(Levels, Loss,
                         ::testing::Values(LossCase{1, 300, 285, "- 15 Gold"}, LossCase{4, 300, 240, "- 60 Gold"},
                                           LossCase{4, 10, -50, "- 60 Gold"}),
                         [](const auto& info) {
                           // Two cases share level 4, so the gold goes into the name to keep it
                           // unique. The gold before the war is never negative here, which keeps a
                           // minus sign, not allowed in a test name, out of it.
                           return "Level" + std::to_string(info.param.level) + "From" + std::to_string(info.param.goldBefore) + "Gold";
                         });

TEST(WarRules, ThePlayerFallingAfterTheLastEnemyButBeforeTheCountLosesTheWar) {
  GameTestContext ctx(Saved(1));
  ctx.StartWar();
  CanvasUI& d = ctx.director();
  ASSERT_TRUE(ctx.RunUntil([&] { return d.gameStatus == EGameStatus::PLAYING; }, 2.0f));
  KillEnemies(d);
  ctx.Simulate(4.0f);  // the bodies still lie there, so the counts find enemies
  EXPECT_EQ(d.gameStatus, EGameStatus::PLAYING);
  d.player->Damage(1e6f);
  // Now 10 s have passed since the kill, well beyond the 7.2 s by which a win would have come, so
  // a win replacing the loss would be seen.
  ctx.Simulate(6.0f);
  EXPECT_EQ(d.gameStatus, EGameStatus::LOST);
  EXPECT_EQ(d.gameData.warLevel, 1);
  EXPECT_EQ(d.gameData.gold, 285);
}

TEST(WarRules, OkAfterTheWarDestroysItsUnitsAndCarriesTheFallenBackToTheVillage) {
  GameTestContext ctx(Saved(1));
  ctx.StartWar();
  CanvasUI& d = ctx.director();
  CombatUnit& villageLeader = *d.playerCrowd;
  ASSERT_TRUE(ctx.RunUntil([&] { return d.gameStatus == EGameStatus::PLAYING; }, 2.0f));
  // The war copy carries the uniqId of the village follower it was made from. That id is how a
  // death on the battlefield finds its way back.
  CombatUnit& fallenCopy = *d.player->units[0];
  const std::string fallenId = fallenCopy.uniqId;
  fallenCopy.Damage(1e6f);
  ctx.Step();
  // The village follower is only marked with this damage while the war lasts; it takes effect once
  // the village runs again.
  EXPECT_FLOAT_EQ(villageLeader.units[0]->damage, 100000) << "the village follower with the same id is doomed";
  EXPECT_EQ(villageLeader.units[0]->uniqId, fallenId);
  KillEnemies(d);
  ASSERT_TRUE(ctx.RunUntil([&] { return d.gameStatus == EGameStatus::WIN; }, 10.0f));
  // The references are taken before the click because the list is empty afterwards. They turn
  // false when their objects are destroyed.
  std::vector<ObjectRef> warUnits;
  for (CombatUnit* u : d.combatUnits.Alive()) warUnits.push_back(u->gameObject());
  ctx.Click(d.btOk);
  EXPECT_EQ(d.gameStatus, EGameStatus::PLAYING);
  EXPECT_TRUE(d.isCrowdMode);
  EXPECT_TRUE(d.fromWar);
  EXPECT_EQ(d.player.get(), &villageLeader);
  EXPECT_TRUE(d.combatUnits.empty());
  for (const ObjectRef& o : warUnits) EXPECT_FALSE(o);
  EXPECT_TRUE(d.village->activeSelf());
  EXPECT_FALSE(d.pnlResult->activeSelf());
  EXPECT_TRUE(d.crowdCamera->enabled);
  EXPECT_FALSE(d.warCamera->enabled);
  EXPECT_EQ(d.warCamera->transform().parent(), nullptr);
  ctx.Step(2);
  // The dead follower may still be listed with no energy or may have left the list already; both
  // count as dead.
  EXPECT_LE(villageLeader.units.empty() ? 0.0f : villageLeader.units[0]->energy, 0.0f)
      << "the doomed follower dies in its first village frame";
  // This call uses up fromWar instead of opening the panel, so the next call opens it.
  d.ShowPnlWar();
  EXPECT_FALSE(d.pnlWar->activeSelf()) << "the first request after a war is swallowed";
  EXPECT_FALSE(d.fromWar);
  d.ShowPnlWar();
  EXPECT_TRUE(d.pnlWar->activeSelf());
}

}  // namespace
}  // namespace hf
