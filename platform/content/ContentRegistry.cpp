/*
 * Keeps two sets of component kinds apart: a fixed list the engine builds and a map of factories
 * the game adds. Register tests a new name against both before storing it, so a kind has one
 * builder and a second registration is refused instead of replacing the first.
 */
#include "platform/content/ContentRegistry.h"

#include <algorithm>

namespace hf {

// Keep this list in step with the branches of BuildEngineComponent: a kind listed here but without
// a branch there can be neither registered nor built.
const std::vector<std::string_view>& ContentRegistry::EngineKinds() {
  static const std::vector<std::string_view> kinds{
      "Camera",        "AudioSource",    "AnimationPlayer", "CameraAnimator", "CharacterMover", "BoxCollider",
      "CapsuleCollider", "TriggerVolume", "PhysicsBody",     "NavAgent",       "StaticBox",      "StaticCapsule",
      "Terrain",       "Model"};
  return kinds;
}

bool ContentRegistry::IsEngineKind(std::string_view kind) {
  const auto& k = EngineKinds();
  return std::find(k.begin(), k.end(), kind) != k.end();
}

Status ContentRegistry::Register(std::string kind, ComponentFactory factory) {
  if (kind.empty()) return Error{"a component kind needs a name"};
  if (!factory) return Error{"component kind \"" + kind + "\" needs a factory"};
  if (IsEngineKind(kind)) return Error{"component kind \"" + kind + "\" is built by the engine"};
  if (mFactories.count(kind)) return Error{"component kind \"" + kind + "\" is already registered"};
  mFactories.emplace(std::move(kind), std::move(factory));
  return Status::Ok();
}

const ComponentFactory* ContentRegistry::Find(std::string_view kind) const {
  auto it = mFactories.find(kind);
  // Points into the map, whose entries stay in place when later kinds are registered.
  return it == mFactories.end() ? nullptr : &it->second;
}

std::vector<std::string> ContentRegistry::Kinds() const {
  std::vector<std::string> out;
  for (const auto& [k, f] : mFactories) out.push_back(k);
  return out;
}

}  // namespace hf
