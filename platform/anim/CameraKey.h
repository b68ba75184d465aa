// One key of a keyframed camera path: where the camera is and how it faces at a moment.
#pragma once

#include "platform/core/Math.h"

namespace hf {

struct CameraKey {
  float time = 0;                  ///< seconds from the start of the path
  Vec3 position{0, 0, 0};          ///< world position [world units]
  Quat rotation{1, 0, 0, 0};       ///< world rotation
};

}  // namespace hf
