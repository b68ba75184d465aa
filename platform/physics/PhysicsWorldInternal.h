// The Bullet side of the physics world: the collision world, the registered object colliders and the
// queries the components use. Internal to this folder; nothing outside includes Bullet.
//
// Every scene object with colliders has one Bullet collision object (an ObjectBody) whose compound
// shape holds all of that object's colliders: a unit's mover capsule, its trigger and any box collider
// share one broadphase entry.
//
// What meets what:
//   static geometry  blocks movers and rays; triggers never see it
//   solid, mover     block movers (other objects only) and are seen by triggers
//   trigger          reports other objects' solids, movers and triggers that begin to overlap it
// The broadphase keeps no list of overlapping pairs: in a war nearly every unit moves every step, and
// keeping the pairs of thousands of moving objects current cost more than the rest of the step. The
// few that need neighbours ask its tree instead: each object with a live trigger once per step, and a
// mover when it is pushed out of others. So the step costs O(moved objects + triggers).
#pragma once

#include <btBulletCollisionCommon.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/ObjectId.h"
#include "platform/physics/ColliderRegistration.h"
#include "platform/physics/ObjectBroadphase.h"
#include "platform/physics/PhysicsWorld.h"

namespace hf {

class PhysicsBody;
class PhysicsWorldInternal;
struct ObjectBody;

/// One registered collider: a child of its object's compound.
struct ColliderProxy {
  PhysicsWorldInternal* world = nullptr;
  ColliderRegistration* link = nullptr;
  Component* owner = nullptr;
  GameObject* object = nullptr;
  ObjectId objectId;
  ObjectBody* body = nullptr;
  EColliderRole role = EColliderRole::Solid;
  ColliderRegistration::ShapeReader readShape = nullptr;
  ColliderShape shapeDesc;                 ///< the shape as built, after clamping
  std::unique_ptr<btConvexShape> shape;
  int child = -1;                          ///< index in the body's compound and collider list
  size_t index = 0;                        ///< in PhysicsWorldInternal's collider list
  size_t triggerIndex = 0;                 ///< in its trigger list (triggers only)
  bool warnedShape = false;
  std::vector<ObjectId> inside;            ///< triggers: objects overlapping at the last step, sorted
  std::vector<ObjectId> touching;          ///< triggers: objects found in this step

  /// The component is enabled and its object active: the collider takes part. A disabled collider
  /// stays in its compound, so enabling it again takes effect at once; every query and the trigger
  /// pass skip it meanwhile.
  bool live() const { return owner->enabled && object->activeInHierarchy(); }
};

/// What the trigger pass compares of one collider, in world space.
struct ColliderHot {
  Vec3 a{0, 0, 0}, b{0, 0, 0};  ///< round shapes: the core segment in world space (a == b for a sphere)
  float radius = 0;
  bool round = false;           ///< sphere or capsule: overlap is a segment distance
};

/// What the fixed step compares to find the colliders whose component fields changed, in one flat list
/// (parallel to the world's collider list) so a step over thousands of still colliders reads little
/// beyond the components themselves.
struct ShapeWatch {
  Component* owner = nullptr;
  ColliderRegistration::ShapeReader read = nullptr;
  ObjectBody* body = nullptr;
  ColliderShape raw;  ///< the component's fields as last read, before clamping
};

/// What the fixed step compares to find the bodies that moved, parallel to the world's body list.
struct PoseWatch {
  GameObject* object = nullptr;
  Vec3 position{0, 0, 0};     ///< the object's world pose when its body was last placed
  Quat rotation{1, 0, 0, 0};
  bool steady = false;        ///< in the world, placed, and no collider added or removed since
  bool shapeChanged = false;  ///< a collider's fields differ from the last read
  uint16_t triggers = 0;      ///< trigger colliders registered on the body
};

/// The Bullet object of one scene object: a compound of its colliders. Its pose when last placed is
/// its PoseWatch's; a collider's world pose is the Bullet object's times the collider's child transform
/// (WorldPose), so placing a body writes nothing per collider unless a child transform changes.
struct alignas(64) ObjectBody {
  // What a sync reads, in the first cache line.
  GameObject* object = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCollisionObject> collisionObject;
  std::vector<ColliderProxy*> colliders;  ///< colliders[i] is compound child i
  uint32_t index = 0;                     ///< in PhysicsWorldInternal's body list
  int32_t leaf = -1;                      ///< its broadphase leaf while in the world
  uint32_t uprightChildren = 0;           ///< bit i: child i is an upright capsule (children 0-31)
  bool uprightBeyond = false;             ///< an upright capsule among children 32 and up
  bool inWorld = false;
  bool poseKnown = false;
  bool childrenChanged = true;
  // The rest.
  bool warnedPose = false;
  ObjectId objectId;
};

/// A collider's pose in the world as its body was last placed.
inline btTransform WorldPose(const ColliderProxy& c) {
  return c.body->collisionObject->getWorldTransform() * c.body->compound->getChildTransform(c.child);
}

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
  /// Brings a collider's object in line with its components and transform: shapes and pose.
  void Sync(ColliderProxy& proxy) { SyncBody(*proxy.body); }
  /// After a mover moved its object: the object's new pose for every collider it carries.
  void PlaceMover(ColliderProxy& proxy);

  // Queries.
  /// Sweeps a mover's capsule from `from` to `to` (centres) against static geometry (kStatic) and other
  /// objects' solids and movers (kSolid); its own object and what hangs below it are skipped.
  std::optional<SweepHit> SweepMover(const ColliderProxy& mover, Vec3 from, Vec3 to, uint32_t layers) const;
  /// Pushes a mover's capsule centred at `center` out of the other objects' colliders it overlaps
  /// (never through static geometry); returns the new centre. It sees the objects whose broadphase
  /// bounds overlap the mover's as it was last placed.
  Vec3 PushOutOfSolids(ColliderProxy& mover, Vec3 center, float skinWidth);
  std::optional<RaycastHit> Raycast(Vec3 from, Vec3 to, uint32_t layerMask, const GameObject* ignore) const;

  void FixedStep(Scene& scene, float dt);

  size_t colliderCount() const { return mColliders.size(); }
  size_t broadphasePairCount() const;

  /// The body of a Bullet object, or null for static geometry.
  static ObjectBody* BodyOf(const btCollisionObject* object) {
    return static_cast<ObjectBody*>(object->getUserPointer());
  }
  /// True when `other` is `self`'s object or an object below it.
  static bool SameBody(const GameObject* self, const GameObject* other);

 private:
  struct StaticMesh;
  struct StaticPrimitive;
  struct TriggerEvent {
    ObjectId trigger;
    Component* triggerComponent;
    ObjectId other;
  };
  struct BodyStep {
    GameObject* object;  ///< valid until the step's callbacks run
    Vec3 displacement;
  };

  ObjectBody& BodyFor(GameObject& object);
  /// Other objects' bodies in the world whose broadphase bounds overlap `bounds`, into mNear.
  void FindNear(const TreeBox& bounds, const ObjectBody& self) const;
  void RemoveBody(ObjectBody& body);
  /// `readShapes` false: the caller has just compared every collider's fields with the last read.
  void SyncBody(ObjectBody& body, bool readShapes = true);
  void PlaceChildren(ObjectBody& body, const PoseWatch& watch, Vec3 position, Quat rotation);
  std::unique_ptr<btConvexShape> BuildShape(const ColliderShape& desc) const;
  /// The shape a collider's component fields describe, clamped to usable sizes (warns once if not).
  ColliderShape Sanitized(ColliderProxy& proxy, ColliderShape raw) const;
  /// Syncs the bodies whose pose or collider fields changed since their last sync (or that are not
  /// settled in the world); the others are left as they are, which is what their sync would do.
  void SyncChangedBodies();
  void MarkUnsettled(ObjectBody& body) { mPoseWatch[body.index].steady = false; }
  void AddStaticObject(std::unique_ptr<btCollisionObject>& object, btCollisionShape* shape, const btTransform& pose);
  void IntegrateBodies(float dt);
  bool Overlapping(const ColliderProxy& a, const ColliderHot& ha, const btTransform& pa, const ColliderProxy& b,
                   const ColliderHot& hb, const btTransform& pb) const;
  void TestTriggers(ObjectBody& triggers, const ObjectBody& others);
  void SweepFastTriggers();
  void DispatchTriggerEvents(Scene& scene);

  PhysicsWorld& mOwner;
  std::unique_ptr<btDefaultCollisionConfiguration> mConfig;
  std::unique_ptr<btCollisionDispatcher> mDispatcher;
  std::unique_ptr<ObjectBroadphase> mBroadphase;
  std::unique_ptr<btCollisionWorld> mWorld;
  mutable std::vector<const ObjectBody*> mNear;     ///< FindNear's answer, reused

  std::vector<std::unique_ptr<StaticMesh>> mStaticMeshes;
  std::vector<std::unique_ptr<StaticPrimitive>> mStaticPrimitives;
  TriangleMesh mStaticGeometry;

  std::vector<std::unique_ptr<ColliderProxy>> mColliders;
  std::vector<ShapeWatch> mShapeWatch;  ///< mShapeWatch[i] belongs to mColliders[i]
  std::vector<ColliderProxy*> mTriggers;
  std::vector<std::unique_ptr<ObjectBody>> mBodies;
  std::vector<PoseWatch> mPoseWatch;    ///< mPoseWatch[i] belongs to mBodies[i]
  std::vector<uint32_t> mToSync;        ///< bodies the step's sync visits, reused between steps
  std::unordered_map<uint64_t, ObjectBody*> mBodyOfObject;
  std::vector<PhysicsBody*> mPhysicsBodies;
  std::vector<BodyStep> mBodySteps;   ///< physics bodies moved in this step, for swept triggers
  std::vector<TriggerEvent> mEvents;  ///< reused between steps
};

}  // namespace hf
