/*
 * Hands actions from any thread to the one that drains them, and moves the frame clocks on
 * beforehand. Each Advance calls the listeners first and drains second, so what they cause to be
 * posted before returning runs in the same frame. The mutex guards only the action list; the
 * listener list has no lock and belongs to the main thread.
 */
#include "platform/system/MainThreadDispatcher.h"

#include <algorithm>
#include <chrono>

namespace hf {

void MainThreadQueue::Post(std::function<void()> action) {
  if (!action) return;
  {
    std::lock_guard lock(mMutex);
    mActions.push_back(std::move(action));
  }
  mPosted.notify_all();
}

size_t MainThreadQueue::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mMutex);
    // Swapping the list out lets actions run unlocked, so one may call Post without deadlocking.
    batch.swap(mActions);
  }
  for (auto& a : batch) a();
  return batch.size();
}

size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mMutex);
  return mActions.size();
}

bool MainThreadQueue::WaitForPending(size_t count, double timeoutSeconds) const {
  std::unique_lock lock(mMutex);
  return mPosted.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                          [&] { return mActions.size() >= count; });
}

void MainThreadDispatcher::AddClockListener(IFrameClockListener& listener) {
  if (std::find(mListeners.begin(), mListeners.end(), &listener) == mListeners.end()) mListeners.push_back(&listener);
}

void MainThreadDispatcher::RemoveClockListener(IFrameClockListener& listener) {
  mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), &listener), mListeners.end());
}

void MainThreadDispatcher::Advance(double seconds) {
  // Iterates over a copy, so a listener may add or remove registrations; the change takes effect
  // on the next call.
  const std::vector<IFrameClockListener*> listeners = mListeners;
  for (IFrameClockListener* l : listeners) l->AdvanceFrameClock(seconds);
  Drain();
}

void MainThreadDispatcher::FrameStep(Scene& scene, float dt) {
  (void)scene;
  Advance(double(dt));
}

}  // namespace hf
