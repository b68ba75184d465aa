// Test context for the game: builds the game scene (HUD from content/ui/hud.json; a small code-made
// battlefield with a stand-in village and code templates, or the whole content world of content/game.json),
// steps it at a fixed frame time from a seed, and feeds pointer presses, button clicks and keys through
// the engine's input paths, like a player would. The game is entered as a player enters it: a save in
// the data folder when the game starts, Play, the war panel the king opens, War.
//
// Save files go to a temporary data folder of the test process; navigation meshes of the content world
// to a cache shared by the test processes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/director/CanvasUI.h"
#include "game/director/CapsuleWarrior.h"
#include "game/director/GameSceneBuilder.h"
#include "game/records/CombatUnitData.h"
#include "game/records/SaveFiles.h"
#include "game/units/CombatUnit.h"
#include "platform/anim/AnimationPlayer.h"
#include "platform/core/AppPaths.h"
#include "platform/core/Camera.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/CharacterMover.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"

namespace hf::test {

/// Frame time of every test step [s].
inline constexpr float kFrame = 1.0f / 60.0f;

/// A data folder for this test process, emptied of save files for each context.
inline std::filesystem::path TestDataDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = std::filesystem::temp_directory_path() /
                              ("hornfall-game-tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

/// Where the navigation meshes of the content world are cached, shared by every test process.
inline std::filesystem::path SharedNavCacheDir() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "hornfall-test-navcache";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);  // the cache writer keeps to folders that exist
  return dir;
}

struct GameTestOptions {
  uint64_t seed = 1;
  float battlefieldSize = 120;
  float introSeconds = 0.5f;
  int spawnColumns = 3;
  int spawnRows = 2;
  bool content = false;           ///< the whole game world of content/game.json instead of the code-made one
  std::optional<GameData> save;   ///< the game record in the data folder when the game starts
  bool keepSaves = false;         ///< start on the save files an earlier context left (a second start)
  GameServicesOptions services;   ///< the ad networks the game shows (by default none that fill)
};

/// Where the leader of the code-made stand-in village starts, and the content village's leader start.
inline constexpr Vec3 kStandInStart{46, 0, 74.3f};
inline constexpr Vec3 kContentStart{46, 1.841f, 74.3f};

/// A snapshot as the village save holds it.
inline CombatUnitData Snapshot(const std::string& id, ERace race, EWarriorType role, EPlayerType side, Vec3 at,
                               std::optional<std::string> leaderId = std::nullopt) {
  CombatUnitData u;
  u.uniqId = id;
  u.uniqLeaderId = std::move(leaderId);
  u.x = at.x, u.y = at.y, u.z = at.z;
  u.w = 1;
  u.race = race;
  u.warriorType = role;
  u.playerType = side;
  u.energy = 100;
  u.mana = 100;
  u.firstPosition = FirstPosition{at.x, at.y, at.z};
  return u;
}

/// A saved game at war level `level`: the village leader "P1" at `at` with `swords` soldiers and
/// `archers` archers in a block behind him (ids "sword-i", "archer-i").
inline GameData VillageSave(int level, int swords, int archers, Vec3 at = kStandInStart) {
  GameData g;
  g.warLevel = level;
  g.combatUnitDatas.push_back(Snapshot("P1", ERace::Elf, EWarriorType::CrowdPlayer, EPlayerType::Friend, at));
  for (int i = 0; i < swords + archers; ++i) {
    const bool archer = i >= swords;
    const Vec3 p = at + Vec3(-2.0f - float(i / 5) * 1.5f, 0, float(i % 5) * 1.5f - 3.0f);
    g.combatUnitDatas.push_back(Snapshot((archer ? "archer-" + std::to_string(i - swords) : "sword-" + std::to_string(i)),
                                         ERace::Elf, archer ? EWarriorType::CrowdArcher : EWarriorType::CrowdSword,
                                         EPlayerType::Friend, p, "P1"));
  }
  return g;
}

/// The game record the game last wrote to the test data folder (a default record when there is none).
inline GameData ReadSave() {
  GameData saved;
  (void)SaveFiles::LoadFile(TestDataDir() / "zebv1.dat", saved);
  return saved;
}

/// True for a version-4 UUID in canonical lower-case text: 8-4-4-4-12 hex digits, version 4, variant 10xx.
inline bool IsUuidV4(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = s[i];
    if (dash != (c == '-')) return false;
    if (!dash && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return s[14] == '4' && (s[19] == '8' || s[19] == '9' || s[19] == 'a' || s[19] == 'b');
}

/// Keeps a unit exactly where it is put: no navigation and (unless it must stay solid for arrows) no
/// character mover, so no gravity sweep either.
inline void Pin(CombatUnit& u, bool keepCollider = false) {
  if (auto* m = u.gameObject().GetComponent<CharacterMover>(); m && !keepCollider) m->enabled = false;
  if (auto* a = u.gameObject().GetComponent<NavAgent>()) a->enabled = false;
}

class GameTestContext {
 public:
  explicit GameTestContext(const GameTestOptions& o = {}) : scene(o.seed) {
    AppPaths::SetDataDirOverride(TestDataDir());
    if (!o.keepSaves) {
      std::filesystem::remove(TestDataDir() / "zebv1.dat");
      std::filesystem::remove(TestDataDir() / "ads.dat");
    }
    if (o.save) {
      const Status saved = SaveFiles::Save(*o.save);
      if (!saved) ADD_FAILURE() << saved.error();
    }
    GameSceneOptions options;
    options.hudLayout = ContentPath("ui/hud.json");
    options.propsFile = ContentPath("templates/props.json");
    options.battlefieldSize = o.battlefieldSize;
    options.battlefieldCorner = {-o.battlefieldSize / 2, 0, -o.battlefieldSize / 2};
    options.introSeconds = o.introSeconds;
    options.spawnColumns = o.spawnColumns;
    options.spawnRows = o.spawnRows;
    options.services = o.services;
    if (o.content) {
      options.gameFile = ContentPath("game.json");
      options.navCacheDir = SharedNavCacheDir();
    }
    Result<GameScene> built = BuildGameScene(scene, options);
    if (!built) {
      ADD_FAILURE() << built.error();
      return;
    }
    parts = built.value();
    Step();  // start steps: the director reads the (empty) saves and shows the main panel
  }

  Scene scene;
  GameScene parts;

  CanvasUI& director() { return *parts.director; }
  Input& input() { return *scene.GetService<Input>(); }
  EventSystem& events() { return *scene.GetService<EventSystem>(); }

  /// Runs `frames` frames of kFrame, the pending input first.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      events().DispatchInput();
      scene.Tick(kFrame);
    }
  }
  void Simulate(float seconds) { Step(int(seconds / kFrame + 0.5f)); }
  /// Steps until `done` holds or `seconds` pass; true if it held.
  bool RunUntil(const std::function<bool()>& done, float seconds) {
    const int frames = int(seconds / kFrame);
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  // ---- Input as the player gives it ----
  void PointerDown(int id, Vec2 at) { input().QueuePointer(EPointerPhase::Down, id, at); }
  void PointerMove(int id, Vec2 at) { input().QueuePointer(EPointerPhase::Move, id, at); }
  void PointerUp(int id, Vec2 at) { input().QueuePointer(EPointerPhase::Up, id, at); }
  /// Presses and releases a pointer on the button's centre, one frame each.
  void Click(const Ref<UiButton>& button) {
    ASSERT_TRUE(button) << "no such button";
    const RectTransform* rect = button->gameObject().GetComponent<RectTransform>();
    ASSERT_NE(rect, nullptr);
    const Vec2 at = rect->screenPosition();
    PointerDown(7, at);
    Step();
    PointerUp(7, at);
    Step();
  }
  void Key(EKey key, bool down) { input().SetKey(key, down); }

  // ---- Entering the game as the player does ----
  /// Play on the main panel.
  void Play() { Click(director().btPlay); }
  /// Runs the village until the war and buy panels open again after Play.
  void WaitOutPlay() {
    ASSERT_TRUE(RunUntil([this] { return !director().firstPlayTime; }, kFirstPlaySeconds + 1)) << "Play's pause never ended";
  }
  /// From the main panel to the war's intro: Play, the war panel the king opens, War.
  void StartWar() {
    CanvasUI& d = director();
    if (d.pnlMain->activeSelf()) Play();
    WaitOutPlay();
    d.ShowPnlWar();
    ASSERT_TRUE(d.pnlWar->activeSelf()) << "the war panel did not open";
    Click(d.btWar);
    ASSERT_FALSE(d.isCrowdMode) << "War did not start the war";
  }
  /// A running game: the village after Play's pause, or (war) an empty battlefield after the war's
  /// intro: the war's own units are taken off the field, the director hears of each as of a unit that
  /// leaves, so the test places its own.
  void Enter(bool war) {
    if (!war) {
      if (!director().pnlMain->activeSelf()) return;  // the game runs already
      Play();
      WaitOutPlay();
      return;
    }
    StartWar();
    CanvasUI& d = director();
    ASSERT_TRUE(RunUntil([&d] { return d.gameStatus == EGameStatus::PLAYING; }, 60)) << "the intro never ended";
    // The war camera rides on the player's warrior: it stays on the field, as it does when he falls.
    if (Camera* cam = d.warCamera.get()) cam->transform().SetParent(nullptr, true);
    for (CombatUnit* u : d.combatUnits.Alive()) {
      d.Remove(*u);
      u->Destroy();
    }
    Step();
  }

  /// The village leader Play made, with `swords` soldiers and `archers` archers bought on the buy panel a
  /// commander opens (the game is entered first when the main panel is up). The purchases need their gold.
  CombatUnit& Recruit(int swords, int archers) {
    CanvasUI& d = director();
    if (d.pnlMain->activeSelf()) Enter(false);
    d.ShowPnlBuySoldier();
    if (!d.pnlBuySoldier->activeSelf()) ADD_FAILURE() << "the buy panel did not open";
    const size_t before = d.player->units.size();
    for (int i = 0; i < swords; ++i) Click(d.btBuySoldier);
    for (int i = 0; i < archers; ++i) Click(d.btBuyArcher);
    Click(d.btCloseBuySoldier);
    if (d.player->units.size() != before + size_t(swords + archers)) ADD_FAILURE() << "a purchase failed";
    return *d.player;
  }
  /// Puts a village unit (and its home) at `at`, facing `yaw` degrees: a test's stage, not a move.
  static void Place(CombatUnit& u, Vec3 at, float yaw = 0) {
    u.transform().SetPositionAndRotation(at, AngleAxis(yaw, kUp));
    if (u.firstPosition) u.firstPosition = at;
    if (u.firstQuaternion) u.firstQuaternion = AngleAxis(yaw, kUp);
  }

  /// The village leader Play made (see Recruit), moved with the village camera to the origin facing `yaw`,
  /// his followers in a row behind him (soldiers 3 back, archers 5 back): a small stage for unit tests.
  CombatUnit& MakeVillagePlayer(int swords, int archers, float yaw = 0) {
    CombatUnit& leader = Recruit(swords, archers);
    Place(leader, Vec3(0), yaw);
    for (size_t i = 0; i < leader.units.size(); ++i) {
      CombatUnit& f = *leader.units[i].get();
      Place(f, Vec3(float(i), 0, f.warriorType == EWarriorType::CrowdArcher ? -5.0f : -3.0f), yaw);
    }
    leader.SetCam();
    return leader;
  }

  /// A unit of template `tpl` appended to the war list at `position`, facing `yaw` degrees.
  CombatUnit& Spawn(const Ref<CombatUnit>& tpl, EPlayerType side, EWarriorType role, Vec3 position,
                    float yaw = 0, UnitList* list = nullptr) {
    GameObject& obj = scene.Instantiate(tpl->gameObject());
    CombatUnit& u = *obj.GetComponent<CombatUnit>();
    u.playerType = side;
    u.warriorType = role;
    u.uniqId = scene.random().Uuid();
    u.parentPrefabUnit = tpl;
    obj.transform.SetPositionAndRotation(position, AngleAxis(yaw, kUp));
    obj.SetActive(true);
    (list ? *list : director().combatUnits).push_back(u);
    return u;
  }

  bool Playing(const CombatUnit& u, const std::string& clip) const {
    const AnimationPlayer* a = u.anim.get();
    return a && a->IsPlaying(clip);
  }
};

/// Starts the war of level 1 as the player does (a village leader with one follower, the war panel, War)
/// and runs the intro; returns the enemy's leader, standing still where the war put him, or null.
inline CombatUnit* StartWarAndTakeTheEnemyLeader(GameTestContext& ctx) {
  CanvasUI& d = ctx.director();
  ctx.Recruit(1, 0);
  ctx.Step();
  d.ShowPnlWar();
  ctx.Click(d.btWar);
  EXPECT_TRUE(ctx.RunUntil([&] { return d.gameStatus == EGameStatus::PLAYING; }, 3.0f));
  CombatUnit* leader = nullptr;
  for (CombatUnit* u : d.combatUnits.Alive())
    if (u->playerType == EPlayerType::Enemy && u->warriorType == EWarriorType::Leader) leader = u;
  if (leader) Pin(*leader);
  return leader;
}

}  // namespace hf::test
