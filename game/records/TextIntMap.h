// Map from text to int that keeps insertion order, as the ad counter file stores its pairs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hf {

class TextIntMap {
 public:
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  /// Value for `key`, or null.
  const int32_t* Find(std::string_view key) const {
    for (const auto& p : mPairs)
      if (p.first == key) return &p.second;
    return nullptr;
  }
  int32_t* Find(std::string_view key) {
    for (auto& p : mPairs)
      if (p.first == key) return &p.second;
    return nullptr;
  }
  /// Adds `key` with `value`, or replaces its value.
  void Set(std::string_view key, int32_t value) {
    if (int32_t* v = Find(key))
      *v = value;
    else
      mPairs.emplace_back(std::string(key), value);
  }
  size_t size() const { return mPairs.size(); }
  bool empty() const { return mPairs.empty(); }
  const std::vector<std::pair<std::string, int32_t>>& pairs() const { return mPairs; }

 private:
  std::vector<std::pair<std::string, int32_t>> mPairs;
};

}  // namespace hf
