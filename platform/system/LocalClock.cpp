#include "platform/system/LocalClock.h"

#include <ctime>

namespace hf {

LocalDateTime SystemLocalClock::Now() const {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  return LocalDateTime(std::chrono::duration<double>(now.time_since_epoch()) +
                       std::chrono::duration<double>(double(local.tm_gmtoff)));
}

const SystemLocalClock& SystemLocalClock::Instance() {
  static const SystemLocalClock clock;
  return clock;
}

}  // namespace hf
