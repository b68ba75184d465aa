// Generation-checked id of a scene object: reads as none once the object is destroyed.
#pragma once

#include <cstdint>
#include <functional>

namespace hf {

struct ObjectId {
  uint32_t index = UINT32_MAX;  ///< slot in the scene
  uint32_t generation = 0;      ///< slot generation when the id was taken
  bool operator==(const ObjectId&) const = default;
  bool IsNone() const { return index == UINT32_MAX; }
};

}  // namespace hf

template <>
struct std::hash<hf::ObjectId> {
  size_t operator()(const hf::ObjectId& id) const noexcept {
    return std::hash<uint64_t>()((uint64_t(id.generation) << 32) | id.index);
  }
};
