// A list of click listeners: deferred actions without arguments run in the order they were added.
#pragma once

#include <functional>
#include <vector>

namespace hf {

class UiClickEvent {
 public:
  using Listener = std::function<void()>;

  void AddListener(Listener listener) {
    if (listener) mListeners.push_back(std::move(listener));
  }
  void RemoveAllListeners() { mListeners.clear(); }
  size_t listenerCount() const { return mListeners.size(); }
  /// Runs every listener; listeners added or removed meanwhile take effect from the next call.
  void Invoke() const {
    const std::vector<Listener> snapshot = mListeners;
    for (const Listener& l : snapshot) l();
  }

 private:
  std::vector<Listener> mListeners;
};

}  // namespace hf
