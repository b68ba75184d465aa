// Readers of the game's component blocks in content/, for the content checks: each builds the game's
// own component (CombatUnit, CapsuleWarrior, Arrow) from its block, field by field as
// content/README.md ("Game component blocks") lists them. The pick-ups, the mission trigger and the
// audio manager are read into plain records that hold their fields, so the checks see what the files
// give them. Every reader fails on a field it does not know, as the loader's own do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/director/CapsuleWarrior.h"
#include "game/records/Enums.h"
#include "game/units/Arrow.h"
#include "game/units/CombatUnit.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/ContentRegistry.h"
#include "platform/content/LoadContext.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/nav/NavAgent.h"

namespace hf::test {

/// The fields of a mission trigger block.
struct MissionBlock : ComponentT<MissionBlock> {
  EWarriorType warriorType = EWarriorType::Player;
};

/// The fields of a coin block.
struct CoinBlock : ComponentT<CoinBlock> {
  int gold = 10;
};

/// A helmet block has no fields; the record marks the template as a helmet.
struct HelmetBlock : ComponentT<HelmetBlock> {};

/// The fields of the audio manager block.
struct AudioManagerBlock : ComponentT<AudioManagerBlock> {
  std::vector<std::shared_ptr<const AudioClip>> clips;
  std::shared_ptr<const AudioClip> clipGood, clipFireMan, clipHorn;
  Ref<AudioSource> audioSource, audioSourceEffect;
};

inline const std::initializer_list<std::pair<std::string_view, EWarriorType>>& WarriorTypeNames() {
  static const std::initializer_list<std::pair<std::string_view, EWarriorType>> names = {
      {"Player", EWarriorType::Player},           {"Leader", EWarriorType::Leader},
      {"Sword", EWarriorType::Sword},             {"Archer", EWarriorType::Archer},
      {"CrowdPlayer", EWarriorType::CrowdPlayer}, {"CrowdKing", EWarriorType::CrowdKing},
      {"CrowdSword", EWarriorType::CrowdSword},   {"CrowdArcher", EWarriorType::CrowdArcher},
      {"CrowdCommander", EWarriorType::CrowdCommander}};
  return names;
}

inline EWarriorType ReadWarriorType(const JsonReader& b, std::string_view key) {
  return b.Child(key).AsEnum<EWarriorType>(WarriorTypeNames());
}

inline Status ReadCombatUnit(GameObject& obj, const JsonReader& b, LoadContext& ctx) {
  CombatUnit& u = obj.AddComponent<CombatUnit>();
  u.race = b.Enum<ERace>("race", {{"Human", ERace::Human}, {"Orc", ERace::Orc}, {"Elf", ERace::Elf},
                                  {"Undead", ERace::Undead}});
  u.energy = b.Range("energy", b.Float("energy", u.energy), 1.0f, 100000.0f);
  u.power = b.Range("power", b.Float("power", u.power), 0.0f, 100000.0f);
  u.color = b.ColourValue("color", u.color);
  u.leaderName = b.String("leaderName", "");
  if (auto c = b.Find("clipDeath")) u.clipDeath = ctx.Clip(*c);
  if (auto c = b.Find("clipSword")) u.clipSword = ctx.Clip(*c);
  const std::pair<const char*, std::string*> clips[] = {
      {"idleAnimName", &u.idleAnimName},         {"runAnimName", &u.runAnimName},
      {"deathAAnimName", &u.deathAAnimName},     {"deathBAnimName", &u.deathBAnimName},
      {"attackAAnimName", &u.attackAAnimName},   {"attackBAnimName", &u.attackBAnimName},
      {"damageAnimName", &u.damageAnimName},     {"fireAnimName", &u.fireAnimName},
      {"sittingAnimName", &u.sittingAnimName},   {"attackF1AnimName", &u.attackF1AnimName},
      {"sprintingAnimName", &u.sprintingAnimName}, {"flipAnimName", &u.flipAnimName},
      {"backAnimName", &u.backAnimName}};
  for (const auto& [key, field] : clips) *field = b.String(key, "");
  if (auto r = b.Find("head1")) ctx.ResolveObject(*r, [&u](GameObject& o) { u.head1 = o; });
  if (auto r = b.Find("head2")) ctx.ResolveObject(*r, [&u](GameObject& o) { u.head2 = o; });
  if (auto r = b.Find("forCamera")) ctx.ResolveObject(*r, [&u](GameObject& o) { u.forCamera = o; });
  if (auto r = b.Find("arrow")) ctx.ResolveComponent<Arrow>(*r, "Arrow", [&u](Arrow& a) { u.arrow = a; });
  if (NavAgent* agent = obj.GetComponent<NavAgent>()) u.navMeshAgent = *agent;
  return b.Finish();
}

inline Status ReadCapsuleWarrior(GameObject& obj, const JsonReader& b, LoadContext&) {
  CapsuleWarrior& m = obj.AddComponent<CapsuleWarrior>();
  m.warriorType = ReadWarriorType(b, "warriorType");
  m.isStatic = b.Bool("isStatic", false);
  m.isNotTransform = b.Bool("isNotTransform", false);
  m.uniqId = b.String("uniqId", "");
  return b.Finish();
}

inline Status ReadArrow(GameObject& obj, const JsonReader& b, LoadContext&) {
  obj.AddComponent<Arrow>();
  return b.Finish();
}

inline Status ReadMission(GameObject& obj, const JsonReader& b, LoadContext&) {
  obj.AddComponent<MissionBlock>().warriorType = ReadWarriorType(b, "warriorType");
  return b.Finish();
}

inline Status ReadCoin(GameObject& obj, const JsonReader& b, LoadContext&) {
  obj.AddComponent<CoinBlock>().gold = b.Range("gold", b.Int("gold", 10), 0, 1000000);
  return b.Finish();
}

inline Status ReadHelmet(GameObject& obj, const JsonReader& b, LoadContext&) {
  obj.AddComponent<HelmetBlock>();
  return b.Finish();
}

inline Status ReadAudioManager(GameObject& obj, const JsonReader& b, LoadContext& ctx) {
  AudioManagerBlock& a = obj.AddComponent<AudioManagerBlock>();
  for (const JsonReader& c : b.Child("clips").Elements()) a.clips.push_back(ctx.Clip(c));
  if (auto c = b.Find("clipGood")) a.clipGood = ctx.Clip(*c);
  if (auto c = b.Find("clipFireMan")) a.clipFireMan = ctx.Clip(*c);
  if (auto c = b.Find("clipHorn")) a.clipHorn = ctx.Clip(*c);
  if (auto r = b.Find("audioSource"))
    ctx.ResolveComponent<AudioSource>(*r, "AudioSource", [&a](AudioSource& s) { a.audioSource = s; });
  if (auto r = b.Find("audioSourceEffect"))
    ctx.ResolveComponent<AudioSource>(*r, "AudioSource", [&a](AudioSource& s) { a.audioSourceEffect = s; });
  return b.Finish();
}

/// Registers a reader for every game component kind the content files use.
inline Status RegisterContentReaders(ContentRegistry& registry) {
  const std::pair<const char*, ComponentFactory> readers[] = {
      {"CombatUnit", ReadCombatUnit}, {"CapsuleWarrior", ReadCapsuleWarrior}, {"Arrow", ReadArrow},
      {"CuoeMission", ReadMission},   {"GoldCoinW", ReadCoin},                 {"Helmet", ReadHelmet},
      {"AudioManager", ReadAudioManager}};
  for (const auto& [kind, reader] : readers)
    if (Status s = registry.Register(kind, reader); !s) return s;
  return Status::Ok();
}

}  // namespace hf::test
