// A content file parsed into plain data, before anything is made in a scene: its includes, settings,
// templates and objects with their component blocks. Parsing checks the file's structure and that
// every component kind is known; the blocks' fields are read when the objects are built.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/content/JsonReader.h"
#include "platform/core/Math.h"
#include "platform/core/Result.h"

namespace hf {

class ContentRegistry;

inline constexpr int kMaxObjectDepth = 64;  ///< deepest nesting of children accepted

/// One entry of an object's "components": its kind and its block.
struct ComponentData {
  std::string kind;
  JsonReader block;
};

/// One object of the file with its children.
struct ObjectData {
  explicit ObjectData(JsonReader from) : source(std::move(from)) {}

  JsonReader source;  ///< the object's JSON, for messages
  std::string name;
  std::string tag;
  bool active = true;
  Vec3 position{0, 0, 0};     ///< relative to the parent [world units]
  Quat rotation{1, 0, 0, 0};  ///< relative to the parent
  std::vector<ComponentData> components;  ///< in file order
  std::vector<ObjectData> children;
};

/// A whole content file.
struct SceneData {
  std::string file;                         ///< the file as messages name it
  std::shared_ptr<const Json> json;         ///< the parsed text, which every reader points into
  std::vector<std::filesystem::path> includes;
  std::vector<JsonReader> includeSources;   ///< the include entries, for messages
  std::optional<JsonReader> navigation;     ///< "navigation" settings block
  std::optional<JsonReader> physics;        ///< "physics" settings block
  std::vector<ObjectData> templates;
  std::vector<ObjectData> objects;
};

/// Parses a content file. `file` names it in messages, `baseDir` is where its includes are found,
/// `registry` (may be null) lists the game's component kinds besides the engine's.
Result<SceneData> ParseSceneData(std::string_view text, std::string file, const std::filesystem::path& baseDir,
                                 const ContentRegistry* registry);

}  // namespace hf
