// `hornfall --headless --autoplay`: the autoplay bot plays a game and prints its progress and a summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hf {

/// Game time the bot plays when no --minutes is given [minutes].
inline constexpr double kAutoplayDefaultMinutes = 5;
/// Game time of a plain `hornfall` run, the bot's show for a newcomer [minutes].
inline constexpr double kShowcaseMinutes = 2;
/// Longest game time --minutes accepts [minutes].
inline constexpr double kAutoplayMaxMinutes = 100000;

/// The value of --minutes: a decimal number above 0 and up to kAutoplayMaxMinutes, or none.
std::optional<double> ParseMinutes(std::string_view text);

/// Plays, printing one line per event that matters and then one `name: value` line per summary figure.
/// SIGINT and SIGTERM end the game after the current frame, through the game's quit step. Returns the
/// process's exit status.
int RunAutoplayMode(double minutes, uint64_t seed);

}  // namespace hf
