// Player input of one scene: held keys, the screen size and the queue of pointer samples.
//
// The shell (or a test) writes into it between frames; the UI's event system drains the pointer
// queue at the start of the next frame, so a frame sees its input before anything else runs.
#pragma once

#include <bitset>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Result.h"
#include "platform/core/SceneService.h"
#include "platform/input/EKey.h"
#include "platform/input/PointerInput.h"

namespace hf {

/// Screen size used until the shell reports the real one [pixels].
inline constexpr glm::ivec2 kDefaultScreenSize{1920, 1080};

class Input : public SceneService {
 public:
  /// Marks `key` as held or released.
  void SetKey(EKey key, bool down);
  /// Same by name (see KeyFromName); fails for an unknown name and changes nothing.
  Status SetKey(std::string_view name, bool down);
  /// True while `key` is held.
  bool GetKey(EKey key) const;
  /// Same by name; an unknown name is never held.
  bool GetKey(std::string_view name) const;
  /// Releases every key (the window lost focus).
  void ReleaseAllKeys() { mKeys.reset(); }

  /// Screen size [pixels].
  glm::ivec2 screenSize() const { return mScreenSize; }
  int screenWidth() const { return mScreenSize.x; }
  int screenHeight() const { return mScreenSize.y; }
  /// Sets the screen size; a width or height below 1 is refused and the old size kept.
  Status SetScreenSize(int width, int height);

  /// Appends a pointer sample to the queue.
  void QueuePointer(EPointerPhase phase, int pointerId, Vec2 position);
  void QueuePointer(const PointerInput& sample) { mPointerQueue.push_back(sample); }
  /// The queued samples in arrival order; the queue is left empty.
  std::vector<PointerInput> TakePointerQueue();
  size_t queuedPointerCount() const { return mPointerQueue.size(); }

 private:
  std::bitset<kKeyCount> mKeys;
  glm::ivec2 mScreenSize = kDefaultScreenSize;
  std::vector<PointerInput> mPointerQueue;
};

}  // namespace hf
