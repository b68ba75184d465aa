// Whole wars, headless, from the War button to the result, with the scripted war player of
// ScriptedWarPlayer.h, who only uses the screen pads and the buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/GameTestContext.h"
#include "game/ScriptedWarPlayer.h"
#include "game/records/SaveFiles.h"
#include "game/director/PointMove.h"

namespace hf {
namespace {

using test::GameTestContext;
using test::ScriptedPlayer;

struct WarCase {
  int level;
  int swords, archers;
  bool content = false;  ///< on the content battlefield with the content templates
};

class WholeWar : public ::testing::TestWithParam<WarCase> {};

TEST_P(WholeWar, EndsInAWinOrALossWithTheRightGoldLevelAndSave) {
  const WarCase& c = GetParam();
  test::GameTestOptions o;
  o.seed = uint64_t(c.level) * 31 + 7;
  o.content = c.content;
  o.save = test::VillageSave(c.level, c.swords, c.archers, c.content ? test::kContentStart : test::kStandInStart);
  GameTestContext ctx(o);
  CanvasUI& d = ctx.director();
  d.searchMode = EOpponentSearch::Checked;  // the index is checked against the scan all war long
  const int goldBefore = o.save->gold;
  ctx.StartWar();
  std::vector<std::pair<std::string, Ref<CombatUnit>>> army;  // the war copies of the village followers
  for (const Ref<CombatUnit>& u : d.player->units) army.emplace_back(u->uniqId, u);
  ScriptedPlayer player(ctx);
  const auto over = [&] { return d.gameStatus == EGameStatus::WIN || d.gameStatus == EGameStatus::LOST; };
  for (int frame = 0; frame < 60 * 150 && !over(); ++frame) player.Play();
  ASSERT_TRUE(over()) << "the war did not end in 150 s";
  ::testing::Test::RecordProperty("result", d.gameStatus == EGameStatus::WIN ? "WIN" : "LOST");
  ::testing::Test::RecordProperty("seconds", int(ctx.scene.time()));
  EXPECT_EQ(d.searchMismatches(), 0u);

  GameData saved;
  ASSERT_EQ(SaveFiles::LoadFile(test::TestDataDir() / "zebv1.dat", saved).outcome, SaveFiles::ELoadOutcome::Loaded);
  if (d.gameStatus == EGameStatus::WIN) {
    EXPECT_EQ(d.gameData.warLevel, c.level + 1);
    EXPECT_EQ(d.gameData.gold, goldBefore + (c.level + 1) * 30);
    size_t enemies = 0;
    for (CombatUnit* u : d.combatUnits.Alive()) enemies += u->playerType == EPlayerType::Enemy;
    EXPECT_EQ(enemies, 0u);
  } else {
    EXPECT_EQ(d.gameData.warLevel, c.level);
    EXPECT_EQ(d.gameData.gold, goldBefore - c.level * 15);
    EXPECT_LE(d.player->energy, 0);
  }
  EXPECT_EQ(saved.warLevel, d.gameData.warLevel);
  EXPECT_EQ(saved.gold, d.gameData.gold);

  // The fallen of the player's army die in the village too; the survivors live on.
  std::set<std::string> fallen;
  for (const auto& [id, copy] : army)
    if (!copy || copy->energy <= 0) fallen.insert(id);
  ctx.Click(d.btOk);
  ctx.Step(2);
  EXPECT_EQ(d.gameStatus, EGameStatus::PLAYING);
  EXPECT_TRUE(d.isCrowdMode);
  ASSERT_EQ(d.player->units.size(), army.size());
  for (const auto& f : d.player->units) EXPECT_EQ(f->energy <= 0, fallen.count(f->uniqId) == 1) << f->uniqId;
  ::testing::Test::RecordProperty("villageLosses", int(fallen.size()));
}

INSTANTIATE_TEST_SUITE_P(Levels, WholeWar,
                         ::testing::Values(WarCase{1, 2, 1}, WarCase{5, 4, 2}, WarCase{12, 6, 4},
                                           WarCase{5, 4, 2, true}),
                         [](const auto& info) {
                           return "Level" + std::to_string(info.param.level) + (info.param.content ? "OnContent" : "");
                         });

}  // namespace
}  // namespace hf
