// The --ads option: how the process's ad networks answer (fill, nofill, flaky, off), and the one set of
// networks every game scene of the process shows.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/director/GameServices.h"

namespace hf::app {

/// Takes the option's value; false (and nothing changed) for a value that is not a policy.
bool SetAdPolicy(std::string_view value);
/// The seed of the flaky answers (the run's --seed).
void SetAdSeed(uint64_t seed);
/// Options for building a game scene with the process's networks, made at the first call.
GameServicesOptions GameServicesForProcess();

}  // namespace hf::app
