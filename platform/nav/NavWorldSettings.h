// Crowd settings of a scene's NavWorld.
#pragma once

namespace hf {

struct NavWorldSettings {
  int initialCapacity = 64;        ///< agents the crowd first holds; it doubles whenever it is full
  float maxAgentRadius = 1.0f;     ///< largest radius the crowd is first sized for; grows with bigger agents [world units]
  int avoidanceQuality = 2;        ///< 0 (fast) to 3 (best): how many velocities obstacle avoidance samples
  float separationWeight = 2.0f;   ///< how hard agents keep apart when crowded
  float maxStepSeconds = 1.0f / 15;///< a longer frame is simulated in several steps of at most this [s]
  int maxSubSteps = 4;             ///< cap on those steps; the remainder of a very long frame is dropped
  /// From this many agents in the crowd, avoidance samples velocities coarsely (as quality 0), so a
  /// war's crowd costs less per agent; back to normal below three quarters of it.
  int largeCrowd = 256;
};

}  // namespace hf
