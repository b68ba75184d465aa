// An ordered list that tracks its capacity the way the save files record it: 0 for a list that
// never held an entry, 4 at the first entry, doubled when an entry is added to a full list;
// clearing keeps the capacity, and a loaded list keeps the length of its stored array.
#pragma once

#include <cstdint>
#include <vector>

namespace hf {

template <class T>
class RecordList {
 public:
  using value_type = T;

  void push_back(T value) {
    if (mItems.size() == size_t(mCapacity)) mCapacity = mCapacity == 0 ? 4 : mCapacity * 2;
    mItems.push_back(std::move(value));
  }
  /// Empties the list; the capacity stays.
  void clear() { mItems.clear(); }
  size_t size() const { return mItems.size(); }
  bool empty() const { return mItems.empty(); }
  T& operator[](size_t i) { return mItems[i]; }
  const T& operator[](size_t i) const { return mItems[i]; }
  auto begin() { return mItems.begin(); }
  auto end() { return mItems.end(); }
  auto begin() const { return mItems.begin(); }
  auto end() const { return mItems.end(); }
  const std::vector<T>& items() const { return mItems; }

  /// The stored array length.
  int32_t capacity() const { return mCapacity; }
  /// Sets the capacity of a loaded list (never below its size).
  void SetCapacity(int32_t capacity) { mCapacity = capacity < int32_t(mItems.size()) ? int32_t(mItems.size()) : capacity; }

 private:
  std::vector<T> mItems;
  int32_t mCapacity = 0;
};

}  // namespace hf
