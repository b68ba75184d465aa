// Looks up UI elements by name for the game's references to panels, buttons, labels, bars and pads.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/GameObject.h"
#include "platform/core/Result.h"

namespace hf {

/// The first object named `name` at or below `root` (depth first, hidden ones included), or null.
inline GameObject* FindObjectByName(const GameObject& root, std::string_view name) {
  if (root.name == name) return const_cast<GameObject*>(&root);
  return root.FindDescendant(name);
}

/// Component T of the first object named `name` at or below `root`, or null when the object is
/// missing or has no T.
template <class T>
T* FindByName(const GameObject& root, std::string_view name) {
  GameObject* obj = FindObjectByName(root, name);
  return obj ? obj->GetComponent<T>() : nullptr;
}

/// Like FindByName, with a message naming what is missing.
template <class T>
Result<T*> RequireByName(const GameObject& root, std::string_view name, std::string_view kind) {
  GameObject* obj = FindObjectByName(root, name);
  // Messages are appended piece by piece: GCC 12 misreports `"literal" + std::string` chains (bug 105329).
  std::string message = "'";
  if (!obj) {
    message.append(root.name).append("' has no element named '").append(name).append("'");
    return Error{message};
  }
  T* t = obj->GetComponent<T>();
  if (!t) {
    message.append(name).append("' under '").append(root.name).append("' is not a ").append(kind);
    return Error{message};
  }
  return t;
}

}  // namespace hf
