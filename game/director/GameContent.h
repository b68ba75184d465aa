// The factories of the war's own component blocks in content files (CombatUnit, Arrow, CapsuleWarrior),
// and the loading of the battlefield and the unit templates from content for a director.
#pragma once

#include <filesystem>

#include "platform/core/Result.h"

namespace hf {

class CanvasUI;
class ContentRegistry;
class Scene;
class UnitDirector;

/// Registers the CombatUnit, Arrow and CapsuleWarrior factories. Units made by them take `director`.
Status RegisterWarComponents(ContentRegistry& registry, UnitDirector* director);

/// Loads the unit templates file and the battlefield scene file into `scene` with the war's factories and
/// sets the director's templates, war camera, intro camera, battlefield and war spawn point groups.
Status LoadWarContent(Scene& scene, CanvasUI& director, const std::filesystem::path& templatesFile,
                      const std::filesystem::path& battlefieldFile);

}  // namespace hf
