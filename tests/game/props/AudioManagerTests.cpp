// The music and the interface effects: the AudioManager made from an audio set-up block, in a scene of
// its own and in the game scene where the director's sound hooks play on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/GameTestContext.h"
#include "game/director/GameContent.h"
#include "game/props/AudioManager.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SynthClips.h"
#include "platform/content/ContentRegistry.h"
#include "platform/content/SceneLoader.h"
#include "platform/core/Log.h"

namespace hf::test {
namespace {

/// An audio set-up like content/audio.json, with the playlist and the effect fields given.
std::string AudioSetUp(const std::string& managerFields, bool loopMusic = false) {
  // The fields are followed by a comma, so managerFields must hold at least one field and must not
  // end in a comma. The music source sits on the manager's own object and the effects source on
  // its child, both referred to by object name.
  return R"({"objects": [{"name": "audioManager", "components": {
             "AudioSource": {"loop": )" + std::string(loopMusic ? "true" : "false") + R"(},
             "AudioManager": {)" + managerFields + R"(, "audioSource": "audioManager",
                              "audioSourceEffect": "audioSourceEffect"}},
           "children": [{"name": "audioSourceEffect", "components": {"AudioSource": {}}}]}]})";
}

/// A scene holding only an audio set-up, loaded with the game's factory and stepped at kFrame.
struct AudioScene {
  /// Loads the text `json`, or content/audio.json when it is empty.
  explicit AudioScene(const std::string& json = {}, uint64_t seed = 1) : scene(seed) {
    ContentRegistry registry;
    EXPECT_TRUE(RegisterAudioComponents(registry).ok());
    ContentLoadOptions options;
    options.registry = &registry;
    // The scene holds sound objects only, so there is no ground to build navigation for.
    options.buildNavigation = false;
    Result<LoadedContent> loaded = json.empty() ? LoadScene(scene, ContentPath("audio.json"), options)
                                                : LoadSceneText(scene, json, "audio-test.json", options);
    // A constructor cannot use the ASSERT macros, so a failed load is recorded and manager stays
    // null. Each test that uses this scene has to check manager before it calls music() or
    // effects().
    if (!loaded) {
      ADD_FAILURE() << loaded.error();
      return;
    }
    GameObject* obj = loaded.value().Object("audioManager");
    manager = obj ? obj->GetComponent<AudioManager>() : nullptr;
    EXPECT_NE(manager, nullptr);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) scene.Tick(kFrame);
  }
  AudioSource& music() const { return *manager->audioSource; }
  AudioSource& effects() const { return *manager->audioSourceEffect; }
  /// Lets the current track run out: the mixer ends it in this frame, the music step answers in the next.
  void EndTrack() {
    // Moving the play position to the clip's end saves waiting for the whole track. After the two
    // frames a new track is already playing, or none is if the music step failed to answer.
    music().SetTime(music().clip->length());
    Step(2);
  }

  // Owns the loaded objects; manager below points into it and is good only while the scene and
  // that object exist.
  Scene scene;
  AudioManager* manager = nullptr;
};

// Compares the clip pointers and not the names, so a different clip with the same name would not
// pass.
bool InPlaylist(const AudioManager& m, const std::shared_ptr<const AudioClip>& clip) {
  for (const auto& c : m.clips)
    if (c == clip) return true;
  return false;
}

TEST(AudioManager, MusicStoppedOrPausedFromOutsideStartsANewTrackInTheNextFrame) {
  struct Case {
    const char* what;
    // A pointer to the member function lets one loop body run both ways of halting the source.
    void (AudioSource::*halt)();
  };
  for (const Case& c : {Case{"stopped", &AudioSource::Stop}, Case{"paused", &AudioSource::Pause}}) {
    SCOPED_TRACE(c.what);
    AudioScene a;
    ASSERT_NE(a.manager, nullptr);
    ASSERT_GE(a.manager->clips.size(), 2u);
    a.Step();
    ASSERT_TRUE(a.music().isPlaying()) << "music from the first frame";
    EXPECT_TRUE(InPlaylist(*a.manager, a.music().clip));
    // Lets the track get 30 frames in, so that a resumed track could not pass for a new one in the
    // time check below.
    a.Step(30);
    (a.music().*c.halt)();
    a.Step();
    EXPECT_TRUE(a.music().isPlaying());
    EXPECT_TRUE(InPlaylist(*a.manager, a.music().clip));
    // The new track may have played for the one frame just stepped; the extra half frame allows
    // for rounding.
    EXPECT_LE(a.music().time(), kFrame * 1.5f) << "a track from its start";
    EXPECT_FALSE(a.effects().isPlaying()) << "the music step leaves the effects alone";
  }
}

TEST(AudioManager, TracksAreDrawnAtRandomWithReplacementFromTheScenesSeed) {
  auto draws = [](uint64_t seed) {
    AudioScene a({}, seed);
    std::vector<std::string> names;
    // An empty or short list is reported by the size check on the first draw, so the lambda needs
    // no assertion of its own.
    if (!a.manager) return names;
    a.Step();
    for (int i = 0; i < 80; ++i) {
      // The name is noted before the track is ended, so the first entry is the track the scene
      // began with.
      names.push_back(a.music().clip->name);
      a.EndTrack();
      if (!a.music().isPlaying()) break;
    }
    return names;
  };
  const std::vector<std::string> names = draws(7);
  ASSERT_EQ(names.size(), 80u) << "a new track after every one that ended";
  std::map<std::string, int> heard;
  int repeats = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    ++heard[names[i]];
    if (i > 0 && names[i] == names[i - 1]) ++repeats;
  }
  EXPECT_EQ(heard.size(), size_t(synth::kMusicTrackCount)) << "every track comes up";
  // With four tracks and 80 draws each is expected 20 times, with a spread of about 4. A floor of
  // 8 lies three spreads below that, so it catches a neglected track without demanding an even
  // share.
  for (const auto& [name, times] : heard) EXPECT_GE(times, 8) << name << ": each track about as often (20 of 80)";
  // A draw that excluded the track just heard would give 0 here; a free draw among four repeats in
  // about one of four changes.
  EXPECT_GT(repeats, 0) << "the track just heard may come again";
  EXPECT_EQ(draws(7), names) << "the same seed, the same music";
  EXPECT_NE(draws(8), names);
}

TEST(AudioManager, APlaylistOfOneTrackRepeatsItWithoutAGap) {
  AudioScene a(AudioSetUp(R"("clips": ["rewardChime"])"));
  ASSERT_NE(a.manager, nullptr);
  // The loop below runs for four times this length, so the clip's length sets how many frames the
  // test steps.
  const float length = a.manager->clips[0]->length();
  ASSERT_LT(length, 4.0f) << "a short track keeps the test short";
  int starts = 0, silentInARow = 0, longestSilence = 0;
  // A negative value marks that nothing has been heard yet, so the first playing frame counts as a
  // start.
  float last = -1;
  for (int i = 0; i < int(4 * length / kFrame); ++i) {
    a.Step();
    if (!a.music().isPlaying()) {
      // The counter is raised before the comparison, so the present silent frame is included.
      // Leaving last as it is lets the restart after the gap still show as a jump back in time.
      longestSilence = std::max(longestSilence, ++silentInARow);
      continue;
    }
    silentInARow = 0;
    EXPECT_EQ(a.music().clip, a.manager->clips[0]);
    // A play position lower than the last one means the track began again. Starts fall near 0, 1,
    // 2 and 3 lengths, which gives the 4 expected below.
    if (a.music().time() < last || last < 0) ++starts;
    last = a.music().time();
  }
  EXPECT_GE(starts, 4);
  EXPECT_LE(longestSilence, 1) << "at most one frame between the end and the next start";
}

TEST(AudioManager, EffectsCutEachOtherOffAndLeaveTheMusicAlone) {
  AudioScene a;
  ASSERT_NE(a.manager, nullptr);
  a.Step();
  const auto track = a.music().clip;
  a.manager->PlayHorn();
  // Twenty frames put the horn well past its start, so the effect that replaces it can be told
  // apart by its play position.
  a.Step(20);
  EXPECT_EQ(a.effects().clip, a.manager->clipHorn);
  EXPECT_TRUE(a.effects().isPlaying());
  const float musicTime = a.music().time();

  // Two in one frame: only the second reaches the device, from its start.
  a.manager->PlayFireMan();
  // No frame passes between the two calls, so the mixer meets the source only after the second
  // call has replaced the first clip.
  a.manager->PlayGood();
  a.Step();
  EXPECT_EQ(a.effects().clip, a.manager->clipGood);
  EXPECT_TRUE(a.effects().isPlaying());
  EXPECT_LE(a.effects().time(), kFrame * 1.5f);
  // A voice left over from the horn or from the first of the two calls would make this 3.
  EXPECT_EQ(a.scene.GetService<AudioMixer>()->playingCount(), 2u) << "the music and one effect";
  EXPECT_EQ(a.music().clip, track);
  EXPECT_NEAR(a.music().time(), musicTime + kFrame, 1e-3f) << "the music goes on";
}

TEST(AudioManager, AnEmptyPlaylistPlaysNothingAndAMissingEffectStillStopsTheLastOne) {
  AudioScene a(AudioSetUp(R"("clips": [], "clipHorn": "horn")"));
  // An empty playlist and an effect left out are both accepted when loading, unlike a clip name
  // that is not known.
  ASSERT_NE(a.manager, nullptr);
  a.Step(10);
  EXPECT_FALSE(a.music().isPlaying());
  a.manager->PlayHorn();
  a.Step();
  EXPECT_TRUE(a.effects().isPlaying());
  // The clip is null, yet the call still stops the shared effects source before it finds nothing
  // to play.
  a.manager->PlayGood();  // no reward clip in this set-up
  a.Step();
  EXPECT_FALSE(a.effects().isPlaying()) << "the horn was stopped first";
}

TEST(AudioManager, BrokenSetUpsAreRefusedNamingThePlace) {
  struct Case {
    const char* what;
    std::string json;
    // A part of the expected error text, enough to show which field was refused and not merely
    // that loading failed.
    const char* message;
  };
  const Case cases[] = {
      {"a looping music source", AudioSetUp(R"("clips": ["music0"])", true), "/AudioManager/audioSource: the music"},
      {"an unknown clip", AudioSetUp(R"("clips": ["music0"], "clipGood": "kazoo")"), "/clipGood: "},
      {"one source for both",
       R"({"objects": [{"name": "audioManager", "components": {"AudioSource": {},
           "AudioManager": {"clips": [], "audioSource": "audioManager", "audioSourceEffect": "audioManager"}}}]})",
       "/AudioManager/audioSourceEffect: the effects need a source of their own"},
      {"no effects source", R"({"objects": [{"name": "audioManager", "components": {"AudioSource": {},
           "AudioManager": {"clips": [], "audioSource": "audioManager"}}}]})", "audioSourceEffect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new scene, so the search for a left-over object at the end cannot find one
    // from an earlier case.
    Scene scene(1);
    ContentRegistry registry;
    ASSERT_TRUE(RegisterAudioComponents(registry).ok());
    ContentLoadOptions options;
    options.registry = &registry;
    options.buildNavigation = false;
    Result<LoadedContent> loaded = LoadSceneText(scene, c.json, "audio-test.json", options);
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.error().find(c.message), std::string::npos) << loaded.error();
    EXPECT_EQ(scene.Find("audioManager"), nullptr) << "a refused file adds nothing";
  }
}

TEST(AudioManager, OnceADeviceMixesThePlaylistIsRenderedAheadSoTheNextTrackStartsAtOnce) {
  // Atomic because the clips may be rendered on another thread while the test waits. It is
  // declared before the scene and the clips, whose render functions hold a reference to it, so it
  // outlives them.
  std::atomic<int> renders{0};
  auto track = [&renders](const char* name) {
    // The length is given apart from the samples, so a half-second track can play and end headless
    // without its render function being called.
    return std::make_shared<const AudioClip>(name, int64_t(kAudioSampleRate / 2), [&renders] {
      ++renders;
      return std::vector<float>(size_t(kAudioSampleRate / 2), 0.25f);
    });
  };
  Scene scene(3);
  AudioMixer& mixer = scene.AddService<AudioMixer>();
  GameObject& obj = scene.CreateObject("audioManager");
  AudioManager& m = obj.AddComponent<AudioManager>();
  m.audioSource = obj.AddComponent<AudioSource>();
  m.audioSourceEffect = scene.CreateObject("audioSourceEffect").AddComponent<AudioSource>();
  m.clips = {track("a"), track("b"), track("c")};
  scene.Tick(kFrame);
  EXPECT_TRUE(m.audioSource->isPlaying());
  for (int i = 0; i < 60; ++i) scene.Tick(kFrame);  // headless: tracks come and go, nothing is rendered
  // A second of frames takes the music through about two half-second tracks, and still no samples
  // were needed.
  EXPECT_EQ(renders, 0);

  std::vector<float> buffer(256);
  // The buffer holds 128 frames of 2 channels, 256 floats. This first request for samples is what
  // tells the mixer that someone listens; the tick after it lets the manager ask for the playlist.
  mixer.Mix(buffer.data(), 128, 2);  // a sound device is there
  scene.Tick(kFrame);
  auto allReady = [&m] {
    for (const auto& clip : m.clips)
      if (!clip->ready()) return false;
    return true;
  };
  // The wait is in real time, at most about 20 s, and the scene is not ticked. The clips must
  // therefore become ready without further frames.
  for (int i = 0; i < 20000 && !allReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(allReady()) << "every track, not only the one playing";
  for (int change = 0; change < 4; ++change) {
    SCOPED_TRACE(change);
    m.audioSource->SetTime(m.audioSource->clip->length());
    scene.Tick(kFrame);  // the track ends
    scene.Tick(kFrame);  // the next one starts
    ASSERT_TRUE(m.audioSource->isPlaying());
    // A voice appears only for a clip with its samples ready, so 1 in the very frame of the start
    // shows there was no wait for rendering.
    EXPECT_EQ(mixer.voiceCount(), 1u) << "the next track reaches the device in the frame it starts";
  }
  // Four changes among three tracks must play some track again, so a count still at 3 means the
  // samples are kept and reused.
  EXPECT_EQ(renders, 3) << "each track rendered once";
}

// ---- In the game scene, through the director's hooks ------------------------------------------------------

AudioManager* SceneAudio(GameTestContext& ctx) {
  // Gives null both when the object is missing and when it has no AudioManager, so callers check
  // one pointer.
  GameObject* obj = ctx.scene.Find("audioManager");
  return obj ? obj->GetComponent<AudioManager>() : nullptr;
}

TEST(GameAudio, AWarStartsWithTheHornAndARewardCutsItOff) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  AudioManager* audio = SceneAudio(ctx);
  ASSERT_NE(audio, nullptr);
  EXPECT_TRUE(audio->audioSource->isPlaying()) << "music from the start, on the main panel";
  ctx.Recruit(1, 0);
  ctx.Step();
  d.ShowPnlWar();
  ctx.Click(d.btWar);
  ASSERT_FALSE(d.isCrowdMode);
  AudioSource& effects = *audio->audioSourceEffect;
  EXPECT_EQ(effects.clip, audio->clipHorn);
  EXPECT_TRUE(effects.isPlaying());

  ctx.Simulate(0.3f);
  ASSERT_TRUE(effects.isPlaying()) << "the horn still sounds";
  const auto track = audio->audioSource->clip;
  // The hook is called directly, without a coin in the scene; the next test goes through a real
  // coin.
  d.playGood();  // what collecting a coin plays
  ctx.Step();
  EXPECT_EQ(effects.clip, audio->clipGood);
  EXPECT_TRUE(effects.isPlaying());
  EXPECT_LE(effects.time(), kFrame * 1.5f) << "the chime from its start, the horn cut off";
  EXPECT_EQ(audio->audioSource->clip, track);
  EXPECT_TRUE(audio->audioSource->isPlaying());

  d.playFireMan();  // what a purchase plays
  ctx.Step();
  EXPECT_EQ(effects.clip, audio->clipFireMan);
}

TEST(GameAudio, ACoinTakenWhileTheHornSoundsCutsItOff) {
  GameTestContext ctx;
  CanvasUI& d = ctx.director();
  AudioManager* audio = SceneAudio(ctx);
  ASSERT_NE(audio, nullptr);
  CombatUnit& leader = ctx.Recruit(0, 0);
  ctx.Step();
  // A village enemy falls and drops its coin.
  CombatUnit& foe = ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdCommander, {20, 0, 20},
                              0, &d.combatUnitsForCrowd);
  Pin(foe);
  ctx.Step();
  foe.Damage(1e6f);
  ctx.Step();
  // Read after the enemy has fallen, so the rise awaited below comes from the coin and not from
  // the kill.
  const int32_t gold = d.gameData.gold;

  AudioSource& effects = *audio->audioSourceEffect;
  ctx.Click(d.btHornCR);
  ASSERT_EQ(effects.clip, audio->clipHorn);
  ASSERT_TRUE(effects.isPlaying());
  const auto track = audio->audioSource->clip;
  // The leader walks onto the coin while the horn still sounds.
  Pin(leader, true);
  leader.transform().SetPosition({20, 0, 20});
  // Stops in the first frame in which the gold has risen, which is why the chime's play position
  // can be held under 0.1 s.
  ASSERT_TRUE(ctx.RunUntil([&] { return d.gameData.gold > gold; }, 1.0f));
  EXPECT_TRUE(effects.isPlaying());
  EXPECT_EQ(effects.clip, audio->clipGood) << "the reward chime replaced the horn";
  EXPECT_LT(effects.time(), 0.1f);
  EXPECT_EQ(audio->audioSource->clip, track) << "the music goes on";
}

TEST(GameAudio, APurchaseOnTheBuyPanelPlaysTheRecruitFanfareAndARefusedOneDoesNot) {
  GameTestOptions o;
  o.save = VillageSave(1, 0, 0);
  // The soldier leaves kArcherPrice - 1, exactly one gold short, so the second purchase is refused
  // at the tightest limit.
  o.save->gold = kSoldierPrice + kArcherPrice - 1;  // one soldier, then not enough for an archer
  GameTestContext ctx(o);
  CanvasUI& d = ctx.director();
  AudioManager* audio = SceneAudio(ctx);
  ASSERT_NE(audio, nullptr);
  ctx.Enter(false);
  d.ShowPnlBuySoldier();
  ASSERT_TRUE(d.pnlBuySoldier->activeSelf());
  AudioSource& effects = *audio->audioSourceEffect;
  ASSERT_FALSE(effects.isPlaying());

  ctx.Click(d.btBuySoldier);
  ASSERT_EQ(d.gameData.gold, kArcherPrice - 1) << "the soldier was bought";
  EXPECT_EQ(effects.clip, audio->clipFireMan);
  EXPECT_TRUE(effects.isPlaying());

  // Goes at most halfway into the fanfare, so it still sounds at the refused purchase however
  // short the clip is.
  ctx.Simulate(std::min(0.5f, audio->clipFireMan->length() * 0.5f));
  ASSERT_TRUE(effects.isPlaying());
  // A replay would throw the position back to the start, below this value.
  const float into = effects.time();
  ctx.Click(d.btBuyArcher);  // refused: too little gold
  EXPECT_EQ(d.gameData.gold, kArcherPrice - 1);
  EXPECT_EQ(effects.clip, audio->clipFireMan);
  EXPECT_GT(effects.time(), into) << "the fanfare goes on, not played again for a purchase that failed";
}

TEST(GameAudio, TheSoundHooksSayWhenTheAudioManagerIsGone) {
  GameTestContext ctx;
  AudioManager* audio = SceneAudio(ctx);
  ASSERT_NE(audio, nullptr);
  ctx.scene.Destroy(audio->gameObject());
  ctx.Step();
  // Cleared after the manager is destroyed, so the lines found below were written by the three
  // hooks.
  Log::Clear();
  CanvasUI& d = ctx.director();
  // The hooks stay set when the manager goes, so callers need no check of their own; each call
  // then logs a line instead of playing.
  ASSERT_TRUE(d.playHorn && d.playGood && d.playFireMan);
  d.playHorn();
  d.playGood();
  d.playFireMan();
  EXPECT_TRUE(Log::Contains("The horn is not played: the audio manager is gone"));
  EXPECT_TRUE(Log::Contains("The reward chime is not played"));
  EXPECT_TRUE(Log::Contains("The recruit fanfare is not played"));
}

}  // namespace
}  // namespace hf::test
