// What a component factory sees while a content file loads: the scene, the object tree being built,
// references to other objects of the same load by name (resolved once every object exists), steps to
// run after the references, and the clips by name.
//
// Reference lookup, for a name "X": the tree being built (its root and descendants, depth first), then
// every other root of the load (templates and objects of the file and its includes, in file order)
// with their descendants. A path "A/B/C" finds A as above, then B and C as direct children.
// The first match wins.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/content/JsonReader.h"
#include "platform/core/GameObject.h"
#include "platform/core/Result.h"

namespace hf {

class ContentRegistry;
class Scene;

class LoadContext {
 public:
  LoadContext(Scene& scene, const ContentRegistry* registry, uint64_t clipSeed);
  LoadContext(const LoadContext&) = delete;
  LoadContext& operator=(const LoadContext&) = delete;

  Scene& scene() const { return mScene; }
  const ContentRegistry* registry() const { return mRegistry; }
  /// The file being built, as messages name it.
  const std::string& file() const { return mFile; }
  /// Root of the tree being built: a template root or a scene root object.
  GameObject* root() const { return mRoot; }
  /// True while a template is being built.
  bool inTemplate() const { return mRoot && mRoot->isTemplate(); }

  /// Once every object of the load exists, finds the object the string `reference` names and calls
  /// `assign` with it. An unknown name fails the load with the reference's file and path.
  void ResolveObject(const JsonReader& reference, std::function<void(GameObject&)> assign);
  /// As ResolveObject, for the component T of the named object; an object without one is an error
  /// naming `kindName`.
  template <class T>
  void ResolveComponent(const JsonReader& reference, std::string_view kindName, std::function<void(T&)> assign) {
    std::string kind(kindName);
    ResolveObjectChecked(reference, [assign = std::move(assign), kind, reference](GameObject& obj) -> Status {
      T* t = obj.GetComponent<T>();
      if (!t) return reference.Fail("object \"" + obj.name + "\" has no " + kind);
      assign(*t);
      return Status::Ok();
    });
  }
  /// Runs `step` after every reference is resolved and before any object becomes active; an error
  /// fails the load.
  void AfterLoad(std::function<Status()> step);

  /// The synthesised clip the string `name` names; an unknown name is recorded as an error at `name`.
  std::shared_ptr<const AudioClip> Clip(const JsonReader& name) const;

  /// The object `reference` names among this load's objects (lookup rules above), or null.
  GameObject* FindObject(std::string_view reference) const;
  /// The template root named `name` made by this load, or null.
  GameObject* FindTemplate(std::string_view name) const;

 private:
  friend class ContentLoader;
  struct Pending {
    JsonReader reference;
    GameObject* from;  ///< the tree being built when the reference was read
    std::function<Status(GameObject&)> assign;
  };
  void ResolveObjectChecked(const JsonReader& reference, std::function<Status(GameObject&)> assign);
  GameObject* Lookup(std::string_view reference, GameObject* from) const;
  /// Resolves the pending references, then runs the after-load steps.
  Status Finish();

  Scene& mScene;
  const ContentRegistry* mRegistry;
  uint64_t mClipSeed;
  std::string mFile;
  GameObject* mRoot = nullptr;
  std::vector<GameObject*> mRoots;      ///< every root of the load, in file order (templates included)
  std::vector<GameObject*> mTemplates;  ///< the template roots
  std::vector<Pending> mPending;
  std::vector<std::function<Status()>> mAfter;
};

}  // namespace hf
