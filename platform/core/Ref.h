// Weak references to scene objects and their components: they read as none once the object
// is destroyed, never dangle.
#pragma once

#include "platform/core/Assert.h"
#include "platform/core/GameObject.h"
#include "platform/core/ObjectId.h"
#include "platform/core/Scene.h"

namespace hf {

/// Weak reference to a component of type T (or to a GameObject when T is GameObject).
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  Ref(T& target) { Reset(&target); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) {
    Reset(other.get());
  }

  /// The target, or null once its object is gone.
  T* get() const {
    if (!mScene || !mScene->IsAlive(mId)) return nullptr;
    return mPtr;
  }
  T* operator->() const {
    T* target = get();
    HF_ASSERT(target, "used a reference whose object is gone or that was never set");
    return target;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  ObjectId objectId() const { return mId; }
  /// Asks for what get() reads and for the target's first cache line (a hint: the target may be gone).
  void Prefetch() const {
    if (!mScene) return;
    mScene->PrefetchSlot(mId);
    __builtin_prefetch(mPtr);
  }
  /// Asks for all of the target's memory (a hint: the target may be gone).
  void PrefetchTarget() const {
    if (!mPtr) return;
    const char* p = reinterpret_cast<const char*>(mPtr);
    for (size_t at = 0; at < sizeof(T); at += 64) __builtin_prefetch(p + at);
    __builtin_prefetch(p + sizeof(T) - 1);
  }

  void Reset(T* target = nullptr) {
    mPtr = target;
    if (!target) {
      mScene = nullptr;
      mId = {};
      return;
    }
    if constexpr (std::is_base_of_v<GameObject, T>) {
      mScene = &target->scene();
      mId = target->id();
    } else {
      mScene = &target->gameObject().scene();
      mId = target->gameObject().id();
    }
  }

 private:
  Scene* mScene = nullptr;
  ObjectId mId;
  T* mPtr = nullptr;
};

using ObjectRef = Ref<GameObject>;

}  // namespace hf
