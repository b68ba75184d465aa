// Loads a template file (content/templates/*.json): unit and prop templates, never stepped, which the
// game instantiates with Scene::Instantiate. The file holds only "templates" (and "include"); scene
// objects and settings belong in scene files. A scene file may include template files instead.
//
// Instances of templates with physics or navigation components need the scene's PhysicsWorld and
// NavWorld, which LoadScene creates. The format is documented in content/README.md, section
// "Unit templates".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/content/ContentLoader.h"
#include "platform/core/Result.h"

namespace hf {

class Scene;

/// Loads the templates of `file` (and of the files it includes).
Result<LoadedContent> LoadTemplates(Scene& scene, const std::filesystem::path& file,
                                    const ContentLoadOptions& options = {});
/// Loads templates from `json`; `sourceName` stands for the file in messages.
Result<LoadedContent> LoadTemplatesText(Scene& scene, std::string_view json, std::string sourceName,
                                        const ContentLoadOptions& options = {},
                                        const std::filesystem::path& baseDir = ".");

}  // namespace hf
