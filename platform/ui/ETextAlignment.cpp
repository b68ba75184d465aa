/*
 * Converts alignments to layout names and back through one table indexed by the enum's value.
 */
#include "platform/ui/ETextAlignment.h"

#include <array>

namespace hf {

namespace {
// The order must match the enumerators: Center has the value 4 and so finds "center" at index 4.
constexpr std::array<std::string_view, 9> kNames = {"topLeft", "top",        "topRight", "left",       "center",
                                                    "right",   "bottomLeft", "bottom",   "bottomRight"};
}  // namespace

std::string_view TextAlignmentName(ETextAlignment a) {
  const size_t i = size_t(a);
  return i < kNames.size() ? kNames[i] : std::string_view{};
}

std::optional<ETextAlignment> TextAlignmentFromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return ETextAlignment(i);
  return std::nullopt;
}

}  // namespace hf
