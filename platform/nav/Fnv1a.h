// FNV-1a, 64 bits: a small, fast, stable hash for cache keys and file checksums (not for security).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace hf {

class Fnv1a {
 public:
  static constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
  static constexpr uint64_t kPrime = 0x100000001b3ull;

  /// Mixes in `size` bytes.
  void Add(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t h = mHash;
    for (size_t i = 0; i < size; ++i) {
      h ^= p[i];
      h *= kPrime;
    }
    mHash = h;
  }
  /// Mixes in the bytes of a plain value; -0.0 hashes as 0.0 so equal geometry hashes equal.
  template <class T>
  void AddValue(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (std::is_floating_point_v<T>) {
      if (value == T(0)) value = T(0);
    }
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    Add(bytes, sizeof(T));
  }
  uint64_t value() const { return mHash; }

  /// Hash of one byte range.
  static uint64_t Of(const void* data, size_t size) {
    Fnv1a h;
    h.Add(data, size);
    return h.value();
  }

 private:
  uint64_t mHash = kOffsetBasis;
};

}  // namespace hf
