/*
 * Plays one war through the game's own HUD and reduces its timings to one result. A throwaway data
 * folder receives a save with the wanted level and gold, the scene is built on it, and queued
 * pointer events press the real buttons to buy followers and start the war. The intro then runs
 * outside the frame samples, after which each measured frame adds one value to every timing
 * series. Steps depend on their order: save before scene, purchases before war, counters reset
 * before measuring. A setup step that fails ends the run with an error.
 */
#include "game/director/WarBench.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "game/director/CanvasUI.h"
#include "game/director/GameSceneBuilder.h"
#include "game/records/SaveFiles.h"
#include "platform/core/AppPaths.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavWorld.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/input/Input.h"
#include "platform/nav/Fnv1a.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"

namespace hf {

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
// Counted in simulated frames, so the limit does not depend on how fast the machine runs them.
constexpr int kMaxIntroFrames = 60 * 60;  ///< the intro must end within a minute

// Nearest-rank percentile on a sorted copy, which leaves the caller's samples in frame order.
// Adding 0.5 rounds the index: with 600 values, p = 0.99 gives 593.01 and picks index 593, while p
// = 0.5 gives 299.5 and picks index 300. No values give 0.
double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t i = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
  return values[i];
}

}  // namespace

// The value is a high-water mark for the whole process, so a second run in the same process cannot
// report less than the first. A failed query gives 0.
double PeakRssMb() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

namespace {

/// A data folder of its own for one bench run: the bench's save is written there and the player's
/// data folder is given back (and the folder removed) when the run ends.
class BenchDataFolder {
 public:
  // The previous folder must be read before the override replaces it. The process id keeps benches
  // running side by side apart, and a leftover folder of the same name is emptied first.
  BenchDataFolder() {
    if (Result<std::filesystem::path> d = AppPaths::DataDir()) mPrevious = d.value();
    mDir = std::filesystem::temp_directory_path() / ("hornfall-bench-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(mDir, ec);
    std::filesystem::create_directories(mDir, ec);
    AppPaths::SetDataDirOverride(mDir);
  }
  ~BenchDataFolder() {
    std::error_code ec;
    std::filesystem::remove_all(mDir, ec);
    if (!mPrevious.empty()) AppPaths::SetDataDirOverride(mPrevious);
  }
  // A copy's destructor would delete the folder and switch the data path back while the other
  // object still needed both.
  BenchDataFolder(const BenchDataFolder&) = delete;
  BenchDataFolder& operator=(const BenchDataFolder&) = delete;
  /// The player's data folder, where navigation meshes are cached.
  const std::filesystem::path& previous() const { return mPrevious; }

 private:
  std::filesystem::path mDir, mPrevious;
};

}  // namespace

Result<WarBenchResult> RunWarBench(const WarBenchOptions& options) {
  using Clock = std::chrono::steady_clock;
  const auto setupStart = Clock::now();
  // The player's progress as the bench wants it: the level, and the gold for the followers he buys.
  BenchDataFolder folder;
  GameData save;
  save.warLevel = options.level;
  // Exactly the price of the requested followers, since the purchases below go through the real
  // buy buttons.
  save.gold = int32_t(options.swords) * kSoldierPrice + int32_t(options.archers) * kArcherPrice;
  if (Status s = SaveFiles::Save(save); !s) return Error{"the bench's save: " + s.error()};

  // Declared after the data folder, so it is destroyed first and the folder outlasts the scene.
  Scene scene(options.seed);
  GameSceneOptions sceneOptions;
  sceneOptions.hudLayout = options.hudLayout.empty() ? ContentPath("ui/hud.json") : options.hudLayout;
  const std::filesystem::path world = ContentPath("game.json");
  std::error_code ec;
  const bool fromContent = options.contentBattlefield && std::filesystem::exists(world, ec);
  if (fromContent) {
    sceneOptions.gameFile = world;
    // The bench's own folder is deleted after the run, so meshes cached there could not be reused
    // by the next one.
    sceneOptions.navCacheDir = folder.previous();
  }
  Result<GameScene> built = BuildGameScene(scene, sceneOptions);
  if (!built) return Error{built.error()};
  CanvasUI& d = *built.value().director;
  EventSystem& events = *scene.GetService<EventSystem>();
  Input& input = *scene.GetService<Input>();
  // Input is dispatched before the tick, so an event queued just before the call is handled in
  // this frame. The step is fixed at 1/60 s however long the frame really takes.
  auto frame = [&] {
    events.DispatchInput();
    scene.Tick(kFrameSeconds);
  };
  // Press and release go into separate frames, so each click advances the scene by two: the
  // default ten purchases take 20 frames. Success means only that the button was found, not that
  // it did anything.
  auto click = [&](const Ref<UiButton>& button) -> Status {
    const RectTransform* rect = button ? button->gameObject().GetComponent<RectTransform>() : nullptr;
    if (!rect) return Error{"the HUD lacks a button the bench presses"};
    input.QueuePointer(EPointerPhase::Down, 1, rect->screenPosition());
    frame();
    input.QueuePointer(EPointerPhase::Up, 1, rect->screenPosition());
    frame();
    return Status::Ok();
  };
  frame();  // start steps: the director reads the bench's save

  // As the player does: Play; once the panels open, the commander's panel and the purchases; the king's
  // panel and War.
  if (Status s = click(d.btPlay); !s) return Error{s.error()};
  for (int i = 0; i < kMaxIntroFrames && d.firstPlayTime; ++i) frame();
  // Opens the panel directly, the same call the recruiting trigger makes, so the leader need not
  // be walked there.
  d.ShowPnlBuySoldier();
  for (int i = 0; i < options.swords; ++i)
    if (Status s = click(d.btBuySoldier); !s) return Error{s.error()};
  for (int i = 0; i < options.archers; ++i)
    if (Status s = click(d.btBuyArcher); !s) return Error{s.error()};
  if (Status s = click(d.btCloseBuySoldier); !s) return Error{s.error()};
  // The clicks do not tell whether a purchase went through, so the followers are counted: 6 swords
  // and 4 archers must give exactly 10.
  const CombatUnit* leader = d.player.get();
  if (!leader || leader->units.size() != size_t(options.swords + options.archers))
    return Error{"the village leader did not get the followers the bench bought"};
  d.ShowPnlWar();
  const RectTransform* war = d.btWar ? d.btWar->gameObject().GetComponent<RectTransform>() : nullptr;
  if (!war) return Error{"the HUD lacks a button the bench presses"};
  // Pressed by hand instead of with click(), because the search mode and the spawn clock have to
  // be set between press and release.
  input.QueuePointer(EPointerPhase::Down, 1, war->screenPosition());
  frame();
  d.searchMode = options.search;
  // The release's frame: War sets the armies up, then their start steps run.
  const auto spawnStart = Clock::now();
  input.QueuePointer(EPointerPhase::Up, 1, war->screenPosition());
  frame();
  const auto warStart = Clock::now();
  if (d.isCrowdMode) return Error{"War did not start the war"};
  // Starts at 1 because the release's frame already ran.
  for (int i = 1; i < kMaxIntroFrames && d.gameStatus != EGameStatus::PLAYING; ++i) frame();
  if (d.gameStatus != EGameStatus::PLAYING) return Error{"the war's intro did not end"};

  WarBenchResult result;
  result.fromContent = fromContent;
  // Counts from before the save was written, so it includes the spawn time reported next.
  result.setupSeconds = std::chrono::duration<double>(Clock::now() - setupStart).count();
  result.spawnSeconds = std::chrono::duration<double>(warStart - spawnStart).count();
  result.units = d.combatUnits.size();
  std::vector<double> frameMs, searchMs, navMs, physicsMs, unitsMs, sceneMs, destroyMs;
  // Room for every sample is taken up front, so no series reallocates during the measured loop.
  for (auto* v : {&frameMs, &searchMs, &navMs, &physicsMs, &unitsMs, &sceneMs, &destroyMs}) v->reserve(options.frames);
  d.SetSearchTiming(true);
  scene.SetStepTiming(true);
  // Drops the searches made during the intro, so the examined-per-search figure covers the
  // measured frames.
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
    // What the three shares leave over: a 16 ms frame with 3, 5 and 6 ms leaves 2. Search time is
    // not subtracted because it already lies within the units' share. The shares are timed
    // separately, so the clamp keeps a small excess from going negative.
    sceneMs.push_back(std::max(0.0, ms - nav - physics - units));
    destroyMs.push_back(steps.destructions * 1000.0);
    // Counted before the stop test, so the frame that decides the war is included.
    ++result.framesRun;
    if (options.stopWhenDecided && d.gameStatus != EGameStatus::PLAYING) break;
  }
  result.status = d.gameStatus;
  result.unitsAtEnd = d.combatUnits.size();
  // Hashes the raw bytes of the floats, so a difference in the last bit of one value, or another
  // list order, changes the result.
  Fnv1a hash;
  for (CombatUnit* u : d.combatUnits.Alive()) {
    hash.Add(u->uniqId.data(), u->uniqId.size());
    const Vec3 p = u->transform().position();
    const Quat q = u->transform().rotation();
    for (float v : {p.x, p.y, p.z, q.w, q.x, q.y, q.z, u->energy}) hash.Add(&v, sizeof(v));
  }
  result.stateHash = hash.value();
  result.searchMismatches = d.searchMismatches();
  const OpponentIndex::Stats& stats = d.warIndex().stats();
  result.examinedPerSearch = stats.searches ? double(stats.examined) / double(stats.searches) : 0;
  // Each median is taken from its own sorted series and may come from a different frame, so the
  // shares need not add up to the frame median.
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
