#include "platform/physics/PhysicsWorldInternal.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/StaticShapes.h"
#include "platform/physics/TriggerVolume.h"

namespace hf {

namespace {

constexpr float kMinExtent = 0.005f;        ///< smallest collider size kept [world units]
constexpr float kConvexMargin = 0.04f;      ///< Bullet's usual margin for boxes [world units]
constexpr int kMaxTrianglesPerShape = 1 << 20;  ///< Bullet's BVH indexes at most 2^21 triangles per part
constexpr int kPushOutIterations = 4;
constexpr float kMinPenetration = 1e-4f;    ///< overlaps shallower than this are left alone [world units]
constexpr float kSweepFractionOfSize = 0.5f;  ///< triggers moving more than this share of their size per step sweep

constexpr int kMoverGroup = 1 << 8;  ///< broadphase group bit of movers, beside their kSolid bit

int GroupOf(EColliderRole role) {
  switch (role) {
    case EColliderRole::Trigger: return int(PhysicsLayer::kTrigger);
    case EColliderRole::Mover: return int(PhysicsLayer::kSolid) | kMoverGroup;
    case EColliderRole::Solid: break;
  }
  return int(PhysicsLayer::kSolid);
}

/// Squared distance between segments p0–p1 and q0–q1.
float SegmentDistanceSquared(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1) {
  const Vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  float s = 0, t = 0;
  constexpr float kTiny = 1e-12f;
  if (a <= kTiny && e <= kTiny) return glm::dot(r, r);
  if (a <= kTiny) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= kTiny) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2), denom = a * e - b * b;
      s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  const Vec3 d = (p0 + d1 * s) - (q0 + d2 * t);
  return glm::dot(d, d);
}

bool IdLess(ObjectId a, ObjectId b) {
  return a.index != b.index ? a.index < b.index : a.generation < b.generation;
}

/// The smallest extent of a shape, to decide whether a moving trigger may skip over a collider.
float SmallestExtent(const ColliderShape& s) {
  switch (s.type) {
    case EColliderShape::Box:
      return 2.0f * std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
    case EColliderShape::Sphere:
    case EColliderShape::Capsule:
      return 2.0f * s.radius;
  }
  return 0;
}

/// Finite, positive sizes; a capsule at least as tall as its width.
bool Sanitize(ColliderShape& s) {
  bool ok = IsFinite(s.center) && IsFinite(s.halfExtents) && std::isfinite(s.radius) && std::isfinite(s.height);
  if (!IsFinite(s.center)) s.center = Vec3(0);
  auto clampExtent = [&](float& v, float fallback) {
    if (!std::isfinite(v)) v = fallback;
    if (v < kMinExtent) {
      ok = false;
      v = kMinExtent;
    }
  };
  if (s.type == EColliderShape::Box) {
    clampExtent(s.halfExtents.x, 0.5f);
    clampExtent(s.halfExtents.y, 0.5f);
    clampExtent(s.halfExtents.z, 0.5f);
  } else {
    clampExtent(s.radius, 0.5f);
    if (s.type == EColliderShape::Capsule) {
      if (!std::isfinite(s.height)) s.height = 2.0f * s.radius;
      if (s.height < 2.0f * s.radius) s.height = 2.0f * s.radius;  // a sphere: Unity-like, not an error
    }
  }
  return ok;
}

/// Records every object collider a swept trigger passes.
struct SweepAllCallback : btCollisionWorld::ConvexResultCallback {
  const ColliderProxy& self;
  std::vector<ColliderProxy*> hits;
  explicit SweepAllCallback(const ColliderProxy& s) : self(s) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const ColliderProxy* other = PhysicsWorldInternal::ProxyOf(object);
    return other && other != &self && other->objectId != self.objectId && other->live();
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
    hits.push_back(PhysicsWorldInternal::ProxyOf(result.m_hitCollisionObject));
    return m_closestHitFraction;  // keep going: every collider on the path counts
  }
};

/// The closest hit of a mover's sweep, skipping itself, triggers, disabled colliders and surfaces it
/// moves away from.
struct MoverSweepCallback : btCollisionWorld::ConvexResultCallback {
  const ColliderProxy& self;
  uint32_t layers;
  btVector3 motion;
  SweepHit hit;
  bool hasHit = false;
  MoverSweepCallback(const ColliderProxy& s, uint32_t l, const btVector3& m) : self(s), layers(l), motion(m) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object == self.body.get()) return false;
    const ColliderProxy* other = PhysicsWorldInternal::ProxyOf(object);
    if (!other) return (layers & PhysicsLayer::kStatic) != 0;
    if (!(layers & PhysicsLayer::kSolid) || other->role == EColliderRole::Trigger || !other->live()) return false;
    return !PhysicsWorldInternal::SameBody(self, *other);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? result.m_hitNormalLocal
                                     : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    if (n.dot(motion) >= 0) return m_closestHitFraction;
    if (result.m_hitFraction < m_closestHitFraction || !hasHit) {
      m_closestHitFraction = result.m_hitFraction;
      hit.fraction = float(result.m_hitFraction);
      const float len = float(n.length());
      hit.normal = len > 1e-6f ? ToVec3(n) / len : Vec3(0, 1, 0);
      hit.point = ToVec3(result.m_hitPointLocal);  // world space, as the normal
      hit.collider = PhysicsWorldInternal::ProxyOf(result.m_hitCollisionObject);
      hasHit = true;
    }
    return m_closestHitFraction;
  }
};

/// The deepest penetration between a mover and one other collider.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* mover;
  float depth = 0;
  btVector3 push{0, 0, 0};  ///< direction that moves the mover out
  explicit PenetrationCallback(const btCollisionObject* m) : mover(m) {}
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* obj0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    const float d = -float(cp.getDistance());
    if (d > depth) {
      depth = d;
      // The normal is on the second object, pointing at the first.
      push = obj0->getCollisionObject() == mover ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    }
    return 0;
  }
};

/// Rays: the nearest collider of the asked layers.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  uint32_t layers;
  const GameObject* ignore;
  RayCallback(const btVector3& from, const btVector3& to, uint32_t l, const GameObject* i)
      : ClosestRayResultCallback(from, to), layers(l), ignore(i) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const ColliderProxy* other = PhysicsWorldInternal::ProxyOf(object);
    if (!other) return (layers & PhysicsLayer::kStatic) != 0;
    const uint32_t layer = other->role == EColliderRole::Trigger ? PhysicsLayer::kTrigger : PhysicsLayer::kSolid;
    if (!(layers & layer) || !other->live()) return false;
    return !ignore || other->object != ignore;
  }
};

}  // namespace

struct PhysicsWorldInternal::StaticMesh {
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
  std::unique_ptr<btCollisionObject> object;
};

struct PhysicsWorldInternal::StaticPrimitive {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;
};

bool PhysicsWorldInternal::PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  const int g0 = proxy0->m_collisionFilterGroup, g1 = proxy1->m_collisionFilterGroup;
  if ((g0 | g1) & int(PhysicsLayer::kStatic)) return false;  // static geometry never pairs
  const bool trigger = ((g0 | g1) & int(PhysicsLayer::kTrigger)) != 0;
  const bool mover = ((g0 | g1) & kMoverGroup) != 0;  // push-out candidates
  if (!trigger && !mover) return false;
  return !(world->mHot[size_t(IndexOf(proxy0))].objectId == world->mHot[size_t(IndexOf(proxy1))].objectId);
}

bool PhysicsWorldInternal::SameBody(const ColliderProxy& self, const ColliderProxy& other) {
  for (const GameObject* o = other.object; o; o = o->transform.parent())
    if (o == self.object) return true;
  return false;
}

PhysicsWorldInternal::PhysicsWorldInternal(PhysicsWorld& owner) : mOwner(owner) {
  mConfig = std::make_unique<btDefaultCollisionConfiguration>();
  mDispatcher = std::make_unique<btCollisionDispatcher>(mConfig.get());
  mBroadphase = std::make_unique<btDbvtBroadphase>();
  mBroadphase->getOverlappingPairCache()->setInternalGhostPairCallback(&mGhostPairCallback);
  mPairFilter.world = this;
  mBroadphase->getOverlappingPairCache()->setOverlapFilterCallback(&mPairFilter);
  mBroadphase->m_deferedcollide = true;  // moved colliders pair up in one tree-against-tree pass per step
  mWorld = std::make_unique<btCollisionWorld>(mDispatcher.get(), mBroadphase.get(), mConfig.get());
  mWorld->setForceUpdateAllAabbs(false);
}

PhysicsWorldInternal::~PhysicsWorldInternal() {
  for (auto& proxy : mColliders) {
    if (proxy->inWorld) mWorld->removeCollisionObject(proxy->body.get());
    if (proxy->link) proxy->link->mProxy = nullptr;
  }
  mColliders.clear();
  for (PhysicsBody* body : mBodies) body->mLink.world = nullptr;
  for (auto& m : mStaticMeshes) mWorld->removeCollisionObject(m->object.get());
  for (auto& p : mStaticPrimitives) mWorld->removeCollisionObject(p->object.get());
  mStaticMeshes.clear();
  mStaticPrimitives.clear();
  mWorld.reset();
  mBroadphase.reset();
  mDispatcher.reset();
  mConfig.reset();
}

// ---- Static geometry -------------------------------------------------------------------------------

void PhysicsWorldInternal::AddStaticObject(std::unique_ptr<btCollisionObject>& object, btCollisionShape* shape,
                                           const btTransform& pose) {
  object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(shape);
  object->setWorldTransform(pose);
  object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
  object->setUserPointer(nullptr);
  mWorld->addCollisionObject(object.get(), int(PhysicsLayer::kStatic), -1);
}

Status PhysicsWorldInternal::AddStaticMesh(const TriangleMesh& mesh) {
  if (mesh.indices.size() % 3 != 0)
    return Error{Log::Format("static mesh: ", mesh.indices.size(), " indices is not a whole number of triangles")};
  for (size_t i = 0; i < mesh.vertices.size(); ++i)
    if (!IsFinite(mesh.vertices[i])) return Error{Log::Format("static mesh: vertex ", i, " is not finite")};
  for (size_t i = 0; i < mesh.indices.size(); ++i)
    if (mesh.indices[i] >= mesh.vertices.size())
      return Error{Log::Format("static mesh: index ", i, " (", mesh.indices[i], ") is past the ", mesh.vertices.size(),
                               " vertices")};
  if (mesh.indices.empty()) return Status::Ok();

  const size_t triangles = mesh.triangleCount();
  for (size_t first = 0; first < triangles; first += kMaxTrianglesPerShape) {
    const size_t count = std::min<size_t>(kMaxTrianglesPerShape, triangles - first);
    auto part = std::make_unique<StaticMesh>();
    part->vertices.reserve(mesh.vertices.size() * 3);
    for (const Vec3& v : mesh.vertices) part->vertices.insert(part->vertices.end(), {v.x, v.y, v.z});
    part->indices.assign(mesh.indices.begin() + long(first * 3), mesh.indices.begin() + long((first + count) * 3));
    part->array = std::make_unique<btTriangleIndexVertexArray>(int(count), part->indices.data(), int(3 * sizeof(int)),
                                                               int(mesh.vertices.size()), part->vertices.data(),
                                                               int(3 * sizeof(btScalar)));
    part->shape = std::make_unique<btBvhTriangleMeshShape>(part->array.get(), true, true);
    part->shape->setMargin(0);  // the surface is where the triangles are; movers keep their own skin
    AddStaticObject(part->object, part->shape.get(), btTransform::getIdentity());
    mStaticMeshes.push_back(std::move(part));
  }
  mStaticGeometry.Append(mesh);
  return Status::Ok();
}

Status PhysicsWorldInternal::AddStaticBox(Vec3 center, Vec3 halfExtents, Quat rotation) {
  if (!IsFinite(center) || !IsFinite(halfExtents) || !IsFinite(rotation) || glm::length(rotation) < 1e-6f)
    return Error{"static box: position, size or rotation is not finite"};
  if (halfExtents.x <= 0 || halfExtents.y <= 0 || halfExtents.z <= 0)
    return Error{Log::Format("static box: half extents (", halfExtents.x, ", ", halfExtents.y, ", ", halfExtents.z,
                             ") must all be above 0")};
  auto prim = std::make_unique<StaticPrimitive>();
  auto box = std::make_unique<btBoxShape>(ToBt(halfExtents));
  box->setMargin(std::min(kConvexMargin, 0.5f * std::min({halfExtents.x, halfExtents.y, halfExtents.z})));
  prim->shape = std::move(box);
  AddStaticObject(prim->object, prim->shape.get(), ToBtTransform(center, rotation));
  mStaticPrimitives.push_back(std::move(prim));
  AppendBoxTriangles(mStaticGeometry, center, halfExtents, glm::normalize(rotation));
  return Status::Ok();
}

Status PhysicsWorldInternal::AddStaticCapsule(Vec3 center, float radius, float height, Quat rotation) {
  if (!IsFinite(center) || !std::isfinite(radius) || !std::isfinite(height) || !IsFinite(rotation) ||
      glm::length(rotation) < 1e-6f)
    return Error{"static capsule: position, size or rotation is not finite"};
  if (radius <= 0) return Error{Log::Format("static capsule: radius ", radius, " must be above 0")};
  if (height < 2 * radius)
    return Error{Log::Format("static capsule: height ", height, " is less than twice the radius ", radius)};
  auto prim = std::make_unique<StaticPrimitive>();
  prim->shape = std::make_unique<btCapsuleShape>(radius, height - 2 * radius);
  AddStaticObject(prim->object, prim->shape.get(), ToBtTransform(center, rotation));
  mStaticPrimitives.push_back(std::move(prim));
  AppendCapsuleTriangles(mStaticGeometry, center, radius, height, glm::normalize(rotation));
  return Status::Ok();
}

// ---- Object colliders ------------------------------------------------------------------------------

ColliderProxy* PhysicsWorldInternal::Register(ColliderRegistration& link, Component& owner, EColliderRole role,
                                              ColliderRegistration::ShapeReader readShape) {
  auto proxy = std::make_unique<ColliderProxy>();
  proxy->world = this;
  proxy->link = &link;
  proxy->owner = &owner;
  proxy->object = &owner.gameObject();
  proxy->objectId = owner.gameObject().id();
  proxy->role = role;
  proxy->readShape = readShape;
  if (role == EColliderRole::Mover) {
    auto ghost = std::make_unique<btPairCachingGhostObject>();
    ghost->getOverlappingPairCache()->setOverlapFilterCallback(&mAcceptAll);
    proxy->body = std::move(ghost);
  } else {
    proxy->body = std::make_unique<btCollisionObject>();
  }
  btCollisionObject& body = *proxy->body;
  body.setUserPointer(proxy.get());
  body.setActivationState(DISABLE_DEACTIVATION);
  body.setCollisionFlags(body.getCollisionFlags() | (role == EColliderRole::Trigger
                                                        ? btCollisionObject::CF_NO_CONTACT_RESPONSE
                                                        : btCollisionObject::CF_KINEMATIC_OBJECT));
  BuildShape(*proxy, ReadShape(*proxy));
  proxy->index = mColliders.size();
  if (role == EColliderRole::Trigger) {
    proxy->triggerIndex = mTriggers.size();
    mTriggers.push_back(proxy.get());
  }
  ColliderProxy* raw = proxy.get();
  mColliders.push_back(std::move(proxy));
  mHot.emplace_back();
  mHot.back().proxy = raw;
  mHot.back().objectId = raw->objectId;
  Sync(*raw);
  return raw;
}

void PhysicsWorldInternal::Unregister(ColliderProxy* proxy) {
  if (!proxy) return;
  if (proxy->inWorld) RemoveFromWorld(*proxy);
  if (proxy->link) proxy->link->mProxy = nullptr;
  if (proxy->role == EColliderRole::Trigger) {
    const size_t t = proxy->triggerIndex;
    mTriggers[t] = mTriggers.back();
    mTriggers[t]->triggerIndex = t;
    mTriggers.pop_back();
  }
  const size_t i = proxy->index;
  std::unique_ptr<ColliderProxy> owned = std::move(mColliders[i]);
  if (i + 1 != mColliders.size()) {
    mColliders[i] = std::move(mColliders.back());
    mHot[i] = mHot.back();
    ColliderProxy& moved = *mColliders[i];
    moved.index = i;
    if (moved.inWorld) moved.body->getBroadphaseHandle()->m_collisionFilterMask = int(i);
  }
  mColliders.pop_back();
  mHot.pop_back();
}

void PhysicsWorldInternal::RegisterBody(PhysicsBody& body) {
  body.mLink.world = this;
  body.mLink.index = mBodies.size();
  mBodies.push_back(&body);
}

void PhysicsWorldInternal::UnregisterBody(PhysicsBody& body) {
  const size_t i = body.mLink.index;
  mBodies[i] = mBodies.back();
  mBodies[i]->mLink.index = i;
  mBodies.pop_back();
  body.mLink.world = nullptr;
}

ColliderShape PhysicsWorldInternal::ReadShape(ColliderProxy& proxy) const {
  ColliderShape desc = proxy.readShape(*proxy.owner);
  if (!Sanitize(desc) && !proxy.warnedShape) {
    proxy.warnedShape = true;
    Log::Warning("physics: collider on '", proxy.object->name, "' has a size that is not finite or too small; using ",
                 kMinExtent, " or the default instead");
  }
  return desc;
}

void PhysicsWorldInternal::BuildShape(ColliderProxy& proxy, const ColliderShape& desc) {
  switch (desc.type) {
    case EColliderShape::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(desc.halfExtents));
      box->setMargin(std::min(kConvexMargin, 0.5f * std::min({desc.halfExtents.x, desc.halfExtents.y, desc.halfExtents.z})));
      proxy.shape = std::move(box);
      break;
    }
    case EColliderShape::Sphere:
      proxy.shape = std::make_unique<btSphereShape>(desc.radius);
      break;
    case EColliderShape::Capsule:
      proxy.shape = std::make_unique<btCapsuleShape>(desc.radius, desc.height - 2 * desc.radius);
      break;
  }
  proxy.shapeDesc = desc;
  proxy.body->setCollisionShape(proxy.shape.get());
  proxy.poseKnown = false;
}

btTransform PhysicsWorldInternal::PoseOf(const ColliderProxy& proxy, Vec3 objectPosition, Quat objectRotation) const {
  const Vec3 center = objectPosition + Rotate(objectRotation, proxy.shapeDesc.center);
  const bool upright = proxy.shapeDesc.upright || proxy.shapeDesc.type == EColliderShape::Sphere;
  return ToBtTransform(center, upright ? QuatIdentity() : objectRotation);
}

void PhysicsWorldInternal::AddToWorld(ColliderProxy& proxy) {
  // The filter reads the collider's index while the broadphase pairs it up, so the index goes in first.
  mHot[proxy.index].live = proxy.live();
  mWorld->addCollisionObject(proxy.body.get(), GroupOf(proxy.role), int(proxy.index));
  proxy.inWorld = true;
}

void PhysicsWorldInternal::UpdateHot(const ColliderProxy& proxy) {
  ColliderHot& hot = mHot[proxy.index];
  hot.live = proxy.live();
  const ColliderShape& s = proxy.shapeDesc;
  hot.round = s.type != EColliderShape::Box;
  hot.radius = s.radius;
  const btTransform& pose = proxy.body->getWorldTransform();
  const Vec3 center = ToVec3(pose.getOrigin());
  if (s.type == EColliderShape::Capsule) {
    const Vec3 axis = ToVec3(pose.getBasis().getColumn(1)) * (0.5f * s.height - s.radius);
    hot.a = center - axis;
    hot.b = center + axis;
  } else {
    hot.a = hot.b = center;
  }
}

void PhysicsWorldInternal::RemoveFromWorld(ColliderProxy& proxy) {
  mWorld->removeCollisionObject(proxy.body.get());
  proxy.inWorld = false;
  proxy.poseKnown = false;
  proxy.inside.clear();
  proxy.touching.clear();
}

void PhysicsWorldInternal::Sync(ColliderProxy& proxy) {
  if (!proxy.object->activeInHierarchy()) {
    if (proxy.inWorld) RemoveFromWorld(proxy);
    return;
  }
  const ColliderShape desc = ReadShape(proxy);
  if (!(desc == proxy.shapeDesc)) {
    if (proxy.inWorld) RemoveFromWorld(proxy);
    BuildShape(proxy, desc);
  }
  const Transform& t = proxy.object->transform;
  const Vec3 position = t.position();
  const Quat rotation = t.rotation();
  if (!IsFinite(position) || !IsFinite(rotation)) {
    if (!proxy.warnedPose) {
      proxy.warnedPose = true;
      Log::Error("physics: '", proxy.object->name, "' has a position or rotation that is not finite; its collider is off");
    }
    if (proxy.inWorld) RemoveFromWorld(proxy);
    return;
  }
  if (proxy.inWorld && proxy.poseKnown && position == proxy.lastPosition && rotation == proxy.lastRotation) {
    mHot[proxy.index].live = proxy.live();
    return;
  }
  proxy.body->setWorldTransform(PoseOf(proxy, position, rotation));
  proxy.lastPosition = position;
  proxy.lastRotation = rotation;
  proxy.poseKnown = true;
  UpdateHot(proxy);
  if (proxy.inWorld)
    mWorld->updateSingleAabb(proxy.body.get());
  else
    AddToWorld(proxy);
}

void PhysicsWorldInternal::PlaceMover(ColliderProxy& proxy, Vec3 capsuleCenter, Vec3 objectPosition, Quat objectRotation) {
  proxy.body->setWorldTransform(ToBtTransform(capsuleCenter, QuatIdentity()));
  proxy.lastPosition = objectPosition;
  proxy.lastRotation = objectRotation;
  proxy.poseKnown = true;
  UpdateHot(proxy);
  if (proxy.inWorld) mWorld->updateSingleAabb(proxy.body.get());
}

size_t PhysicsWorldInternal::broadphasePairCount() const {
  return size_t(mBroadphase->getOverlappingPairCache()->getNumOverlappingPairs());
}

// ---- Queries ---------------------------------------------------------------------------------------

std::optional<SweepHit> PhysicsWorldInternal::SweepMover(const ColliderProxy& mover, Vec3 from, Vec3 to,
                                                         uint32_t layers) const {
  const btVector3 motion = ToBt(to - from);
  if (motion.length2() < 1e-12f) return std::nullopt;
  MoverSweepCallback callback(mover, layers, motion);
  mWorld->convexSweepTest(mover.shape.get(), ToBtTransform(from, QuatIdentity()), ToBtTransform(to, QuatIdentity()),
                          callback, 0);
  if (!callback.hasHit) return std::nullopt;
  return callback.hit;
}

Vec3 PhysicsWorldInternal::PushOutOfSolids(ColliderProxy& mover, Vec3 center, float skinWidth) {
  if (!mover.inWorld) return center;
  auto* ghost = static_cast<btPairCachingGhostObject*>(mover.body.get());
  for (int iteration = 0; iteration < kPushOutIterations; ++iteration) {
    btVector3 push(0, 0, 0);
    btBroadphasePairArray& pairs = ghost->getOverlappingPairCache()->getOverlappingPairArray();
    const btBroadphaseProxy* self = ghost->getBroadphaseHandle();
    for (int i = 0; i < pairs.size(); ++i) {
      const btBroadphasePair& pair = pairs[i];
      const btBroadphaseProxy* otherHandle = pair.m_pProxy0 == self ? pair.m_pProxy1 : pair.m_pProxy0;
      auto* otherObject = static_cast<btCollisionObject*>(otherHandle->m_clientObject);
      const ColliderProxy* other = ProxyOf(otherObject);
      if (!other || other->role == EColliderRole::Trigger || !other->live() || SameBody(mover, *other)) continue;
      if (!TestAabbAgainstAabb2(self->m_aabbMin, self->m_aabbMax, otherHandle->m_aabbMin, otherHandle->m_aabbMax)) continue;
      PenetrationCallback contact(ghost);
      mWorld->contactPairTest(ghost, otherObject, contact);
      if (contact.depth > kMinPenetration) push += contact.push.normalized() * btScalar(contact.depth);
    }
    if (push.length2() < btScalar(kMinPenetration * kMinPenetration)) break;
    // Out of the other units, but never into a wall.
    const Vec3 step = ToVec3(push);
    const float length = glm::length(step);
    Vec3 target = center + step;
    if (auto hit = SweepMover(mover, center, target, PhysicsLayer::kStatic))
      target = center + step / length * std::max(0.0f, hit->fraction * length - skinWidth);
    center = target;
    mover.body->setWorldTransform(ToBtTransform(center, QuatIdentity()));
    mWorld->updateSingleAabb(mover.body.get());
  }
  return center;
}

std::optional<RaycastHit> PhysicsWorldInternal::Raycast(Vec3 from, Vec3 to, uint32_t layerMask,
                                                       const GameObject* ignore) const {
  if (!IsFinite(from) || !IsFinite(to) || glm::length(to - from) < 1e-6f) return std::nullopt;
  RayCallback callback(ToBt(from), ToBt(to), layerMask, ignore);
  mWorld->rayTest(ToBt(from), ToBt(to), callback);
  if (!callback.hasHit()) return std::nullopt;
  RaycastHit hit;
  hit.point = ToVec3(callback.m_hitPointWorld);
  Vec3 n = ToVec3(callback.m_hitNormalWorld);
  const float len = glm::length(n);
  n = len > 1e-6f ? n / len : Vec3(0, 1, 0);
  if (glm::dot(n, to - from) > 0) n = -n;  // two-sided triangles: face the ray's start
  hit.normal = n;
  hit.distance = float(callback.m_closestHitFraction) * glm::length(to - from);
  if (const ColliderProxy* proxy = ProxyOf(callback.m_collisionObject)) hit.object.Reset(proxy->object);
  return hit;
}

// ---- Fixed step ------------------------------------------------------------------------------------

void PhysicsWorldInternal::IntegrateBodies(float dt) {
  mBodySteps.clear();
  for (PhysicsBody* body : mBodies) {
    if (!body->enabled || !body->gameObject().activeInHierarchy()) continue;
    if (body->useGravity) body->velocity += mOwner.gravity * dt;
    const Vec3 displacement = body->velocity * dt;
    if (!IsFinite(displacement)) {
      if (!body->mLink.warnedVelocity) {
        body->mLink.warnedVelocity = true;
        Log::Error("physics: body on '", body->gameObject().name, "' has a velocity that is not finite; it stays put");
      }
      body->velocity = Vec3(0);
      continue;
    }
    body->transform().Translate(displacement);
    mBodySteps.push_back({&body->gameObject(), displacement});
  }
}

bool PhysicsWorldInternal::Overlapping(btBroadphasePair& pair) {
  auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  btCollisionObjectWrapper wrapA(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1);
  btCollisionObjectWrapper wrapB(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1);
  if (!pair.m_algorithm) pair.m_algorithm = mDispatcher->findAlgorithm(&wrapA, &wrapB, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (!pair.m_algorithm) return false;
  btManifoldResult result(&wrapA, &wrapB);
  pair.m_algorithm->processCollision(&wrapA, &wrapB, mWorld->getDispatchInfo(), &result);
  mManifolds.resize(0);
  pair.m_algorithm->getAllContactManifolds(mManifolds);
  for (int m = 0; m < mManifolds.size(); ++m) {
    const btPersistentManifold* manifold = mManifolds[m];
    for (int c = 0; c < manifold->getNumContacts(); ++c)
      if (manifold->getContactPoint(c).getDistance() < 0) return true;
  }
  return false;
}

void PhysicsWorldInternal::SweepFastTriggers() {
  for (const BodyStep& step : mBodySteps) {
    const float distance = glm::length(step.displacement);
    if (distance <= 0) continue;
    for (const auto& component : step.object->components()) {
      auto* trigger = dynamic_cast<TriggerVolume*>(component.get());
      if (!trigger) continue;
      ColliderProxy* self = trigger->mRegistration.proxy();
      if (!self || !self->inWorld || !self->live() || distance <= kSweepFractionOfSize * SmallestExtent(self->shapeDesc))
        continue;
      const btTransform to = self->body->getWorldTransform();
      btTransform from = to;
      from.setOrigin(to.getOrigin() - ToBt(step.displacement));
      SweepAllCallback callback(*self);
      mWorld->convexSweepTest(self->shape.get(), from, to, callback, 0);
      for (ColliderProxy* other : callback.hits) {
        self->touching.push_back(other->objectId);
        if (other->role == EColliderRole::Trigger) other->touching.push_back(self->objectId);
      }
    }
  }
}

void PhysicsWorldInternal::FixedStep(Scene& scene, float dt) {
  IntegrateBodies(dt);
  for (size_t i = 0; i < mColliders.size(); ++i) Sync(*mColliders[i]);
  mBroadphase->calculateOverlappingPairs(mDispatcher.get());

  // Exact overlaps of the candidate pairs that involve a trigger.
  btBroadphasePairArray& pairs = mBroadphase->getOverlappingPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    btBroadphasePair& pair = pairs[i];
    const btBroadphaseProxy* p0 = pair.m_pProxy0;
    const btBroadphaseProxy* p1 = pair.m_pProxy1;
    const bool trigger0 = (p0->m_collisionFilterGroup & int(PhysicsLayer::kTrigger)) != 0;
    const bool trigger1 = (p1->m_collisionFilterGroup & int(PhysicsLayer::kTrigger)) != 0;
    if (!trigger0 && !trigger1) continue;
    if (!TestAabbAgainstAabb2(p0->m_aabbMin, p0->m_aabbMax, p1->m_aabbMin, p1->m_aabbMax)) continue;
    const ColliderHot& h0 = mHot[size_t(IndexOf(p0))];
    const ColliderHot& h1 = mHot[size_t(IndexOf(p1))];
    if (!h0.live || !h1.live) continue;
    if (h0.round && h1.round) {
      const float reach = h0.radius + h1.radius;
      if (SegmentDistanceSquared(h0.a, h0.b, h1.a, h1.b) >= reach * reach) continue;
    } else if (!Overlapping(pair)) {
      continue;
    }
    if (trigger0) h0.proxy->touching.push_back(h1.objectId);
    if (trigger1) h1.proxy->touching.push_back(h0.objectId);
  }
  if (!mBodySteps.empty()) SweepFastTriggers();

  // Entries: objects touching now that were not inside at the last step.
  mEvents.clear();
  for (ColliderProxy* trigger : mTriggers) {
    std::vector<ObjectId>& now = trigger->touching;
    if (!trigger->live()) {  // off: forgets what was inside, so enabling it again reports afresh
      trigger->inside.clear();
      now.clear();
      continue;
    }
    std::sort(now.begin(), now.end(), IdLess);
    now.erase(std::unique(now.begin(), now.end()), now.end());
    auto before = trigger->inside.begin();
    for (ObjectId id : now) {
      while (before != trigger->inside.end() && IdLess(*before, id)) ++before;
      if (before == trigger->inside.end() || !(*before == id)) mEvents.push_back({trigger->objectId, trigger->owner, id});
    }
    trigger->inside.swap(now);
    now.clear();
  }
  if (!mEvents.empty()) DispatchTriggerEvents(scene);
}

void PhysicsWorldInternal::DispatchTriggerEvents(Scene& scene) {
  // One call per trigger object and entering object, in a fixed order.
  std::stable_sort(mEvents.begin(), mEvents.end(), [](const TriggerEvent& x, const TriggerEvent& y) {
    if (!(x.trigger == y.trigger)) return IdLess(x.trigger, y.trigger);
    return IdLess(x.other, y.other);
  });
  mEvents.erase(std::unique(mEvents.begin(), mEvents.end(),
                            [](const TriggerEvent& x, const TriggerEvent& y) { return x.trigger == y.trigger && x.other == y.other; }),
                mEvents.end());
  // Callbacks may disable, deactivate or destroy objects (destruction waits for the frame's end), or
  // register new colliders; every call re-checks both objects first. The list is a copy, so a callback
  // that steps physics again cannot change it underneath.
  const std::vector<TriggerEvent> events = mEvents;
  for (const TriggerEvent& e : events) {
    auto stillValid = [&](GameObject*& trigger, GameObject*& other) {
      trigger = scene.Get(e.trigger);
      other = scene.Get(e.other);
      return trigger && other && trigger->activeInHierarchy() && other->activeInHierarchy() &&
             e.triggerComponent->enabled;
    };
    GameObject* trigger = nullptr;
    GameObject* other = nullptr;
    if (!stillValid(trigger, other)) continue;
    for (size_t k = 0; k < trigger->components().size(); ++k) {
      Component& c = *trigger->components()[k];
      if (c.enabled) c.OnTriggerEnter(*other);
      if (!stillValid(trigger, other)) break;
    }
  }
}

}  // namespace hf
