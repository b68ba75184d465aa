// The game's sounds, synthesised in code and deterministic from a seed: five effects and the music
// tracks. Clips are asked for by name, the name content files use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/SynthMusic.h"
#include "platform/core/Result.h"

namespace hf::SynthClips {

inline constexpr uint64_t kDefaultSeed = 0x486F726E66616C6Cull;  ///< the seed the game's clips use

inline constexpr std::string_view kSwordClash = "swordClash";          ///< a strike landing
inline constexpr std::string_view kDeathCry = "deathCry";              ///< a unit falling
inline constexpr std::string_view kHorn = "horn";                      ///< the call to follow / to war
inline constexpr std::string_view kRewardChime = "rewardChime";        ///< gold or the helmet won
inline constexpr std::string_view kRecruitFanfare = "recruitFanfare";  ///< a soldier bought

/// Name of music track `index`: "music0", "music1", ...
std::string MusicTrackName(int index);
/// Every clip name: the five effects, then the music tracks in order.
const std::vector<std::string>& Names();

/// Renders clip `name` from `seed`, not cached. An unknown name is an error that names it.
Result<AudioClip> Render(std::string_view name, uint64_t seed = kDefaultSeed);
/// The shared clip `name` for `seed`, kept so later requests cost nothing: an effect is rendered on
/// first request, a music track is deferred (rendered when its samples are first needed, see AudioClip).
/// Safe from any thread. Null for an unknown name.
std::shared_ptr<const AudioClip> Get(std::string_view name, uint64_t seed = kDefaultSeed);
/// The playlist: every music track for `seed`, in order.
std::vector<std::shared_ptr<const AudioClip>> MusicTracks(uint64_t seed = kDefaultSeed);

}  // namespace hf::SynthClips
