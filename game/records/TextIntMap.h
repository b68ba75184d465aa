// Map from text to int that keeps insertion order, as the ad counter file stores its pairs.
// It also keeps the two numbers the file records beside the pairs, following the platform
// dictionary the file format comes from: a change count (one per added or replaced value) and
// the size of the hash table (0 until the first pair, then the table's prime sizes 3, 7, 17...
// as pairs are added to a full table).
#pragma once

#include <algorithm>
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
    ++mVersion;
    if (int32_t* v = Find(key)) {
      *v = value;
      return;
    }
    if (mHashSize == 0) mHashSize = HashPrime(0);
    if (mPairs.size() == size_t(mHashSize))
      mHashSize = HashPrime(int32_t(std::min<int64_t>(int64_t(mHashSize) * 2, INT32_MAX)));
    mPairs.emplace_back(std::string(key), value);
  }
  size_t size() const { return mPairs.size(); }
  bool empty() const { return mPairs.empty(); }
  const std::vector<std::pair<std::string, int32_t>>& pairs() const { return mPairs; }

  /// Changes made to the map (wraps like the stored int32).
  int32_t version() const { return int32_t(mVersion); }
  /// Size of the hash table; 0 for a map that never held a pair.
  int32_t hashSize() const { return mHashSize; }
  /// Sets the change count of a loaded map.
  void SetVersion(int32_t version) { mVersion = uint32_t(version); }
  /// Sizes the table of a loaded map from its stored table size, before its pairs are added.
  void SetStoredHashSize(int32_t storedHashSize) { mHashSize = storedHashSize > 0 ? HashPrime(storedHashSize) : 0; }

  /// The table size chosen for at least `min` slots: the next entry of a fixed prime table,
  /// else the next prime p with (p - 1) not divisible by 101.
  static int32_t HashPrime(int32_t min) {
    static constexpr int32_t kPrimes[] = {
        3,       7,       11,      17,      23,      29,      37,      47,      59,      71,      89,      107,
        131,     163,     197,     239,     293,     353,     431,     521,     631,     761,     919,     1103,
        1327,    1597,    1931,    2333,    2801,    3371,    4049,    4861,    5839,    7013,    8419,    10103,
        12143,   14591,   17519,   21023,   25229,   30293,   36353,   43627,   52361,   62851,   75431,   90523,
        108631,  130363,  156437,  187751,  225307,  270371,  324449,  389357,  467237,  560689,  672827,  807403,
        968897,  1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
    for (const int32_t p : kPrimes)
      if (p >= min) return p;
    for (int64_t c = int64_t(min) | 1; c < INT32_MAX; c += 2) {
      bool prime = true;
      for (int64_t d = 3; d * d <= c; d += 2)
        if (c % d == 0) {
          prime = false;
          break;
        }
      if (prime && (c - 1) % 101 != 0) return int32_t(c);
    }
    return min;
  }

 private:
  std::vector<std::pair<std::string, int32_t>> mPairs;
  uint32_t mVersion = 0;
  int32_t mHashSize = 0;
};

}  // namespace hf
