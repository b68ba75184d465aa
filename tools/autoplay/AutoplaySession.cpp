/*
 * Steps the game in a plain loop that does not wait for the wall clock: the bot queues pointer
 * input, the event system dispatches it, the scene ticks, and the bot notes what changed. The
 * order matters, since input queued after the dispatch would miss its frame. When the loop ends
 * the quit step runs, and only then is the saved record read back and hashed together with the
 * scene.
 */
#include "tools/autoplay/AutoplaySession.h"

#include <chrono>
#include <cmath>

#include "game/director/CanvasUI.h"
#include "game/director/GameSceneBuilder.h"
#include "game/records/SaveFiles.h"
#include "platform/core/AppPaths.h"
#include "platform/core/QuitRequest.h"
#include "platform/core/Scene.h"
#include "platform/ui/EventSystem.h"
#include "tools/autoplay/StateHash.h"

namespace hf {

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;

}  // namespace

Result<AutoplayResult> RunAutoplay(const AutoplayOptions& options) {
  // The negated comparison also turns away NaN, for which every comparison is false. The second
  // test stops infinity, which has no frame count.
  if (!(options.minutes > 0) || !std::isfinite(options.minutes)) return Error{"the game time must be above 0 minutes"};
  Scene scene(options.seed);
  GameSceneOptions sceneOptions;
  sceneOptions.hudLayout = ContentPath("ui/hud.json");
  sceneOptions.gameFile = ContentPath("game.json");  // the whole world: the village and the battlefield
  sceneOptions.services = options.services;
  sceneOptions.services.gapOnGameTime = true;  // the run goes faster than the wall clock
  Result<GameScene> built = BuildGameScene(scene, sceneOptions);
  if (!built) return Error{built.error()};
  CanvasUI& director = *built.value().director;
  GameObject* canvas = built.value().canvas.get();
  if (!canvas) return Error{"the game scene has no HUD canvas"};
  EventSystem* events = scene.GetService<EventSystem>();

  AutoplayBot bot(scene, director, *canvas);
  bot.report = options.progress;
  bot.watchVideos = options.watchVideos;
  // Rounded, because 1/60 is not exact as a float: 5 minutes gives about 17999.999, which
  // truncation would make 17999 frames instead of 18000.
  const uint64_t frames = uint64_t(std::llround(options.minutes * 60.0 / double(kFrameSeconds)));

  AutoplayResult result;
  const auto start = std::chrono::steady_clock::now();
  for (uint64_t f = 0; f < frames; ++f) {
    bot.BeforeFrame();
    if (events) events->DispatchInput();
    scene.Tick(kFrameSeconds);
    bot.AfterFrame();
    ++result.frames;
    // A quit request lets the frame finish, then the game quits as it does when the app closes.
    if (QuitRequest::Requested()) {
      // A request that arrives during the last planned frame does not count as early, although its
      // signal is still recorded.
      result.quitEarly = result.frames < frames;
      result.quitSignal = QuitRequest::Signal();
      break;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bot.ReleaseAll();
  director.OnApplicationQuit();

  result.stats = bot.stats();
  result.ads = bot.adStats();
  result.warLevel = director.gameData.warLevel;
  result.gold = director.gameData.gold;
  result.followers = bot.Followers();
  result.villageUnits = bot.VillageUnits();
  result.gameMinutes = double(result.frames) * double(kFrameSeconds) / 60.0;
  result.framesPerSecond = seconds > 0 ? double(result.frames) / seconds : 0;

  Result<std::filesystem::path> recordPath = SaveFiles::GameRecordPath();
  if (!recordPath) return Error{recordPath.error()};
  Result<std::vector<uint8_t>> record = ReadWholeFile(recordPath.value());
  if (!record) return Error{"the game record was not saved: " + record.error()};
  result.stateHash = StateHash(scene, record.value());
  return result;
}

}  // namespace hf
