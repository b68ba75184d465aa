/*
 * Carries a load from the parsed files to a populated scene. LoadScene and LoadSceneText differ
 * only in how they feed the ContentLoader; both then go through Finish, which builds the objects,
 * merges the settings, gathers static geometry, makes the navigation mesh, fills the services and
 * commits. The order matters: the mesh needs the built objects' world transforms and must be made
 * before this load's shapes enter the physics world. Commit comes after the last step that can
 * fail.
 */
#include "platform/content/SceneLoader.h"

#include <optional>

#include "platform/audio/AudioMixer.h"
#include "platform/content/StaticGeometry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavMeshCache.h"
#include "platform/nav/NavWorld.h"
#include "platform/physics/PhysicsWorld.h"

namespace hf {
namespace {

struct SceneSettings {
  // Stays empty when no file gives a gravity, and the physics world then keeps the value it has.
  std::optional<Vec3> gravity;
  NavBuildSettings navigation;
  NavWorldSettings crowd;
};

/// Reads the "physics" and "navigation" blocks of every file in order, so the main file (read last)
/// has the last word.
Status ReadSettings(const ContentLoader& loader, SceneSettings& out) {
  for (const SceneData& f : loader.files()) {
    if (f.physics) {
      const JsonReader& p = *f.physics;
      if (auto g = p.Find("gravity")) out.gravity = g->AsVec3();
      // These blocks are read completely here, so the full Finish check applies and a misspelt
      // setting fails the load.
      if (Status s = p.Finish(); !s) return s;
    }
    if (f.navigation) {
      const JsonReader& n = *f.navigation;
      NavBuildSettings& b = out.navigation;
      // Each fallback is the value merged so far, so a file changes only the fields it names. If
      // an include sets cellSize 0.2 and agentRadius 0.5 and the main file sets only cellSize 0.3,
      // the result is 0.3 and 0.5.
      b.cellSize = n.Float("cellSize", b.cellSize);
      b.cellHeight = n.Float("cellHeight", b.cellHeight);
      b.agentRadius = n.Float("agentRadius", b.agentRadius);
      b.agentHeight = n.Float("agentHeight", b.agentHeight);
      b.agentMaxClimb = n.Float("agentMaxClimb", b.agentMaxClimb);
      b.agentMaxSlope = n.Float("agentMaxSlope", b.agentMaxSlope);
      b.tileSize = n.Int("tileSize", b.tileSize);
      b.regionMinSize = n.Float("regionMinSize", b.regionMinSize);
      b.regionMergeSize = n.Float("regionMergeSize", b.regionMergeSize);
      b.edgeMaxLength = n.Float("edgeMaxLength", b.edgeMaxLength);
      b.edgeMaxError = n.Float("edgeMaxError", b.edgeMaxError);
      b.detailSampleDistance = n.Float("detailSampleDistance", b.detailSampleDistance);
      b.detailSampleMaxError = n.Float("detailSampleMaxError", b.detailSampleMaxError);
      if (auto c = n.Find("crowd")) {
        NavWorldSettings& w = out.crowd;
        // Range hands back the value even when it is out of bounds and only records the error, so
        // a bad number sits in the settings until n.Finish() below fails the load. Both ends are
        // allowed: maxSubSteps 64 passes, 65 does not.
        w.initialCapacity = c->Range("initialCapacity", c->Int("initialCapacity", w.initialCapacity), 1, 1 << 20);
        w.maxAgentRadius = c->Range("maxAgentRadius", c->Float("maxAgentRadius", w.maxAgentRadius), 0.01f, 100);
        w.avoidanceQuality = c->Range("avoidanceQuality", c->Int("avoidanceQuality", w.avoidanceQuality), 0, 3);
        w.separationWeight = c->Range("separationWeight", c->Float("separationWeight", w.separationWeight), 0, 100);
        w.maxStepSeconds = c->Range("maxStepSeconds", c->Float("maxStepSeconds", w.maxStepSeconds), 0.001f, 1);
        w.maxSubSteps = c->Range("maxSubSteps", c->Int("maxSubSteps", w.maxSubSteps), 1, 64);
      }
      if (Status s = n.Finish(); !s) return s;
      // Validate runs on the merged settings after every file with a navigation block, so the
      // combination must be valid at each stage and not just at the end. The error is placed at
      // the block of the file that completed the bad combination.
      if (Status s = b.Validate(); !s) return n.Fail(s.error());
    }
  }
  return Status::Ok();
}

Result<LoadedContent> Finish(Scene& scene, ContentLoader& loader, Status added, const ContentLoadOptions& options) {
  // A failure while adding files returns before Build has run, so there is no Rollback on this
  // path; later failures go through the lambda below.
  if (!added) return Error{added.error()};
  auto fail = [&loader](const std::string& message) -> Result<LoadedContent> {
    loader.Rollback();
    return Error{message};
  };
  if (Status s = loader.Build(); !s) return fail(s.error());
  SceneSettings settings;
  if (Status s = ReadSettings(loader, settings); !s) return fail(s.error());

  // Static geometry of this load, in world space now that every object stands where its file puts it.
  std::vector<const StaticGeometry*> statics;
  TriangleMesh geometry;
  for (const GameObject* obj : loader.made()) {
    // Templates are not part of the world themselves, so they add no geometry.
    if (obj->isTemplate()) continue;
    for (const auto& c : obj->components())
      if (const auto* g = dynamic_cast<const StaticGeometry*>(c.get())) {
        statics.push_back(g);
        geometry.Append(g->WorldMesh());
      }
  }

  // The navigation mesh covers what the physics world already holds and this load's geometry. It is
  // made before any service changes, so a mesh that cannot be built leaves the scene untouched.
  PhysicsWorld* physics = scene.GetService<PhysicsWorld>();
  // A separate copy, so appending leaves the physics world's own mesh alone. This load's shapes
  // are not in that world yet; if they were added first, the append would count them twice.
  TriangleMesh navGeometry = physics ? physics->staticGeometry() : TriangleMesh{};
  navGeometry.Append(geometry);
  std::shared_ptr<NavMesh> navMesh;
  bool navFromCache = false;
  const std::string mainFile = loader.files().empty() ? std::string() : loader.files().back().file;
  // Without triangles, or with navigation turned off, navMesh stays null, and a NavWorld that
  // already exists keeps the mesh it has.
  if (options.buildNavigation && navGeometry.triangleCount() > 0) {
    auto built = options.navCacheDir.empty()
                     ? NavMeshCache::LoadOrBuild(navGeometry, settings.navigation)
                     : NavMeshCache::LoadOrBuild(navGeometry, settings.navigation, options.navCacheDir);
    if (!built) return fail(mainFile + ": navigation mesh: " + built.error());
    navMesh = built.value().mesh;
    navFromCache = built.value().fromCache;
  }

  if (!physics) physics = &scene.AddService<PhysicsWorld>();
  if (settings.gravity) physics->gravity = *settings.gravity;
  for (const StaticGeometry* g : statics) {
    const Transform& t = g->transform();
    Status s;
    switch (g->shape) {
      // The physics world takes world-space shapes, so the local centre goes through the object's
      // transform. The box is passed as half extents: a size of (2, 4, 6) becomes (1, 2, 3).
      case EStaticShape::Box: s = physics->AddStaticBox(t.TransformPoint(g->center), g->size * 0.5f, t.rotation()); break;
      case EStaticShape::Capsule:
        s = physics->AddStaticCapsule(t.TransformPoint(g->center), g->radius, g->height, t.rotation());
        break;
      case EStaticShape::Terrain: s = physics->AddStaticMesh(g->WorldMesh()); break;
    }
    if (!s) return fail(mainFile + ": static geometry of \"" + g->gameObject().name + "\": " + s.error());
  }
  NavWorld* nav = scene.GetService<NavWorld>();
  // The crowd settings are used only when the service is created here; a NavWorld already in the
  // scene keeps its own.
  if (!nav) nav = &scene.AddService<NavWorld>(settings.crowd);
  if (navMesh) nav->SetMesh(navMesh);
  if (!scene.GetService<AudioMixer>()) scene.AddService<AudioMixer>();

  LoadedContent out = loader.Commit();
  // Counts this load's geometry alone. If physics already held 100 triangles and the load brings
  // 12, the navigation mesh is made from 112 but 12 is reported.
  out.staticTriangles = geometry.triangleCount();
  out.navMeshBuilt = navMesh != nullptr;
  out.navMeshFromCache = navFromCache;
  Log::Info("loaded ", mainFile, ": ", out.objects.size(), " objects, ", out.templates.size(), " templates, ",
            out.staticTriangles, " static triangles", navMesh ? (navFromCache ? ", navigation mesh from the cache" : ", navigation mesh built") : "");
  return out;
}

}  // namespace

Result<LoadedContent> LoadScene(Scene& scene, const std::filesystem::path& file, const ContentLoadOptions& options) {
  ContentLoader loader(scene, options);
  const Status added = loader.AddFile(file);
  return Finish(scene, loader, added, options);
}

Result<LoadedContent> LoadSceneText(Scene& scene, std::string_view json, std::string sourceName,
                                    const ContentLoadOptions& options, const std::filesystem::path& baseDir) {
  ContentLoader loader(scene, options);
  const Status added = loader.AddText(json, std::move(sourceName), baseDir);
  return Finish(scene, loader, added, options);
}

}  // namespace hf
