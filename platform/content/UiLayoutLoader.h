// Builds a UI tree from a JSON layout file (content/ui/*.json): a canvas with panels, images, labels,
// buttons, bars and pads, plus UI templates (floating bars, markers) the game instantiates later.
//
// The whole file is checked before any object is made, so a broken layout adds nothing to the scene;
// the error names the file, the JSON path of the bad value (e.g. "/children/3/rect/size") and what is
// wrong. The format is documented in content/README.md, section "UI layout".
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Result.h"

namespace hf {

class Canvas;
class Scene;

/// What a layout made.
struct UiLayout {
  ObjectRef root;                  ///< the canvas object
  Ref<Canvas> canvas;              ///< its canvas
  std::vector<ObjectRef> templates;///< template roots, in file order
};

/// Loads the layout in `file` into `scene`.
Result<UiLayout> LoadUiLayout(Scene& scene, const std::filesystem::path& file);
/// Loads a layout from `json`; `sourceName` stands for the file in messages.
Result<UiLayout> LoadUiLayoutText(Scene& scene, std::string_view json, std::string_view sourceName);

}  // namespace hf
