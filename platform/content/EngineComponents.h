// Builders of the component kinds the engine itself provides (cameras, audio, animation, physics,
// navigation, static geometry), each from its block in a content file. The fields of each kind are
// documented in content/README.md.
#pragma once

#include <string_view>

#include "platform/content/JsonReader.h"
#include "platform/core/Result.h"

namespace hf {

class GameObject;
class LoadContext;

/// Adds the engine component `kind` (one of ContentRegistry::EngineKinds()) described by `block`.
Status BuildEngineComponent(std::string_view kind, GameObject& obj, const JsonReader& block, LoadContext& context);

}  // namespace hf
