// A saved point (the engine's vector type is not saved directly).
#pragma once

namespace hf {

struct FirstPosition {
  float x = 0;  ///< [world units]
  float y = 0;
  float z = 0;
};

}  // namespace hf
