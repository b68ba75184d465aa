// How an object looks: the name of a model the window's model library builds, and its colours.
//
// Content gives it to unit templates and props ("Model" block); the renderer draws every active object
// that has one, posed by the object's AnimationPlayer when it has one. Headless runs never read it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hf {

class ModelDesc : public ComponentT<ModelDesc> {
 public:
  std::string kind;                          ///< model name ("spearman", "archer", "coin", ...)
  std::string style;                         ///< people's look: "elf", "human", "undead" (pointed ears, skulls)
  Colour body{0.5f, 0.5f, 0.5f, 1};          ///< main cloth or surface colour
  Colour trim{0.8f, 0.8f, 0.8f, 1};          ///< second colour: belts, cloak, banner
  Colour skin{0.9f, 0.75f, 0.6f, 1};         ///< face and hands (bone for the undead)
  Colour metal{0.75f, 0.75f, 0.8f, 1};       ///< blades, helmets, shield rims
  float scale = 1;                           ///< uniform size factor
  /// Parts drawn only while a named child is active: (part name, child name), e.g. ("helmet", "head2").
  std::vector<std::pair<std::string, std::string>> partsByChild;
};

}  // namespace hf
