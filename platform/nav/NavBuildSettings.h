// How a navigation mesh is voxelised and simplified, and the agent size it is cut for.
#pragma once

#include "platform/core/Result.h"

namespace hf {

struct NavBuildSettings {
  float cellSize = 0.3f;            ///< horizontal voxel size [world units]
  float cellHeight = 0.2f;          ///< vertical voxel size [world units]
  float agentRadius = 0.4f;         ///< the mesh keeps this far from walls and drops [world units]
  float agentHeight = 2.0f;         ///< clearance an agent needs overhead [world units]
  float agentMaxClimb = 0.6f;       ///< highest ledge an agent steps up or down [world units]
  float agentMaxSlope = 45.0f;      ///< steepest walkable ground [degrees]
  int tileSize = 64;                ///< tile width and depth [cells]; raised when the world needs more tiles than fit
  float regionMinSize = 8.0f;       ///< islands smaller than this side are dropped [cells]
  float regionMergeSize = 20.0f;    ///< regions smaller than this side merge into neighbours [cells]
  float edgeMaxLength = 12.0f;      ///< longest polygon border edge [world units]; 0 for no limit
  float edgeMaxError = 1.3f;        ///< how far a simplified border may stray from the voxels [cells]
  float detailSampleDistance = 6.0f;///< spacing of height samples on the detail mesh [cells]; at least 1
  float detailSampleMaxError = 0.5f;///< largest height error of the detail mesh [cell heights]

  /// Fails with a message naming the first value out of range.
  Status Validate() const;
};

}  // namespace hf
