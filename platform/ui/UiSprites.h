// Named pictures a layout offers to the game (sprites it swaps into images at run time).
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/core/Component.h"

namespace hf {

class UiSprites : public ComponentT<UiSprites> {
 public:
  std::map<std::string, std::string, std::less<>> sprites;  ///< reference name -> picture name

  /// The picture name for `name`, or null.
  const std::string* Find(std::string_view name) const {
    auto it = sprites.find(name);
    return it == sprites.end() ? nullptr : &it->second;
  }
};

}  // namespace hf
