#include "game/director/WarBench.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "game/director/CanvasUI.h"
#include "game/director/GameSceneBuilder.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavWorld.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/EventSystem.h"

namespace hf {

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kMaxIntroFrames = 60 * 60;  ///< the intro must end within a minute

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t i = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
  return values[i];
}

}  // namespace

double PeakRssMb() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

Result<WarBenchResult> RunWarBench(const WarBenchOptions& options) {
  using Clock = std::chrono::steady_clock;
  const auto setupStart = Clock::now();
  Scene scene(options.seed);
  GameSceneOptions sceneOptions;
  sceneOptions.hudLayout = options.hudLayout.empty() ? ContentPath("ui/hud.json") : options.hudLayout;
  sceneOptions.loadSaves = false;
  const std::filesystem::path field = ContentPath("scenes/battlefield.json");
  const std::filesystem::path units = ContentPath("templates/units.json");
  std::error_code ec;
  const bool fromContent =
      options.contentBattlefield && std::filesystem::exists(field, ec) && std::filesystem::exists(units, ec);
  if (fromContent) {
    sceneOptions.battlefieldFile = field;
    sceneOptions.templatesFile = units;
  }
  Result<GameScene> built = BuildGameScene(scene, sceneOptions);
  if (!built) return Error{built.error()};
  CanvasUI& d = *built.value().director;
  EventSystem& events = *scene.GetService<EventSystem>();
  auto frame = [&] {
    events.DispatchInput();
    scene.Tick(kFrameSeconds);
  };
  frame();  // start steps

  // The village as Play leaves it: the leader and his followers; then the War button.
  if (d.pnlMain) d.pnlMain->SetActive(false);
  d.gameStatus = EGameStatus::PLAYING;
  d.gameData.warLevel = options.level;
  const CapsuleWarrior* marker = d.capsuleColliderCrowd.get();
  if (!marker || !d.elfSpearmanPrefab || !d.elfInfantryPrefab || !d.elfArcherPrefab)
    return Error{"the scene lacks the leader marker or the elf templates"};
  CombatUnit* leader = d.CreatePrefabForCrowd(*d.elfSpearmanPrefab, EPlayerType::Friend, *marker, Vec3(0), false);
  if (!leader) return Error{"the village leader could not be made"};
  for (int i = 0; i < options.swords + options.archers; ++i) {
    const bool archer = i >= options.swords;
    leader->CreateOwnUnitOne(archer ? *d.elfArcherPrefab : *d.elfInfantryPrefab, EPlayerType::Friend,
                             archer ? EWarriorType::CrowdArcher : EWarriorType::CrowdSword, d.combatUnitsForCrowd,
                             Vec3(float(i % 5), 0, -2.0f - float(i / 5)), d.village.get());
  }
  d.player = leader;
  {
    // The stand-in village has no ground, so its followers' agents would only warn for this one frame.
    const ELogLevel level = Log::GetLevel();
    Log::SetLevel(ELogLevel::Error);
    frame();
    Log::SetLevel(level);
  }
  const auto spawnStart = Clock::now();
  d.OnClickWar();
  d.searchMode = options.search;
  frame();  // the armies' start steps
  const auto warStart = Clock::now();
  for (int i = 1; i < kMaxIntroFrames && d.gameStatus != EGameStatus::PLAYING; ++i) frame();
  if (d.gameStatus != EGameStatus::PLAYING) return Error{"the war's intro did not end"};

  WarBenchResult result;
  result.fromContent = fromContent;
  result.setupSeconds = std::chrono::duration<double>(Clock::now() - setupStart).count();
  result.spawnSeconds = std::chrono::duration<double>(warStart - spawnStart).count();
  result.units = d.combatUnits.size();
  std::vector<double> frameMs, searchMs, navMs, physicsMs, unitsMs, sceneMs, destroyMs;
  for (auto* v : {&frameMs, &searchMs, &navMs, &physicsMs, &unitsMs, &sceneMs, &destroyMs}) v->reserve(options.frames);
  d.SetSearchTiming(true);
  scene.SetStepTiming(true);
  d.warIndex().ResetStats();
  for (uint64_t f = 0; f < options.frames; ++f) {
    d.ResetSearchSeconds();
    scene.ResetStepTimes();
    const auto start = Clock::now();
    frame();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const Scene::StepTimes& steps = scene.stepTimes();
    const double nav = scene.ServiceSeconds<NavWorld>() * 1000.0;
    const double physics = scene.ServiceSeconds<PhysicsWorld>() * 1000.0;
    const double units = (steps.frameSteps + steps.fixedSteps) * 1000.0;
    frameMs.push_back(ms);
    searchMs.push_back(d.searchSeconds() * 1000.0);
    navMs.push_back(nav);
    physicsMs.push_back(physics);
    unitsMs.push_back(units);
    sceneMs.push_back(std::max(0.0, ms - nav - physics - units));
    destroyMs.push_back(steps.destructions * 1000.0);
    ++result.framesRun;
    if (options.stopWhenDecided && d.gameStatus != EGameStatus::PLAYING) break;
  }
  result.status = d.gameStatus;
  result.unitsAtEnd = d.combatUnits.size();
  result.searchMismatches = d.searchMismatches();
  const OpponentIndex::Stats& stats = d.warIndex().stats();
  result.examinedPerSearch = stats.searches ? double(stats.examined) / double(stats.searches) : 0;
  result.frameMsMedian = Percentile(frameMs, 0.5);
  result.frameMsP99 = Percentile(frameMs, 0.99);
  result.searchMsMedian = Percentile(searchMs, 0.5);
  result.navMsMedian = Percentile(navMs, 0.5);
  result.physicsMsMedian = Percentile(physicsMs, 0.5);
  result.unitsMsMedian = Percentile(unitsMs, 0.5);
  result.sceneMsMedian = Percentile(sceneMs, 0.5);
  result.destroyMsMedian = Percentile(destroyMs, 0.5);
  return result;
}

}  // namespace hf
