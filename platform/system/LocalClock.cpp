/*
 * Supplies local time either from the system clock and its zone offset or from a fixed start plus
 * elapsed scene time.
 */
#include "platform/system/LocalClock.h"

#include <ctime>

#include "platform/core/Scene.h"

namespace hf {

LocalDateTime SystemLocalClock::Now() const {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_gmtoff is seconds east of UTC, daylight saving included: at UTC+2 it adds 7200. Starting
  // from now keeps the fraction that time_t drops.
  return LocalDateTime(std::chrono::duration<double>(now.time_since_epoch()) +
                       std::chrono::duration<double>(double(local.tm_gmtoff)));
}

SceneLocalClock::SceneLocalClock(const Scene& scene, LocalDateTime start)
    : mScene(&scene), mStart(start), mSceneStart(double(scene.time())) {}

LocalDateTime SceneLocalClock::Now() const {
  return mStart + std::chrono::duration<double>(double(mScene->time()) - mSceneStart);
}

const SystemLocalClock& SystemLocalClock::Instance() {
  static const SystemLocalClock clock;
  return clock;
}

}  // namespace hf
