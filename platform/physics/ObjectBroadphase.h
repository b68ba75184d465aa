// The physics world's broadphase: a tree of boxes over every collision object, which the collision
// world's sweeps and rays walk and the fixed step asks for neighbours. Internal to this folder.
//
// The tree grows, changes and is walked as Bullet's btDbvtBroadphase does when it is never asked for
// pairs (every object in its dynamic set): the same sibling for each insertion, the same refits on
// removal, a leaf re-inserted only when its bounds leave its box, the same incremental upkeep, and
// walks that meet the leaves in the same order. So every query finds what it found before, in the
// same order, and the sums and ties that hang on that order come out the same to the bit. What
// differs is memory: an inner node is one cache line holding both children's boxes, and the nodes
// lie in one array, so a descent waits for one line per level where Bullet's waits for two nodes
// allocated apart.
#pragma once

#include <btBulletCollisionCommon.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hf {

/// An axis-aligned box as the tree keeps it [world units].
struct TreeBox {
  float mi[3];
  float mx[3];
  static TreeBox FromMinMax(const btVector3& mi, const btVector3& mx) {
    return {{mi.x(), mi.y(), mi.z()}, {mx.x(), mx.y(), mx.z()}};
  }
};

/// Bullet's proxy of a collision object (filter group, exact bounds, the object) and its leaf.
struct TreeProxy : btBroadphaseProxy {
  TreeProxy(const btVector3& aabbMin, const btVector3& aabbMax, void* object, int group, int mask)
      : btBroadphaseProxy(aabbMin, aabbMax, object, group, mask) {}
  int32_t leaf = -1;
};

class ObjectBroadphase final : public btBroadphaseInterface {
 public:
  ObjectBroadphase();
  ~ObjectBroadphase() override;
  ObjectBroadphase(const ObjectBroadphase&) = delete;
  ObjectBroadphase& operator=(const ObjectBroadphase&) = delete;

  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
               const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
  void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
  void calculateOverlappingPairs(btDispatcher*) override {}  // the world never keeps pairs
  btOverlappingPairCache* getOverlappingPairCache() override { return &mNoPairs; }
  const btOverlappingPairCache* getOverlappingPairCache() const override { return &mNoPairs; }
  void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
  void printStats() override {}

  /// The box of a proxy's leaf: the proxy's bounds when the leaf was last placed, which contain its
  /// bounds now.
  const TreeBox& leafBox(const btBroadphaseProxy* proxy) const {
    return mLeaves[size_t(static_cast<const TreeProxy*>(proxy)->leaf)].box;
  }
  /// Calls visit(const TreeProxy&) for every leaf whose box overlaps `box`, in the tree's order.
  template <class Visit>
  void ForEachOverlapping(const TreeBox& box, Visit&& visit) const;
  /// The tree's upkeep, once per step: re-inserts one leaf, a different one each time.
  void OptimizeIncremental();
  /// Unordered pairs of leaves whose boxes overlap, leaves of `skipGroup` left out.
  size_t OverlappingPairs(int skipGroup) const;
  /// The leaf of a proxy, for as long as the proxy lives.
  static int32_t LeafOf(const btBroadphaseProxy* proxy) { return static_cast<const TreeProxy*>(proxy)->leaf; }
  /// Ask the memory an update of a leaf reads to come in: the leaf, then (once the leaf is in) the node
  /// above it, then (once that is in) the leaf's sibling and the node above that, which a removal
  /// reads next. Hints only; nothing changes.
  void PrefetchLeaf(int32_t leaf) const { __builtin_prefetch(&mLeaves[size_t(leaf)]); }
  void PrefetchParent(int32_t leaf) const {
    const int32_t parent = mLeaves[size_t(leaf)].parent;
    if (parent >= 0) __builtin_prefetch(&mNodes[size_t(parent)]);
  }
  void PrefetchSiblingAndGrandparent(int32_t leaf) const {
    const int32_t parent = mLeaves[size_t(leaf)].parent;
    if (parent < 0) return;
    const Node& p = mNodes[size_t(parent)];
    PrefetchMembers(p);
    if (p.parent >= 0) __builtin_prefetch(&mNodes[size_t(p.parent)]);
  }
  size_t leafCount() const { return mLeafCount; }

 private:
  // A reference to a tree member: an inner node's index, or ~index of a leaf (so negative).
  static constexpr int32_t kNone = INT32_MIN;
  static bool IsLeaf(int32_t ref) { return ref < 0; }

  /// An inner node: both children and their boxes, in one cache line. Its own box is in its parent's
  /// record (the root's in mRootBox).
  struct alignas(64) Node {
    TreeBox box[2];
    int32_t child[2];
    int32_t parent;  ///< -1 at the root
    int32_t nextFree;
  };
  struct alignas(32) Leaf {
    TreeBox box;
    int32_t parent = -1;  ///< -1 when the leaf is the root
  };

  /// The inner children's records, asked for before they are reached.
  void PrefetchChildren(const Node& n) const {
    if (!IsLeaf(n.child[0])) __builtin_prefetch(&mNodes[size_t(n.child[0])]);
    if (!IsLeaf(n.child[1])) __builtin_prefetch(&mNodes[size_t(n.child[1])]);
  }
  /// Both children's records, inner node or leaf: the descent of an insertion reads either.
  void PrefetchMembers(const Node& n) const {
    for (const int32_t ref : n.child)
      __builtin_prefetch(IsLeaf(ref) ? static_cast<const void*>(&mLeaves[size_t(~ref)]) : &mNodes[size_t(ref)]);
  }
  int32_t ParentOf(int32_t ref) const { return IsLeaf(ref) ? mLeaves[size_t(~ref)].parent : mNodes[size_t(ref)].parent; }
  void SetParent(int32_t ref, int32_t parent) {
    if (IsLeaf(ref))
      mLeaves[size_t(~ref)].parent = parent;
    else
      mNodes[size_t(ref)].parent = parent;
  }
  /// Where an inner node's own box is kept.
  TreeBox& BoxOfNode(int32_t node) {
    const int32_t parent = mNodes[size_t(node)].parent;
    if (parent < 0) return mRootBox;
    Node& p = mNodes[size_t(parent)];
    return p.box[p.child[1] == node ? 1 : 0];
  }
  /// Walks the tree depth first, second child first: enters each member whose box passes
  /// enter(const TreeBox&) and calls visit(int32_t leaf) for each leaf it enters.
  template <class Enter, class Visit>
  void Walk(Enter&& enter, Visit&& visit) const;
  int32_t NewNode();
  void FreeNode(int32_t node);
  void InsertLeaf(int32_t leaf, const TreeBox& box);
  void RemoveLeaf(int32_t leaf);
  /// A leaf's box changed: out of the tree and in again from the root, as Bullet's update does.
  void Reinsert(int32_t leaf, const TreeBox& box) {
    RemoveLeaf(leaf);
    mLeaves[size_t(~leaf)].box = box;
    InsertLeaf(leaf, box);
  }

  std::vector<Node> mNodes;
  std::vector<Leaf> mLeaves;
  std::vector<TreeProxy*> mProxies;  ///< mProxies[i] is leaf i's; null when free
  std::vector<int32_t> mFreeLeaves;
  int32_t mFreeNode = -1;
  int32_t mRoot = kNone;
  TreeBox mRootBox{};
  size_t mLeafCount = 0;
  unsigned mOptimizePath = 0;  ///< the bits that pick the leaf of each upkeep pass
  int mNextUid = 0;
  btNullPairCache mNoPairs;
  struct Pending {
    int32_t ref;
    const TreeBox* box;
  };
  mutable std::vector<Pending> mStack;  ///< walks, reused
};

namespace tree {

// Box tests with the comparisons of Bullet's generic btDbvtAabbMm functions, operand for operand.

inline bool Intersect(const TreeBox& a, const TreeBox& b) {
  return a.mi[0] <= b.mx[0] && a.mx[0] >= b.mi[0] && a.mi[1] <= b.mx[1] && a.mx[1] >= b.mi[1] &&
         a.mi[2] <= b.mx[2] && a.mx[2] >= b.mi[2];
}

}  // namespace tree

template <class Enter, class Visit>
void ObjectBroadphase::Walk(Enter&& enter, Visit&& visit) const {
  if (mRoot == kNone) return;
  mStack.clear();
  mStack.push_back({mRoot, &mRootBox});
  do {
    const Pending at = mStack.back();
    mStack.pop_back();
    if (!enter(*at.box)) continue;
    if (IsLeaf(at.ref)) {
      visit(~at.ref);
    } else {
      const Node& n = mNodes[size_t(at.ref)];
      PrefetchChildren(n);
      mStack.push_back({n.child[0], &n.box[0]});
      mStack.push_back({n.child[1], &n.box[1]});
    }
  } while (!mStack.empty());
}

template <class Visit>
void ObjectBroadphase::ForEachOverlapping(const TreeBox& box, Visit&& visit) const {
  Walk([&](const TreeBox& at) { return tree::Intersect(at, box); },
       [&](int32_t leaf) { visit(static_cast<const TreeProxy&>(*mProxies[size_t(leaf)])); });
}

}  // namespace hf
