// Whole wars, headless, from the War button to the result, with a scripted player who only uses the
// screen pads and the buttons: he turns toward the nearest enemy with the right pad, walks at it with
// the left pad, calls his followers and spins when an enemy is close.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/GameTestContext.h"
#include "game/records/SaveFiles.h"
#include "game/director/PointMove.h"

namespace hf {
namespace {

using test::GameTestContext;

class ScriptedPlayer {
 public:
  explicit ScriptedPlayer(GameTestContext& ctx) : mCtx(ctx) {}

  /// One decision, then one frame.
  void Play() {
    CanvasUI& d = mCtx.director();
    CombatUnit* me = d.player.get();
    if (!me || me->energy <= 0 || d.gameStatus != EGameStatus::PLAYING) {
      Release();
      mCtx.Step();
      return;
    }
    if (!mCalled) {
      mCtx.Click(d.btCall);  // followers follow
      mCalled = true;
      return;
    }
    const auto target = d.FindTargetOpponent(*me, false);
    const auto chief = target ? target : d.FindTargetOpponent(*me, true);
    if (!chief) {
      Release();
      mCtx.Step();
      return;
    }
    const Vec3 to = chief->combatUnit->transform().position() - me->transform().position();
    const Vec3 f = me->transform().forward();
    const float angle = std::atan2(f.x * to.z - f.z * to.x, f.x * to.x + f.z * to.z) * kRadToDeg;  // + is left
    Steer(-angle);
    const bool close = chief->distance < 2.0f;
    Walk(!close);
    if (close && me->mana >= 10 && ++mSpinWait > 20) {
      // The walking thumb lets go of its pad, so the buttons on its side show, and spins.
      mSpinWait = 0;
      mCtx.Click(d.btAtkL);
      return;
    }
    mCtx.Step();
  }

 private:
  static constexpr int kMovePointer = 1, kTurnPointer = 2;

  /// Holds the right pad deflected toward `rightDegrees`.
  void Steer(float rightDegrees) {
    const Vec2 home(mCtx.director().imgPlayerRotate->firstPosition);
    if (std::abs(rightDegrees) < 8) {
      if (mTurning) mCtx.PointerUp(kTurnPointer, home);
      mTurning = false;
      return;
    }
    if (mTurning && !mCtx.director().isRightRotateDown) mCtx.PointerUp(kTurnPointer, home);  // let go by another press
    if (!mTurning || !mCtx.director().isRightRotateDown) mCtx.PointerDown(kTurnPointer, home);
    mTurning = true;
    mCtx.PointerMove(kTurnPointer, home + Vec2(rightDegrees > 0 ? 160.0f : -160.0f, 0));
  }

  /// Holds the left pad pushed forward.
  void Walk(bool on) {
    const Vec2 home(mCtx.director().imgPlayerMove->firstPosition);
    if (!on) {
      if (mWalking) mCtx.PointerUp(kMovePointer, home);
      mWalking = false;
      return;
    }
    if (mWalking && !mCtx.director().isLeftMoveDown) mCtx.PointerUp(kMovePointer, home);
    if (!mWalking || !mCtx.director().isLeftMoveDown) mCtx.PointerDown(kMovePointer, home);
    mWalking = true;
    mCtx.PointerMove(kMovePointer, home + Vec2(0, 200));
  }

  void Release() {
    Steer(0);
    Walk(false);
  }

  GameTestContext& mCtx;
  bool mTurning = false, mWalking = false, mCalled = false;
  int mSpinWait = 0;
};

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
