// The local wall-clock date and time: the system's, or one a test sets and moves by hand.
#pragma once

#include <chrono>

namespace hf {

class Scene;

/// A local date and time: the wall clock shifted by the local time zone's offset.
using LocalDateTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::duration<double>>;

/// Seconds from `from` to `to` (negative when the clock was set back).
inline double SecondsBetween(LocalDateTime from, LocalDateTime to) { return (to - from).count(); }

class ILocalClock {
 public:
  virtual ~ILocalClock() = default;
  virtual LocalDateTime Now() const = 0;
};

/// The device's clock in its time zone.
class SystemLocalClock : public ILocalClock {
 public:
  LocalDateTime Now() const override;
  /// The process-wide instance.
  static const SystemLocalClock& Instance();
};

/// The local date and time when it was made, moved on by the scene's time since then. Gaps measured on it
/// follow the game's clock, so a headless run played faster than real time replays the same.
class SceneLocalClock : public ILocalClock {
 public:
  explicit SceneLocalClock(const Scene& scene, LocalDateTime start = SystemLocalClock::Instance().Now());
  LocalDateTime Now() const override;

 private:
  const Scene* mScene;
  LocalDateTime mStart;
  double mSceneStart;
};

/// A clock that stands still until told otherwise.
class ManualLocalClock : public ILocalClock {
 public:
  LocalDateTime Now() const override { return mNow; }
  void Set(LocalDateTime t) { mNow = t; }
  /// Moves on by `seconds` (back when negative).
  void Advance(double seconds) { mNow += std::chrono::duration<double>(seconds); }

 private:
  LocalDateTime mNow{std::chrono::duration<double>(1.7e9)};
};

}  // namespace hf
