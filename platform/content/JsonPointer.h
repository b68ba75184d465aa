// JSON pointer paths for the loaders' error messages.
#pragma once

#include <string>
#include <string_view>

namespace hf {

/// A member name as a JSON pointer segment ("~" and "/" escaped).
std::string JsonPointerSegment(std::string_view key);

}  // namespace hf
