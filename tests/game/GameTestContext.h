// Test context for the game: builds the game scene in code (HUD from content/ui/hud.json, a flat
// battlefield, the unit templates, the director), steps it at a fixed frame time from a seed, and feeds
// pointer presses, button clicks and keys through the engine's input paths, like a player would.
//
// Save files and the navigation mesh cache go to a temporary data folder of the test process.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/director/CanvasUI.h"
#include "game/director/CapsuleWarrior.h"
#include "game/director/GameSceneBuilder.h"
#include "game/units/CombatUnit.h"
#include "platform/anim/AnimationPlayer.h"
#include "platform/core/AppPaths.h"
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

struct GameTestOptions {
  uint64_t seed = 1;
  float battlefieldSize = 120;
  float introSeconds = 0.5f;
  int spawnColumns = 3;
  int spawnRows = 2;
  bool contentBattlefield = false;  ///< the battlefield and the unit templates from content/
};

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
    std::filesystem::remove(TestDataDir() / "zebv1.dat");
    std::filesystem::remove(TestDataDir() / "ads.dat");
    GameSceneOptions options;
    options.hudLayout = ContentPath("ui/hud.json");
    options.propsFile = ContentPath("templates/props.json");
    options.battlefieldSize = o.battlefieldSize;
    options.battlefieldCorner = {-o.battlefieldSize / 2, 0, -o.battlefieldSize / 2};
    options.introSeconds = o.introSeconds;
    options.spawnColumns = o.spawnColumns;
    options.spawnRows = o.spawnRows;
    if (o.contentBattlefield) {
      options.battlefieldFile = ContentPath("scenes/battlefield.json");
      options.templatesFile = ContentPath("templates/units.json");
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

  // ---- Set-ups ----
  /// Puts the director in a running game without the main panel, in war or village mode.
  void Enter(bool war) {
    CanvasUI& d = director();
    if (d.pnlMain) d.pnlMain->SetActive(false);
    d.isCrowdMode = !war;
    d.gameStatus = EGameStatus::PLAYING;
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

  /// A village leader (as Play would make one) with `swords` soldiers and `archers` archers.
  CombatUnit& MakeVillagePlayer(int swords, int archers) {
    CanvasUI& d = director();
    CapsuleWarrior& marker = *d.capsuleColliderCrowd;
    CombatUnit& leader = *d.CreatePrefabForCrowd(*d.elfSpearmanPrefab, EPlayerType::Friend, marker, Vec3(0, 0, 0), false);
    for (int i = 0; i < swords; ++i)
      leader.CreateOwnUnitOne(*d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::CrowdSword,
                              d.combatUnitsForCrowd, Vec3(float(i), 0, -3), d.village.get());
    for (int i = 0; i < archers; ++i)
      leader.CreateOwnUnitOne(*d.elfArcherPrefab, EPlayerType::Friend, EWarriorType::CrowdArcher,
                              d.combatUnitsForCrowd, Vec3(float(i), 0, -5), d.village.get());
    d.player = leader;
    return leader;
  }

  bool Playing(const CombatUnit& u, const std::string& clip) const {
    const AnimationPlayer* a = u.anim.get();
    return a && a->IsPlaying(clip);
  }
};

}  // namespace hf::test
