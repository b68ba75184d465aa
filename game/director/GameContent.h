// The factories of the game's own component blocks in content files: the war's (CombatUnit, Arrow,
// CapsuleWarrior), the village's pick-ups and mission triggers (GoldCoinW, Helmet, CuoeMission) and the
// audio manager; the loading of the battlefield, the unit templates and the prop templates from content
// for a director, and the audio set-up the director's sound hooks play on.
#pragma once

#include <filesystem>

#include "platform/core/Result.h"

namespace hf {

class AudioManager;
class CanvasUI;
class ContentRegistry;
class Scene;
class UnitDirector;

/// Registers the CombatUnit, Arrow and CapsuleWarrior factories. Units made by them take `director`.
Status RegisterWarComponents(ContentRegistry& registry, UnitDirector* director);

/// Registers the CuoeMission, GoldCoinW and Helmet factories. The triggers, coins and helmets made by
/// them (and the copies of those templates) report to `director`.
Status RegisterVillageComponents(ContentRegistry& registry, UnitDirector* director);

/// Registers the AudioManager factory.
Status RegisterAudioComponents(ContentRegistry& registry);

/// All three of the above.
Status RegisterGameComponents(ContentRegistry& registry, UnitDirector* director);

/// Loads the prop templates file (content/templates/props.json) into `scene` and sets the director's coin
/// template `goldCoinW` and helmet template `helmet2Prefab`.
Status LoadPropContent(Scene& scene, CanvasUI& director, const std::filesystem::path& propsFile);

/// Loads the whole game world (content/game.json: templates, sounds, the village, the battlefield) into
/// `scene` with the game's factories (blocks of a kind the game makes no component for yet are read and
/// skipped, with one log line a kind) and sets every scene reference of the director: templates, cameras, the battlefield and its
/// spawn point groups, the village with its marker groups, the leader's, buy and helmet markers.
Status LoadGameContent(Scene& scene, CanvasUI& director, const std::filesystem::path& gameFile,
                       const std::filesystem::path& navCacheDir = {});

/// Loads the unit templates file and the battlefield scene file into `scene` with the war's factories and
/// sets the director's templates, war camera, intro camera, battlefield and war spawn point groups.
Status LoadWarContent(Scene& scene, CanvasUI& director, const std::filesystem::path& templatesFile,
                      const std::filesystem::path& battlefieldFile);

/// Loads the unit templates file (content/templates/units.json) into `scene` with the war's factories and
/// sets the director's ten unit templates.
Status LoadUnitTemplates(Scene& scene, CanvasUI& director, const std::filesystem::path& templatesFile);

/// Points the director's sound hooks (playHorn, playGood, playFireMan) at `audio`'s effects.
void ConnectAudio(CanvasUI& director, AudioManager& audio);

/// Connects the director to the scene's audio manager: the object "audioManager" when the scene holds it
/// already, else the one `audioFile` (content/audio.json) makes, loaded now.
Status LoadAudioContent(Scene& scene, CanvasUI& director, const std::filesystem::path& audioFile);

}  // namespace hf
