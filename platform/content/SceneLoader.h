// Loads a scene file (content/*.json) into a scene: its templates and objects with their components,
// the static geometry (terrain and boxes) into the physics world, and a navigation mesh built from
// that geometry (or read from the cache in the data folder). The PhysicsWorld, NavWorld and
// AudioMixer services are created when the scene has none.
//
// Everything is checked before the scene changes for good: a broken file, a broken include, an
// unknown component kind, a factory that fails or a navigation mesh that cannot be built leaves the
// scene as it was, and the error names the file, the JSON path and what is wrong.
// The format is documented in content/README.md, section "Scenes".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/content/ContentLoader.h"
#include "platform/core/Result.h"

namespace hf {

class Scene;

/// Loads the scene file `file` (and the files it includes).
Result<LoadedContent> LoadScene(Scene& scene, const std::filesystem::path& file, const ContentLoadOptions& options = {});
/// Loads a scene from `json`; `sourceName` stands for the file in messages, includes are found under `baseDir`.
Result<LoadedContent> LoadSceneText(Scene& scene, std::string_view json, std::string sourceName,
                                    const ContentLoadOptions& options = {}, const std::filesystem::path& baseDir = ".");

}  // namespace hf
