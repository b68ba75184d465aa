// The common core of the scene and template loaders: reads a content file and its includes, makes
// their templates and objects with every component, resolves references, and undoes it all when
// anything is wrong, so a broken file leaves the scene as it was.
//
// Objects are made inactive and activated only once the whole load succeeded, so no component's
// Awake or OnEnable runs for a load that fails, and every reference is resolved before they run.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/SynthClips.h"
#include "platform/content/LoadContext.h"
#include "platform/content/SceneData.h"
#include "platform/core/Ref.h"
#include "platform/core/Result.h"

namespace hf {

class ContentRegistry;
class Scene;

/// Settings of one load.
struct ContentLoadOptions {
  const ContentRegistry* registry = nullptr;      ///< the game's component factories (none: engine kinds only)
  uint64_t clipSeed = SynthClips::kDefaultSeed;   ///< seed of the synthesised clips blocks name
  bool buildNavigation = true;                    ///< scenes: build the navigation mesh from the static geometry
  std::filesystem::path navCacheDir;              ///< scenes: where built meshes are cached (empty: the data folder)
};

/// What a load made.
struct LoadedContent {
  std::vector<ObjectRef> objects;    ///< scene root objects, in file order (included files first)
  std::vector<ObjectRef> templates;  ///< template roots, in file order (included files first)
  size_t staticTriangles = 0;        ///< triangles of static geometry added to the physics world
  bool navMeshBuilt = false;         ///< a navigation mesh was set up for the scene
  bool navMeshFromCache = false;     ///< ... and it came from the cache instead of a build

  /// The template root named `name`, or null.
  GameObject* Template(std::string_view name) const;
  /// The scene root object named `name`, or null.
  GameObject* Object(std::string_view name) const;
};

class ContentLoader {
 public:
  static constexpr size_t kMaxFileBytes = 64u << 20;  ///< larger content files are refused [bytes]

  ContentLoader(Scene& scene, const ContentLoadOptions& options);
  ~ContentLoader();
  ContentLoader(const ContentLoader&) = delete;
  ContentLoader& operator=(const ContentLoader&) = delete;

  /// Reads and parses `file` and, first, every file it includes.
  Status AddFile(const std::filesystem::path& file);
  /// Parses `text` (named `sourceName`; includes are found under `baseDir`).
  Status AddText(std::string_view text, std::string sourceName, const std::filesystem::path& baseDir);

  /// The parsed files, included ones first.
  const std::vector<SceneData>& files() const { return mFiles; }
  /// Fails, naming the place, if any parsed file has scene objects or settings.
  Status RequireTemplatesOnly() const;

  /// Makes every template and object (inactive), resolves references and runs the after-load steps.
  Status Build();
  /// Activates the objects as their files say and hands over what was made; nothing is undone after.
  LoadedContent Commit();
  /// Destroys everything made so far (also done by the destructor unless committed).
  void Rollback();

  Scene& scene() const { return mScene; }
  LoadContext& context() { return mContext; }
  /// Every object made (roots and descendants), templates included.
  const std::vector<GameObject*>& made() const { return mMade; }

 private:
  Status AddParsed(std::string_view text, std::string sourceName, const std::filesystem::path& baseDir, int depth);
  Status AddFileAt(const std::filesystem::path& file, int depth, const JsonReader* includedFrom);
  Status BuildObject(const ObjectData& data, GameObject* parent, bool asTemplate, int depth);
  Status BuildComponent(GameObject& obj, const ComponentData& component);

  Scene& mScene;
  ContentLoadOptions mOptions;
  LoadContext mContext;
  std::vector<SceneData> mFiles;
  std::vector<std::filesystem::path> mOpenFiles;  ///< files being read, to catch include cycles
  std::vector<std::filesystem::path> mDoneFiles;  ///< files already read (an include read twice is read once)
  std::vector<ObjectRef> mRootObjects;
  std::vector<ObjectRef> mRootTemplates;
  std::vector<GameObject*> mMade;
  std::vector<std::pair<GameObject*, bool>> mActivation;  ///< roots and the active flag their file gives
  bool mCommitted = false;
};

}  // namespace hf
