// The game's component factories by kind name: the content loader hands every component block it does
// not build itself (e.g. "CombatUnit", "CapsuleWarrior") to the factory registered under its name.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/JsonReader.h"
#include "platform/core/Result.h"

namespace hf {

class GameObject;
class LoadContext;

/// Adds the component a block describes to `object`. Read the block's fields through `block` (its
/// errors name the file and the field) and return block.Finish(), or an error of your own.
using ComponentFactory = std::function<Status(GameObject& object, const JsonReader& block, LoadContext& context)>;

class ContentRegistry {
 public:
  /// Registers `factory` for blocks of `kind`. Fails when the kind is empty, already registered, or
  /// one the loader builds itself.
  Status Register(std::string kind, ComponentFactory factory);
  /// The factory for `kind`, or null.
  const ComponentFactory* Find(std::string_view kind) const;
  /// Registered kinds, sorted.
  std::vector<std::string> Kinds() const;

  /// Component kinds the loader builds itself (engine components and static geometry).
  static const std::vector<std::string_view>& EngineKinds();
  static bool IsEngineKind(std::string_view kind);

 private:
  std::map<std::string, ComponentFactory, std::less<>> mFactories;
};

}  // namespace hf
