// An ordered list that tracks its capacity the way the save files record it: 0 for a list that
// never held an entry, 4 at the first entry, doubled when an entry is added to a full list;
// clearing keeps the capacity, and a loaded list keeps the length of its stored array. It also
// counts its changes (one per added entry and per clearing) as the file's `_version` member.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Assert.h"

namespace hf {

template <class T>
class RecordList {
 public:
  using value_type = T;

  void push_back(T value) {
    if (mItems.size() == size_t(mCapacity)) mCapacity = mCapacity == 0 ? 4 : mCapacity * 2;
    mItems.push_back(std::move(value));
    ++mVersion;
  }
  /// Empties the list; the capacity stays.
  void clear() {
    mItems.clear();
    ++mVersion;
  }
  size_t size() const { return mItems.size(); }
  bool empty() const { return mItems.empty(); }
  T& operator[](size_t i) {
    HF_ASSERT(i < mItems.size(), "record list index past its end");
    return mItems[i];
  }
  const T& operator[](size_t i) const {
    HF_ASSERT(i < mItems.size(), "record list index past its end");
    return mItems[i];
  }
  auto begin() { return mItems.begin(); }
  auto end() { return mItems.end(); }
  auto begin() const { return mItems.begin(); }
  auto end() const { return mItems.end(); }
  const std::vector<T>& items() const { return mItems; }

  /// The stored array length.
  int32_t capacity() const { return mCapacity; }
  /// Sets the capacity of a loaded list (never below its size).
  void SetCapacity(int32_t capacity) { mCapacity = capacity < int32_t(mItems.size()) ? int32_t(mItems.size()) : capacity; }
  /// Changes made to the list (wraps like the stored int32).
  int32_t version() const { return int32_t(mVersion); }
  /// Sets the change count of a loaded list.
  void SetVersion(int32_t version) { mVersion = uint32_t(version); }

 private:
  std::vector<T> mItems;
  int32_t mCapacity = 0;
  uint32_t mVersion = 0;
};

}  // namespace hf
