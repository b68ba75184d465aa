// The content checks load the files with the game's own factories: every game component kind the files
// use has one (units, arrows, markers, pick-ups, mission triggers and the audio manager).
#pragma once

#include "game/director/GameContent.h"
#include "platform/content/ContentRegistry.h"

namespace hf::test {

/// Registers the game's factory of every game component kind the files use.
inline Status RegisterContentReaders(ContentRegistry& registry) { return RegisterGameComponents(registry, nullptr); }

}  // namespace hf::test
