/*
 * Owns the objects in reusable slots and drives their components through a frame. An id pairs a
 * slot with its generation, which rises at destruction, so old ids and step entries stop matching.
 * New objects start inactive; RefreshActive switches them on, which wakes their components and
 * queues their start, and Tick runs that start before their first step. Step lists, timers and
 * destructions are gathered when asked for and applied at fixed points of the frame, so hooks can
 * add to them while loops run.
 */
#include "platform/core/Scene.h"

#include <algorithm>
#include <chrono>

#include "platform/core/Log.h"

namespace hf {

namespace {
// At the default 0.02 s step, one frame simulates at most 0.16 s.
constexpr int kMaxFixedStepsPerFrame = 8;  ///< beyond this the simulation slows rather than spirals
// A callback due at 1.0 still runs when the summed time reads 0.9999995.
constexpr double kTimeEpsilon = 1e-6;      ///< slack for due times summed from float frame times

/// Adds the time from its creation to `total` when it goes, if timing is on.
class StepTimer {
 public:
  StepTimer(bool on, double& total) : mOn(on), mTotal(total) {
    if (on) mStart = std::chrono::steady_clock::now();
  }
  ~StepTimer() {
    if (mOn) mTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
  }
  StepTimer(const StepTimer&) = delete;
  StepTimer& operator=(const StepTimer&) = delete;

 private:
  // Copied at the start, so switching timing on or off during a step can't pair an end time with a
  // start that was never read.
  bool mOn;
  double& mTotal;
  std::chrono::steady_clock::time_point mStart{};
};
}  // namespace

Scene::Scene(uint64_t seed) : mRandom(seed) {}

Scene::~Scene() {
  // From here on RefreshActive works out every object as inactive, so no hook can switch one back
  // on.
  mTearingDown = true;
  mInStep = false;
  // Roots go first and take their children with them; the second pass picks up whatever is left.
  // Services go last, so the components' closing hooks can still find them.
  for (auto& slot : mSlots)
    if (slot.object && !slot.object->transform.parent()) DestroyNow(*slot.object);
  for (auto& slot : mSlots)
    if (slot.object) DestroyNow(*slot.object);
  mSlots.clear();
  mServices.clear();
}

// Takes the most recently freed slot, or appends one to both slot arrays, which must stay the same
// length. The object comes back inactive, with no hook run; callers finish it and then call
// RefreshActive, except for templates. A child of a template is a template too.
GameObject& Scene::NewObject(std::string name, GameObject* parent, bool isTemplate) {
  uint32_t index;
  if (!mFree.empty()) {
    index = mFree.back();
    mFree.pop_back();
  } else {
    index = uint32_t(mSlots.size());
    mSlots.emplace_back();
    mSlotActive.push_back(0);
  }
  mSlotActive[index] = 0;
  Slot& slot = mSlots[index];
  slot.object.reset(new GameObject(this, ObjectId{index, slot.generation}, std::move(name)));
  GameObject& obj = *slot.object;
  obj.mTemplate = isTemplate || (parent && parent->mTemplate);
  ++mLiveCount;
  if (parent) {
    obj.transform.mParent = parent;
    parent->transform.mChildren.push_back(&obj);
  }
  return obj;
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  GameObject& obj = NewObject(std::move(name), parent, false);
  RefreshActive(obj, parent ? parent->activeInHierarchy() : true);
  return obj;
}

GameObject& Scene::CreateTemplate(std::string name) { return NewObject(std::move(name), nullptr, true); }

// Copies depth first without running Awake or OnEnable, so no component wakes in a half-built
// tree. `map` collects original-to-copy pairs for OnCloned.
GameObject& Scene::CloneTree(const GameObject& src, GameObject* parent, CloneMap& map) {
  GameObject& dst = NewObject(src.name, parent, false);
  // A copy is a normal object even if NewObject took the flag from a template parent.
  dst.mTemplate = false;
  dst.tag = src.tag;
  dst.mActiveSelf = src.mActiveSelf;
  dst.transform.localPosition = src.transform.localPosition;
  dst.transform.localRotation = src.transform.localRotation;
  map[&src] = &dst;
  for (const auto& c : src.mComponents) {
    auto copy = c->Clone();
    copy->mOwner = &dst;
    copy->mTransform = &dst.transform;
    copy->mScene = this;
    dst.mComponents.push_back(std::move(copy));
    NoteSteps(dst, uint32_t(dst.mComponents.size() - 1));
  }
  for (const GameObject* child : src.transform.children()) CloneTree(*child, &dst, map);
  return dst;
}

GameObject& Scene::Instantiate(const GameObject& original, GameObject* parent) {
  CloneMap map;
  GameObject& root = CloneTree(original, parent, map);
  // Runs once the whole tree exists, so a component can look up the copy of any object in it, and
  // before RefreshActive, so this is done by the time Awake runs.
  for (auto& [src, dst] : map)
    for (auto& c : dst->mComponents) c->OnCloned(map);
  RefreshActive(root, parent ? parent->activeInHierarchy() : true);
  return root;
}

GameObject& Scene::Instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent) {
  CloneMap map;
  GameObject& root = CloneTree(original, parent, map);
  // The pose is set before activation, so Awake and OnEnable already see it.
  root.transform.SetPositionAndRotation(position, rotation);
  for (auto& [src, dst] : map)
    for (auto& c : dst->mComponents) c->OnCloned(map);
  RefreshActive(root, parent ? parent->activeInHierarchy() : true);
  return root;
}

// Awake runs once in a component's life, OnEnable at each activation. The queued flag keeps a
// component that is switched off and on again before its first start from being queued twice.
void Scene::Activate(Component& c) {
  if (!c.mAwoken) {
    c.mAwoken = true;
    c.Awake();
  }
  c.OnEnable();
  if (!c.mStarted && !c.mStartQueued) {
    c.mStartQueued = true;
    mStartQueue.push_back(&c);
  }
}

// Entries go to `added`, not `live`, because a step loop may be walking `live` at this moment.
// `index` must be the component's place on the object, as it decides the step order.
void Scene::NoteSteps(GameObject& obj, uint32_t index) {
  Component* c = obj.mComponents[index].get();
  const uint8_t steps = c->StepsToCall();
  const Stepper entry{c, obj.mId.index, obj.mId.generation, index, (steps & Component::kStepPrefetch) != 0};
  if (steps & Component::kStepUpdate) mFrameSteps.added.push_back(entry);
  if (steps & Component::kStepFixedUpdate) mFixedSteps.added.push_back(entry);
}

void Scene::SetActiveInHierarchy(GameObject& obj, bool active) {
  obj.mActiveInHierarchy = active;
  mSlotActive[obj.mId.index] = active ? 1 : 0;
}

void Scene::OnComponentAttached(GameObject& obj, Component& c) {
  NoteSteps(obj, uint32_t(obj.mComponents.size() - 1));
  if (obj.mActiveInHierarchy) Activate(c);
}

// Brings an object and then its children in line with their parents' state. Hooks run only where
// the state really changes, so repeating the call is harmless.
void Scene::RefreshActive(GameObject& obj, bool parentActive) {
  const bool active = !obj.mTemplate && parentActive && obj.mActiveSelf && !mTearingDown;
  if (active != obj.mActiveInHierarchy) {
    // Set before the hooks run, so they read the new state.
    SetActiveInHierarchy(obj, active);
    // Kept by value: a hook may destroy the object, and only the id can then tell.
    const ObjectId id = obj.mId;
    for (size_t i = 0; i < obj.mComponents.size(); ++i) {
      Component& c = *obj.mComponents[i];
      if (active) {
        Activate(c);
      } else if (c.mAwoken) {
        c.OnDisable();
      }
      if (!IsAlive(id) || obj.mActiveInHierarchy != active) return;  // a hook changed the object
    }
  }
  const std::vector<GameObject*> children = obj.transform.children();
  for (GameObject* child : children) RefreshActive(*child, obj.mActiveInHierarchy);
}

GameObject* Scene::Find(std::string_view name) const {
  for (const auto& slot : mSlots)
    if (slot.object && !slot.object->mTemplate && slot.object->name == name) return slot.object.get();
  return nullptr;
}

GameObject* Scene::FindAny(std::string_view name) const {
  for (const auto& slot : mSlots)
    if (slot.object && slot.object->name == name) return slot.object.get();
  return nullptr;
}

void Scene::ForEachObject(const std::function<void(GameObject&)>& fn) const {
  for (size_t i = 0; i < mSlots.size(); ++i)
    if (mSlots[i].object) fn(*mSlots[i].object);
}

// The earliest request wins. With one due at 5 s, a call for 7 s is ignored and a call for 3 s
// moves it forward. A negative mDestroyAt means none is pending, so the id is queued only once.
void Scene::Destroy(GameObject& obj, float delaySeconds) {
  const double due = mTime + std::max(0.0f, delaySeconds);
  if (obj.mDestroyAt >= 0 && obj.mDestroyAt <= due) return;
  if (obj.mDestroyAt < 0) mPendingDestroy.push_back(obj.mId);
  obj.mDestroyAt = due;
}

void Scene::DestroyImmediate(GameObject& obj) {
  if (mInStep) {
    Destroy(obj);
    return;
  }
  DestroyNow(obj);
}

// Works in passes over the whole tree: disable all, call OnDestroy on all, then unlink and free.
// Every OnDestroy in the tree thus runs while the tree's objects still exist. Ids are looked up
// afresh in each pass because a hook may itself destroy part of the tree.
void Scene::DestroyNow(GameObject& root) {
  std::vector<GameObject*> all{&root};
  for (size_t i = 0; i < all.size(); ++i)
    for (GameObject* child : all[i]->transform.children()) all.push_back(child);
  std::vector<ObjectId> ids;
  ids.reserve(all.size());
  for (GameObject* o : all) ids.push_back(o->mId);

  for (size_t i = 0; i < ids.size(); ++i) {
    GameObject* o = Get(ids[i]);
    if (!o || !o->mActiveInHierarchy) continue;
    SetActiveInHierarchy(*o, false);
    for (size_t k = 0; k < o->mComponents.size(); ++k)
      if (o->mComponents[k]->mAwoken) o->mComponents[k]->OnDisable();
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    GameObject* o = Get(ids[i]);
    if (!o) continue;
    for (size_t k = 0; k < o->mComponents.size(); ++k)
      if (o->mComponents[k]->mAwoken) o->mComponents[k]->OnDestroy();
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    GameObject* o = Get(ids[i]);
    if (!o) continue;
    // Blanked rather than erased; RunStarts skips null entries.
    for (auto& c : o->mComponents)
      if (c->mStartQueued) std::replace(mStartQueue.begin(), mStartQueue.end(), c.get(), static_cast<Component*>(nullptr));
  }
  if (GameObject* r = Get(ids[0])) {
    if (GameObject* parent = r->transform.mParent) {
      auto& siblings = parent->transform.mChildren;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), r), siblings.end());
    }
  }
  std::vector<std::unique_ptr<GameObject>> graveyard;
  for (ObjectId id : ids) {
    if (!Get(id)) continue;
    Slot& slot = mSlots[id.index];
    // Only counted here. The entries stay in the step lists until PrepareSteps drops them, known
    // by the generation raised below.
    for (const auto& c : slot.object->mComponents) {
      const uint8_t steps = c->StepsToCall();
      if (steps & Component::kStepUpdate) ++mFrameSteps.dead;
      if (steps & Component::kStepFixedUpdate) ++mFixedSteps.dead;
    }
    // Moved out so that the objects are freed on return, when all their slots already read as
    // empty.
    graveyard.push_back(std::move(slot.object));
    mSlotActive[id.index] = 0;
    ++slot.generation;
    mFree.push_back(id.index);
    --mLiveCount;
  }
  // Children pointers are only followed through the scene, so the objects can go in any order.
  for (auto& o : graveyard) {
    o->transform.mChildren.clear();
    o->transform.mParent = nullptr;
  }
}

// Works on a swapped-out queue, so components queued by a Start wait for the next frame. Inactive
// ones go back with their queued flag still set, which stops Activate from adding them again.
void Scene::RunStarts() {
  std::vector<Component*> queue;
  queue.swap(mStartQueue);
  for (size_t i = 0; i < queue.size(); ++i) {
    Component* c = queue[i];
    if (!c) continue;
    GameObject& obj = *c->mOwner;
    if (!obj.mActiveInHierarchy) {
      mStartQueue.push_back(c);  // starts when the object becomes active
      continue;
    }
    c->mStartQueued = false;
    c->mStarted = true;
    c->Start();
  }
}

void Scene::Invoke(float delaySeconds, std::function<void()> fn, ObjectId owner) {
  // The flag tells a timer without an owner, which runs regardless, from one whose owner has gone.
  mTimers.push_back({mTime + std::max(0.0f, delaySeconds), std::move(fn), owner, !owner.IsNone()});
}

void Scene::SortServices() {
  // Stable, so services of equal order run in the order they were added.
  std::stable_sort(mServices.begin(), mServices.end(),
                   [](const ServiceEntry& a, const ServiceEntry& b) { return a.service->order() < b.service->order(); });
}

void Scene::ResetStepTimes() {
  mStepTimes = StepTimes{};
  for (auto& s : mServices) s.seconds = 0;
}

void Scene::PrepareSteps(StepList& list) {
  // Entries of destroyed objects are skipped by the loops until enough of them gather to be worth a pass.
  if (list.added.empty() && list.dead <= list.live.size() / 8) return;
  const auto gone = [this](const Stepper& e) { return mSlots[e.slot].generation != e.generation; };
  const auto before = [](const Stepper& a, const Stepper& b) {
    return a.slot != b.slot ? a.slot < b.slot : a.order < b.order;
  };
  list.live.erase(std::remove_if(list.live.begin(), list.live.end(), gone), list.live.end());
  list.dead = 0;
  if (list.added.empty()) return;
  list.added.erase(std::remove_if(list.added.begin(), list.added.end(), gone), list.added.end());
  std::sort(list.added.begin(), list.added.end(), before);
  const size_t old = list.live.size();
  list.live.insert(list.live.end(), list.added.begin(), list.added.end());
  // Both halves are sorted by now, so a linear merge restores the order without sorting the whole
  // list.
  std::inplace_merge(list.live.begin(), list.live.begin() + long(old), list.live.end(), before);
  list.added.clear();
}

template <bool kFixed>
void Scene::RunSteps(float dt) {
  // Components with the step, in slot order and in their order on the object; components added during
  // the loop wait for the next one (they have not started, so they would be passed over anyway).
  StepList& list = kFixed ? mFixedSteps : mFrameSteps;
  PrepareSteps(list);
  // This pointer stays valid through the loop because components attached meanwhile go to `added`.
  const Stepper* steppers = list.live.data();
  const size_t count = list.live.size();
  // A component's first line is asked for kAhead entries before its step, its memory hints' passes at
  // kSpacing entries from there on, so each has a few steps' time to arrive.
  constexpr size_t kSpacing = 3;
  // With two passes, for example, this is 9: the component's line is fetched 9 entries ahead, pass
  // 0 runs at 6 and pass 1 at 3.
  constexpr size_t kAhead = kSpacing * (Component::kPrefetchPasses + 1);
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(steppers[i + kAhead].component);
    for (int pass = 0; pass < Component::kPrefetchPasses; ++pass)
      if (const size_t ahead = kAhead - kSpacing * size_t(pass + 1); i + ahead < count)
        PrefetchStep(steppers[i + ahead], pass);
    const Stepper& e = steppers[i];
    // Tested at each entry, since an earlier step in this loop may have switched the object off.
    if (!mSlotActive[e.slot] || mSlots[e.slot].generation != e.generation) continue;
    Component& c = *e.component;
    if (!c.enabled || !c.mStarted) continue;
    if constexpr (kFixed)
      c.FixedUpdate(dt);
    else
      c.Update(dt);
  }
}

template <class Step>
void Scene::RunServiceSteps(Step step) {
  for (size_t s = 0; s < mServices.size(); ++s) {
    double seconds = 0;
    {
      StepTimer timer(mTiming, seconds);
      step(*mServices[s].service);
    }
    if (s < mServices.size()) mServices[s].seconds += seconds;  // a step may have added a service
  }
}

// Due timers are moved out and the rest closed up before any callback runs, so a callback may call
// Invoke freely. What it adds waits for the next frame, even with no delay. Callbacks run in the
// order they were added, not by due time.
void Scene::RunTimers() {
  if (mTimers.empty()) return;
  std::vector<Timer> due;
  size_t keep = 0;
  for (size_t i = 0; i < mTimers.size(); ++i) {
    if (mTimers[i].due <= mTime + kTimeEpsilon)
      due.push_back(std::move(mTimers[i]));
    else if (keep++ != i)
      mTimers[keep - 1] = std::move(mTimers[i]);
  }
  mTimers.resize(keep);
  for (Timer& t : due)
    if (!t.hasOwner || IsAlive(t.owner)) t.fn();
}

void Scene::RunDestructions() {
  // Destructions that are due; hooks may ask for more, which are handled in this pass too.
  for (bool again = true; again;) {
    again = false;
    std::vector<ObjectId> due;
    size_t keep = 0;
    for (size_t i = 0; i < mPendingDestroy.size(); ++i) {
      GameObject* obj = Get(mPendingDestroy[i]);
      // Already destroyed, perhaps along with its parent, so its id is dropped.
      if (!obj) continue;
      if (obj->mDestroyAt <= mTime + kTimeEpsilon)
        due.push_back(mPendingDestroy[i]);
      else
        mPendingDestroy[keep++] = mPendingDestroy[i];
    }
    mPendingDestroy.resize(keep);
    for (ObjectId id : due) {
      if (GameObject* obj = Get(id)) {
        DestroyNow(*obj);
        // An OnDestroy hook may have queued more, so the list is read again until a pass destroys
        // nothing.
        again = true;
      }
    }
  }
}

void Scene::Tick(float dt) {
  dt = std::max(0.0f, dt);
  mInStep = true;
  mDeltaTime = dt;
  mTime += dt;
  ++mFrame;

  {
    StepTimer timer(mTiming, mStepTimes.startSteps);
    RunStarts();
  }
  {
    StepTimer timer(mTiming, mStepTimes.frameSteps);
    RunSteps<false>(dt);
  }

  mFixedAccumulator += dt;
  int steps = 0;
  // With 0.033 s frames and a 0.02 s step, the first frame runs one step and keeps 0.013; the
  // second has 0.046, runs two and keeps 0.006.
  while (mFixedAccumulator + kTimeEpsilon >= mFixedDt) {
    if (steps == kMaxFixedStepsPerFrame) {
      // The backlog is dropped, otherwise a slow frame would pass its debt on to the next.
      mFixedAccumulator = 0;
      break;
    }
    mFixedAccumulator -= mFixedDt;
    ++steps;
    {
      StepTimer timer(mTiming, mStepTimes.fixedSteps);
      RunSteps<true>(mFixedDt);
    }
    // Inside the loop, so services advance once per fixed step, after the components have moved.
    RunServiceSteps([this](SceneService& service) { service.FixedStep(*this, mFixedDt); });
  }

  RunServiceSteps([this, dt](SceneService& service) { service.FrameStep(*this, dt); });
  {
    StepTimer timer(mTiming, mStepTimes.timers);
    RunTimers();
  }
  {
    StepTimer timer(mTiming, mStepTimes.destructions);
    RunDestructions();
  }
  mInStep = false;
}

}  // namespace hf
