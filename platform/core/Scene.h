// The scene: owns every object, instantiates templates, destroys at the frame's end and runs the frame.
//
// Frame order (Tick): start steps of new components, frame steps, fixed steps at the fixed rate
// (components, then services: physics and trigger contacts), services' frame steps (navigation),
// timed callbacks, then destructions that are due take effect.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/SceneService.h"

namespace hf {

class Scene {
 public:
  explicit Scene(uint64_t seed = 1);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  /// New active root object.
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  /// New template root: never stepped, only copied by Instantiate.
  GameObject& CreateTemplate(std::string name);
  /// Deep copy of `original` (components and children), placed under `parent` or at the root.
  GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
  GameObject& Instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent = nullptr);
  /// Destroys `obj` and its children at the end of the frame `delaySeconds` from now.
  void Destroy(GameObject& obj, float delaySeconds = 0);
  /// Destroys now; only outside the scene's steps (set-up and teardown).
  void DestroyImmediate(GameObject& obj);

  /// The object for `id`, or null once it was destroyed (inline: every weak reference asks it).
  GameObject* Get(ObjectId id) const {
    if (id.index >= mSlots.size()) return nullptr;
    const Slot& slot = mSlots[id.index];
    if (!slot.object || slot.generation != id.generation) return nullptr;
    return slot.object.get();
  }
  bool IsAlive(ObjectId id) const { return Get(id) != nullptr; }
  /// Asks for the memory Get(id) reads (a hint for a coming step).
  void PrefetchSlot(ObjectId id) const {
    if (id.index < mSlots.size()) __builtin_prefetch(&mSlots[id.index]);
  }
  /// First live non-template object named `name`, or null.
  GameObject* Find(std::string_view name) const;
  /// First live object named `name`, templates included.
  GameObject* FindAny(std::string_view name) const;
  /// Calls `fn` for every live object.
  void ForEachObject(const std::function<void(GameObject&)>& fn) const;
  size_t objectCount() const { return mLiveCount; }

  /// Runs one frame of `dt` seconds.
  void Tick(float dt);

  /// Where a frame's time went, summed over the frames since ResetStepTimes (when timing is on) [s].
  struct StepTimes {
    double startSteps = 0;    ///< components' start steps
    double frameSteps = 0;    ///< components' frame steps
    double fixedSteps = 0;    ///< components' fixed steps
    double timers = 0;        ///< timed callbacks
    double destructions = 0;  ///< destructions at the frames' end
  };
  /// Times the frame's parts and each service's steps from now on (off by default: it costs clock reads).
  void SetStepTiming(bool on) { mTiming = on; }
  void ResetStepTimes();
  const StepTimes& stepTimes() const { return mStepTimes; }
  /// Seconds service T spent in its fixed and frame steps since ResetStepTimes, with timing on.
  template <class T>
  double ServiceSeconds() const {
    for (const auto& s : mServices)
      if (s.type == std::type_index(typeid(T))) return s.seconds;
    return 0;
  }
  /// Runs `fn` at the end of the frame `delaySeconds` from now, unless `owner` is gone by then.
  void Invoke(float delaySeconds, std::function<void()> fn, ObjectId owner = {});

  float time() const { return float(mTime); }          ///< seconds of scene time
  float deltaTime() const { return mDeltaTime; }       ///< the current frame's time [s]
  float fixedDeltaTime() const { return mFixedDt; }    ///< the fixed step [s]
  void SetFixedRate(float stepsPerSecond) { mFixedDt = 1.0f / stepsPerSecond; }
  uint64_t frameCount() const { return mFrame; }
  bool inStep() const { return mInStep; }
  Random& random() { return mRandom; }

  /// Adds a service the scene steps (one per type).
  template <class T, class... Args>
  T& AddService(Args&&... args) {
    auto s = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *s;
    mServices.push_back({std::type_index(typeid(T)), std::move(s)});
    SortServices();
    return ref;
  }
  template <class T>
  T* GetService() const {
    for (const auto& s : mServices)
      if (s.type == std::type_index(typeid(T))) return static_cast<T*>(s.service.get());
    return nullptr;
  }

 private:
  friend class GameObject;
  friend class Transform;
  struct Slot {
    std::unique_ptr<GameObject> object;
    uint32_t generation = 1;
  };
  struct Timer {
    double due;
    std::function<void()> fn;
    ObjectId owner;
    bool hasOwner;
  };
  struct ServiceEntry {
    std::type_index type;
    std::unique_ptr<SceneService> service;
    double seconds = 0;  ///< time in its steps, with timing on
  };

  GameObject& NewObject(std::string name, GameObject* parent, bool isTemplate);
  GameObject& CloneTree(const GameObject& src, GameObject* parent, CloneMap& map);
  void OnComponentAttached(GameObject& obj, Component& c);
  void RefreshActive(GameObject& obj, bool parentActive);
  void Activate(Component& c);
  void DestroyNow(GameObject& obj);
  void RunStarts();
  void SortServices();
  void NoteSteps(GameObject& obj, uint32_t index);
  void SetActiveInHierarchy(GameObject& obj, bool active);
  /// A component with a frame or fixed step. The scene keeps one dense list per step, in the order the
  /// steps run: by the object's slot, then by the component's place on its object. The step loops read
  /// only these lists, the slots' active flags and the components, not the objects.
  struct Stepper {
    Component* component;
    uint32_t slot;
    uint32_t generation;  ///< the object's: once its object is gone the slot's generation differs
    uint32_t order;       ///< the component's index on its object
    bool hints;           ///< the component gives memory hints (PrefetchStep)
  };
  struct StepList {
    std::vector<Stepper> live;   ///< in step order
    std::vector<Stepper> added;  ///< since the last merge, in attach order
    size_t dead = 0;             ///< entries of destroyed objects still in `live`
  };
  /// Merges the components added since the last step into `list` and drops those of destroyed objects.
  void PrepareSteps(StepList& list);
  /// Runs the components' fixed steps (kFixed) or frame steps.
  template <bool kFixed>
  void RunSteps(float dt);
  /// Pass `pass` of the memory hints of `e`'s component, if it gives them and its object is alive.
  void PrefetchStep(const Stepper& e, int pass) const {
    if (e.hints && mSlots[e.slot].generation == e.generation) e.component->PrefetchStep(pass);
  }
  /// Runs `step` on each service in order, timing each with timing on.
  template <class Step>
  void RunServiceSteps(Step step);
  void RunTimers();
  void RunDestructions();

  std::vector<Slot> mSlots;
  std::vector<uint8_t> mSlotActive;  ///< per slot: its object is active in the hierarchy
  StepList mFrameSteps, mFixedSteps;
  std::vector<uint32_t> mFree;
  std::vector<Component*> mStartQueue;
  std::vector<Timer> mTimers;
  std::vector<ObjectId> mPendingDestroy;
  std::vector<ServiceEntry> mServices;
  size_t mLiveCount = 0;
  double mTime = 0;
  double mFixedAccumulator = 0;
  float mDeltaTime = 0;
  float mFixedDt = 1.0f / 50.0f;
  uint64_t mFrame = 0;
  bool mInStep = false;
  bool mTearingDown = false;
  bool mTiming = false;
  StepTimes mStepTimes;
  Random mRandom;
};

}  // namespace hf
