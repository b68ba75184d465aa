// Keyboard keys the game can ask about, and their names for content, options and tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hf {

enum class EKey : uint8_t {
  // clang-format off
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape, Tab, Backspace, Delete,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  // clang-format on
  Count  ///< number of keys, not a key
};

inline constexpr int kKeyCount = int(EKey::Count);

/// The key's name as written in the key table ("Q", "Space", "UpArrow", "Alpha1").
std::string_view KeyName(EKey key);

/// The key for a name, ignoring case; also takes the short forms "up", "down", "left", "right",
/// "enter", "esc", "shift", "ctrl", "alt" and single digits. Empty for an unknown name.
std::optional<EKey> KeyFromName(std::string_view name);

}  // namespace hf
