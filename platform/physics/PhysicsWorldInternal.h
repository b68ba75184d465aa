// The Bullet side of the physics world: the collision world, the registered object colliders and the
// queries the components use. Internal to this folder; nothing outside includes Bullet.
//
// Collider roles and what meets what:
//   static geometry  blocks movers and rays; no pairs, triggers never see it
//   solid            blocks movers; seen by triggers
//   mover            a btPairCachingGhostObject: blocks other movers, seen by triggers, and its own
//                    pair cache lists the solids it may be pushed out of
//   trigger          pairs with solids, movers and other triggers of other objects
// The broadphase pair cache holds only pairs that involve a trigger or a mover, so the trigger
// bookkeeping costs O(pairs) per step.
#pragma once

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/ObjectId.h"
#include "platform/physics/ColliderRegistration.h"
#include "platform/physics/PhysicsWorld.h"

namespace hf {

class PhysicsBody;
class PhysicsWorldInternal;

/// One registered object collider.
struct ColliderProxy {
  PhysicsWorldInternal* world = nullptr;
  ColliderRegistration* link = nullptr;
  Component* owner = nullptr;
  GameObject* object = nullptr;
  ObjectId objectId;
  EColliderRole role = EColliderRole::Solid;
  ColliderRegistration::ShapeReader readShape = nullptr;
  ColliderShape shapeDesc;                   ///< the shape as built, after clamping
  std::unique_ptr<btConvexShape> shape;
  std::unique_ptr<btCollisionObject> body;   ///< a btPairCachingGhostObject for movers
  bool inWorld = false;
  bool poseKnown = false;
  Vec3 lastPosition{0, 0, 0};                ///< object pose the Bullet pose was taken from
  Quat lastRotation{1, 0, 0, 0};
  bool warnedShape = false;
  bool warnedPose = false;
  size_t index = 0;                          ///< in PhysicsWorldInternal's collider list
  size_t triggerIndex = 0;                   ///< in its trigger list (triggers only)
  std::vector<ObjectId> inside;              ///< triggers: objects overlapping at the last step, sorted
  std::vector<ObjectId> touching;            ///< triggers: objects found in this step

  /// The component is enabled and its object active: the collider takes part. A registered collider
  /// stays in the Bullet world while its component is disabled, so enabling it again takes effect at
  /// once; every query and the trigger pass skip it meanwhile.
  bool live() const { return owner->enabled && object->activeInHierarchy(); }
};

/// The first surface a mover's sweep meets.
struct SweepHit {
  float fraction = 1;     ///< of the sweep's length
  Vec3 normal{0, 1, 0};   ///< unit contact normal, facing the mover (at an edge: from the edge to the mover)
  Vec3 point{0, 0, 0};    ///< contact point on the surface met
  const ColliderProxy* collider = nullptr;  ///< null for static geometry
};

class PhysicsWorldInternal {
 public:
  explicit PhysicsWorldInternal(PhysicsWorld& owner);
  ~PhysicsWorldInternal();
  PhysicsWorldInternal(const PhysicsWorldInternal&) = delete;
  PhysicsWorldInternal& operator=(const PhysicsWorldInternal&) = delete;

  // Static geometry.
  Status AddStaticMesh(const TriangleMesh& mesh);
  Status AddStaticBox(Vec3 center, Vec3 halfExtents, Quat rotation);
  Status AddStaticCapsule(Vec3 center, float radius, float height, Quat rotation);
  const TriangleMesh& staticGeometry() const { return mStaticGeometry; }

  // Object colliders and bodies.
  ColliderProxy* Register(ColliderRegistration& link, Component& owner, EColliderRole role,
                          ColliderRegistration::ShapeReader readShape);
  void Unregister(ColliderProxy* proxy);
  void RegisterBody(PhysicsBody& body);
  void UnregisterBody(PhysicsBody& body);
  /// Brings one collider in line with its component and object: in or out of the world, shape, pose.
  void Sync(ColliderProxy& proxy);
  /// Places a mover's capsule centre directly (during its move) and records the object pose it matches.
  void PlaceMover(ColliderProxy& proxy, Vec3 capsuleCenter, Vec3 objectPosition, Quat objectRotation);

  // Queries.
  /// Sweeps a mover's capsule from `from` to `to` (centres) against static geometry (kStatic) and other
  /// objects' solids and movers (kSolid); its own object and what hangs below it are skipped.
  std::optional<SweepHit> SweepMover(const ColliderProxy& mover, Vec3 from, Vec3 to, uint32_t layers) const;
  /// Pushes a mover's capsule centred at `center` out of the object colliders it overlaps (never through
  /// static geometry); returns the new centre.
  Vec3 PushOutOfSolids(ColliderProxy& mover, Vec3 center, float skinWidth);
  std::optional<RaycastHit> Raycast(Vec3 from, Vec3 to, uint32_t layerMask, const GameObject* ignore) const;

  void FixedStep(Scene& scene, float dt);

  size_t colliderCount() const { return mColliders.size(); }
  size_t broadphasePairCount() const;

  /// The collider of a Bullet object, or null for static geometry.
  static ColliderProxy* ProxyOf(const btCollisionObject* object) {
    return static_cast<ColliderProxy*>(object->getUserPointer());
  }
  /// True when `other` belongs to `self`'s object or to an object below it.
  static bool SameBody(const ColliderProxy& self, const ColliderProxy& other);

 private:
  struct StaticMesh;
  struct StaticPrimitive;
  /// What the step's pair pass reads of a collider, packed densely (indexed like mColliders) so that
  /// thousands of pairs cost few cache misses. A collider's index rides in its broadphase handle's
  /// filter mask, which nothing else reads: every query here filters in its own callback.
  struct ColliderHot {
    Vec3 a{0, 0, 0}, b{0, 0, 0};  ///< round shapes: the core segment (a == b for a sphere)
    float radius = 0;
    bool round = false;           ///< sphere or capsule: overlap is a segment distance
    bool live = false;            ///< taken at the step's sync
    ObjectId objectId;
    ColliderProxy* proxy = nullptr;
  };
  struct PairFilter : btOverlapFilterCallback {
    const PhysicsWorldInternal* world = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
  };
  /// Movers' own pair caches take every pair the main cache let through.
  struct AcceptAll : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy*, btBroadphaseProxy*) const override { return true; }
  };
  struct TriggerEvent {
    ObjectId trigger;
    Component* triggerComponent;
    ObjectId other;
  };

  void BuildShape(ColliderProxy& proxy, const ColliderShape& desc);
  ColliderShape ReadShape(ColliderProxy& proxy) const;
  void AddToWorld(ColliderProxy& proxy);
  void RemoveFromWorld(ColliderProxy& proxy);
  btTransform PoseOf(const ColliderProxy& proxy, Vec3 objectPosition, Quat objectRotation) const;
  void UpdateHot(const ColliderProxy& proxy);
  static int IndexOf(const btBroadphaseProxy* handle) { return handle->m_collisionFilterMask; }
  void AddStaticObject(std::unique_ptr<btCollisionObject>& object, btCollisionShape* shape, const btTransform& pose);
  void IntegrateBodies(float dt);
  bool Overlapping(btBroadphasePair& pair);
  void SweepFastTriggers();
  void DispatchTriggerEvents(Scene& scene);

  PhysicsWorld& mOwner;
  std::unique_ptr<btDefaultCollisionConfiguration> mConfig;
  std::unique_ptr<btCollisionDispatcher> mDispatcher;
  std::unique_ptr<btDbvtBroadphase> mBroadphase;
  std::unique_ptr<btCollisionWorld> mWorld;
  btGhostPairCallback mGhostPairCallback;
  PairFilter mPairFilter;
  AcceptAll mAcceptAll;

  std::vector<std::unique_ptr<StaticMesh>> mStaticMeshes;
  std::vector<std::unique_ptr<StaticPrimitive>> mStaticPrimitives;
  TriangleMesh mStaticGeometry;

  std::vector<std::unique_ptr<ColliderProxy>> mColliders;
  std::vector<ColliderHot> mHot;  ///< parallel to mColliders
  std::vector<ColliderProxy*> mTriggers;
  std::vector<PhysicsBody*> mBodies;
  struct BodyStep {
    GameObject* object;  ///< valid until the step's callbacks run
    Vec3 displacement;
  };
  std::vector<BodyStep> mBodySteps;   ///< bodies moved in this step, for swept triggers
  std::vector<TriggerEvent> mEvents;  ///< reused between steps
  btManifoldArray mManifolds;         ///< reused between pairs
};

}  // namespace hf
