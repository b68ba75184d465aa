#include "platform/physics/ObjectBroadphase.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <cmath>

namespace hf {

namespace tree {

namespace {

// The rest of Bullet's generic box functions, same comparisons and the same operand order, so ties and
// signed zeros come out as they do there.

bool Contain(const TreeBox& outer, const TreeBox& inner) {
  return outer.mi[0] <= inner.mi[0] && outer.mi[1] <= inner.mi[1] && outer.mi[2] <= inner.mi[2] &&
         outer.mx[0] >= inner.mx[0] && outer.mx[1] >= inner.mx[1] && outer.mx[2] >= inner.mx[2];
}

bool NotEqual(const TreeBox& a, const TreeBox& b) {
  return a.mi[0] != b.mi[0] || a.mi[1] != b.mi[1] || a.mi[2] != b.mi[2] || a.mx[0] != b.mx[0] ||
         a.mx[1] != b.mx[1] || a.mx[2] != b.mx[2];
}

TreeBox Merge(const TreeBox& a, const TreeBox& b) {
  TreeBox r;
  for (int i = 0; i < 3; ++i) {
    r.mi[i] = a.mi[i] < b.mi[i] ? a.mi[i] : b.mi[i];
    r.mx[i] = a.mx[i] > b.mx[i] ? a.mx[i] : b.mx[i];
  }
  return r;
}

/// Twice the box's centre, as the distance of the descent measures it.
struct Centre2 {
  float x, y, z;
  explicit Centre2(const TreeBox& b) : x(b.mi[0] + b.mx[0]), y(b.mi[1] + b.mx[1]), z(b.mi[2] + b.mx[2]) {}
};

float Proximity(const Centre2& o, const TreeBox& b) {
  const float dx = o.x - (b.mi[0] + b.mx[0]);
  const float dy = o.y - (b.mi[1] + b.mx[1]);
  const float dz = o.z - (b.mi[2] + b.mx[2]);
  return std::fabs(dx) + std::fabs(dy) + std::fabs(dz);
}

/// The child a new leaf goes down to: the one whose centre is nearer, the second on a tie.
int Select(const Centre2& o, const TreeBox& a, const TreeBox& b) { return Proximity(o, a) < Proximity(o, b) ? 0 : 1; }

}  // namespace

}  // namespace tree

ObjectBroadphase::ObjectBroadphase() = default;

ObjectBroadphase::~ObjectBroadphase() {
  for (TreeProxy* proxy : mProxies) delete proxy;  // the world removes its objects first; this is a safety net
}

int32_t ObjectBroadphase::NewNode() {
  if (mFreeNode >= 0) {
    const int32_t node = mFreeNode;
    mFreeNode = mNodes[size_t(node)].nextFree;
    return node;
  }
  mNodes.emplace_back();
  return int32_t(mNodes.size() - 1);
}

void ObjectBroadphase::FreeNode(int32_t node) {
  mNodes[size_t(node)].nextFree = mFreeNode;
  mFreeNode = node;
}

void ObjectBroadphase::InsertLeaf(int32_t leaf, const TreeBox& box) {
  if (mRoot == kNone) {
    mRoot = leaf;
    mRootBox = box;
    SetParent(leaf, -1);
    return;
  }
  // Down to the leaf whose box is nearest at each level.
  const tree::Centre2 centre(box);
  int32_t at = mRoot;
  static constexpr Node kNoNode = {{}, {-1, -1}, -1, -1};  // stands in for a leaf child, so both are read alike
  // Two levels a round: the choice at a node and the choices at both its children are made together,
  // so the second level's comparisons need not wait for the first's. A leaf child stands for itself.
  while (!IsLeaf(at)) {
    const Node& n = mNodes[size_t(at)];
    const int32_t c0 = n.child[0], c1 = n.child[1];
    const Node& m0 = IsLeaf(c0) ? kNoNode : mNodes[size_t(c0)];
    const Node& m1 = IsLeaf(c1) ? kNoNode : mNodes[size_t(c1)];
    PrefetchMembers(m0);
    PrefetchMembers(m1);
    const int pick = tree::Select(centre, n.box[0], n.box[1]);
    const int32_t g0 = IsLeaf(c0) ? c0 : m0.child[tree::Select(centre, m0.box[0], m0.box[1])];
    const int32_t g1 = IsLeaf(c1) ? c1 : m1.child[tree::Select(centre, m1.box[0], m1.box[1])];
    at = pick ? g1 : g0;
  }
  // A new node takes that leaf's place, with it and the new leaf below.
  const int32_t prev = ParentOf(at);
  const int32_t node = NewNode();  // before any reference into mNodes: it may grow
  const int slot = prev >= 0 && mNodes[size_t(prev)].child[1] == at ? 1 : 0;
  const TreeBox siblingBox = prev >= 0 ? mNodes[size_t(prev)].box[slot] : mRootBox;
  const TreeBox merged = tree::Merge(box, siblingBox);
  Node& n = mNodes[size_t(node)];
  n.parent = prev;
  n.child[0] = at;
  n.box[0] = siblingBox;
  n.child[1] = leaf;
  n.box[1] = box;
  SetParent(at, node);
  SetParent(leaf, node);
  if (prev < 0) {
    mRoot = node;
    mRootBox = merged;
    return;
  }
  mNodes[size_t(prev)].child[slot] = node;
  mNodes[size_t(prev)].box[slot] = merged;
  // Up: grow the ancestors that do not contain the new box, until one does.
  int32_t below = node;
  int32_t up = prev;
  do {
    const Node& u = mNodes[size_t(up)];
    const TreeBox& belowBox = u.box[u.child[1] == below ? 1 : 0];
    TreeBox& upBox = BoxOfNode(up);
    if (tree::Contain(upBox, belowBox)) break;
    upBox = tree::Merge(u.box[0], u.box[1]);
    below = up;
    up = u.parent;
  } while (up >= 0);
}

void ObjectBroadphase::RemoveLeaf(int32_t leaf) {
  if (leaf == mRoot) {
    mRoot = kNone;
    return;
  }
  const int32_t parent = mLeaves[size_t(~leaf)].parent;
  const Node& p = mNodes[size_t(parent)];
  const int side = p.child[1] == leaf ? 1 : 0;
  const int32_t sibling = p.child[1 - side];
  const TreeBox siblingBox = p.box[1 - side];
  const int32_t prev = p.parent;
  FreeNode(parent);
  SetParent(sibling, prev);
  if (prev < 0) {
    mRoot = sibling;
    mRootBox = siblingBox;
    return;
  }
  Node& q = mNodes[size_t(prev)];
  const int slot = q.child[1] == parent ? 1 : 0;
  q.child[slot] = sibling;
  q.box[slot] = siblingBox;
  // Up: refit the ancestors to their children until one keeps its box.
  for (int32_t up = prev; up >= 0;) {
    const Node& u = mNodes[size_t(up)];
    TreeBox& upBox = BoxOfNode(up);
    const TreeBox before = upBox;
    upBox = tree::Merge(u.box[0], u.box[1]);
    if (!tree::NotEqual(before, upBox)) break;
    up = u.parent;
  }
}

btBroadphaseProxy* ObjectBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int,
                                                 void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                                 btDispatcher*) {
  auto* proxy = new TreeProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
  proxy->m_uniqueId = ++mNextUid;
  int32_t index;
  if (!mFreeLeaves.empty()) {
    index = mFreeLeaves.back();
    mFreeLeaves.pop_back();
  } else {
    index = int32_t(mLeaves.size());
    mLeaves.emplace_back();
    mProxies.push_back(nullptr);
  }
  proxy->leaf = index;
  mProxies[size_t(index)] = proxy;
  Leaf& leaf = mLeaves[size_t(index)];
  leaf.box = TreeBox::FromMinMax(aabbMin, aabbMax);
  InsertLeaf(~index, leaf.box);
  ++mLeafCount;
  return proxy;
}

void ObjectBroadphase::destroyProxy(btBroadphaseProxy* absProxy, btDispatcher*) {
  auto* proxy = static_cast<TreeProxy*>(absProxy);
  const int32_t index = proxy->leaf;
  RemoveLeaf(~index);
  mLeaves[size_t(index)] = Leaf{};
  mProxies[size_t(index)] = nullptr;
  mFreeLeaves.push_back(index);
  --mLeafCount;
  delete proxy;
}

void ObjectBroadphase::setAabb(btBroadphaseProxy* absProxy, const btVector3& aabbMin, const btVector3& aabbMax,
                               btDispatcher*) {
  auto* proxy = static_cast<TreeProxy*>(absProxy);
  const int32_t index = proxy->leaf;
  const TreeBox box = TreeBox::FromMinMax(aabbMin, aabbMax);
  const TreeBox& now = mLeaves[size_t(index)].box;
  if (tree::Intersect(now, box)) {
    // Moved a little: re-inserted only when it left its box, with a box grown by Bullet's margin (so
    // the next small moves stay inside) and by a predicted motion, zero without prediction: only its
    // sign is kept, as that decides where +0 is added.
    if (!tree::Contain(now, box)) {
      const btVector3 delta = aabbMin - proxy->m_aabbMin;
      const btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * btScalar(0));
      const btScalar margin = gDbvtMargin;
      TreeBox grown = box;
      for (int i = 0; i < 3; ++i) {
        grown.mi[i] = grown.mi[i] - margin;
        grown.mx[i] = grown.mx[i] + margin;
      }
      for (int i = 0; i < 3; ++i) {
        const btScalar v = delta[i] < 0 ? -velocity[i] : velocity[i];
        if (v > 0)
          grown.mx[i] = grown.mx[i] + v;
        else
          grown.mi[i] = grown.mi[i] + v;
      }
      Reinsert(~index, grown);
    }
  } else {
    Reinsert(~index, box);  // teleported
  }
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
}

void ObjectBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
  aabbMin = proxy->m_aabbMin;
  aabbMax = proxy->m_aabbMax;
}

void ObjectBroadphase::rayTest(const btVector3& rayFrom, const btVector3&, btBroadphaseRayCallback& rayCallback,
                               const btVector3& aabbMin, const btVector3& aabbMax) {
  const btScalar lambdaMax = rayCallback.m_lambda_max;
  // The box grown by the swept shape's bounds, then the ray's slab test, as Bullet's ray walk does.
  Walk(
      [&](const TreeBox& box) {
        const btVector3 bounds[2] = {btVector3(box.mi[0], box.mi[1], box.mi[2]) - aabbMax,
                                     btVector3(box.mx[0], box.mx[1], box.mx[2]) - aabbMin};
        btScalar tmin = 1, lambdaMin = 0;
        return btRayAabb2(rayFrom, rayCallback.m_rayDirectionInverse, rayCallback.m_signs, bounds, tmin, lambdaMin,
                          lambdaMax);
      },
      [&](int32_t leaf) { rayCallback.process(mProxies[size_t(leaf)]); });
}

void ObjectBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
  // Copied first: the callback may run queries of its own.
  std::vector<btBroadphaseProxy*> found;
  ForEachOverlapping(TreeBox::FromMinMax(aabbMin, aabbMax),
                     [&](const TreeProxy& proxy) { found.push_back(const_cast<TreeProxy*>(&proxy)); });
  for (btBroadphaseProxy* proxy : found) callback.process(proxy);
}

void ObjectBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
  if (mRoot == kNone) {
    aabbMin = aabbMax = btVector3(0, 0, 0);
    return;
  }
  aabbMin = btVector3(mRootBox.mi[0], mRootBox.mi[1], mRootBox.mi[2]);
  aabbMax = btVector3(mRootBox.mx[0], mRootBox.mx[1], mRootBox.mx[2]);
}

void ObjectBroadphase::OptimizeIncremental() {
  if (mRoot == kNone) return;
  int32_t at = mRoot;
  unsigned bit = 0;
  while (!IsLeaf(at)) {
    at = mNodes[size_t(at)].child[(mOptimizePath >> bit) & 1];
    bit = (bit + 1) & (sizeof(unsigned) * 8 - 1);
  }
  const TreeBox box = mLeaves[size_t(~at)].box;
  Reinsert(at, box);
  ++mOptimizePath;
}

size_t ObjectBroadphase::OverlappingPairs(int skipGroup) const {
  size_t ends = 0;
  for (size_t i = 0; i < mLeaves.size(); ++i) {
    const TreeProxy* proxy = mProxies[i];
    if (!proxy || (proxy->m_collisionFilterGroup & skipGroup)) continue;
    ForEachOverlapping(mLeaves[i].box, [&](const TreeProxy& other) {
      if (&other != proxy && !(other.m_collisionFilterGroup & skipGroup)) ++ends;
    });
  }
  return ends / 2;
}

}  // namespace hf
