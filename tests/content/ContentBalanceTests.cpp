// The balance of the content's unit templates, in whole wars of the game's own units on the content
// battlefield: a new player wins level 1 with his first followers, and the tens need an army.
//
// The player is scripted as a careful human would play: he steps back behind his army at the start,
// spins (the paid button) when an enemy is within reach, backs away when hurt or out of mana, runs
// down archers that would otherwise shoot him from afar, and at last hunts the stragglers. content/README.md ("Balance") lists what the
// same script measured over more levels and seeds.
#include <gtest/gtest.h>

#include <optional>

#include "ContentFixture.h"
#include "game/records/SaveFiles.h"
#include "platform/ui/EventSystem.h"

namespace hf::test {
namespace {

constexpr float kStep = 1.0f / 30.0f;   ///< frame time of the wars [s]
constexpr float kWarLimit = 240.0f;     ///< a war still undecided after this long counts as not won [s]

struct WarResult {
  EGameStatus status = EGameStatus::PAUSE;
  float seconds = 0;
};

/// Presses `button` where it shows on the screen, one frame down and one frame up.
void Click(Scene& scene, const UiButton* button) {
  const RectTransform* rect = button ? button->gameObject().GetComponent<RectTransform>() : nullptr;
  ASSERT_NE(rect, nullptr) << "no such button";
  Input& input = *scene.GetService<Input>();
  EventSystem& events = *scene.GetService<EventSystem>();
  for (const EPointerPhase phase : {EPointerPhase::Down, EPointerPhase::Up}) {
    input.QueuePointer(phase, 1, rect->screenPosition());
    events.DispatchInput();
    scene.Tick(kStep);
  }
}

/// One war at `level` with `soldiers` bought elf soldiers, on the content battlefield, seeded. The game is
/// entered as a player enters it: a saved game at `level` with the gold for the soldiers, Play, the buy
/// panel a commander opens, the war panel the king opens, War.
WarResult ScriptedWar(uint64_t seed, int level, int soldiers) {
  Scene scene(seed);
  AppPaths::SetDataDirOverride(TestDataDir());
  GameData saved;
  saved.warLevel = level;
  saved.gold = soldiers * kSoldierPrice;
  if (Status s = SaveFiles::Save(saved); !s) {
    ADD_FAILURE() << s.error();
    return {};
  }
  std::filesystem::remove(TestDataDir() / "ads.dat");  // a first start: no loading cover over the main panel
  GameSceneOptions options;
  options.hudLayout = ContentFile("ui/hud.json");
  options.gameFile = ContentFile("game.json");
  options.navCacheDir = TestDataDir();
  Result<GameScene> built = BuildGameScene(scene, options);
  if (!built) {
    ADD_FAILURE() << built.error();
    return {};
  }
  CanvasUI& d = *built.value().director;
  scene.Tick(kStep);  // start steps: the save is read, the main panel shows

  Click(scene, d.btPlay.get());
  for (int i = 0; i < 200 && d.firstPlayTime; ++i) scene.Tick(kStep);
  d.ShowPnlBuySoldier();
  for (int i = 0; i < soldiers; ++i) Click(scene, d.btBuySoldier.get());
  Click(scene, d.btCloseBuySoldier.get());
  if (!d.player || d.player->units.size() != size_t(soldiers)) {
    ADD_FAILURE() << "the leader did not get the soldiers he bought";
    return {};
  }
  d.ShowPnlWar();
  Click(scene, d.btWar.get());
  if (d.isCrowdMode) {
    ADD_FAILURE() << "War did not start the war";
    return {};
  }

  WarResult result;
  float playing = 0;  // seconds since the intro ended
  while (result.seconds < kWarLimit) {
    CombatUnit* p = d.player.get();
    if (p && d.gameStatus == EGameStatus::PLAYING && p->energy > 0) {
      playing += kStep;
      CombatUnit* nearest = nullptr;
      float distance = 1e9f;
      for (size_t i = 0; i < d.combatUnits.size(); ++i) {
        CombatUnit* u = d.combatUnits[i];
        if (!u || u->playerType != EPlayerType::Enemy || u->energy <= 0) continue;
        const float dd = Distance(u->transform().position(), p->transform().position());
        if (dd < distance) {
          distance = dd;
          nearest = u;
        }
      }
      p->moveY = 0;
      if (nearest) {
        Vec3 to = nearest->transform().position() - p->transform().position();
        to.y = 0;
        if (glm::length(to) > 0.01f) p->transform().SetRotation(LookRotation(to));
        const bool fresh = p->energy >= 35 && p->mana >= 10;
        if (playing < 2.5f && distance > 10) {
          p->moveY = -0.25f;  // behind the army first
        } else if (distance < 2 && fresh) {
          d.OnClickAtk();
        } else if (distance < 4.5f && !fresh) {
          p->moveY = -0.25f;  // away while hurt or out of mana
        } else if (distance < 3 || (nearest->warriorType == EWarriorType::Archer && p->energy >= 35)) {
          p->moveY = 0.2f;
        } else if (distance > 12 && fresh && playing > 20) {
          p->moveY = 0.2f;  // hunt down the last ones, who stand and wait once their leader is gone
        }
      }
    }
    scene.Tick(kStep);
    result.seconds += kStep;
    if (d.gameStatus == EGameStatus::WIN || d.gameStatus == EGameStatus::LOST) break;
  }
  result.status = d.gameStatus;
  return result;
}

TEST(ContentBalance, ANewPlayerWinsLevelOneWithHisFirstFollowers) {
  // A new game's 300 gold buy three soldiers; two are enough.
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    const WarResult war = ScriptedWar(seed, 1, 2);
    EXPECT_EQ(war.status, EGameStatus::WIN) << "seed " << seed << " after " << war.seconds << " s";
  }
}

TEST(ContentBalance, TheTensNeedAnArmy) {
  // Level 10 brings three undead squads of eleven against two allied ones: a handful of soldiers,
  // enough for the first levels, loses.
  for (uint64_t seed = 1; seed <= 2; ++seed) {
    const WarResult war = ScriptedWar(seed, 10, 4);
    EXPECT_EQ(war.status, EGameStatus::LOST) << "seed " << seed << " after " << war.seconds << " s";
  }
}

}  // namespace
}  // namespace hf::test
