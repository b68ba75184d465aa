// The village: a frame with every marker's unit alive and ten followers behind the leader, and the
// autoplay bot's game frames per second. Both enter the game as a player does (Play, the commander's
// buy panel) through the bot; the saves live in a temporary data folder that starts with a rich purse.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/director/CanvasUI.h"
#include "game/director/GameSceneBuilder.h"
#include "game/records/SaveFiles.h"
#include "platform/core/AppPaths.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/EventSystem.h"
#include "tools/autoplay/AutoplayBot.h"

namespace hf {
namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFollowers = 10;

fs::path BenchDataDir(const char* name) {
  const fs::path d = fs::temp_directory_path() / (std::string("hornfall-bench-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

/// The game scene with the bot at the controls.
struct Game {
  Scene scene;
  GameScene parts;
  std::unique_ptr<AutoplayBot> bot;
  std::string error;

  Game(const fs::path& dataDir, int32_t gold, uint64_t seed) : scene(seed) {
    Log::SetLevel(ELogLevel::Error);
    AppPaths::SetDataDirOverride(dataDir);
    GameData start;
    start.gold = gold;
    if (Status s = SaveFiles::Save(start); !s) error = s.error();
    GameSceneOptions options;
    options.hudLayout = ContentPath("ui/hud.json");
    options.gameFile = ContentPath("game.json");
    Result<GameScene> built = BuildGameScene(scene, options);
    if (!built) {
      error = built.error();
      return;
    }
    parts = built.value();
    bot = std::make_unique<AutoplayBot>(scene, *parts.director, *parts.canvas);
  }
  CanvasUI& director() { return *parts.director; }
  void Frame(bool botPlays) {
    if (botPlays) bot->BeforeFrame();
    scene.GetService<EventSystem>()->DispatchInput();
    scene.Tick(kFrame);
    if (botPlays) bot->AfterFrame();
  }
};

/// The village after Play with ten bought followers, the bot's hands off the controls.
Game* TenFollowers(std::string& error) {
  static std::unique_ptr<Game> game;
  static std::string failure;
  if (!game && failure.empty()) {
    game = std::make_unique<Game>(BenchDataDir("village"), 5000, 1);
    failure = game->error;
    // The bot presses Play, buys at the commander while it has gold and fewer than ten followers, and
    // closes the buy panel.
    auto buying = [&] {
      const GameObject* panel = game->director().pnlBuySoldier.get();
      return game->bot->Followers() < kFollowers || (panel && panel->activeSelf());
    };
    for (int f = 0; failure.empty() && f < 60 * 180 && buying(); ++f) game->Frame(true);
    if (failure.empty() && game->bot->Followers() < kFollowers)
      failure = "the bot did not buy ten followers in three minutes of game time";
    if (failure.empty() && !game->director().isCrowdMode) failure = "the bot went to war";
    if (failure.empty()) {
      game->bot->ReleaseAll();  // hands off: the leader stands by the commander, his crowd around him
      game->Frame(false);
    }
  }
  error = failure;
  return failure.empty() ? game.get() : nullptr;
}

void VillageFrame(benchmark::State& state) {
  std::string error;
  Game* game = TenFollowers(error);
  if (!game) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) game->Frame(false);
  CanvasUI& d = game->director();
  size_t enemies = 0;
  for (const UnitList::Entry& e : d.combatUnitsForCrowd.entries())
    if (const CombatUnit* u = e.unit.get(); u && u->playerType == EPlayerType::Enemy) ++enemies;
  state.counters["village_units"] = double(d.combatUnitsForCrowd.size());
  state.counters["enemies"] = double(enemies);
  state.counters["followers"] = double(game->bot->Followers());
}
BENCHMARK(VillageFrame)->Unit(benchmark::kMillisecond)->Iterations(1800);

/// A minute of the bot's game from a new game, as `hornfall --headless --autoplay` plays it.
void BotMinute(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<Game>(BenchDataDir("bot"), GameData{}.gold, 1);
    if (!game->error.empty()) {
      state.SkipWithError(game->error.c_str());
      return;
    }
    state.ResumeTiming();
    for (int f = 0; f < 60 * 60; ++f) game->Frame(true);
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(double(state.iterations()) * 3600.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BotMinute)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace hf
