// The scene's navigation: its navigation mesh and the crowd (NavCrowd) that moves every
// NavAgent. Stepped once per frame after the components' frame steps and the fixed steps: it
// picks up agents that joined, left, changed settings or were moved by other code, runs the
// crowd, then writes each agent's position (height from the mesh) and facing to its object.
//
// The crowd has no fixed size: it starts at the settings' capacity (or the number of agents
// waiting, if more) and is rebuilt with twice the room whenever an agent finds it full.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Result.h"
#include "platform/core/SceneService.h"
#include "platform/core/TriangleMesh.h"
#include "platform/nav/NavBuildSettings.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavWorldSettings.h"

namespace hf {

class NavAgent;
class NavCrowd;
class Transform;

class NavWorld : public SceneService {
 public:
  explicit NavWorld(NavWorldSettings settings = {});
  ~NavWorld() override;
  NavWorld(const NavWorld&) = delete;
  NavWorld& operator=(const NavWorld&) = delete;

  /// Uses `mesh` from now on (null: none); agents rejoin on it at their objects' positions.
  void SetMesh(std::shared_ptr<NavMesh> mesh);
  /// Loads the mesh for `geometry` from the data folder's cache, or builds and caches it, and uses it.
  Status LoadMesh(const TriangleMesh& geometry, const NavBuildSettings& settings);
  const NavMesh* mesh() const { return mMesh.get(); }
  const NavWorldSettings& settings() const { return mSettings; }

  /// Agents the crowd can hold before it grows.
  int capacity() const { return mCapacity; }
  /// Agents registered (enabled or not, in the crowd or waiting).
  int agentCount() const { return int(mEntries.size()); }
  /// Agents in the crowd.
  int crowdCount() const;

  void FrameStep(Scene& scene, float dt) override;
  int order() const override { return 100; }

 private:
  friend class NavAgent;
  struct Entry {
    // What the frame step's loops read, first.
    NavAgent* agent = nullptr;
    Transform* transform = nullptr;  ///< the agent's object's, held here so the loops reach it without the agent
    int crowdIndex = -1;      ///< slot in the crowd, or -1 while outside it
    Vec3 written{0, 0, 0};    ///< position last written to the object
    Vec3 groundFor{0, 0, 0};  ///< crowd position the ground height below was last looked up for
    float groundY = 0;        ///< that height
    float appliedRadius = 0, appliedHeight = 0, appliedSpeed = 0, appliedAcceleration = 0;
    float turnRate = 0;       ///< the agent's, as it was when this frame's step began
    bool updateRotation = false;  ///< the agent's, as it was when this frame's step began
    bool hasGround = false;
    bool joinFailed = false;
    bool hasRequest = false;
    Vec3 lastRequest{0, 0, 0};///< the point last asked for, before projection
    Vec3 failedAt{0, 0, 0};   ///< where the last attempt to join found no mesh
    Vec3 projectedFor{0, 0, 0};///< the point whose projection onto the mesh is kept in `projected`
    NavPoint projected{};     ///< valid with hasProjection; forgotten with the mesh
    bool hasProjection = false;
  };

  void Register(NavAgent& agent);
  void Unregister(NavAgent& agent);
  bool RequestDestination(NavAgent& agent, Vec3 target);
  Vec3 AgentVelocity(const NavAgent& agent) const;
  float AgentRemainingDistance(const NavAgent& agent) const;
  bool InCrowd(const NavAgent& agent) const;
  /// The mesh point nearest `target`, remembered per agent: a unit asks for the same place every frame.
  std::optional<NavPoint> Project(Entry& e, Vec3 target);

  bool EnsureCrowd(int capacity, float maxRadius);
  bool Join(Entry& e);
  void Leave(Entry& e);
  void Follow(Entry& e, Vec3 position);
  void SyncParameters(Entry& e);
  bool ApplyDestination(Entry& e, Vec3 target);
  void WriteBack(Entry& e, float dt);
  /// Asks the caches for what the per-agent loops will read of entry `i` (with `crowd`, what the crowd left of it).
  /// Inlined in the loops: called, it only prefetches, and the compiler drops calls that have no effect.
  [[gnu::always_inline]] inline void Prefetch(size_t i, bool crowd) const;
  void UpdateCrowdScale();

  NavWorldSettings mSettings;
  std::shared_ptr<NavMesh> mMesh;
  std::unique_ptr<NavCrowd> mCrowd;
  int mCapacity = 0;
  float mCrowdMaxRadius = 0;
  int mInCrowd = 0;  ///< entries with a crowd slot
  std::vector<Entry> mEntries;
  bool mWarnedNoMesh = false;
  bool mLargeCrowd = false;  ///< agents avoid each other the cheap way (see NavWorldSettings::largeCrowd)
};

}  // namespace hf
