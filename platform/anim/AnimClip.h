// A named animation clip as a unit template gives it: how long it runs and whether it loops.
// Pose data for drawing lives with the renderer; this is only the timing the behaviours read.
#pragma once

#include <string>

namespace hf {

struct AnimClip {
  std::string name;     ///< the name the behaviours play it by (e.g. a template's run clip name)
  float length = 1.0f;  ///< duration of one pass [s]
  bool loop = false;    ///< a looping clip plays until another clip is played; a one-shot stops at its end
};

}  // namespace hf
