// Builds the game scene for headless runs, tests and the war bench: the engine services, the HUD (loaded
// from the layout file), the director with every reference set, and the battlefield with the ten unit
// templates, either from the content files or made in code.
//
// The game itself loads the whole world from content/game.json. The code-made alternative, for small
// war tests and benches, is a flat battlefield following the battlefield plan's layout (columns and rows
// of spawn points a side, the player's army facing +z) with the shipped unit templates (templatesFile),
// and a stand-in village: a flat square round the king's seat with the leader's and the buy markers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "game/director/GameServices.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Result.h"

namespace hf {

class CanvasUI;
class CombatUnit;
class Scene;

struct GameSceneOptions {
  std::filesystem::path hudLayout;   ///< the HUD layout file (content/ui/hud.json)
  /// The whole game world (content/game.json): templates, sounds, the village and the battlefield. When
  /// set, the battlefield options below are not used.
  std::filesystem::path gameFile;
  std::filesystem::path navCacheDir; ///< where navigation meshes are cached (empty: the data folder)
  /// The battlefield scene file (content/scenes/battlefield.json) and the unit templates file
  /// (empty: the content's templates/units.json); with no battlefield file the battlefield is made in
  /// code as below, with the same unit templates.
  std::filesystem::path battlefieldFile;
  std::filesystem::path templatesFile;
  /// The prop templates file (content/templates/props.json): the coin and the helmet; none when empty
  /// (the whole game world brings its own).
  std::filesystem::path propsFile;
  std::filesystem::path audioFile;   ///< the music and effects set-up; empty: the content's audio.json
  float battlefieldSize = 300;       ///< edge of the square battlefield [world units]
  Vec3 battlefieldCorner{200, 0, 0}; ///< its south-west corner
  float introSeconds = 5;            ///< length of the war's intro camera path [s]
  int spawnColumns = 9;              ///< spawn points per row, per side
  int spawnRows = 5;                 ///< rows of spawn points, per side
  bool loadSaves = true;             ///< the director reads the save files at its start step
  GameServicesOptions services;      ///< the ad networks the scene shows (none that fill unless given)
};

/// What BuildGameScene made.
struct GameScene {
  Ref<CanvasUI> director;
  GameServices services;   ///< the ad controller, its networks and the store
  ObjectRef canvas;        ///< the HUD's canvas object (the director sits on it)
  ObjectRef battlefield;   ///< terrainForWar
  ObjectRef village;
};

/// Builds everything into `scene`, which must be empty of services.
Result<GameScene> BuildGameScene(Scene& scene, const GameSceneOptions& options);

/// The path of a content file in the content folder (AppPaths::ContentDir).
std::filesystem::path ContentPath(const std::string& relative);

}  // namespace hf
