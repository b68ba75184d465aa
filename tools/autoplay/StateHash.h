// A fingerprint of a game's state: every unit's id, role, side and position rounded to centimetres, and
// the bytes of the saved game record. Two runs that played the same game print the same value.
#pragma once

#include <cstdint>
#include <span>

namespace hf {

class Scene;

/// FNV-1a (64 bits) over the scene's units, in a fixed order (by id, then role, side and position), then
/// over `recordBytes`.
uint64_t StateHash(const Scene& scene, std::span<const uint8_t> recordBytes);

}  // namespace hf
