// Where a label's text sits inside its rectangle.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hf {

enum class ETextAlignment : uint8_t { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

/// The alignment's name as layouts write it ("topLeft", "center", ...).
std::string_view TextAlignmentName(ETextAlignment a);
/// The alignment for a layout name, or empty.
std::optional<ETextAlignment> TextAlignmentFromName(std::string_view name);

}  // namespace hf
