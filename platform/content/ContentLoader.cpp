/*
 * Loads content files into a scene so that a load either succeeds whole or leaves no objects
 * behind. The Add calls parse text and follow includes, collecting the parsed files in mFiles
 * without touching the scene. Build then creates objects and components from them, with scene
 * roots held inactive, and Commit switches those on and hands out the references. A loader
 * destroyed without Commit rolls back what it built, so callers can simply return on an error.
 */
#include "platform/content/ContentLoader.h"

#include <algorithm>
#include <system_error>

#include "platform/content/ContentRegistry.h"
#include "platform/content/EngineComponents.h"
#include "platform/core/AppPaths.h"
#include "platform/core/Scene.h"

namespace hf {
namespace {

/// The file as messages name it: the path as given, made lexically tidy.
std::string DisplayName(const std::filesystem::path& file) { return file.lexically_normal().generic_string(); }

/// A path that names the same file however it was spelt, for cycle checks.
std::filesystem::path Identity(const std::filesystem::path& file) {
  // Resolves links and dots even if the end of the path does not exist. On an error the tidied
  // spelling has to do.
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(file, ec);
  return ec ? file.lexically_normal() : canonical;
}

}  // namespace

// Searches root templates only and returns the first match; references whose object is gone are
// skipped.
GameObject* LoadedContent::Template(std::string_view name) const {
  for (const ObjectRef& t : templates)
    if (t && t->name == name) return t.get();
  return nullptr;
}

GameObject* LoadedContent::Object(std::string_view name) const {
  for (const ObjectRef& o : objects)
    if (o && o->name == name) return o.get();
  return nullptr;
}

ContentLoader::ContentLoader(Scene& scene, const ContentLoadOptions& options)
    : mScene(scene), mOptions(options), mContext(scene, options.registry, options.clipSeed) {}

ContentLoader::~ContentLoader() {
  if (!mCommitted) Rollback();
}

Status ContentLoader::AddFile(const std::filesystem::path& file) { return AddFileAt(file, 0, nullptr); }

Status ContentLoader::AddText(std::string_view text, std::string sourceName, const std::filesystem::path& baseDir) {
  return AddParsed(text, std::move(sourceName), baseDir, 0);
}

Status ContentLoader::AddFileAt(const std::filesystem::path& file, int depth, const JsonReader* includedFrom) {
  const std::filesystem::path id = Identity(file);
  // mOpenFiles holds the chain of files being parsed, so meeting one again means a cycle. The
  // chain is empty when AddFile starts, so includedFrom is not null here.
  if (std::find(mOpenFiles.begin(), mOpenFiles.end(), id) != mOpenFiles.end()) {
    std::string message = DisplayName(file);  // built step by step: GCC 12 misreads "literal" + string
    message.insert(message.begin(), '"');
    message += "\" includes itself (through the files it includes)";
    return includedFrom->Fail(message);
  }
  // A file reached by two routes is loaded once, so its templates are not created twice.
  if (std::find(mDoneFiles.begin(), mDoneFiles.end(), id) != mDoneFiles.end()) return Status::Ok();

  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // A failed size query is passed over here; the read below then reports its own error.
  if (!ec && size > kMaxFileBytes)
    return Error{DisplayName(file) + ": file too large (" + std::to_string(size) + " bytes, at most " +
                 std::to_string(kMaxFileBytes) + ")"};
  Result<std::vector<uint8_t>> bytes = ReadWholeFile(file);
  if (!bytes) {
    if (includedFrom) return includedFrom->Fail(bytes.error());
    return Error{bytes.error()};
  }
  const std::string text(bytes.value().begin(), bytes.value().end());
  mOpenFiles.push_back(id);
  Status s = AddParsed(text, DisplayName(file), file.parent_path(), depth);
  mOpenFiles.pop_back();
  // Marked only on success, so a file that failed is not taken for loaded when it is added again.
  if (s) mDoneFiles.push_back(id);
  return s;
}

Status ContentLoader::AddParsed(std::string_view text, std::string sourceName, const std::filesystem::path& baseDir,
                                int depth) {
  Result<SceneData> parsed = ParseSceneData(text, std::move(sourceName), baseDir, mOptions.registry);
  if (!parsed) return Error{parsed.error()};
  SceneData data = std::move(parsed).value();
  // Includes go into mFiles before the file that names them: if A includes B, the order is B, A,
  // and Build makes B's templates first.
  for (size_t i = 0; i < data.includes.size(); ++i)
    if (Status s = AddFileAt(data.includes[i], depth + 1, &data.includeSources[i]); !s) return s;
  mFiles.push_back(std::move(data));
  return Status::Ok();
}

// Included files are checked as well, since they share mFiles with the file that was added.
Status ContentLoader::RequireTemplatesOnly() const {
  for (const SceneData& f : mFiles) {
    if (!f.objects.empty()) return f.objects.front().source.Fail("a template file holds only \"templates\" and \"include\"");
    if (f.navigation) return f.navigation->Fail("a template file holds only \"templates\" and \"include\"");
    if (f.physics) return f.physics->Fail("a template file holds only \"templates\" and \"include\"");
  }
  return Status::Ok();
}

// Within a file templates are built before objects. An error returns at once and leaves the
// partial result for Rollback; mContext.Finish runs only when every object exists.
Status ContentLoader::Build() {
  for (const SceneData& f : mFiles) {
    mContext.mFile = f.file;
    for (const ObjectData& t : f.templates)
      if (Status s = BuildObject(t, nullptr, true, 0); !s) return s;
    for (const ObjectData& o : f.objects)
      if (Status s = BuildObject(o, nullptr, false, 0); !s) return s;
  }
  mContext.mRoot = nullptr;
  mContext.mFile.clear();
  return mContext.Finish();
}

Status ContentLoader::BuildObject(const ObjectData& data, GameObject* parent, bool asTemplate, int depth) {
  // Roots have depth 0, so kMaxObjectDepth itself is still accepted. The check precedes creation,
  // so the object that is too deep is never made.
  if (depth > kMaxObjectDepth)
    return data.source.Fail("objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
  GameObject* obj;
  if (!parent) {
    if (asTemplate) {
      // A template is never active; its own flag is what its copies start with.
      obj = &mScene.CreateTemplate(data.name);
      obj->SetActive(data.active);
    } else {
      // Scene roots stay inactive until the whole load succeeded.
      obj = &mScene.CreateObject(data.name);
      obj->SetActive(false);
      mActivation.emplace_back(obj, data.active);
    }
    // Roots are recorded before their components and children are built, so a failure further down
    // still finds them on the lists that Rollback destroys.
    mContext.mRoots.push_back(obj);
    if (asTemplate) {
      mContext.mTemplates.push_back(obj);
      mRootTemplates.emplace_back(obj);
    } else {
      mRootObjects.emplace_back(obj);
    }
    mContext.mRoot = obj;
  } else {
    // A child gets its own flag at once; only scene roots wait for Commit.
    obj = &mScene.CreateObject(data.name, parent);
    obj->SetActive(data.active);
  }
  mMade.push_back(obj);
  obj->tag = data.tag;
  obj->transform.localPosition = data.position;
  obj->transform.localRotation = data.rotation;
  for (const ComponentData& c : data.components)
    if (Status s = BuildComponent(*obj, c); !s) return s;
  for (const ObjectData& child : data.children)
    if (Status s = BuildObject(child, obj, asTemplate, depth + 1); !s) return s;
  return Status::Ok();
}

Status ContentLoader::BuildComponent(GameObject& obj, const ComponentData& component) {
  Status s;
  // Engine kinds are tested first, so a registered factory of the same name would not be reached.
  if (ContentRegistry::IsEngineKind(component.kind)) {
    s = BuildEngineComponent(component.kind, obj, component.block, mContext);
  } else if (const ComponentFactory* factory = mOptions.registry ? mOptions.registry->Find(component.kind) : nullptr) {
    s = (*factory)(obj, component.block, mContext);
    // A factory's own message gets the place it belongs to.
    if (!s && s.error().rfind(component.block.file() + ":", 0) != 0)
      return component.block.Fail(component.kind + ": " + s.error());
  } else {
    return component.block.Fail("unknown component kind \"" + component.kind + "\"");
  }
  if (!s) return s;
  // Runs only after the component was built without error, and its result becomes the component's
  // status.
  return component.block.Finish();
}

LoadedContent ContentLoader::Commit() {
  // Set first, so that the destructor leaves the objects alone from here on.
  mCommitted = true;
  for (auto& [obj, active] : mActivation) obj->SetActive(active);
  LoadedContent out;
  out.objects = mRootObjects;
  out.templates = mRootTemplates;
  return out;
}

// Destroys the roots that still exist, then empties the lists that refer to them, those in
// mContext included. Setting mCommitted at the end keeps the destructor from doing this again.
void ContentLoader::Rollback() {
  for (ObjectRef& r : mRootObjects)
    if (GameObject* o = r.get()) mScene.DestroyImmediate(*o);
  for (ObjectRef& r : mRootTemplates)
    if (GameObject* o = r.get()) mScene.DestroyImmediate(*o);
  mRootObjects.clear();
  mRootTemplates.clear();
  mMade.clear();
  mActivation.clear();
  mContext.mRoots.clear();
  mContext.mTemplates.clear();
  mContext.mPending.clear();
  mContext.mAfter.clear();
  mContext.mRoot = nullptr;
  mCommitted = true;
}

}  // namespace hf
