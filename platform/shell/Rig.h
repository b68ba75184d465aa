// The few joints every model hangs its parts on, and the pose of each clip as a function of its
// normalised time: run cycles, swings, the spin, flips, deaths, sitting, the bow draw.
#pragma once

#include <array>
#include <string_view>

#include <glm/glm.hpp>

namespace hf {

enum class EJoint : int {
  Root,    ///< the object itself: feet at the origin, facing +z
  Hips,
  Torso,
  Head,    ///< the bare head (hidden while the helmet is worn)
  Helmet,  ///< the helmeted head
  ArmL,
  ArmR,
  HandR,   ///< the weapon hand
  HandL,   ///< the shield or bow hand
  LegL,
  LegR,
  Spin,    ///< props: turns about y with time (coins, the helmet on its stand)
  Count
};
inline constexpr int kJointCount = int(EJoint::Count);

using JointMatrices = std::array<glm::mat4, kJointCount>;

/// Joint matrices (model space) of `clip` at normalised time `t` (a looping clip's t may exceed 1);
/// `seconds` is the scene time for props and idle sway, `phase` offsets units so crowds do not move
/// in lockstep. Unknown clip names stand idle.
JointMatrices PoseFromClip(std::string_view clip, float t, float seconds, float phase);

/// Blends two poses joint by joint (w = 0 gives a, 1 gives b).
JointMatrices BlendPoses(const JointMatrices& a, const JointMatrices& b, float w);

}  // namespace hf
