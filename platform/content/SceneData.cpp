/*
 * Turns the text of a content file into a SceneData tree without touching a scene. ParseSceneData
 * parses the JSON, collects the includes and settings blocks, and sends each template and object
 * through ParseObject, which calls itself for children. All readers come from one root and share
 * its first error, so the loops stop once a read has failed and the closing check on the root
 * reports it.
 */
#include "platform/content/SceneData.h"

#include "platform/content/ContentRegistry.h"

namespace hf {
namespace {

bool IsStaticGeometryKind(std::string_view kind) { return kind == "StaticBox" || kind == "StaticCapsule" || kind == "Terrain"; }

ObjectData ParseObject(const JsonReader& r, const ContentRegistry* registry, bool inTemplate, int depth) {
  ObjectData o(r);
  // Roots start at depth 0, so a child at depth 64 is still read and one at depth 65 is refused.
  // The test comes before any member is read, which bounds the recursion.
  if (depth > kMaxObjectDepth) {
    r.Fail("objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    return o;
  }
  if (!r.IsObject()) {
    r.Fail("expected an object, found " + std::string(JsonReader::TypeName(r.json())));
    return o;
  }
  o.name = r.Name("name");
  o.tag = r.String("tag", "");
  o.active = r.Bool("active", true);
  o.position = r.Vector3("position", o.position);
  o.rotation = r.Rotation("rotation", o.rotation);
  if (auto components = r.Find("components")) {
    for (auto& [kind, block] : components->Members()) {
      if (!r.ok()) break;
      // With a null registry only the engine's own kinds are accepted.
      if (!ContentRegistry::IsEngineKind(kind) && !(registry && registry->Find(kind))) {
        block.Fail("unknown component kind \"" + kind + "\"");
        break;
      }
      // The scene loader gathers static geometry from non-template objects only, so a piece inside
      // a template would never reach physics or navigation.
      if (inTemplate && IsStaticGeometryKind(kind)) {
        block.Fail("static geometry (" + kind + ") belongs in the scene's objects, not in a template");
        break;
      }
      if (!block.IsObject()) {
        block.Fail("expected an object, found " + std::string(JsonReader::TypeName(block.json())));
        break;
      }
      o.components.push_back({kind, block});
    }
  }
  if (auto children = r.Find("children")) {
    for (const JsonReader& c : children->Elements()) {
      if (!r.ok()) break;
      o.children.push_back(ParseObject(c, registry, inTemplate, depth + 1));
    }
  }
  (void)r.FinishHere();
  return o;
}

}  // namespace

Result<SceneData> ParseSceneData(std::string_view text, std::string file, const std::filesystem::path& baseDir,
                                 const ContentRegistry* registry) {
  Result<Json> parsed = ParseJson(text, file);
  if (!parsed) return Error{parsed.error()};
  SceneData data;
  data.file = file;
  // Held through a shared_ptr so the Json keeps its address when SceneData is moved; the readers
  // stored in it hold plain pointers into that value.
  data.json = std::make_shared<const Json>(std::move(parsed).value());
  const JsonReader root(*data.json, file);
  if (!root.IsObject()) return root.Fail("expected an object at the top level, found " +
                                         std::string(JsonReader::TypeName(root.json())));
  if (auto include = root.Find("include")) {
    for (const JsonReader& entry : include->Elements()) {
      const std::string path = entry.AsName();
      if (!root.ok()) break;
      data.includes.push_back(baseDir / path);
      data.includeSources.push_back(entry);
    }
  }
  data.navigation = root.Find("navigation");
  data.physics = root.Find("physics");
  if (auto templates = root.Find("templates"))
    for (const JsonReader& t : templates->Elements()) {
      if (!root.ok()) break;
      data.templates.push_back(ParseObject(t, registry, true, 0));
    }
  if (auto objects = root.Find("objects"))
    for (const JsonReader& o : objects->Elements()) {
      if (!root.ok()) break;
      data.objects.push_back(ParseObject(o, registry, false, 0));
    }
  // FinishHere rather than Finish, since the component and settings blocks have not been read yet
  // and their members would count as unknown.
  if (Status s = root.FinishHere(); !s) return Error{s.error()};
  return data;
}

}  // namespace hf
