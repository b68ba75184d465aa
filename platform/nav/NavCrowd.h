// The crowd that steers a NavWorld's agents: DetourCrowd's agent records and steering, step for
// step and number for number, over a neighbour index of our own.
//
// DetourCrowd keeps its agents' neighbour candidates in a hash grid with 16-bit item numbers and
// removes repeats with a linear scan of the candidates found so far: most of a large army's
// navigation time went there, and past 16,384 agents the item numbers wrap. Here the same cells
// (three times the crowd's largest radius), the same visiting order (rows, then columns, the
// later-registered agents of a cell first) and the same cut at 32 candidates choose exactly the
// neighbours DetourCrowd would, from a packed cell table with no limit on its size. Everything else
// (path corridors and the sliced path queue, corners, separation, sampled obstacle avoidance (in
// NavAvoidance), collision resolution, moving along the mesh (heights from NavPolyHeights)) is DetourCrowd's own code or
// follows it in the same order, so a war plays out the same to the last bit. Our meshes have no off-mesh links,
// so none are followed.
#pragma once

#include <DetourCrowd.h>
#include <DetourPathQueue.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/nav/NavAvoidance.h"
#include "platform/nav/NavPolyHeights.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace hf {

class NavCrowd {
 public:
  NavCrowd() = default;
  ~NavCrowd();
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  /// Room for `maxAgents` agents up to `maxAgentRadius` on `nav`; false when Detour cannot set up.
  bool Init(int maxAgents, float maxAgentRadius, dtNavMesh* nav);

  void SetObstacleAvoidanceParams(int index, const dtObstacleAvoidanceParams& params);
  const dtObstacleAvoidanceParams& obstacleAvoidanceParams(int index) const;

  /// A new agent at the mesh point nearest `position`: the lowest free slot, or -1 when full.
  int AddAgent(const float* position, const dtCrowdAgentParams& params);
  void RemoveAgent(int index);
  const dtCrowdAgent* agent(int index) const { return &mAgents[size_t(index)]; }
  /// Editing an agent's corridor or position from outside must be followed by CorridorEdited.
  dtCrowdAgent* editableAgent(int index) { return &mAgents[size_t(index)]; }
  void CorridorEdited(int index);
  void UpdateAgentParameters(int index, const dtCrowdAgentParams& params);
  /// Walks agent `index` to `position` on polygon `ref`; the path is planned in the next updates.
  bool RequestMoveTarget(int index, dtPolyRef ref, const float* position);

  /// Moves every agent by `dt` seconds.
  void Update(float dt);

 private:
  int IndexOf(const dtCrowdAgent* ag) const { return int(ag - mAgents.get()); }
  const dtQueryFilter* FilterOf(const dtCrowdAgent& ag) const { return &mFilters[ag.params.queryFilterType]; }
  void RequestReplan(int index, dtPolyRef ref, const float* position);
  void CheckPathValidity(float dt);
  void UpdateMoveRequests();
  void UpdateTopologyOptimization(float dt);
  void IndexNeighbours();
  /// The agents entered in cell (x, z): false for an empty cell.
  bool CellAgents(int x, int z, uint32_t& begin, uint32_t& end) const;
  int FindNeighbours(const dtCrowdAgent& ag, dtCrowdNeighbour* result);
  /// True when moving `ag` along the mesh to its position would change nothing (it stands where its last move ended).
  bool Settled(const dtCrowdAgent& ag);
  /// Whether `ag`'s boundary polygons all pass its filter (dtLocalBoundary::isValid), remembered.
  bool BoundaryValid(dtCrowdAgent& ag);
  /// Moves `ag`'s corridor along the mesh to its position (dtPathCorridor::movePosition).
  bool MovePosition(dtCrowdAgent& ag);

  int mMaxAgents = 0;
  float mMaxAgentRadius = 0;
  float mPlacementHalfExtents[3] = {0, 0, 0};
  std::unique_ptr<dtCrowdAgent[]> mAgents;
  std::vector<dtCrowdAgent*> mActive;  ///< agents in use, by slot
  bool mActiveDirty = true;
  int mFirstFree = 0;                 ///< every slot below is in use
  dtObstacleAvoidanceParams mAvoidance[DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS]{};
  dtQueryFilter mFilters[DT_CROWD_MAX_QUERY_FILTER_TYPE];
  dtPathQueue mPathQueue;
  std::vector<dtPolyRef> mPathResult;
  dtNavMeshQuery* mQuery = nullptr;
  NavAvoidance mAvoider;
  NavPolyHeights mHeights;
  std::vector<dtPolyRef> mMovePath;  ///< a corridor's path while it is moved

  // Neighbour index: every agent in each cell its body touches, rebuilt each update.
  float mCellSize = 1, mInvCellSize = 1;
  int mCellX0 = 0, mCellZ0 = 0, mCellsX = 0, mCellsZ = 0;  ///< bounds of the cells in use
  bool mDense = true;                 ///< a table over the bounds, else the cells in use sorted
  std::vector<uint32_t> mCellStart;   ///< per cell, where its agents start in mCellAgents; one more at the end
  std::vector<int> mCellAgents;       ///< active agent numbers, cell by cell, later-registered first
  std::vector<std::pair<int, int>> mSparseCells;  ///< (z, x) of the cells in use, sorted (not dense)
  std::vector<int> mItemX, mItemZ, mItemAgent;    ///< the entries, in the order they are made
  std::vector<uint32_t> mFill, mOrder;
  std::vector<uint32_t> mSeen;        ///< per active agent: the last search that took it
  struct Body {
    float pos[3];
    float height;
  };
  std::vector<Body> mBodies;          ///< per active agent, packed for the neighbour search
  struct Settle {
    float pos[3] = {0, 0, 0};  ///< where the agent's last move along the mesh ended
    dtPolyRef ref = 0;         ///< its first polygon then; 0: none yet
    int inside = -1;           ///< whether pos lies inside ref (-1: not looked at yet)
  };
  std::vector<Settle> mSettled;       ///< per slot
  struct Checked {
    float center[3] = {NAN, NAN, NAN};  ///< centre of the last boundary found valid (none: unequal to any)
    int filter = -1;                    ///< the filter it was checked with
  };
  std::vector<Checked> mBoundaryChecked;  ///< per slot
  struct Near {
    float pos[3] = {0, 0, 0};
    float radius = 0;
    float vel[3] = {0, 0, 0};
    float dvel[3] = {0, 0, 0};
  };
  std::vector<Near> mNear;            ///< per slot: an agent as its neighbours see it, this update
  uint32_t mSearch = 0;
};

}  // namespace hf
