// Carries work from other threads over to the main thread: any thread posts, the frame loop drains.
//
// The queue is shared so that a worker may keep posting after the scene that drained it is gone; what is
// posted then is simply never run. The dispatcher drains in its frame step (after the components' frame
// steps, before the next frame's input), so a posted callback touches the game only between steps.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/SceneService.h"

namespace hf {

/// A thread-safe queue of actions that one thread, its owner, runs.
class MainThreadQueue {
 public:
  MainThreadQueue() : mOwner(std::this_thread::get_id()) {}

  /// Queues `action` (any thread).
  void Post(std::function<void()> action);
  /// Runs every queued action, oldest first; actions posted meanwhile wait for the next call. Returns how many ran.
  size_t Drain();
  size_t pending() const;
  /// True on the thread that made the queue.
  bool IsOwnerThread() const { return std::this_thread::get_id() == mOwner; }
  /// Blocks until at least `count` actions are queued or `timeoutSeconds` pass; true if they are.
  bool WaitForPending(size_t count, double timeoutSeconds) const;

 private:
  mutable std::mutex mMutex;
  mutable std::condition_variable mPosted;
  std::vector<std::function<void()>> mActions;
  std::thread::id mOwner;
};

/// Something the dispatcher moves on each frame before it drains (the ad networks' worker clocks).
class IFrameClockListener {
 public:
  virtual ~IFrameClockListener() = default;
  /// `seconds` of frame time passed; runs on the main thread.
  virtual void AdvanceFrameClock(double seconds) = 0;
};

/// The scene's main-thread dispatcher.
class MainThreadDispatcher : public SceneService {
 public:
  MainThreadDispatcher() : mQueue(std::make_shared<MainThreadQueue>()) {}

  const std::shared_ptr<MainThreadQueue>& queue() const { return mQueue; }
  void Post(std::function<void()> action) { mQueue->Post(std::move(action)); }
  size_t Drain() { return mQueue->Drain(); }
  bool IsMainThread() const { return mQueue->IsOwnerThread(); }

  /// Moves `listener` on each frame before draining; it must outlive its registration.
  void AddClockListener(IFrameClockListener& listener);
  void RemoveClockListener(IFrameClockListener& listener);
  /// Advances the listeners by `seconds`, then drains. The frame step does this with the frame time.
  void Advance(double seconds);

  void FrameStep(Scene& scene, float dt) override;
  /// Last among the services, so that what a callback changes is seen by the next frame as a whole.
  int order() const override { return 1000; }

 private:
  std::shared_ptr<MainThreadQueue> mQueue;
  std::vector<IFrameClockListener*> mListeners;
};

}  // namespace hf
