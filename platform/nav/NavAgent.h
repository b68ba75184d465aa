// A navigation agent: walks its object over the navigation mesh to a destination, avoiding the
// other agents, through the scene's NavWorld (NavCrowd: DetourCrowd's steering).
//
// - The object's transform is the agent's: each frame the world moves it (height from the mesh)
//   and turns it to face where it walks. When something else moved the object since the last
//   frame (a teleport, a dash), the agent picks up from where the object now is.
// - A disabled agent (the `enabled` flag) leaves the crowd and stops steering its object; enabled
//   again, it joins at the object's position and stands until given a destination.
// - SetDestination on the agent's own position makes it stand.
// - Settings may change at any time and take effect in the same frame.
// - Only live, active objects join; a template's agent is copied with its settings only.
// - In a scene without a NavWorld, or while the world has no mesh, the agent does nothing and says
//   so once in the log.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hf {

class NavWorld;

class NavAgent : public ComponentT<NavAgent> {
 public:
  float radius = 0.4f;         ///< body radius for avoidance [world units]
  float height = 2.0f;         ///< body height [world units]
  float speed = 3.5f;          ///< top walking speed [world units per second]
  float acceleration = 8.0f;   ///< how fast it speeds up, slows down and steers [world units per second²]
  float turnRate = 360.0f;     ///< how fast the object turns to face where it walks [degrees per second]
  bool updateRotation = true;  ///< turn the object to face its velocity

  NavAgent() = default;
  /// Copies the settings only: a copy joins the crowd on its own and starts without a destination.
  NavAgent(const NavAgent& other);
  ~NavAgent() override;

  /// Walks to the point of the mesh nearest `target`. False, changing nothing, for a disabled or
  /// inactive agent or when no mesh point is found; before the agent has joined the crowd the
  /// destination waits for it.
  bool SetDestination(Vec3 target);
  /// Where the agent is heading (on the mesh); its own position when it has no destination.
  Vec3 destination() const;
  /// True after SetDestination, until the agent leaves the crowd.
  bool hasDestination() const { return mHasDestination; }
  /// Current velocity [world units per second]; zero outside the crowd.
  Vec3 velocity() const;
  /// Distance left along the path to the destination [world units]; 0 without a destination.
  float remainingDistance() const;
  /// True while the agent is in the crowd, standing on the mesh.
  bool isOnNavMesh() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update(float dt) override;

 private:
  friend class NavWorld;
  void Join();
  void Leave();

  NavWorld* mWorld = nullptr;  ///< the world this agent is registered with
  int mSlot = -1;              ///< index in the world's agent list
  Vec3 mDestination{0, 0, 0};  ///< projected once in the crowd, as given before
  bool mHasDestination = false;
  bool mDestinationPending = false;  ///< given before joining the crowd; applied when it joins
  bool mWarnedNoWorld = false;
};

}  // namespace hf
