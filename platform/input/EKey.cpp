/*
 * Translates between keys and names, using the key's number as index into a name table. Lookup by
 * name scans that table first, then the aliases, and last accepts a lone digit.
 */
#include "platform/input/EKey.h"

#include <array>
#include <cctype>

namespace hf {

namespace {

// Entry i names EKey(i), so the order must match the enum. Leaving a name out would still compile:
// the later names shift down by one and the last entry is empty.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "A",         "B",          "C",           "D",            "E",       "F",        "G",
    "H",         "I",          "J",           "K",            "L",       "M",        "N",
    "O",         "P",          "Q",           "R",            "S",       "T",        "U",
    "V",         "W",          "X",           "Y",            "Z",       "Alpha0",   "Alpha1",
    "Alpha2",    "Alpha3",     "Alpha4",      "Alpha5",       "Alpha6",  "Alpha7",   "Alpha8",
    "Alpha9",    "Space",      "Return",      "Escape",       "Tab",     "Backspace", "Delete",
    "UpArrow",   "DownArrow",  "LeftArrow",   "RightArrow",   "LeftShift", "RightShift",
    "LeftControl", "RightControl", "LeftAlt", "RightAlt",     "F1",      "F2",       "F3",
    "F4",        "F5",         "F6",          "F7",           "F8",      "F9",       "F10",
    "F11",       "F12",
};

struct Alias {
  std::string_view name;
  EKey key;
};

// Modifiers without a side resolve to the left key, so "shift" gives LeftShift and the right one
// needs its full name.
constexpr std::array<Alias, 13> kAliases = {{
    {"up", EKey::UpArrow},
    {"down", EKey::DownArrow},
    {"left", EKey::LeftArrow},
    {"right", EKey::RightArrow},
    {"enter", EKey::Return},
    {"esc", EKey::Escape},
    {"shift", EKey::LeftShift},
    {"ctrl", EKey::LeftControl},
    {"control", EKey::LeftControl},
    {"alt", EKey::LeftAlt},
    {"spacebar", EKey::Space},
    {"space bar", EKey::Space},
    {"del", EKey::Delete},
}};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter because tolower is undefined for negative values, which a plain char can
  // hold.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::string_view KeyName(EKey key) {
  const int i = int(key);
  // EKey::Count is caught here as well and yields an empty name.
  if (i < 0 || i >= kKeyCount) return {};
  return kKeyNames[size_t(i)];
}

std::optional<EKey> KeyFromName(std::string_view name) {
  for (int i = 0; i < kKeyCount; ++i)
    if (SameIgnoringCase(name, kKeyNames[size_t(i)])) return EKey(i);
  for (const Alias& a : kAliases)
    if (SameIgnoringCase(name, a.name)) return a.key;
  // Relies on Alpha0 to Alpha9 being consecutive in the enum: "7" gives Alpha0 + 7, which is
  // Alpha7.
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return EKey(int(EKey::Alpha0) + (name[0] - '0'));
  return std::nullopt;
}

}  // namespace hf
