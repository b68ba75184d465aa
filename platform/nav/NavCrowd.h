// The crowd that steers a NavWorld's agents: DetourCrowd's agent records and steering, step for
// step and number for number, over a neighbour search of our own.
//
// DetourCrowd gives each agent the nearest few of the first 32 agents it meets in the cells around
// it, rows first: in a packed army those all stand in the far rows, the agent's true neighbours go
// unseen, and separation and collision resolution let the ranks collapse into each other. Here each
// agent gets its truly nearest neighbours within its query range (equally near ones by slot),
// searched ring by ring of cells around its own until nothing farther out can be nearer, from a
// packed cell table with no limit on its size. Everything else (path corridors and the sliced path
// queue, corners, separation, sampled obstacle avoidance (in NavAvoidance), collision resolution,
// moving along the mesh (heights from NavPolyHeights)) is DetourCrowd's own code or follows it in
// the same order. Our meshes have no off-mesh links, so none are followed.
#pragma once

#include <DetourCrowd.h>
#include <DetourPathQueue.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/nav/NavAvoidance.h"
#include "platform/nav/NavCorners.h"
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
  /// Agent `index`'s position, velocity and desired velocity as the last update left them, read from a
  /// packed per-slot copy (the record's own are scattered); stale once the agent is edited from outside.
  const float* updatedPos(int index) const { return mNear[size_t(index)].pos; }
  const float* updatedVel(int index) const { return mNear[size_t(index)].vel; }
  const float* updatedDvel(int index) const { return mNear[size_t(index)].dvel; }

 private:
  int IndexOf(const dtCrowdAgent* ag) const { return int(ag - mAgents.get()); }
  const dtQueryFilter* FilterOf(const dtCrowdAgent& ag) const { return &mFilters[ag.params.queryFilterType]; }
  void RequestReplan(int index, dtPolyRef ref, const float* position);
  /// Whether polygon `ref` exists and passes `ag`'s filter (dtNavMeshQuery::isValidPolyRef), remembered.
  bool ValidPoly(dtPolyRef ref, const dtCrowdAgent& ag);
  void CheckPathValidity(float dt);
  void UpdateMoveRequests();
  void UpdateTopologyOptimization(float dt);
  void IndexNeighbours();
  /// The agents entered in cells xa..xb of row z (contiguous in mCellBodies): false for none.
  bool RowAgents(int z, int xa, int xb, uint32_t& begin, uint32_t& end) const;
  int FindNeighbours(const dtCrowdAgent& ag, dtCrowdNeighbour* result);
  /// FindNeighbours among the agents no farther (squared, across) than `bound`.
  int Nearest(const dtCrowdAgent& ag, float bound, dtCrowdNeighbour* result) const;
  /// True when moving `ag` along the mesh to its position would change nothing (it stands where its last move ended).
  bool Settled(const dtCrowdAgent& ag);
  /// Whether `ag`'s boundary polygons all pass its filter (dtLocalBoundary::isValid), remembered.
  bool BoundaryValid(dtCrowdAgent& ag);
  /// Whether `ag`'s position lies inside its corridor's first polygon, both valid.
  bool InFirstPoly(const dtCrowdAgent& ag) const;
  /// Moves `ag`'s corridor along the mesh to its position (dtPathCorridor::movePosition); `inFirst`:
  /// whether the position was found inside the corridor's first polygon, which it stays on.
  bool MovePosition(dtCrowdAgent& ag, bool& inFirst);

  int mMaxAgents = 0;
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

  // Neighbour index: every agent in the cell holding its position, rebuilt each update.
  float mCellSize = 1, mInvCellSize = 1;    ///< depth (z) of a row of cells
  float mCellWidth = 1, mInvCellWidth = 1;  ///< width (x) of a cell: narrow, so a row's cells in reach hold few beyond it
  int mCellX0 = 0, mCellZ0 = 0, mCellsX = 0, mCellsZ = 0;  ///< bounds of the cells in use
  bool mDense = true;                 ///< a table over the bounds, else the cells in use sorted
  std::vector<uint32_t> mCellStart;   ///< per cell, where its agents start in mCellBodies; one more at the end
  std::vector<std::pair<int, int>> mSparseCells;  ///< (z, x) of the cells in use, sorted (not dense)
  std::vector<int> mItemX, mItemZ;    ///< per active agent, its cell
  std::vector<uint32_t> mFill, mOrder;
  struct Body {
    float pos[3];
    float height;
    int id;  ///< its slot
  };
  std::vector<Body> mCellBodies;      ///< the active agents cell by cell, in slot order within a cell
  std::vector<float> mFarthestKept;   ///< per slot, squared distance of its last search's sixth neighbour (0: fewer found)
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
  struct KnownPoly {
    dtPolyRef ref = 0;          ///< the polygon's ref (with its tile's salt) once found valid; 0: not yet
    unsigned char filter = 0;   ///< for this filter
  };
  std::vector<std::vector<KnownPoly>> mKnownPolys;  ///< per tile, per polygon
  struct Near {
    float pos[3] = {0, 0, 0};
    float radius = 0;
    float vel[3] = {0, 0, 0};
    float dvel[3] = {0, 0, 0};
  };
  std::vector<Near> mNear;            ///< per slot: an agent as its neighbours see it, this update; at its end, as it left it
  std::vector<NavCornerEnd> mCornerEnds;  ///< per slot: its corridor's end clamped to a one-polygon corridor
};

}  // namespace hf
