/*
 * Mirrors scene objects into a Bullet collision world and answers sweeps, rays, push-outs and
 * trigger entries from it. An object with colliders has one ObjectBody, whose compound shape holds
 * them as children in the same order as its collider list; static geometry is added separately
 * with a null user pointer. Registration keeps parallel arrays aligned by index, and SyncBody
 * carries pose and shape edits into Bullet. A fixed step integrates, syncs, collects touching
 * object ids and then dispatches entries, each stage reading what the one before wrote.
 */
#include "platform/physics/PhysicsWorldInternal.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/BodyBounds.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/StaticShapes.h"
#include "platform/physics/TriggerVolume.h"

namespace hf {

namespace {

// Applied to half extents and radii, so the full width of a kept collider is at least 0.01.
constexpr float kMinExtent = 0.005f;            ///< smallest collider size kept [world units]
constexpr float kConvexMargin = 0.04f;          ///< Bullet's usual margin for boxes [world units]
constexpr int kMaxTrianglesPerShape = 1 << 20;  ///< Bullet's BVH indexes at most 2^21 triangles per part
// Leaving one collider can push a mover into another, so overlaps are measured again after each
// move; the limit bounds the cost when a crowd leaves no free spot.
constexpr int kPushOutIterations = 4;
constexpr float kMinPenetration = 1e-4f;        ///< overlaps shallower than this are left alone [world units]
// A sphere of radius 0.5 has size 1, so it is swept once it moves more than 0.5 in a step.
constexpr float kSweepFractionOfSize = 0.5f;    ///< triggers moving more than this share of their size per step sweep
constexpr int kStaticGroup = int(PhysicsLayer::kStatic);  ///< broadphase group of static geometry
constexpr int kObjectGroup = int(PhysicsLayer::kSolid);   ///< broadphase group of object bodies

// The generation fills the high half, so an index reused by a later object gives a different key:
// index 5 of generation 2 becomes 0x200000005.
uint64_t KeyOf(ObjectId id) { return (uint64_t(id.generation) << 32) | id.index; }

// Orders by index, then generation. Sorting, duplicate removal and the merge in FixedStep all rely
// on this one order.
bool IdLess(ObjectId a, ObjectId b) {
  return a.index != b.index ? a.index < b.index : a.generation < b.generation;
}

// Reads the group the object was added with, so callbacks can sort out static geometry before they
// look at the collision object.
bool IsStatic(const btBroadphaseProxy* handle) { return (handle->m_collisionFilterGroup & kStaticGroup) != 0; }

/// The smallest extent of a shape, to decide whether a moving trigger may skip over a collider.
float SmallestExtent(const ColliderShape& s) {
  switch (s.type) {
    case EColliderShape::Box:
      return 2.0f * std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
    case EColliderShape::Sphere:
    case EColliderShape::Capsule:
      // After Sanitize a capsule is at least as tall as it is wide, so its diameter is the
      // smallest extent.
      return 2.0f * s.radius;
  }
  return 0;
}

/// Finite, positive sizes; a capsule at least as tall as its width. False when something was fixed.
bool Sanitize(ColliderShape& s) {
  // One bad component resets the whole center to the object's origin.
  bool ok = IsFinite(s.center);
  if (!ok) s.center = Vec3(0);
  auto clampExtent = [&](float& v, float fallback) {
    // The finiteness test comes first because NaN compares false with everything and would slip
    // past the minimum test. NaN or infinity becomes the fallback, while zero or a negative size
    // becomes kMinExtent.
    if (!std::isfinite(v)) {
      v = fallback;
      ok = false;
    }
    if (v < kMinExtent) {
      v = kMinExtent;
      ok = false;
    }
  };
  if (s.type == EColliderShape::Box) {
    clampExtent(s.halfExtents.x, 0.5f);
    clampExtent(s.halfExtents.y, 0.5f);
    clampExtent(s.halfExtents.z, 0.5f);
  } else {
    clampExtent(s.radius, 0.5f);
    if (s.type == EColliderShape::Capsule) {
      if (!std::isfinite(s.height)) {
        s.height = 2.0f * s.radius;
        ok = false;
      }
      // Raising a finite height leaves ok untouched, so a capsule that is merely too short is
      // corrected without a warning.
      s.height = std::max(s.height, 2.0f * s.radius);  // shorter is a sphere, as usual for capsules
    }
  }
  return ok;
}

/// The collider's place in its object's compound. An upright capsule turns against the object so that
/// it stays on world up.
btTransform ChildLocal(const ColliderShape& s, Quat objectRotation) {
  // The compound applies the object's rotation to its children, so giving the child the inverse
  // cancels it and the capsule's axis stays on world up. The center still turns with the object.
  // Other shapes need no rotation of their own.
  const bool upright = s.upright && s.type == EColliderShape::Capsule;
  return ToBtTransform(s.center, upright ? glm::inverse(objectRotation) : QuatIdentity());
}

/// Squared distance between segments p0–p1 and q0–q1.
float SegmentDistanceSquared(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1) {
  // Finds the closest parameters s and t, both in 0 to 1, clamping s first, deriving t from it,
  // and solving s again if t had to be clamped. For (0,0,0)–(2,0,0) and (3,1,0)–(3,3,0), s comes
  // out as 1.5 and is clamped to 1, t becomes -0.5 and is clamped to 0, s is solved again as 1,
  // and the result is 2.
  const Vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  float s = 0, t = 0;
  constexpr float kTiny = 1e-12f;
  // Both segments are points, as for two spheres; dividing by a or e below would divide by zero.
  if (a <= kTiny && e <= kTiny) return glm::dot(r, r);
  if (a <= kTiny) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= kTiny) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2), denom = a * e - b * b;
      // For parallel segments the denominator vanishes and no single s is best, so it starts from
      // 0 and the clamping of t corrects it where the segments do not lie side by side.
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

/// Signed distance between two convex shapes (negative: overlapping), and the direction that moves the
/// first out of the second. False when Bullet finds no answer (degenerate shapes).
bool ConvexDistance(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb,
                    float& distance, btVector3& pushA) {
  // GJK measures the gap between separated shapes; the EPA solver supplies the depth once they
  // overlap, which is where the negative distance comes from.
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  btGjkPairDetector gjk(a, b, &simplex, &epa);
  btGjkPairDetector::ClosestPointInput input;
  input.m_transformA = ta;
  input.m_transformB = tb;
  btPointCollector out;
  gjk.getClosestPoints(input, out, nullptr);
  if (!out.m_hasResult) return false;
  distance = float(out.m_distance);
  pushA = out.m_normalOnBInWorld;  // on the second shape, pointing at the first
  return true;
}

/// The collider a query result names: a child of an object's compound, or null for static geometry
/// (and for a child index out of range).
const ColliderProxy* ColliderOf(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info) {
  // Static objects carry a null user pointer, so they end here without a collider.
  const ObjectBody* body = PhysicsWorldInternal::BodyOf(object);
  if (!body || !info) return nullptr;
  // Bullet reports the child index of a compound in this field. It can index the collider list
  // directly because Register and Unregister change both lists in step.
  const int child = info->m_triangleIndex;
  if (child < 0 || size_t(child) >= body->colliders.size()) return nullptr;
  return body->colliders[size_t(child)];
}

/// Records every live collider of other objects that a swept trigger passes.
struct SweepAllCallback : btCollisionWorld::ConvexResultCallback {
  // Holds a reference to the swept collider, so the callback must not outlive it; it is used as a
  // local for a single sweep.
  const ColliderProxy& self;
  std::vector<const ColliderProxy*> hits;
  explicit SweepAllCallback(const ColliderProxy& s) : self(s) {}
  // Bullet asks this before testing shapes. Leaving out static geometry and the trigger's own body
  // here saves the narrow tests and keeps a trigger from touching itself.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (IsStatic(proxy)) return false;
    return PhysicsWorldInternal::BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)) != self.body;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
    const ColliderProxy* other = ColliderOf(result.m_hitCollisionObject, result.m_localShapeInfo);
    // An object with several colliders on the path is listed once for each; FixedStep removes the
    // repeats later.
    if (other && other->live()) hits.push_back(other);
    return m_closestHitFraction;  // keep going: every collider on the path counts
  }
};

/// The closest hit of a mover's sweep, skipping its own object, triggers, disabled colliders and
/// surfaces it moves away from.
struct MoverSweepCallback : btCollisionWorld::ConvexResultCallback {
  const ColliderProxy& self;
  uint32_t layers;
  btVector3 motion;
  SweepHit hit;
  bool hasHit = false;
  MoverSweepCallback(const ColliderProxy& s, uint32_t l, const btVector3& m) : self(s), layers(l), motion(m) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (IsStatic(proxy)) return (layers & PhysicsLayer::kStatic) != 0;
    if (!(layers & PhysicsLayer::kSolid)) return false;
    const ObjectBody* body = PhysicsWorldInternal::BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    // SameBody also covers objects parented below the mover, so a collider carried on a child does
    // not block its own mover.
    return body != self.body && !PhysicsWorldInternal::SameBody(self.object, body->object);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    const ColliderProxy* other = nullptr;
    // A static hit has no body and goes on with a null collider, its layer having been checked in
    // needsCollision. An object's compound can mix solids and triggers, so its children are judged
    // here, one by one.
    if (PhysicsWorldInternal::BodyOf(result.m_hitCollisionObject)) {
      other = ColliderOf(result.m_hitCollisionObject, result.m_localShapeInfo);
      // Returning the fraction unchanged tells Bullet to go on as if the hit had not happened, so
      // a trigger cannot hide a solid behind it.
      if (!other || other->role == EColliderRole::Trigger || !other->live()) return m_closestHitFraction;
    }
    // Bullet may hand the normal in the hit object's frame; it has to be in world space before it
    // is compared with the motion.
    const btVector3 n = normalInWorldSpace
                            ? result.m_hitNormalLocal
                            : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    // Lets a mover that already touches a surface leave it or slide along it. With normal (1,0,0),
    // motion (1,0,0) gives 1 and is ignored, while (-1,0,0) gives -1 and counts. Motion exactly
    // along the surface gives 0 and is ignored as well.
    if (n.dot(motion) >= 0) return m_closestHitFraction;  // moving away from it
    // The fraction starts at 1, so without the hasHit test a first hit right at the end of the
    // sweep would be lost.
    if (!hasHit || result.m_hitFraction < m_closestHitFraction) {
      m_closestHitFraction = result.m_hitFraction;
      hit.fraction = float(result.m_hitFraction);
      const float len = float(n.length());
      // A normal too short to normalize would give huge or non-finite values, so up stands in for
      // it.
      hit.normal = len > 1e-6f ? ToVec3(n) / len : Vec3(0, 1, 0);
      hit.point = ToVec3(result.m_hitPointLocal);  // world space, as the normal
      hit.collider = other;
      hasHit = true;
    }
    return m_closestHitFraction;
  }
};

/// Rays: the nearest collider of the asked layers.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  uint32_t layers;
  const GameObject* ignore;
  const ColliderProxy* collider = nullptr;
  RayCallback(const btVector3& from, const btVector3& to, uint32_t l, const GameObject* i)
      : ClosestRayResultCallback(from, to), layers(l), ignore(i) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (IsStatic(proxy)) return (layers & PhysicsLayer::kStatic) != 0;
    const ObjectBody* body = PhysicsWorldInternal::BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    // Skips just the named object's own colliders, not those of its children, unlike the mover's
    // sweep. A body always has an object, so a null ignore skips nothing.
    return body->object != ignore;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    const ColliderProxy* other = nullptr;
    if (PhysicsWorldInternal::BodyOf(result.m_collisionObject)) {
      other = ColliderOf(result.m_collisionObject, result.m_localShapeInfo);
      if (!other || !other->live()) return m_closestHitFraction;
      // The layer depends on each collider's role, not on the body, which may hold both kinds, so
      // it cannot be decided in needsCollision.
      const uint32_t layer = other->role == EColliderRole::Trigger ? PhysicsLayer::kTrigger : PhysicsLayer::kSolid;
      if (!(layers & layer)) return m_closestHitFraction;
    }
    // Has to run before the base call, which lowers m_closestHitFraction to this hit and would
    // make the comparison fail. A static hit stores null, replacing an object collider found
    // farther along the ray.
    if (result.m_hitFraction < m_closestHitFraction) collider = other;
    return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
  }
};

// Reduces a round shape to a segment and a radius, so that two of them can be compared without
// Bullet. A sphere is a segment of no length. For a box, round is false and Overlapping leaves the
// other fields alone.
ColliderHot HotOf(const ColliderProxy& c, const btTransform& pose) {
  const ColliderShape& s = c.shapeDesc;
  ColliderHot hot;
  hot.round = s.type != EColliderShape::Box;
  hot.radius = s.radius;
  const Vec3 center = ToVec3(pose.getOrigin());
  if (s.type == EColliderShape::Capsule) {
    // The segment joins the centers of the two caps. With height 2 and radius 0.5 the half length
    // is 0.5 × 2 - 0.5 = 0.5 along the pose's y axis.
    const Vec3 axis = ToVec3(pose.getBasis().getColumn(1)) * (0.5f * s.height - s.radius);
    hot.a = center - axis;
    hot.b = center + axis;
  } else {
    hot.a = hot.b = center;
  }
  return hot;
}

}  // namespace

// Bullet keeps pointers into vertices and indices and does not copy them, so neither vector may
// change once the array exists. Members are destroyed in reverse order, so the object goes first,
// then its shape, then the data beneath them.
struct PhysicsWorldInternal::StaticMesh {
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
  std::unique_ptr<btCollisionObject> object;
};

// The object points at the shape, so the shape is declared first and destroyed last.
struct PhysicsWorldInternal::StaticPrimitive {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;
};

// Walks up from other through its parents, so it is true for self and anything below it. The order
// of arguments matters: for a mover and its child it is true, with the two swapped it is false. A
// null other gives false.
bool PhysicsWorldInternal::SameBody(const GameObject* self, const GameObject* other) {
  for (const GameObject* o = other; o; o = o->transform.parent())
    if (o == self) return true;
  return false;
}

PhysicsWorldInternal::PhysicsWorldInternal(PhysicsWorld& owner) : mOwner(owner) {
  mConfig = std::make_unique<btDefaultCollisionConfiguration>();
  mDispatcher = std::make_unique<btCollisionDispatcher>(mConfig.get());
  mBroadphase = std::make_unique<ObjectBroadphase>();  // moving an object only updates its leaf in the tree
  // The world keeps plain pointers to the other three, so they are made first and must outlive it.
  mWorld = std::make_unique<btCollisionWorld>(mDispatcher.get(), mBroadphase.get(), mConfig.get());
  // Bounds are refreshed by SyncBody for bodies that changed, so Bullet need not recompute them
  // for every object.
  mWorld->setForceUpdateAllAabbs(false);
}

PhysicsWorldInternal::~PhysicsWorldInternal() {
  // Objects leave the world while their shapes and the broadphase still exist, since removal frees
  // their broadphase handles. A body that was never placed, or was taken out for a bad pose, has
  // nothing to remove.
  for (auto& body : mBodies)
    if (body->inWorld) mWorld->removeCollisionObject(body->collisionObject.get());
  // Components can outlive the world; clearing their links keeps them from following pointers to
  // freed proxies. Bodies get the same treatment below.
  for (auto& proxy : mColliders)
    if (proxy->link) proxy->link->mProxy = nullptr;
  for (PhysicsBody* body : mPhysicsBodies) body->mLink.world = nullptr;
  for (auto& m : mStaticMeshes) mWorld->removeCollisionObject(m->object.get());
  for (auto& p : mStaticPrimitives) mWorld->removeCollisionObject(p->object.get());
  mBodies.clear();
  mColliders.clear();
  mStaticMeshes.clear();
  mStaticPrimitives.clear();
  // Goes before the broadphase, dispatcher and configuration, whose pointers it holds.
  mWorld.reset();
  mBroadphase.reset();
  mDispatcher.reset();
  mConfig.reset();
}

// ---- Static geometry -------------------------------------------------------------------------------

void PhysicsWorldInternal::AddStaticObject(std::unique_ptr<btCollisionObject>& object, btCollisionShape* shape,
                                           const btTransform& pose) {
  // The caller keeps ownership of both the object and the shape, and must keep them alive while
  // the object is in the world.
  object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(shape);
  object->setWorldTransform(pose);
  object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
  // A null user pointer marks the object as static for the queries, which find no ObjectBody
  // behind it.
  object->setUserPointer(nullptr);
  // Adding computes the bounds, so the shape and pose are set before this. The mask of -1 accepts
  // all groups; the query callbacks do the filtering.
  mWorld->addCollisionObject(object.get(), int(PhysicsLayer::kStatic), -1);
}

Status PhysicsWorldInternal::AddStaticMesh(const TriangleMesh& mesh) {
  // All checks come before the first change, so a rejected mesh leaves both the world and the
  // static geometry as they were.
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
  // A mesh of 2,500,000 triangles becomes three parts: two of 1,048,576 and one of 402,848.
  for (size_t first = 0; first < triangles; first += kMaxTrianglesPerShape) {
    const size_t count = std::min<size_t>(kMaxTrianglesPerShape, triangles - first);
    auto part = std::make_unique<StaticMesh>();
    part->vertices.reserve(mesh.vertices.size() * 3);
    // Each part gets all the vertices, so its slice of the indices can be used without
    // renumbering.
    for (const Vec3& v : mesh.vertices) part->vertices.insert(part->vertices.end(), {v.x, v.y, v.z});
    part->indices.assign(mesh.indices.begin() + long(first * 3), mesh.indices.begin() + long((first + count) * 3));
    part->array = std::make_unique<btTriangleIndexVertexArray>(int(count), part->indices.data(), int(3 * sizeof(int)),
                                                               int(mesh.vertices.size()), part->vertices.data(),
                                                               int(3 * sizeof(btScalar)));
    // The tree is built in this constructor from the arrays, so they must be full by now. The two
    // flags ask for compressed bounds and for the tree to be built at once.
    part->shape = std::make_unique<btBvhTriangleMeshShape>(part->array.get(), true, true);
    part->shape->setMargin(0);  // the surface is where the triangles are; movers keep their own skin
    AddStaticObject(part->object, part->shape.get(), btTransform::getIdentity());
    mStaticMeshes.push_back(std::move(part));
  }
  // Done once for the whole mesh, outside the loop, so splitting for Bullet does not show in the
  // navigation geometry.
  mStaticGeometry.Append(mesh);
  return Status::Ok();
}

Status PhysicsWorldInternal::AddStaticBox(Vec3 center, Vec3 halfExtents, Quat rotation) {
  // A rotation of almost no length is turned away too, because normalizing it below would divide
  // by nearly zero.
  if (!IsFinite(center) || !IsFinite(halfExtents) || !IsFinite(rotation) || glm::length(rotation) < 1e-6f)
    return Error{"static box: position, size or rotation is not finite"};
  if (halfExtents.x <= 0 || halfExtents.y <= 0 || halfExtents.z <= 0)
    return Error{Log::Format("static box: half extents (", halfExtents.x, ", ", halfExtents.y, ", ", halfExtents.z,
                             ") must all be above 0")};
  auto prim = std::make_unique<StaticPrimitive>();
  auto box = std::make_unique<btBoxShape>(ToBt(halfExtents));
  // Bullet keeps a box's margin inside its extents, so the margin must stay below the smallest
  // half extent. A half extent of 0.02 gets 0.01, while one of 1 gets the usual 0.04.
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
  // Bullet wants the length between the cap centers, not the total height: radius 0.5 and height 2
  // give 1. A height of exactly twice the radius gives 0, a sphere.
  prim->shape = std::make_unique<btCapsuleShape>(radius, height - 2 * radius);
  AddStaticObject(prim->object, prim->shape.get(), ToBtTransform(center, rotation));
  mStaticPrimitives.push_back(std::move(prim));
  AppendCapsuleTriangles(mStaticGeometry, center, radius, height, glm::normalize(rotation));
  return Status::Ok();
}

// ---- Object colliders ------------------------------------------------------------------------------

ObjectBody& PhysicsWorldInternal::BodyFor(GameObject& object) {
  // Returns the object's body or makes an empty one. A new body is not in the Bullet world yet;
  // SyncBody adds it once it has a shape and a finite pose.
  if (auto it = mBodyOfObject.find(KeyOf(object.id())); it != mBodyOfObject.end()) return *it->second;
  auto body = std::make_unique<ObjectBody>();
  body->object = &object;
  body->objectId = object.id();
  body->compound = std::make_unique<ObjectCompound>();
  // The same index serves mBodies and mPoseWatch, so the two must grow and shrink together.
  body->index = uint32_t(mBodies.size());
  // The body lives on the heap, so this reference and the pointers in the map and the collision
  // object survive the vector growing.
  ObjectBody& ref = *body;
  mBodies.push_back(std::move(body));
  mPoseWatch.push_back(PoseWatch{&object});
  mBodyOfObject[KeyOf(object.id())] = &ref;
  ref.collisionObject = std::make_unique<btCollisionObject>();
  ref.collisionObject->setCollisionShape(ref.compound.get());
  ref.collisionObject->setUserPointer(&ref);
  ref.collisionObject->setActivationState(DISABLE_DEACTIVATION);
  // Assigned, not or-ed in, because Bullet marks a new object as static by default and these
  // bodies move.
  ref.collisionObject->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
  return ref;
}

void PhysicsWorldInternal::RemoveBody(ObjectBody& body) {
  if (body.inWorld) mWorld->removeCollisionObject(body.collisionObject.get());
  // Uses the id stored in the body, so the entry is found without asking the object.
  mBodyOfObject.erase(KeyOf(body.objectId));
  const size_t i = body.index;
  // Keeps the body alive to the end of the method, since the caller's reference points into it.
  std::unique_ptr<ObjectBody> owned = std::move(mBodies[i]);
  // Removal moves the last entry into the gap: with four bodies, removing index 1 puts body 3
  // there and gives it index 1. If the body is itself the last, its slot is already empty and must
  // not be followed. Stored indices of other bodies are therefore valid just until the next
  // removal.
  if (i + 1 != mBodies.size()) {
    mBodies[i] = std::move(mBodies.back());
    mPoseWatch[i] = mPoseWatch.back();
    mBodies[i]->index = uint32_t(i);
  }
  mBodies.pop_back();
  mPoseWatch.pop_back();
}

ColliderProxy* PhysicsWorldInternal::Register(ColliderRegistration& link, Component& owner, EColliderRole role,
                                              ColliderRegistration::ShapeReader readShape) {
  ObjectBody& body = BodyFor(owner.gameObject());
  auto proxy = std::make_unique<ColliderProxy>();
  proxy->world = this;
  proxy->link = &link;
  proxy->owner = &owner;
  proxy->object = &owner.gameObject();
  proxy->objectId = owner.gameObject().id();
  proxy->body = &body;
  proxy->role = role;
  proxy->readShape = readShape;
  // The unclamped fields are kept for the watch, so later scans can compare like with like and
  // detect an edit without clamping again.
  const ColliderShape raw = readShape(owner);
  proxy->shapeDesc = Sanitized(*proxy, raw);
  proxy->shape = BuildShape(proxy->shapeDesc);
  // Taken before the collider is appended, so it equals the place addChildShape gives the new
  // child.
  proxy->child = int(body.colliders.size());
  // The compound stores a plain pointer; the proxy owns the shape, and Unregister takes the child
  // out before the proxy is freed.
  body.compound->addChildShape(ChildLocal(proxy->shapeDesc, owner.gameObject().transform.rotation()), proxy->shape.get());
  body.colliders.push_back(proxy.get());
  body.childrenChanged = true;
  proxy->index = mColliders.size();
  if (role == EColliderRole::Trigger) {
    proxy->triggerIndex = mTriggers.size();
    mTriggers.push_back(proxy.get());
    // Counts triggers per body so that FixedStep can skip bodies without any by reading the watch
    // array alone.
    ++mPoseWatch[body.index].triggers;
  }
  ColliderProxy* made = proxy.get();
  mColliders.push_back(std::move(proxy));
  // Must stay in step with mColliders, as SyncBody looks up a collider's watch by the collider's
  // index.
  mShapeWatch.push_back(ShapeWatch{&owner, readShape, &body, raw});
  // Comes last because it reads the arrays filled above. With a finite pose the collider can be
  // found by queries at once, without waiting for the next step.
  SyncBody(body);
  return made;
}

void PhysicsWorldInternal::Unregister(ColliderProxy* proxy) {
  if (!proxy) return;
  ObjectBody& body = *proxy->body;
  const size_t child = size_t(proxy->child);
  body.compound->removeChildShapeByIndex(int(child));  // moves the last child into its place
  // Repeats in the collider list the swap Bullet has just made, so that child i of the compound is
  // still collider i. With three children, removing child 0 moves child 2 to place 0.
  if (child + 1 != body.colliders.size()) {
    body.colliders[child] = body.colliders.back();
    body.colliders[child]->child = int(child);
  }
  body.colliders.pop_back();
  // The upright bits name children by index, and an index may just have changed hands;
  // PlaceChildren builds them anew when this is set.
  body.childrenChanged = true;
  if (proxy->link) proxy->link->mProxy = nullptr;
  if (proxy->role == EColliderRole::Trigger) {
    const size_t t = proxy->triggerIndex;
    // When the trigger is the last one this assigns it to itself, which does no harm with plain
    // pointers, so no test is needed here.
    mTriggers[t] = mTriggers.back();
    mTriggers[t]->triggerIndex = t;
    mTriggers.pop_back();
    --mPoseWatch[body.index].triggers;
  }
  const size_t i = proxy->index;
  // Holds the proxy and its shape until the method returns, because proxy is still needed by the
  // caller's cleanup order and the compound has already let go of the shape.
  std::unique_ptr<ColliderProxy> owned = std::move(mColliders[i]);
  if (i + 1 != mColliders.size()) {
    mColliders[i] = std::move(mColliders.back());
    mShapeWatch[i] = mShapeWatch.back();
    mColliders[i]->index = i;
  }
  mColliders.pop_back();
  mShapeWatch.pop_back();
  // A body exists as long as it has colliders. After RemoveBody returns, the body reference is no
  // longer valid.
  if (body.colliders.empty()) {
    RemoveBody(body);
  } else {
    MarkUnsettled(body);
    if (body.inWorld) {
      // Shrinks the bounds right away, so queries before the next step do not meet the space the
      // removed collider took up.
      body.compound->recalculateLocalAabb();
      mWorld->updateSingleAabb(body.collisionObject.get());
    }
  }
}

void PhysicsWorldInternal::RegisterBody(PhysicsBody& body) {
  body.mLink.world = this;
  // The stored index lets UnregisterBody remove the body without a search.
  body.mLink.index = mPhysicsBodies.size();
  mPhysicsBodies.push_back(&body);
}

void PhysicsWorldInternal::UnregisterBody(PhysicsBody& body) {
  // Expects a registered body, as the index is used unchecked. The last body fills the gap and
  // takes over the index; if the body is itself the last, the same assignments change nothing.
  const size_t i = body.mLink.index;
  mPhysicsBodies[i] = mPhysicsBodies.back();
  mPhysicsBodies[i]->mLink.index = i;
  mPhysicsBodies.pop_back();
  body.mLink.world = nullptr;
}

ColliderShape PhysicsWorldInternal::Sanitized(ColliderProxy& proxy, ColliderShape desc) const {
  // Warns once per collider, so a shape that stays bad does not fill the log each time it is
  // edited.
  if (!Sanitize(desc) && !proxy.warnedShape) {
    proxy.warnedShape = true;
    Log::Warning("physics: collider on '", proxy.object->name, "' has a size that is not finite or too small; using ",
                 kMinExtent, " or the default instead");
  }
  return desc;
}

// Expects clamped values: a capsule at least twice its radius tall keeps the length passed to
// Bullet from going negative.
std::unique_ptr<btConvexShape> PhysicsWorldInternal::BuildShape(const ColliderShape& desc) const {
  switch (desc.type) {
    case EColliderShape::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(desc.halfExtents));
      box->setMargin(std::min(kConvexMargin, 0.5f * std::min({desc.halfExtents.x, desc.halfExtents.y, desc.halfExtents.z})));
      return box;
    }
    case EColliderShape::Sphere:
      return std::make_unique<btSphereShape>(desc.radius);
    case EColliderShape::Capsule:
      break;
  }
  return std::make_unique<btCapsuleShape>(desc.radius, desc.height - 2 * desc.radius);
}

// Takes one of two paths: if the children changed, all of them are placed and the upright bits
// rebuilt; otherwise upright capsules alone are turned, and just when the rotation differs. watch
// still holds the previous rotation, since SyncBody updates it after this call.
void PhysicsWorldInternal::PlaceChildren(ObjectBody& body, const PoseWatch& watch, Vec3 position, Quat rotation) {
  bool moved = false;
  if (body.childrenChanged) {
    body.uprightChildren = 0;
    // The mask has room for 32 children. Upright ones past that set this flag and are found by
    // looking through the rest of the list.
    body.uprightBeyond = false;
    for (size_t i = 0; i < body.colliders.size(); ++i) {
      const ColliderShape& s = body.colliders[i]->shapeDesc;
      if (s.upright && s.type == EColliderShape::Capsule) {
        if (i < 32)
          body.uprightChildren |= 1u << i;
        else
          body.uprightBeyond = true;
      }
      // The false puts off the compound's bounds, which are recalculated once below and not after
      // each child.
      body.compound->updateChildTransform(int(i), ChildLocal(s, rotation), false);
      moved = true;
    }
  } else if ((body.uprightChildren || body.uprightBeyond) && (!body.poseKnown || rotation != watch.rotation)) {
    // Upright capsules turn against their object; each keeps its offset, which its child transform holds.
    auto turn = [&](int i) {
      const btVector3& at = body.compound->getChildTransform(i).getOrigin();
      body.compound->updateChildTransform(i, ToBtTransform(Vec3(at.x(), at.y(), at.z()), glm::inverse(rotation)), false);
    };
    // Visits the set bits from the lowest up, clearing one each time: 1010 in binary turns child
    // 1, then child 3.
    for (uint32_t bits = body.uprightChildren; bits; bits &= bits - 1) turn(std::countr_zero(bits));
    if (body.uprightBeyond)
      for (size_t i = 32; i < body.colliders.size(); ++i) {
        const ColliderShape& s = body.colliders[i]->shapeDesc;
        if (s.upright && s.type == EColliderShape::Capsule) turn(int(i));
      }
    moved = true;
  }
  if (moved) RecalculateLocalBounds(static_cast<ObjectCompound&>(*body.compound));
  body.collisionObject->setWorldTransform(ToBtTransform(position, rotation));
  body.poseKnown = true;
  body.childrenChanged = false;
}

void PhysicsWorldInternal::SyncBody(ObjectBody& body, bool readShapes) {
  GameObject& object = *body.object;
  PoseWatch& watch = mPoseWatch[body.index];
  // Shapes edited since the last step take effect now.
  if (readShapes) {
    // Swaps an edited shape inside its child slot, so the child indices held by other colliders
    // stay valid.
    for (ColliderProxy* c : body.colliders) {
      ShapeWatch& fields = mShapeWatch[c->index];
      const ColliderShape raw = c->readShape(*c->owner);
      if (raw == fields.raw) continue;  // the same fields give the same clamped shape
      fields.raw = raw;
      const ColliderShape desc = Sanitized(*c, raw);
      // Different fields can clamp to the same shape: a radius changed from 0.001 to 0.002 is
      // 0.005 both times and needs no rebuild.
      if (desc == c->shapeDesc) continue;
      std::unique_ptr<btConvexShape> fresh = BuildShape(desc);
      btCompoundShapeChild& child = body.compound->getChildList()[c->child];
      child.m_childShape = fresh.get();
      child.m_childShapeType = fresh->getShapeType();
      child.m_childMargin = fresh->getMargin();
      // Frees the old shape, which is possible now that the child slot above points at the new
      // one.
      c->shape = std::move(fresh);
      c->shapeDesc = desc;
      body.childrenChanged = true;
    }
  }
  watch.shapeChanged = false;
  const Vec3 position = object.transform.position();
  const Quat rotation = object.transform.rotation();
  if (!IsFinite(position) || !IsFinite(rotation)) {
    // Logged once per body, though the colliders go off again whenever the pose is bad.
    if (!body.warnedPose) {
      body.warnedPose = true;
      Log::Error("physics: '", object.name, "' has a position or rotation that is not finite; its colliders are off");
    }
    if (body.inWorld) {
      mWorld->removeCollisionObject(body.collisionObject.get());
      body.inWorld = false;
    }
    // Forgets who was inside, so objects still there when the pose recovers are reported as new
    // entries.
    for (ColliderProxy* c : body.colliders) c->inside.clear();
    // Keeps the body on the list for every step, so it returns to the world as soon as its pose is
    // finite.
    watch.steady = false;
    return;
  }
  if (body.inWorld && body.poseKnown && !body.childrenChanged && position == watch.position &&
      rotation == watch.rotation) {
    watch.steady = true;
    return;
  }
  PlaceChildren(body, watch, position, rotation);
  if (body.inWorld) {
    // What the world's updateSingleAabb does for a moderately sized object; it handles the others.
    btVector3 lo, hi;
    // Runs after PlaceChildren because it needs the new local bounds and world transform.
    BroadphaseBounds(static_cast<const ObjectCompound&>(*body.compound), body.collisionObject->getWorldTransform(), lo, hi);
    // The limit is a squared length, so it stands for a diagonal of one million units.
    if ((hi - lo).length2() < btScalar(1e12))
      mBroadphase->setAabb(body.collisionObject->getBroadphaseHandle(), lo, hi, mDispatcher.get());
    else
      mWorld->updateSingleAabb(body.collisionObject.get());
  } else {
    // The children are placed by now; adding the body earlier would store bounds from an old pose.
    mWorld->addCollisionObject(body.collisionObject.get(), kObjectGroup, -1);  // queries filter in their callbacks
    // Kept so that SyncChangedBodies can prefetch the tree node without first loading the handle.
    body.leaf = ObjectBroadphase::LeafOf(body.collisionObject->getBroadphaseHandle());
    body.inWorld = true;
  }
  // Written last, since PlaceChildren compares the new rotation with the one stored here.
  watch.position = position;
  watch.rotation = rotation;
  watch.steady = true;
}

namespace {

// A prefetch is a hint that cannot fault, so a poor choice of address or size costs time and does
// not change a result.
void Prefetch(const void* p, size_t bytes) {
  const char* c = static_cast<const char*>(p);
  for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(c + at);
}

/// Where a Bullet object keeps what a body's sync reads: its pose ends at poseEnd; its broadphase
/// handle, shape, flags and revision lie from handleFrom to its end. Found through a derived type, as
/// the members are protected.
struct BulletObjectLayout : btCollisionObject {
  // Measured on a live instance, so the offsets follow the Bullet build in use, such as one with
  // double precision.
  size_t poseEnd = size_t(reinterpret_cast<const char*>(&m_worldTransform + 1) - reinterpret_cast<const char*>(this));
  size_t handleFrom = size_t(reinterpret_cast<const char*>(&m_broadphaseHandle) - reinterpret_cast<const char*>(this));
};

/// Asks for the cache lines that hold bytes [from, to) of the object at `p`, each once.
void PrefetchSpan(const void* p, size_t from, size_t to) {
  const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + from) & ~uintptr_t(63);
  const uintptr_t end = reinterpret_cast<uintptr_t>(p) + to;
  for (uintptr_t line = first; line < end; line += 64) __builtin_prefetch(reinterpret_cast<const void*>(line));
}

}  // namespace

void PhysicsWorldInternal::SyncChangedBodies() {
  // Each entry points at memory of its own (a component, an object, a body and its Bullet parts);
  // asking for it some entries ahead lets those loads overlap instead of waiting for each in turn.
  // A scan's entry costs little beyond its loads, so the scans ask further ahead than the sync.
  constexpr size_t kScanAhead = 24;
  // The scans are bound by how many lines they ask for, so they ask only for what they read: a
  // collider's fields (after the component's own, from its last bytes on) and a transform's local
  // pose and parent.
  constexpr size_t kShapeFrom = 40, kShapeTo = 96;
  constexpr size_t kPoseBytes = 48;
  const size_t colliders = mShapeWatch.size();
  // Has to finish before the pose scan, which reads the shapeChanged flags set here. Flagging the
  // body, not syncing it, means several edited colliders on one object cost one sync.
  for (size_t i = 0; i < colliders; ++i) {
    if (i + kScanAhead < colliders) PrefetchSpan(mShapeWatch[i + kScanAhead].owner, kShapeFrom, kShapeTo);
    const ShapeWatch& w = mShapeWatch[i];
    if (!(w.read(*w.owner) == w.raw)) mPoseWatch[w.body->index].shapeChanged = true;
  }
  mToSync.clear();
  const size_t bodies = mPoseWatch.size();
  for (size_t i = 0; i < bodies; ++i) {
    if (i + kScanAhead < bodies) PrefetchSpan(&mPoseWatch[i + kScanAhead].object->transform, 0, kPoseBytes);
    const PoseWatch& w = mPoseWatch[i];
    const Transform& t = w.object->transform;
    if (!w.steady || w.shapeChanged || !(t.position() == w.position) || !(t.rotation() == w.rotation))
      mToSync.push_back(uint32_t(i));
  }
  // In body order, as a sync of every body would go. What a body's sync reads is up to four loads
  // deep (body; its Bullet object, compound, transform and leaf; child list, broadphase handle and
  // tree node; child shapes, and the node's other child and parent): each is asked for once the one
  // before it has had time to come in, and only the lines that are read.
  static const BulletObjectLayout layout;
  const size_t kShapeBytes = sizeof(btCapsuleShape);  // the largest shape a body's sync reads fields of
  const size_t count = mToSync.size();
  auto ahead = [&](size_t k, size_t distance) -> const ObjectBody* {
    // Gives null near the end of the list, so each stage below stops by itself.
    return k + distance < count ? mBodies[mToSync[k + distance]].get() : nullptr;
  };
  // The distances shrink with depth: a body is asked for 8 entries ahead, so its pointers can be
  // read at 6, what they lead to at 4, and so on. Changing one distance without the others can
  // turn a prefetch into a wait.
  for (size_t k = 0; k < count; ++k) {
    if (const ObjectBody* b = ahead(k, 8)) Prefetch(b, 64);
    if (const ObjectBody* b = ahead(k, 6)) {
      const btCollisionObject* o = b->collisionObject.get();
      PrefetchSpan(o, 0, layout.poseEnd);
      PrefetchSpan(o, layout.handleFrom, sizeof(btCollisionObject));
      Prefetch(b->compound.get(), sizeof(btCompoundShape));
      PrefetchSpan(&b->object->transform, 0, kPoseBytes);
      if (b->inWorld) mBroadphase->PrefetchLeaf(b->leaf);
    }
    if (const ObjectBody* b = ahead(k, 4)) {
      if (b->compound->getNumChildShapes() > 0) PrefetchSpan(b->compound->getChildList(), 0, sizeof(btCompoundShapeChild));
      if (b->inWorld) {
        Prefetch(b->collisionObject->getBroadphaseHandle(), sizeof(TreeProxy));
        mBroadphase->PrefetchParent(b->leaf);
      }
    }
    if (const ObjectBody* b = ahead(k, 3))
      for (int i = 0; i < b->compound->getNumChildShapes(); ++i) PrefetchSpan(b->compound->getChildShape(i), 0, kShapeBytes);
    if (const ObjectBody* b = ahead(k, 2))
      if (b->inWorld) mBroadphase->PrefetchSiblingAndGrandparent(b->leaf);
    ObjectBody& body = *mBodies[mToSync[k]];
    // Passes the flag along so that a body that merely moved does not read its collider fields
    // again. Syncing adds and removes no bodies, so the collected indices hold for the whole loop.
    SyncBody(body, mPoseWatch[body.index].shapeChanged);
  }
}

// Updates the mover's body at once, so queries made later in the same step meet it at its new
// place.
void PhysicsWorldInternal::PlaceMover(ColliderProxy& proxy) { SyncBody(*proxy.body); }

size_t PhysicsWorldInternal::broadphasePairCount() const { return mBroadphase->OverlappingPairs(kStaticGroup); }

void PhysicsWorldInternal::FindNear(const TreeBox& bounds, const ObjectBody& self) const {
  // The list is scratch space shared by all callers: each call replaces it, and its pointers are
  // good until a body is removed.
  mNear.clear();
  mBroadphase->ForEachOverlapping(bounds, [&](const TreeProxy& proxy) {
    if (IsStatic(&proxy)) return;
    const ObjectBody* body = BodyOf(static_cast<const btCollisionObject*>(proxy.m_clientObject));
    if (body != &self) mNear.push_back(body);
  });
}

// ---- Queries ---------------------------------------------------------------------------------------

std::optional<SweepHit> PhysicsWorldInternal::SweepMover(const ColliderProxy& mover, Vec3 from, Vec3 to,
                                                         uint32_t layers) const {
  const btVector3 motion = ToBt(to - from);
  // A move shorter than about 1e-6 has no usable direction and reports no hit.
  if (motion.length2() < 1e-12f) return std::nullopt;
  MoverSweepCallback callback(mover, layers, motion);
  // Both poses have no rotation, so the mover's shape is swept upright whatever way its object
  // faces.
  mWorld->convexSweepTest(mover.shape.get(), ToBtTransform(from, QuatIdentity()), ToBtTransform(to, QuatIdentity()),
                          callback, 0);
  if (!callback.hasHit) return std::nullopt;
  return callback.hit;
}

Vec3 PhysicsWorldInternal::PushOutOfSolids(ColliderProxy& mover, Vec3 center, float skinWidth) {
  ObjectBody& self = *mover.body;
  // Without a place in the world there is no broadphase box to search, so the center comes back
  // unchanged.
  if (!self.inWorld) return center;
  // Neighbours are gathered once, around the mover's stored bounds, and every pass tests this same
  // list.
  FindNear(mBroadphase->leafBox(self.collisionObject->getBroadphaseHandle()), self);
  for (int iteration = 0; iteration < kPushOutIterations; ++iteration) {
    btVector3 push(0, 0, 0);
    const btTransform at = ToBtTransform(center, QuatIdentity());
    for (const ObjectBody* other : mNear) {  // the sweep below does not touch mNear
      if (SameBody(self.object, other->object)) continue;
      for (const ColliderProxy* c : other->colliders) {
        if (c->role == EColliderRole::Trigger || !c->live()) continue;
        float distance = 0;
        btVector3 direction;
        if (ConvexDistance(mover.shape.get(), at, c->shape.get(), WorldPose(*c), distance, direction) &&
            distance < -kMinPenetration && direction.length2() > 1e-12f)
          push += direction.normalized() * btScalar(-distance);
      }
    }
    if (push.length2() < btScalar(kMinPenetration * kMinPenetration)) break;
    // Out of the other units, but never into a wall.
    const Vec3 step = ToVec3(push);
    const float length = glm::length(step);
    // The push has passed the minimum test above, so length is not zero in the division below. If
    // a wall is met, the mover stops a skin width short: a length of 1, a fraction of 0.3 and a
    // skin of 0.05 move it 0.25. The lower limit of 0 keeps it from being moved backwards.
    Vec3 target = center + step;
    if (auto hit = SweepMover(mover, center, target, PhysicsLayer::kStatic))
      target = center + step / length * std::max(0.0f, hit->fraction * length - skinWidth);
    center = target;
  }
  return center;
}

std::optional<RaycastHit> PhysicsWorldInternal::Raycast(Vec3 from, Vec3 to, uint32_t layerMask,
                                                       const GameObject* ignore) const {
  // Rejects bad or almost pointlike rays before Bullet sees them.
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
  // The fraction is a share of the whole segment: 0.25 of a ray 10 long is 2.5.
  hit.distance = float(callback.m_closestHitFraction) * glm::length(to - from);
  // Static geometry has no collider here, so a hit on it names no object.
  if (callback.collider) hit.object.Reset(callback.collider->object);
  return hit;
}

// ---- Fixed step ------------------------------------------------------------------------------------

void PhysicsWorldInternal::IntegrateBodies(float dt) {
  mBodySteps.clear();
  for (PhysicsBody* body : mPhysicsBodies) {
    if (!body->enabled || !body->gameObject().activeInHierarchy()) continue;
    // Velocity changes before the move, so the step already uses the new value. From rest with
    // gravity -9.81 and dt 0.02, the velocity becomes -0.1962 and the move -0.003924.
    if (body->useGravity) body->velocity += mOwner.gravity * dt;
    const Vec3 displacement = body->velocity * dt;
    // Checked before Translate, so a bad velocity never reaches the transform, where it would
    // switch the colliders off. Zeroing the velocity lets the body start again from rest.
    if (!IsFinite(displacement)) {
      if (!body->mLink.warnedVelocity) {
        body->mLink.warnedVelocity = true;
        Log::Error("physics: body on '", body->gameObject().name, "' has a velocity that is not finite; it stays put");
      }
      body->velocity = Vec3(0);
      continue;
    }
    body->transform().Translate(displacement);
    // SweepFastTriggers works from this list, so movement made directly on a transform is tested
    // at its end pose alone.
    mBodySteps.push_back({&body->gameObject(), displacement});
  }
}

bool PhysicsWorldInternal::Overlapping(const ColliderProxy& a, const ColliderHot& ha, const btTransform& pa,
                                       const ColliderProxy& b, const ColliderHot& hb, const btTransform& pb) const {
  if (ha.round && hb.round) {
    // Two round shapes overlap when their segments are closer than the sum of the radii. Radii 0.5
    // and 0.25 reach 0.75, so segments 0.7 apart overlap, as 0.49 is less than 0.5625. Exact
    // contact does not count.
    const float reach = ha.radius + hb.radius;
    return SegmentDistanceSquared(ha.a, ha.b, hb.a, hb.b) < reach * reach;
  }
  float distance = 0;
  btVector3 direction;
  if (ConvexDistance(a.shape.get(), pa, b.shape.get(), pb, distance, direction)) return distance < 0;
  // No answer for degenerate shapes: fall back on their bounds.
  btVector3 minA, maxA, minB, maxB;
  a.shape->getAabb(pa, minA, maxA);
  b.shape->getAabb(pb, minB, maxB);
  return TestAabbAgainstAabb2(minA, maxA, minB, maxB);
}

// Records in one direction: the triggers of the first body note the second. If the second has
// triggers too, they get their turn when FixedStep reaches that body. The other collider's role is
// not checked, so triggers notice each other.
void PhysicsWorldInternal::TestTriggers(ObjectBody& triggers, const ObjectBody& others) {
  for (ColliderProxy* trigger : triggers.colliders) {
    if (trigger->role != EColliderRole::Trigger || !trigger->live()) continue;
    const btTransform pose = WorldPose(*trigger);
    const ColliderHot t = HotOf(*trigger, pose);
    for (const ColliderProxy* other : others.colliders) {
      if (!other->live()) continue;
      const btTransform otherPose = WorldPose(*other);
      if (Overlapping(*trigger, t, pose, *other, HotOf(*other, otherPose), otherPose)) {
        trigger->touching.push_back(others.objectId);
        // Entries are kept per object, so one overlapping collider is enough for this trigger.
        break;
      }
    }
  }
}

void PhysicsWorldInternal::SweepFastTriggers() {
  for (const BodyStep& step : mBodySteps) {
    const float distance = glm::length(step.displacement);
    if (distance <= 0) continue;
    for (const auto& component : step.object->components()) {
      auto* trigger = dynamic_cast<TriggerVolume*>(component.get());
      if (!trigger) continue;
      // Null while the component has no registered collider.
      ColliderProxy* self = trigger->mRegistration.proxy();
      if (!self || !self->body->inWorld || !self->live() ||
          distance <= kSweepFractionOfSize * SmallestExtent(self->shapeDesc))
        continue;
      // The bodies are synced by now, so this is the pose at the end of the step; the start is
      // found by taking the displacement back off.
      const btTransform to = WorldPose(*self);
      btTransform from = to;
      from.setOrigin(to.getOrigin() - ToBt(step.displacement));
      SweepAllCallback callback(*self);
      mWorld->convexSweepTest(self->shape.get(), from, to, callback, 0);
      for (const ColliderProxy* other : callback.hits) {
        // May repeat an object the overlap test already found; duplicates are removed before
        // entries are worked out.
        self->touching.push_back(other->objectId);
        // The other trigger's own test sees end poses alone and would miss a pass, so it is told
        // here as well.
        if (other->role == EColliderRole::Trigger)
          const_cast<ColliderProxy*>(other)->touching.push_back(self->objectId);
      }
    }
  }
}

void PhysicsWorldInternal::FixedStep(Scene& scene, float dt) {
  // Moves the transforms first, so that the sync below carries this step's positions into Bullet.
  IntegrateBodies(dt);
  SyncChangedBodies();
  mBroadphase->OptimizeIncremental();

  // Exact overlaps between a trigger of one object and the colliders of the others its bounds meet.
  for (size_t i = 0; i < mPoseWatch.size(); ++i) {
    if (mPoseWatch[i].triggers == 0) continue;
    ObjectBody& body = *mBodies[i];
    if (!body.inWorld) continue;
    // Looks for one trigger that is on before paying for the neighbour search.
    bool live = false;
    for (const ColliderProxy* c : body.colliders) live = live || (c->role == EColliderRole::Trigger && c->live());
    if (!live) continue;
    const btBroadphaseProxy* self = body.collisionObject->getBroadphaseHandle();
    FindNear(TreeBox::FromMinMax(self->m_aabbMin, self->m_aabbMax), body);
    for (const ObjectBody* other : mNear) {
      const btBroadphaseProxy* handle = other->collisionObject->getBroadphaseHandle();
      // Compares the bounds held in both handles before the dearer tests of each pair of shapes.
      if (TestAabbAgainstAabb2(self->m_aabbMin, self->m_aabbMax, handle->m_aabbMin, handle->m_aabbMax))
        TestTriggers(body, *other);
    }
  }
  // Must come before entries are worked out, because it adds to the same touching lists.
  if (!mBodySteps.empty()) SweepFastTriggers();

  // Entries: objects touching now that were not inside at the last step.
  mEvents.clear();
  for (ColliderProxy* trigger : mTriggers) {
    std::vector<ObjectId>& now = trigger->touching;
    if (!trigger->live() || !trigger->body->inWorld) {  // off: forgets what was inside, so it reports afresh
      trigger->inside.clear();
      now.clear();
      continue;
    }
    // Sorting lets duplicates be removed next to each other and lets both lists be walked side by
    // side.
    std::sort(now.begin(), now.end(), IdLess);
    now.erase(std::unique(now.begin(), now.end()), now.end());
    // inside is sorted as well, being an earlier step's sorted list. With 2 and 5 inside and 2, 3
    // and 5 touching, 3 alone becomes an event.
    auto before = trigger->inside.begin();
    for (ObjectId id : now) {
      while (before != trigger->inside.end() && IdLess(*before, id)) ++before;
      if (before == trigger->inside.end() || !(*before == id)) mEvents.push_back({trigger->objectId, trigger->owner, id});
    }
    // Makes this step's list the new inside and drops objects that left, so coming back counts as
    // a new entry. Swapping also keeps both buffers for reuse.
    trigger->inside.swap(now);
    now.clear();
  }
  // Waits until the loop is done, because a callback may register a collider and change mTriggers.
  if (!mEvents.empty()) DispatchTriggerEvents(scene);
}

void PhysicsWorldInternal::DispatchTriggerEvents(Scene& scene) {
  // One call per trigger object and entering object, in a fixed order.
  std::stable_sort(mEvents.begin(), mEvents.end(), [](const TriggerEvent& x, const TriggerEvent& y) {
    if (!(x.trigger == y.trigger)) return IdLess(x.trigger, y.trigger);
    return IdLess(x.other, y.other);
  });
  // Two trigger colliders on one object can both report the same arrival; the first one's
  // component is kept, and the stable sort makes that the one earlier in mTriggers.
  mEvents.erase(std::unique(mEvents.begin(), mEvents.end(),
                            [](const TriggerEvent& x, const TriggerEvent& y) { return x.trigger == y.trigger && x.other == y.other; }),
                mEvents.end());
  // Callbacks may disable, deactivate or destroy objects (destruction waits for the frame's end), or
  // register new colliders; every call re-checks both objects first. The list is a copy, so a callback
  // that steps physics again cannot change it underneath.
  const std::vector<TriggerEvent> events = mEvents;
  for (const TriggerEvent& e : events) {
    auto stillValid = [&](GameObject*& trigger, GameObject*& other) {
      // Looked up by id each time, so an object that is gone comes back as null and is not reached
      // through an old pointer. The component is read last, after its object has been found.
      trigger = scene.Get(e.trigger);
      other = scene.Get(e.other);
      return trigger && other && trigger->activeInHierarchy() && other->activeInHierarchy() &&
             e.triggerComponent->enabled;
    };
    GameObject* trigger = nullptr;
    GameObject* other = nullptr;
    if (!stillValid(trigger, other)) continue;
    // Goes by index and reads the size each time round, since a callback may add components and
    // move the list.
    for (size_t k = 0; k < trigger->components().size(); ++k) {
      Component& c = *trigger->components()[k];
      if (c.enabled) c.OnTriggerEnter(*other);
      // The callback just made may have switched off either object or the trigger, in which case
      // the remaining components are not called.
      if (!stillValid(trigger, other)) break;
    }
  }
}

}  // namespace hf
