// An event of an ad object: handlers added and removed on the main thread, raised on the network's worker.
#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace hf {

template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;

  /// Adds `handler`; the returned id removes it again.
  int Add(Handler handler) {
    std::lock_guard lock(mMutex);
    mHandlers.emplace_back(mNext, std::move(handler));
    return mNext++;
  }
  void Remove(int id) {
    std::lock_guard lock(mMutex);
    std::erase_if(mHandlers, [id](const auto& h) { return h.first == id; });
  }
  /// Runs every handler added before the call, in the order they were added.
  void Raise(Args... args) const {
    std::vector<std::pair<int, Handler>> snapshot;
    {
      std::lock_guard lock(mMutex);
      snapshot = mHandlers;
    }
    for (const auto& h : snapshot)
      if (h.second) h.second(args...);
  }
  size_t handlerCount() const {
    std::lock_guard lock(mMutex);
    return mHandlers.size();
  }

 private:
  mutable std::mutex mMutex;
  std::vector<std::pair<int, Handler>> mHandlers;
  int mNext = 1;
};

}  // namespace hf
