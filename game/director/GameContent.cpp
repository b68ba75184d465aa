/*
 * Turns the component blocks of content files into the game's components, and hands the loaded
 * objects to the director. A factory reads one block into a newly added component; references to
 * other objects are filled in by callbacks, and checks that need the finished object wait for
 * AfterLoad. The loading functions pair a registry of such factories with load options, run a
 * scene or template load, then look objects up by name and store them in the director's fields. A
 * missing name ends the binding with an error that names the content file, so after a failed load
 * the director may be only partly set.
 */
#include "game/director/GameContent.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "game/director/CanvasUI.h"
#include "game/director/CapsuleWarrior.h"
#include "game/props/CuoeMission.h"
#include "game/props/GoldCoinW.h"
#include "game/props/Helmet.h"
#include "game/props/AudioManager.h"
#include "game/units/Arrow.h"
#include "game/units/CombatUnit.h"
#include "platform/anim/AnimationPlayer.h"
#include "platform/anim/CameraAnimator.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/ContentRegistry.h"
#include "platform/content/LoadContext.h"
#include "platform/content/SceneLoader.h"
#include "platform/content/TemplateLoader.h"
#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavAgent.h"

namespace hf {

namespace {

// One spelling table for the roles, shared by the unit, marker and mission trigger factories, so a
// role name means the same in each kind of block. The list is static, so the lambdas and factories
// can use it at any later time.
const std::initializer_list<std::pair<std::string_view, EWarriorType>> kRoles = {
    {"Player", EWarriorType::Player},           {"Leader", EWarriorType::Leader},
    {"Sword", EWarriorType::Sword},             {"Archer", EWarriorType::Archer},
    {"CrowdPlayer", EWarriorType::CrowdPlayer}, {"CrowdKing", EWarriorType::CrowdKing},
    {"CrowdSword", EWarriorType::CrowdSword},   {"CrowdArcher", EWarriorType::CrowdArcher},
    {"CrowdCommander", EWarriorType::CrowdCommander}};

/// The clip-name fields of a unit block and where they go.
const std::pair<const char*, std::string CombatUnit::*> kClipFields[] = {
    {"idleAnimName", &CombatUnit::idleAnimName},         {"runAnimName", &CombatUnit::runAnimName},
    {"deathAAnimName", &CombatUnit::deathAAnimName},     {"deathBAnimName", &CombatUnit::deathBAnimName},
    {"attackAAnimName", &CombatUnit::attackAAnimName},   {"attackBAnimName", &CombatUnit::attackBAnimName},
    {"damageAnimName", &CombatUnit::damageAnimName},     {"fireAnimName", &CombatUnit::fireAnimName},
    {"sittingAnimName", &CombatUnit::sittingAnimName},   {"attackF1AnimName", &CombatUnit::attackF1AnimName},
    {"sprintingAnimName", &CombatUnit::sprintingAnimName}, {"flipAnimName", &CombatUnit::flipAnimName},
    {"backAnimName", &CombatUnit::backAnimName}};

// Plain values are read at once, while object references and the clip name check are left to the
// context. When this returns, the unit is therefore not yet complete: its agent and its referenced
// objects may still be unset.
Status MakeCombatUnit(GameObject& obj, const JsonReader& b, LoadContext& ctx, UnitDirector* director) {
  CombatUnit& u = obj.AddComponent<CombatUnit>();
  // With a null director the unit keeps the canvasUI it was constructed with.
  if (director) u.canvasUI = *director;
  u.race = b.Enum<ERace>("race", ERace::Human,
                         {{"Human", ERace::Human}, {"Orc", ERace::Orc}, {"Elf", ERace::Elf}, {"Undead", ERace::Undead}});
  u.playerType = b.Enum<EPlayerType>("playerType", EPlayerType::Friend,
                                     {{"Friend", EPlayerType::Friend}, {"Enemy", EPlayerType::Enemy}});
  // Here the role has a fallback, Player; the marker and mission trigger factories pass none.
  u.warriorType = b.Enum<EWarriorType>("warriorType", EWarriorType::Player, kRoles);
  // The member's own value serves as the fallback, so the defaults live in CombatUnit alone. The
  // lower limit of 0.001 keeps zero out of the energy range, whereas the powers and speeds below
  // may be zero.
  u.energy = b.Range("energy", b.Float("energy", u.energy), 0.001f, 1e9f);
  u.power = b.Range("power", b.Float("power", u.power), 0.0f, 1e9f);
  u.arrowPower = b.Range("arrowPower", b.Float("arrowPower", u.arrowPower), 0.0f, 1e9f);
  u.speed = b.Range("speed", b.Float("speed", u.speed), 0.0f, 1000.0f);
  u.crowdSpeed = b.Range("crowdSpeed", b.Float("crowdSpeed", u.crowdSpeed), 0.0f, 1000.0f);
  u.isStatic = b.Bool("isStatic", false);
  u.color = b.ColourValue("color", u.color);
  u.leaderName = b.String("leaderName", "");
  // Both sounds are optional: without the key the member is left as it was.
  if (auto c = b.Find("clipDeath")) u.clipDeath = ctx.Clip(*c);
  if (auto c = b.Find("clipSword")) u.clipSword = ctx.Clip(*c);
  // An absent name is stored as an empty string, even over a default the member had; the check
  // after the load skips empty names.
  for (const auto& [key, field] : kClipFields) u.*field = b.String(key, "");
  // The callback sets the field, not this call, so nothing further down in this factory may rely
  // on it. The unit is captured by reference and must stay where it is until the callback has run.
  if (auto r = b.Find("forCamera")) ctx.ResolveObject(*r, [&u](GameObject& o) { u.forCamera = o; });
  if (auto r = b.Find("head1")) ctx.ResolveObject(*r, [&u](GameObject& o) { u.head1 = o; });
  if (auto r = b.Find("head2")) ctx.ResolveObject(*r, [&u](GameObject& o) { u.head2 = o; });
  if (auto r = b.Find("arrow")) ctx.ResolveComponent<Arrow>(*r, "Arrow", [&u](Arrow& a) { u.arrow = a; });
  // Once the object is complete: its own navigation agent, and clip names its animation player knows.
  ctx.AfterLoad([&u, &obj, b]() -> Status {
    // Fetched here and not in the factory body, so the order of the component blocks within the
    // object does not matter. The reader is captured by copy because the factory has returned by
    // the time this runs.
    u.navMeshAgent = obj.GetComponent<NavAgent>();
    const AnimationPlayer* anim = obj.GetComponent<AnimationPlayer>();
    for (const auto& [key, field] : kClipFields) {
      const std::string& clip = u.*field;
      // An empty name means the unit has no such clip, so a unit that names no clips needs no
      // AnimationPlayer either.
      if (clip.empty()) continue;
      if (!anim) return b.FailAt(key, "the object has no AnimationPlayer for clip \"" + clip + "\"");
      // Failing at the field's own key leads straight to the misspelt name, instead of leaving it
      // to show up when the clip is first played.
      if (!anim->FindClip(clip)) return b.FailAt(key, "no clip named \"" + clip + "\" in the AnimationPlayer");
    }
    return Status::Ok();
  });
  return b.Finish();
}

Status MakeCapsuleWarrior(GameObject& obj, const JsonReader& b) {
  CapsuleWarrior& m = obj.AddComponent<CapsuleWarrior>();
  // The role and uniqId are read without a fallback, while the two flags are false when the block
  // leaves them out.
  m.warriorType = b.Enum<EWarriorType>("warriorType", kRoles);
  m.isStatic = b.Bool("isStatic", false);
  m.isNotTransform = b.Bool("isNotTransform", false);
  m.uniqId = b.String("uniqId");
  return b.Finish();
}

// The two sources are bound by callback, so the rules about them can be checked only after the
// load; the clips are taken directly from the block.
Status MakeAudioManager(GameObject& obj, const JsonReader& b, LoadContext& ctx) {
  AudioManager& a = obj.AddComponent<AudioManager>();
  // The clips keep the order they have in the file.
  for (const JsonReader& c : b.Child("clips").Elements()) a.clips.push_back(ctx.Clip(c));
  if (auto c = b.Find("clipGood")) a.clipGood = ctx.Clip(*c);
  if (auto c = b.Find("clipFireMan")) a.clipFireMan = ctx.Clip(*c);
  if (auto c = b.Find("clipHorn")) a.clipHorn = ctx.Clip(*c);
  // Unlike the three clips above, both sources are read unconditionally, not just when their key
  // is found.
  ctx.ResolveComponent<AudioSource>(b.Child("audioSource"), "AudioSource", [&a](AudioSource& s) { a.audioSource = s; });
  ctx.ResolveComponent<AudioSource>(b.Child("audioSourceEffect"), "AudioSource",
                                    [&a](AudioSource& s) { a.audioSourceEffect = s; });
  ctx.AfterLoad([&a, b]() -> Status {
    // The first test keeps two unset sources from counting as one shared source.
    if (a.audioSource && a.audioSource == a.audioSourceEffect)
      return b.FailAt("audioSourceEffect", "the effects need a source of their own, not the music's");
    // Only the music source is held to this rule; the loop flag of the effects source is not
    // looked at.
    if (const AudioSource* music = a.audioSource.get(); music && music->loop)
      return b.FailAt("audioSource", "the music source must not loop: a finished track starts the next");
    return Status::Ok();
  });
  return b.Finish();
}

}  // namespace

// Registration stops at the first failure, and the factories registered before it stay in the
// registry.
Status RegisterWarComponents(ContentRegistry& registry, UnitDirector* director) {
  // The factories capture a Ref and ask it each time an object is made, so a director that has
  // gone by then is seen as null and not as a stale pointer.
  Ref<UnitDirector> d(director);
  if (Status s = registry.Register("CombatUnit", [d](GameObject& o, const JsonReader& b, LoadContext& c) {
        return MakeCombatUnit(o, b, c, d.get());
      });
      !s)
    return s;
  // An arrow block has no fields of its own to read, so the factory adds the component and
  // finishes the block.
  if (Status s = registry.Register("Arrow", [](GameObject& o, const JsonReader& b, LoadContext&) {
        o.AddComponent<Arrow>();
        return b.Finish();
      });
      !s)
    return s;
  return registry.Register("CapsuleWarrior",
                           [](GameObject& o, const JsonReader& b, LoadContext&) { return MakeCapsuleWarrior(o, b); });
}

Status RegisterVillageComponents(ContentRegistry& registry, UnitDirector* director) {
  Ref<UnitDirector> d(director);
  if (Status s = registry.Register("CuoeMission", [d](GameObject& o, const JsonReader& b, LoadContext&) {
        CuoeMission& m = o.AddComponent<CuoeMission>();
        // The Ref itself is stored, without the null test that units get, so a null director gives
        // a trigger with an empty canvasUI.
        m.canvasUI = d;
        m.warriorType = b.Enum<EWarriorType>("warriorType", kRoles);
        return b.Finish();
      });
      !s)
    return s;
  if (Status s = registry.Register("GoldCoinW", [d](GameObject& o, const JsonReader& b, LoadContext&) {
        GoldCoinW& c = o.AddComponent<GoldCoinW>();
        c.canvasUI = d;
        // The default amount comes from GoldCoinW, and the range runs from 0, a coin worth
        // nothing, to one million.
        c.gold = b.Range("gold", b.Int("gold", GoldCoinW::kDefaultGold), 0, 1000000);
        return b.Finish();
      });
      !s)
    return s;
  return registry.Register("Helmet", [d](GameObject& o, const JsonReader& b, LoadContext&) {
    o.AddComponent<Helmet>().canvasUI = d;
    return b.Finish();
  });
}

namespace {

/// Load options over a registry of the game's components filled by `fill`; the registry lives with them.
struct GameLoad {
  // The registry must be declared before the status. Members are initialised in declaration order,
  // and the initialiser of status runs `fill` on the registry, which has to be constructed by
  // then.
  ContentRegistry registry;
  ContentLoadOptions options;
  Status status;
  GameLoad(Status (*fill)(ContentRegistry&, UnitDirector*), UnitDirector* director)
      : status(fill(registry, director)) {
    // The options point into this same object, so it must outlive each load that uses them.
    options.registry = &registry;
  }
  // A copy's options would still point at the registry of the object it was copied from. Deleting
  // the copy operations also rules out moving, which would have the same effect.
  GameLoad(const GameLoad&) = delete;
  GameLoad& operator=(const GameLoad&) = delete;
};

}  // namespace

// The three groups use different block names, so they can share one registry. The first failure is
// returned and the remaining groups are not tried.
Status RegisterGameComponents(ContentRegistry& registry, UnitDirector* director) {
  if (Status s = RegisterWarComponents(registry, director); !s) return s;
  if (Status s = RegisterVillageComponents(registry, director); !s) return s;
  return RegisterAudioComponents(registry);
}

// Only the village factories are registered for this load. Both templates are checked before
// either field is set, so an error leaves the director's coin and helmet templates as they were.
Status LoadPropContent(Scene& scene, CanvasUI& d, const std::filesystem::path& propsFile) {
  GameLoad load(RegisterVillageComponents, &d);
  if (!load.status) return load.status;
  Result<LoadedContent> props = LoadTemplates(scene, propsFile, load.options);
  if (!props) return Error{props.error()};
  GameObject* coin = props.value().Template("goldCoinW");
  GameObject* helmet = props.value().Template("helmet2Prefab");
  const std::string file = propsFile.filename().string();
  // The component is required as well as the name, so a template that is merely called goldCoinW
  // is turned down.
  if (!coin || !coin->GetComponent<GoldCoinW>()) return Error{file + ": no goldCoinW template with a GoldCoinW"};
  if (!helmet || !helmet->GetComponent<Helmet>()) return Error{file + ": no helmet2Prefab template with a Helmet"};
  d.goldCoinW = coin;
  d.helmet2Prefab = helmet;
  return Status::Ok();
}

// Needs no director: the link runs the other way, from the director's hooks to the manager, and
// ConnectAudio makes it.
Status RegisterAudioComponents(ContentRegistry& registry) { return registry.Register("AudioManager", MakeAudioManager); }

void ConnectAudio(CanvasUI& d, AudioManager& audio) {
  const Ref<AudioManager> manager(&audio);
  // Builds one closure per sound from a member function pointer. `what` is kept as a bare pointer,
  // so it must outlive the hook; the string literals passed below do.
  const auto hook = [manager](void (AudioManager::*play)(), const char* what) {
    return [manager, play, what] {
      // The director may outlive the manager, so the Ref is asked on each call, and a sound that
      // can't be played costs a warning and not a crash.
      if (AudioManager* m = manager.get()) {
        (m->*play)();
      } else {
        Log::Warning("The ", what, " is not played: the audio manager is gone");
      }
    };
  };
  d.playHorn = hook(&AudioManager::PlayHorn, "horn");
  d.playGood = hook(&AudioManager::PlayGood, "reward chime");
  d.playFireMan = hook(&AudioManager::PlayFireMan, "recruit fanfare");
}

// A manager already in the scene, such as one that came with the whole game world, is reused, and
// then `audioFile` is not read at all.
Status LoadAudioContent(Scene& scene, CanvasUI& d, const std::filesystem::path& audioFile) {
  GameObject* obj = scene.Find("audioManager");
  if (!obj || !obj->GetComponent<AudioManager>()) {
    // The registry is a local that the options point at, so it has to stay alive until LoadScene
    // returns.
    ContentRegistry registry;
    if (Status s = RegisterAudioComponents(registry); !s) return s;
    ContentLoadOptions options;
    options.registry = &registry;
    options.buildNavigation = false;  // sounds only: the navigation mesh stays the one already made
    Result<LoadedContent> loaded = LoadScene(scene, audioFile, options);
    if (!loaded) return Error{loaded.error()};
    // Taken from the load result and not by another search of the scene, which may hold an older
    // object of this name without an AudioManager; that case also leads into this branch.
    obj = loaded.value().Object("audioManager");
  }
  AudioManager* audio = obj ? obj->GetComponent<AudioManager>() : nullptr;
  if (!audio) return Error{audioFile.filename().string() + ": no audioManager object with an AudioManager"};
  ConnectAudio(d, *audio);
  return Status::Ok();
}


namespace {

/// Sets the director's ten unit templates from a load.
Status BindTemplates(CanvasUI& d, const LoadedContent& templates, const std::string& file) {
  // Pairs each template name with the field it fills. The strings are matched against the content
  // as they stand, humanPirestPrefab included, so a name can change only in both places together.
  const std::pair<const char*, Ref<CombatUnit>*> units[] = {
      {"elfSpearmanPrefab", &d.elfSpearmanPrefab},       {"elfInfantryPrefab", &d.elfInfantryPrefab},
      {"elfArcherPrefab", &d.elfArcherPrefab},           {"elfMagePrefab", &d.elfMagePrefab},
      {"undeadSpearmanPrefab", &d.undeadSpearmanPrefab}, {"undeadInfantryPrefab", &d.undeadInfantryPrefab},
      {"undeadArcherPrefab", &d.undeadArcherPrefab},     {"humanSwordPrefab", &d.humanSwordPrefab},
      {"humanArcherPrefab", &d.humanArcherPrefab},       {"humanPirestPrefab", &d.humanPirestPrefab}};
  for (const auto& [name, ref] : units) {
    GameObject* t = templates.Template(name);
    CombatUnit* u = t ? t->GetComponent<CombatUnit>() : nullptr;
    // The fields bound before the missing template keep their new values.
    if (!u) return Error{file + ": no unit template named " + name};
    *ref = u;
  }
  return Status::Ok();
}

/// Sets the director's battlefield, war cameras and war spawn point groups from a load.
Status BindBattlefield(CanvasUI& d, const LoadedContent& f, const std::string& file) {
  // All lookups and checks come before the first assignment, so an error leaves the battlefield
  // fields of the director untouched.
  GameObject* terrain = f.Object("terrainForWar");
  GameObject* warCam = f.Object("warCamera");
  GameObject* intro = f.Object("cameraAnim1");
  // The groups are searched for beneath the terrain, so objects with these names elsewhere in the
  // scene don't count.
  GameObject* friends = terrain ? terrain->FindDescendant("warT1FriendCapsules") : nullptr;
  GameObject* enemies = terrain ? terrain->FindDescendant("warT1EnemyCapsules") : nullptr;
  if (!terrain || !friends || !enemies) return Error{file + ": terrainForWar with its two spawn point groups is missing"};
  if (!warCam || !warCam->GetComponent<Camera>()) return Error{file + ": no warCamera with a Camera"};
  if (!intro || !intro->GetComponent<CameraAnimator>()) return Error{file + ": no cameraAnim1 with a CameraAnimator"};
  d.terrainForWar = terrain;
  d.warT1FriendCapsules = friends;
  d.warT1EnemyCapsules = enemies;
  d.warCamera = warCam->GetComponent<Camera>();
  d.cameraAnim1 = intro->GetComponent<CameraAnimator>();
  return Status::Ok();
}

/// Sets the director's village, its camera, marker groups and markers, and the prop templates.
Status BindVillage(CanvasUI& d, const LoadedContent& f, const std::string& file) {
  GameObject* village = f.Object("village");
  GameObject* cam = f.Object("crowdCamera");
  if (!village) return Error{file + ": no village"};
  if (!cam || !cam->GetComponent<Camera>()) return Error{file + ": no crowdCamera with a Camera"};
  // Set before the markers are checked, so after a later error the director already has a village
  // and its camera.
  d.village = village;
  d.crowdCamera = cam->GetComponent<Camera>();
  for (auto [field, name] : std::initializer_list<std::pair<Ref<GameObject>*, const char*>>{
           {&d.undeadCapsules, "undeadCapsules"},
           {&d.humanCapsules, "humanCapsules"},
           {&d.humanJungleCapsules, "humanJungleCapsules"},
           {&d.humanBackHouseCapsules, "humanBackHouseCapsules"},
           {&d.villageCapsules, "villageCapsules"},
           {&d.warriorCapsule, "warriorCapsule"},
           {&d.capsuleColliderHelmet2, "capsuleColliderHelmet2"}}) {
    // Groups and single markers are found the same way: by name, at any depth beneath the village.
    GameObject* o = village->FindDescendant(name);
    if (!o) return Error{file + ": the village has no " + name};
    *field = o;
  }
  GameObject* leaderMarker = village->FindDescendant("capsuleColliderCrowd");
  CapsuleWarrior* marker = leaderMarker ? leaderMarker->GetComponent<CapsuleWarrior>() : nullptr;
  if (!marker) return Error{file + ": the village has no capsuleColliderCrowd with a CapsuleWarrior"};
  // The leader's marker has to carry the right role as well as the component, so a marker for
  // another unit under this name is refused at load time.
  if (marker->warriorType != EWarriorType::CrowdPlayer)
    return Error{file + ": capsuleColliderCrowd must mark a CrowdPlayer"};
  d.capsuleColliderCrowd = marker;
  for (auto [field, name] :
       std::initializer_list<std::pair<Ref<GameObject>*, const char*>>{{&d.helmet2Prefab, "helmet2Prefab"},
                                                                          {&d.goldCoinW, "goldCoinW"}}) {
    // The prop templates are looked up in the load as a whole, not beneath the village object.
    GameObject* t = f.Template(name);
    if (!t) return Error{file + ": no template named " + std::string(name)};
    *field = t;
  }
  return Status::Ok();
}

}  // namespace

Status LoadGameContent(Scene& scene, CanvasUI& d, const std::filesystem::path& gameFile,
                       const std::filesystem::path& navCacheDir) {
  GameLoad load(RegisterGameComponents, &d);
  if (!load.status) return load.status;
  // Must be set before LoadScene, which receives the options.
  load.options.navCacheDir = navCacheDir;
  Result<LoadedContent> world = LoadScene(scene, gameFile, load.options);
  if (!world) return Error{world.error()};
  // Messages carry the bare file name, without its folders.
  const std::string file = gameFile.filename().string();
  // One load result feeds all three steps, and each step runs only when the one before it
  // succeeded.
  if (Status s = BindTemplates(d, world.value(), file); !s) return s;
  if (Status s = BindBattlefield(d, world.value(), file); !s) return s;
  return BindVillage(d, world.value(), file);
}

Status LoadUnitTemplates(Scene& scene, CanvasUI& d, const std::filesystem::path& templatesFile) {
  GameLoad load(RegisterWarComponents, &d);
  if (!load.status) return load.status;
  Result<LoadedContent> templates = LoadTemplates(scene, templatesFile, load.options);
  if (!templates) return Error{templates.error()};
  return BindTemplates(d, templates.value(), templatesFile.filename().string());
}

// Both files are loaded before anything is bound, so a battlefield that fails to load leaves the
// director's template fields unchanged. One registry with the war's factories serves both loads.
Status LoadWarContent(Scene& scene, CanvasUI& d, const std::filesystem::path& templatesFile,
                      const std::filesystem::path& battlefieldFile) {
  GameLoad load(RegisterWarComponents, &d);
  if (!load.status) return load.status;
  Result<LoadedContent> templates = LoadTemplates(scene, templatesFile, load.options);
  if (!templates) return Error{templates.error()};
  Result<LoadedContent> field = LoadScene(scene, battlefieldFile, load.options);
  if (!field) return Error{field.error()};
  if (Status s = BindTemplates(d, templates.value(), templatesFile.filename().string()); !s) return s;
  return BindBattlefield(d, field.value(), battlefieldFile.filename().string());
}

}  // namespace hf
