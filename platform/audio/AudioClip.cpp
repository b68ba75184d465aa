#include "platform/audio/AudioClip.h"

#include <cmath>

namespace hf {

float AudioClip::Peak() const {
  float peak = 0;
  for (float s : samples) peak = std::fmax(peak, std::fabs(s));
  return peak;
}

}  // namespace hf
