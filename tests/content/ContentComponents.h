// Readers of the content's component blocks that the game has no factory for yet: the audio manager.
// It reads its block, field by field as content/README.md ("Game component blocks") lists them, into a
// plain record, so the checks see what the files give that component; like the loader's own readers, it
// fails on a field it does not know. Units, arrows, markers, pick-ups and mission triggers are read by
// the game's own factories (RegisterGameComponents).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/director/GameContent.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/ContentRegistry.h"
#include "platform/content/LoadContext.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace hf::test {

/// The fields of the audio manager block.
struct AudioManagerBlock : ComponentT<AudioManagerBlock> {
  std::vector<std::shared_ptr<const AudioClip>> clips;
  std::shared_ptr<const AudioClip> clipGood, clipFireMan, clipHorn;
  Ref<AudioSource> audioSource, audioSourceEffect;
};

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
  if (Status s = RegisterGameComponents(registry, nullptr); !s) return s;
  return registry.Register("AudioManager", ReadAudioManager);
}

}  // namespace hf::test
