// The whole game as a player plays it, in the content world, through the HUD's buttons, the village pad
// and the war pads only: Play, walk to a commander and buy two soldiers, call them, fetch the second
// helmet, walk to the king, War, fight it out, OK, and quit; then a new start on the same data folder
// finds the village as it was left.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "game/GameTestContext.h"
#include "game/ScriptedMoves.h"
#include "game/ScriptedWarPlayer.h"
#include "platform/ui/UiText.h"

namespace hf {
namespace {

using test::GameTestContext;

/// Where the player's thumb holds the village pad: the right half of the screen.
constexpr Vec2 kThumb{1500, 500};
constexpr int kThumbId = 3;

using test::FlatDistance;

/// Holds the village pad and drags it along the way to `target` every frame until `done` holds or
/// `seconds` pass; then lets go. True if `done` held.
bool WalkTo(GameTestContext& ctx, Vec3 target, const std::function<bool()>& done, float seconds) {
  test::VillageWay way(ctx.scene, ctx.director(), target);
  const Vec2 begin = kThumb + Vec2(20, 0);  // past the drag threshold: the drag starts here
  ctx.PointerDown(kThumbId, kThumb);
  ctx.Step();
  ctx.PointerMove(kThumbId, begin);
  ctx.Step();
  const bool reached = ctx.RunUntil(
      [&] {
        if (done()) return true;
        if (const std::optional<Vec2> to = way.Next()) ctx.PointerMove(kThumbId, begin + *to * 60.0f);
        return false;
      },
      seconds);
  ctx.PointerUp(kThumbId, begin);
  ctx.Step();
  return reached;
}

/// What a player sees of one village unit.
struct Seen {
  EWarriorType role;
  EPlayerType side;
  Vec3 position;
  std::string leader;
};

std::map<std::string, Seen> VillageAsSeen(const CanvasUI& d) {
  std::map<std::string, Seen> out;
  for (const CombatUnit* u : d.combatUnitsForCrowd.Alive())
    if (u->energy > 0) out[u->uniqId] = Seen{u->warriorType, u->playerType, u->transform().position(), u->UniqLeaderId().value_or("")};
  return out;
}

TEST(Story, FromTheMainPanelThroughAWarAndBackToTheSameVillageAfterARestart) {
  test::GameTestOptions o;
  o.content = true;
  o.seed = 5;
  std::map<std::string, Seen> village;
  GameData record;
  {
    GameTestContext ctx(o);
    CanvasUI& d = ctx.director();
    ASSERT_TRUE(d.pnlMain->activeSelf());

    // Play: the village and its people; the panels wait two seconds.
    ctx.Play();
    ASSERT_TRUE(d.player);
    ASSERT_TRUE(d.village->activeSelf());
    EXPECT_EQ(d.lblGoldCrowd->text, std::to_string(d.gameData.gold));
    ctx.WaitOutPlay();

    // To the commander's trigger; his panel sells two soldiers.
    GameObject* commander = ctx.scene.Find("missionCommander");
    ASSERT_NE(commander, nullptr);
    ASSERT_TRUE(WalkTo(ctx, commander->transform.position(), [&] { return d.pnlBuySoldier->activeSelf(); }, 15))
        << "the commander never opened his panel";
    const int32_t gold = d.gameData.gold;
    ctx.Click(d.btBuySoldier);
    ctx.Click(d.btBuySoldier);
    EXPECT_EQ(d.gameData.gold, gold - 2 * kSoldierPrice);
    EXPECT_EQ(d.lblGoldCrowdBuyPanel->text, std::to_string(d.gameData.gold));
    ASSERT_EQ(d.player->units.size(), 2u);
    EXPECT_EQ(test::ReadSave().combatUnitDatas.size(), d.combatUnitsForCrowd.Alive().size()) << "each purchase saves";
    ctx.Click(d.btCloseBuySoldier);
    EXPECT_FALSE(d.pnlBuySoldier->activeSelf());

    // The followers follow from now on; the call mode is saved at once.
    ctx.Click(d.btCallCL);
    EXPECT_TRUE(d.player->isCall);
    EXPECT_EQ(d.btCallCL->caption()->text, "Wait");
    EXPECT_TRUE(test::ReadSave().isCall);

    // The second helmet, lying at its marker.
    ASSERT_FALSE(d.gameData.isHelmet2);
    const Vec3 helmet = d.capsuleColliderHelmet2->transform.position();
    ASSERT_TRUE(WalkTo(ctx, helmet, [&] { return d.gameData.isHelmet2; }, 20)) << "the helmet was never taken";
    EXPECT_TRUE(d.player->head2->activeSelf());
    EXPECT_TRUE(test::ReadSave().isHelmet2) << "the won helmet is saved at once";

    // To the king: his trigger opens the war panel at level 1; War.
    GameObject* king = ctx.scene.Find("missionKing");
    ASSERT_NE(king, nullptr);
    ASSERT_TRUE(WalkTo(ctx, king->transform.position(), [&] { return d.pnlWar->activeSelf(); }, 25))
        << "the king never opened the war panel";
    EXPECT_EQ(d.lblWarLevel->text, "Level 1");
    const Ref<CombatUnit> villageLeader = d.player;
    ctx.Click(d.btWar);
    ASSERT_FALSE(d.isCrowdMode);
    EXPECT_FALSE(d.village->activeSelf());
    EXPECT_TRUE(d.player->head2->activeSelf()) << "the war warrior wears the won helmet";

    // The war, fought with the pads and buttons only.
    test::ScriptedPlayer fighter(ctx);
    const auto over = [&] { return d.gameStatus == EGameStatus::WIN || d.gameStatus == EGameStatus::LOST; };
    for (int frame = 0; frame < 60 * 150 && !over(); ++frame) fighter.Play();
    ASSERT_EQ(d.gameStatus, EGameStatus::WIN) << "the war was not won";
    EXPECT_EQ(d.gameData.warLevel, 2);
    EXPECT_EQ(test::ReadSave().warLevel, 2) << "a won war is saved";

    // OK: back in the village with the same leader; the king's next touch is swallowed once.
    ctx.Click(d.btOk);
    ASSERT_TRUE(d.isCrowdMode);
    EXPECT_EQ(d.gameStatus, EGameStatus::PLAYING);
    EXPECT_EQ(d.player.get(), villageLeader.get());
    EXPECT_TRUE(d.village->activeSelf());
    EXPECT_FALSE(d.pnlWar->activeSelf()) << "back at the king's steps: the first request after a war is swallowed";
    ctx.Simulate(1);

    // Quit: the village is snapshotted and saved.
    d.OnApplicationQuit();
    village = VillageAsSeen(d);
    record = d.gameData;
    ASSERT_GE(village.size(), 4u);
  }

  // A new start on the same data folder, and Play.
  o.keepSaves = true;
  GameTestContext again(o);
  CanvasUI& d = again.director();
  // Every second start shows the loading cover over the main panel until an ad loads or 10 s pass.
  ASSERT_TRUE(again.RunUntil([&] { return !d.pnlLoading->activeSelf(); }, 11));
  again.Play();
  ASSERT_TRUE(d.player);
  EXPECT_EQ(d.gameData.gold, record.gold);
  EXPECT_EQ(d.lblGoldCrowd->text, std::to_string(record.gold));
  EXPECT_EQ(d.gameData.warLevel, 2);
  EXPECT_TRUE(d.gameData.isHelmet2);
  EXPECT_TRUE(d.player->head2->activeSelf());
  EXPECT_TRUE(d.player->isCall);
  EXPECT_EQ(d.btCallCL->caption()->text, "Wait");
  EXPECT_EQ(d.player->energy, kRestoredPlayerEnergy);
  const std::map<std::string, Seen> now = VillageAsSeen(d);
  ASSERT_EQ(now.size(), village.size());
  for (const auto& [id, was] : village) {
    SCOPED_TRACE(id);
    const auto it = now.find(id);
    ASSERT_NE(it, now.end()) << "missing after the restart";
    EXPECT_EQ(it->second.role, was.role);
    EXPECT_EQ(it->second.side, was.side);
    EXPECT_EQ(it->second.leader, was.leader);
    // Play's own frame lets a walking follower take one step.
    EXPECT_LT(FlatDistance(it->second.position, was.position), 0.1f);
  }
  size_t followers = 0;
  for (const auto& [id, seen] : now) followers += seen.leader == d.player->uniqId;
  EXPECT_EQ(followers, d.player->units.size()) << "the followers are the leader's again";
}

}  // namespace
}  // namespace hf
