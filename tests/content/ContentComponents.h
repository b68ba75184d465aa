// Readers of the content's component blocks that the game has no factory for yet: the pick-ups, the
// mission trigger and the audio manager. Each reads its block, field by field as content/README.md
// ("Game component blocks") lists them, into a plain record, so the checks see what the files give
// those components; like the loader's own readers, each fails on a field it does not know. Units,
// arrows and markers are read by the game's own factories (RegisterWarComponents).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/director/GameContent.h"
#include "game/records/Enums.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/ContentRegistry.h"
#include "platform/content/LoadContext.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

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

inline EWarriorType ReadWarriorType(const JsonReader& b, std::string_view key) {
  return b.Enum<EWarriorType>(key, {{"Player", EWarriorType::Player},           {"Leader", EWarriorType::Leader},
                                    {"Sword", EWarriorType::Sword},             {"Archer", EWarriorType::Archer},
                                    {"CrowdPlayer", EWarriorType::CrowdPlayer}, {"CrowdKing", EWarriorType::CrowdKing},
                                    {"CrowdSword", EWarriorType::CrowdSword},   {"CrowdArcher", EWarriorType::CrowdArcher},
                                    {"CrowdCommander", EWarriorType::CrowdCommander}});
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

/// Registers the game's own factories and a reader for every other game component kind the files use.
inline Status RegisterContentReaders(ContentRegistry& registry) {
  if (Status s = RegisterWarComponents(registry, nullptr); !s) return s;
  const std::pair<const char*, ComponentFactory> readers[] = {{"CuoeMission", ReadMission},
                                                              {"GoldCoinW", ReadCoin},
                                                              {"Helmet", ReadHelmet},
                                                              {"AudioManager", ReadAudioManager}};
  for (const auto& [kind, reader] : readers)
    if (Status s = registry.Register(kind, reader); !s) return s;
  return Status::Ok();
}

}  // namespace hf::test
