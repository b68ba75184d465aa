/*
 * Steps scenes by hand and checks when audio sources start, hold, wrap and stop, and which samples
 * come out of the mixer. Scene ticks move a source's place forward, so timing can be tested
 * without a device. Calling Mix stands in for the device: it renders what the last tick published,
 * so a change to a source or to the master volume is followed by a tick before the next Mix. The
 * thread test calls Mix from a second thread instead. The closing tests cover clips whose samples
 * are rendered on demand, and count the renders.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Camera.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Scene.h"
#include "TestNames.h"

using namespace hf;

namespace {

/// A clip of `seconds` whose every sample is `value`.
std::shared_ptr<const AudioClip> ConstantClip(float seconds, float value = 0.5f) {
  // The product is cut to whole samples, so 0.5 s gives half of kAudioSampleRate. With a constant
  // value, a mixed sample shows the gain directly, whatever the place in the clip.
  return std::make_shared<AudioClip>("constant", std::vector<float>(size_t(seconds * kAudioSampleRate), value));
}

/// Ticks until the source stops (or `limit` seconds pass) and returns the scene time then.
float RunUntilStopped(Scene& scene, const AudioSource& source, float dt, float limit = 10) {
  while (source.isPlaying() && scene.time() < limit) scene.Tick(dt);
  // This counts from the scene's start, not from Play, so callers that start later subtract their
  // own start time. A source that never stops returns about `limit`, which fails the caller's
  // bound instead of hanging the test.
  return scene.time();
}

}  // namespace

// The parameter is the frame time in seconds.
class AudioSourceStops : public ::testing::TestWithParam<float> {};

TEST_P(AudioSourceStops, AfterTheClipLengthWithoutADevice) {
  const float dt = GetParam();
  Scene scene;
  AudioSource& source = scene.CreateObject("speaker").AddComponent<AudioSource>();
  source.clip = ConstantClip(0.5f);
  source.Play();
  ASSERT_TRUE(source.isPlaying());
  const float stoppedAt = RunUntilStopped(scene, source, dt);
  EXPECT_FALSE(source.isPlaying());
  // It stops in the frame in which the clip's end passes, not a frame earlier.
  EXPECT_GE(stoppedAt, 0.5f - 1e-4f);
  // With frames of 0.3 s the clip is still playing at 0.3 and stops at 0.6, which is below 0.5 +
  // 0.3. The small extra term absorbs rounding in the summed frame times.
  EXPECT_LT(stoppedAt, 0.5f + dt + 1e-4f);
  EXPECT_EQ(source.time(), 0.0f);
  ASSERT_NE(scene.GetService<AudioMixer>(), nullptr);  // made on first Play: the null device
  EXPECT_EQ(scene.GetService<AudioMixer>()->playingCount(), 0u);
}

// 0.3 s does not divide the clip's 0.5 s, so the end falls inside a frame, while 0.02 s and 0.1 s
// land on it.
INSTANTIATE_TEST_SUITE_P(FrameTimes, AudioSourceStops, ::testing::Values(1.0f / 60, 0.02f, 0.1f, 0.3f),
                         [](const auto& info) { return "Frame" + test::NumberName(info.param * 1000.0, 1) + "ms"; });

TEST(AudioSource, LoopKeepsPlayingAndWraps) {
  Scene scene;
  AudioSource& source = scene.CreateObject("music").AddComponent<AudioSource>();
  source.clip = ConstantClip(0.5f);
  source.loop = true;
  source.Play();
  for (int i = 0; i < 60; ++i) scene.Tick(0.02f);  // 1.2 s, more than two lengths
  EXPECT_TRUE(source.isPlaying());
  // 1.2 s less two full passes of 0.5 s leaves 0.2 s.
  EXPECT_NEAR(source.time(), 0.2f, 1e-3f);
  source.loop = false;  // the current pass is the last
  // The third pass began at 1.0 s and ends at 1.5 s. That is 75 ticks of 0.02 s, so no spare frame
  // is allowed, just rounding.
  EXPECT_LE(RunUntilStopped(scene, source, 0.02f), 1.5f + 1e-3f);
}

TEST(AudioSource, PlayRestartsFromTheStart) {
  Scene scene;
  AudioSource& source = scene.CreateObject("sfx").AddComponent<AudioSource>();
  source.clip = ConstantClip(0.5f);
  source.Play();
  for (int i = 0; i < 15; ++i) scene.Tick(0.02f);
  EXPECT_NEAR(source.time(), 0.3f, 1e-3f);
  source.Play();
  // The place goes back at once, before any tick.
  EXPECT_EQ(source.time(), 0.0f);
  const float restartedAt = scene.time();
  const float stoppedAt = RunUntilStopped(scene, source, 0.02f);
  // A full 0.5 s must pass again; had the second Play been ignored, the source would have stopped
  // 0.2 s later. The tolerance is one frame plus rounding.
  EXPECT_NEAR(stoppedAt - restartedAt, 0.5f, 0.021f);
}

TEST(AudioSource, PauseHoldsThePlaceAndUnPauseGoesOn) {
  Scene scene;
  AudioSource& source = scene.CreateObject("music").AddComponent<AudioSource>();
  source.clip = ConstantClip(0.5f);
  source.UnPause();  // not paused: nothing happens
  EXPECT_FALSE(source.isPlaying());
  source.Play();
  for (int i = 0; i < 10; ++i) scene.Tick(0.02f);
  source.Pause();
  EXPECT_FALSE(source.isPlaying());
  EXPECT_TRUE(source.isPaused());
  // These 50 ticks make 1 s, longer than the whole clip, so a pause that leaked time would be
  // noticed.
  for (int i = 0; i < 50; ++i) scene.Tick(0.02f);  // a paused source does not advance
  EXPECT_NEAR(source.time(), 0.2f, 1e-3f);
  source.UnPause();
  EXPECT_TRUE(source.isPlaying());
  const float resumedAt = scene.time();
  // 0.2 s was played before the pause, so 0.3 s of the 0.5 s remain.
  EXPECT_NEAR(RunUntilStopped(scene, source, 0.02f) - resumedAt, 0.3f, 0.021f);
  EXPECT_FALSE(source.isPaused());
}

// Goes through the states in which Play is ignored (no clip, disabled, inactive object, template)
// and the two ways a running sound is cut off, Stop and hiding the object.
TEST(AudioSource, WhatDoesNotPlay) {
  Scene scene;
  GameObject& obj = scene.CreateObject("sfx");
  AudioSource& source = obj.AddComponent<AudioSource>();
  source.Play();  // no clip: nothing to play
  EXPECT_FALSE(source.isPlaying());

  source.clip = ConstantClip(1);
  source.enabled = false;
  source.Play();
  EXPECT_FALSE(source.isPlaying());
  source.enabled = true;

  source.Play();
  scene.Tick(0.1f);
  source.Stop();
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(source.time(), 0.0f);

  source.Play();
  obj.SetActive(false);  // hiding the object stops its sound
  EXPECT_FALSE(source.isPlaying());
  // Play on a hidden object is ignored too, so the sound cannot be started again while the object
  // is inactive.
  source.Play();
  EXPECT_FALSE(source.isPlaying());

  // A template is a pattern for copies and not a live object, so its source stays silent even with
  // a clip and enabled.
  GameObject& tpl = scene.CreateTemplate("prefab");
  AudioSource& onTemplate = tpl.AddComponent<AudioSource>();
  onTemplate.clip = ConstantClip(1);
  onTemplate.Play();
  EXPECT_FALSE(onTemplate.isPlaying());
}

TEST(AudioSource, CopyKeepsSettingsButStartsStopped) {
  Scene scene;
  GameObject& tpl = scene.CreateTemplate("unit");
  AudioSource& a = tpl.AddComponent<AudioSource>();
  a.clip = ConstantClip(1);
  a.volume = 0.25f;
  a.loop = true;
  a.spatial = true;
  a.minDistance = 3;
  a.maxDistance = 30;
  GameObject& copy = scene.Instantiate(tpl);
  AudioSource* b = copy.GetComponent<AudioSource>();
  ASSERT_NE(b, nullptr);
  // Compares the pointers: both sources share one clip, and its samples are not duplicated.
  EXPECT_EQ(b->clip, a.clip);
  EXPECT_EQ(b->volume, 0.25f);
  EXPECT_TRUE(b->loop);
  EXPECT_TRUE(b->spatial);
  EXPECT_EQ(b->minDistance, 3.0f);
  EXPECT_EQ(b->maxDistance, 30.0f);
  EXPECT_FALSE(b->isPlaying());
  b->Play();
  EXPECT_TRUE(b->isPlaying());
}

TEST(AudioSource, DestroyedWhilePlayingLeavesTheMixerClean) {
  Scene scene;
  GameObject& obj = scene.CreateObject("dying");
  AudioSource& source = obj.AddComponent<AudioSource>();
  source.clip = ConstantClip(2);
  source.Play();
  scene.Tick(0.02f);
  // No mixer was added here; the first Play made it, so it can be fetched from this point on.
  AudioMixer& mixer = *scene.GetService<AudioMixer>();
  EXPECT_EQ(mixer.playingCount(), 1u);
  scene.Destroy(obj);
  scene.Tick(0.02f);
  scene.Tick(0.02f);
  EXPECT_EQ(mixer.playingCount(), 0u);
  // playingCount follows the sources and voiceCount what Mix can render, so both must drop to zero
  // or the mixer would still hold something of the destroyed source.
  EXPECT_EQ(mixer.voiceCount(), 0u);
}

TEST(AudioMixer, MixRendersPlayingSourcesWithVolume) {
  Scene scene;
  AudioMixer& mixer = scene.AddService<AudioMixer>();
  AudioSource& a = scene.CreateObject("a").AddComponent<AudioSource>();
  AudioSource& b = scene.CreateObject("b").AddComponent<AudioSource>();
  a.clip = ConstantClip(1, 0.5f);
  b.clip = ConstantClip(1, 0.25f);
  a.volume = 0.5f;
  a.Play();
  b.Play();

  // Room for 64 stereo frames. The filler 9 shows that Mix overwrites the buffer even when it has
  // nothing to play.
  std::vector<float> buffer(2 * 64, 9.0f);
  mixer.Mix(buffer.data(), 64, 2);  // not yet published: silence
  for (float s : buffer) EXPECT_EQ(s, 0.0f);

  scene.Tick(0.02f);
  EXPECT_EQ(mixer.voiceCount(), 2u);
  mixer.Mix(buffer.data(), 64, 2);
  // Source a gives 0.5 at volume 0.5, which is 0.25, and b adds 0.25 at full volume, so both
  // channels hold 0.5.
  for (float s : buffer) EXPECT_FLOAT_EQ(s, 0.5f * 0.5f + 0.25f);

  b.Stop();
  scene.Tick(0.02f);
  mixer.Mix(buffer.data(), 64, 2);
  for (float s : buffer) EXPECT_FLOAT_EQ(s, 0.25f);

  mixer.masterVolume = 0;
  scene.Tick(0.02f);
  mixer.Mix(buffer.data(), 64, 2);
  for (float s : buffer) EXPECT_EQ(s, 0.0f);
}

TEST(AudioMixer, WorldSoundsFadeWithTheDistanceFromTheCameraTheSceneIsSeenThrough) {
  Scene scene;
  AudioMixer& mixer = scene.AddService<AudioMixer>();
  GameObject& eye = scene.CreateObject("camera");
  eye.transform.SetPosition({0, 10, 0});
  Camera& cam = eye.AddComponent<Camera>();
  GameObject& speaker = scene.CreateObject("unit");
  AudioSource& unit = speaker.AddComponent<AudioSource>();
  unit.clip = ConstantClip(10, 0.5f);
  unit.loop = true;
  unit.spatial = true;
  unit.minDistance = 10;
  unit.maxDistance = 100;
  unit.Play();
  scene.Tick(0.02f);
  EXPECT_FALSE(mixer.listener()) << "without a device nobody hears where sounds are";
  std::vector<float> buffer(32);
  mixer.Mix(buffer.data(), 32, 1);  // a device mixes from now on: where sounds are matters
  struct Case {
    float distance, gain;
  } cases[] = {
      {0, 1},                           // at the camera
      {10, 1},                          // up to minDistance: full
      {20, 0.5f},                       // then minDistance / distance
      {40, 0.25f},
      {80, 0.125f},                     // the last fifth of the range starts here
      {90, 10.0f / 90 * 0.5f},          // half way through the fade
      {100, 0},                         // silent from maxDistance
      {400, 0},
  };
  for (const Case& c : cases) {
    // The direction is normalised, so the distance from the camera at height 10 is exactly the
    // case's value. It is oblique so that all three axes count.
    speaker.transform.SetPosition(Vec3(0, 10, 0) + glm::normalize(Vec3(3, -1, 2)) * c.distance);
    scene.Tick(0.02f);
    mixer.Mix(buffer.data(), 32, 1);
    // For the case at 90 the gain is 10 / 90 * 0.5, about 0.056, so the sample is about 0.028.
    EXPECT_NEAR(buffer[0], 0.5f * c.gain, 1e-4f) << "at " << c.distance;
  }
  // A sound of the interface (not spatial) plays at its volume wherever its object is.
  unit.spatial = false;
  scene.Tick(0.02f);
  mixer.Mix(buffer.data(), 32, 1);
  EXPECT_FLOAT_EQ(buffer[0], 0.5f);
  // The camera switched over (village to war): the new one hears.
  unit.spatial = true;
  // About 200 from the first camera, twice maxDistance, but 20 below the camera made next.
  speaker.transform.SetPosition({200, 0, 0});
  GameObject& war = scene.CreateObject("warCamera");
  war.transform.SetPosition({200, 20, 0});
  Camera& warCam = war.AddComponent<Camera>();
  // Disabled at first, so the village camera is still the listener even though a second camera
  // exists.
  warCam.enabled = false;
  scene.Tick(0.02f);
  mixer.Mix(buffer.data(), 32, 1);
  EXPECT_EQ(buffer[0], 0.0f) << "200 from the village camera";
  cam.enabled = false;
  warCam.enabled = true;
  scene.Tick(0.02f);
  mixer.Mix(buffer.data(), 32, 1);
  // At 20 with minDistance 10 the gain is 10 / 20, which halves the clip's 0.5.
  EXPECT_NEAR(buffer[0], 0.5f * 0.5f, 1e-4f) << "20 below the war camera";
}

TEST(AudioMixer, OneShotEndsInTheDeviceAndLoudSumsAreClamped) {
  Scene scene;
  AudioMixer& mixer = scene.AddService<AudioMixer>();
  for (int i = 0; i < 4; ++i) {
    AudioSource& s = scene.CreateObject("s").AddComponent<AudioSource>();
    s.clip = ConstantClip(100.0f / kAudioSampleRate, 0.9f);  // 100 samples
    s.Play();
  }
  scene.Tick(0.0001f);  // publish without reaching the clips' end
  std::vector<float> buffer(200);
  mixer.Mix(buffer.data(), 200, 1);
  // Four clips of 0.9 sum to 3.6, which is clamped to 1.
  EXPECT_EQ(buffer[0], 1.0f);
  EXPECT_EQ(buffer[99], 1.0f);
  // The clip's last sample is number 99. The scene has not ticked since the publish, so Mix itself
  // must end the voice here.
  EXPECT_EQ(buffer[100], 0.0f);
}

// Publishing and mixing overlap here while sources come and go. The samples are not checked; what
// matters is that both threads get through and no source is left playing.
TEST(AudioMixer, DeviceThreadMixesWhileTheSceneSteps) {
  Scene scene;
  AudioMixer& mixer = scene.AddService<AudioMixer>();
  std::atomic<bool> done{false};
  std::atomic<int> buffers{0};
  // The lambda uses the mixer and both atomics by reference, so the thread must be joined before
  // they go out of scope.
  std::thread device([&] {
    std::vector<float> buffer(2 * 256);
    while (!done) {
      mixer.Mix(buffer.data(), 256, 2);
      ++buffers;
      std::this_thread::yield();
    }
  });
  auto clip = ConstantClip(0.05f, 0.1f);
  for (int frame = 0; frame < 300; ++frame) {
    GameObject& obj = scene.CreateObject("burst");
    AudioSource& s = obj.AddComponent<AudioSource>();
    s.clip = clip;
    s.Play();
    // Every third source is destroyed before its first tick. The others live 0.1 s, longer than
    // their 0.05 s clip, so voices end both by being cut off and by running out.
    if (frame % 3 == 0) scene.Destroy(obj);
    else scene.Destroy(obj, 0.1f);
    scene.Tick(1.0f / 60);
  }
  while (buffers < 10) std::this_thread::yield();
  done = true;
  device.join();
  // Half a second without new sources, enough for the delayed destructions of 0.1 s to fall due.
  for (int i = 0; i < 30; ++i) scene.Tick(1.0f / 60);
  EXPECT_EQ(mixer.playingCount(), 0u);
}

// ---- Deferred clips --------------------------------------------------------------------------------------

/// A deferred clip of `frames` samples whose render, counted in `renders`, gives `rendered` samples of 0.5.
std::shared_ptr<const AudioClip> DeferredClip(int64_t frames, size_t rendered, std::atomic<int>& renders) {
  // `frames` is the length promised up front and may differ from `rendered`. The counter is held
  // by reference, so it must outlive the clip; callers declare it first.
  return std::make_shared<AudioClip>("deferred", frames, [rendered, &renders] {
    ++renders;
    return std::vector<float>(rendered, 0.5f);
  });
}

TEST(AudioClip, ADeferredClipPlaysOnTimeWithoutADeviceAndIsNeverRendered) {
  std::atomic<int> renders{0};
  Scene scene;
  AudioMixer& mixer = scene.AddService<AudioMixer>();
  AudioSource& s = scene.CreateObject("music").AddComponent<AudioSource>();
  s.clip = DeferredClip(kAudioSampleRate / 2, kAudioSampleRate / 2, renders);
  // The length comes from the promised frame count, so asking for it needs no samples.
  EXPECT_FLOAT_EQ(s.clip->length(), 0.5f);
  s.Play();
  EXPECT_NEAR(RunUntilStopped(scene, s, 0.02f), 0.5f, 0.02f + 1e-4f);
  // Mix was never called, so no device is known and the samples are not needed.
  EXPECT_EQ(renders, 0);
  EXPECT_FALSE(s.clip->ready());
  EXPECT_EQ(mixer.voiceCount(), 0u);
}

TEST(AudioClip, ADeferredClipReachesTheDeviceOnceRenderedInTheBackground) {
  std::atomic<int> renders{0};
  Scene scene;
  AudioMixer& mixer = scene.AddService<AudioMixer>();
  AudioSource& s = scene.CreateObject("music").AddComponent<AudioSource>();
  // Promises 10 s but renders just 100 samples.
  s.clip = DeferredClip(10 * kAudioSampleRate, 100, renders);  // the render comes out short
  std::vector<float> buffer(64);
  mixer.Mix(buffer.data(), 64, 1);  // a device is there
  s.Play();
  scene.Tick(1.0f / 60);  // the first publish starts the render
  EXPECT_EQ(mixer.voiceCount(), 0u) << "nothing to hear before the samples exist";
  // Waits up to about 10 s of real time. The scene does not tick meanwhile, so the source keeps
  // its place.
  for (int i = 0; i < 10000 && !s.clip->ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(s.clip->ready());
  scene.Tick(1.0f / 60);
  ASSERT_EQ(mixer.voiceCount(), 1u);
  EXPECT_EQ(renders, 1);
  EXPECT_EQ(int64_t(s.clip->samples().size()), s.clip->frames()) << "padded to the length it promised";
  EXPECT_TRUE(s.isPlaying());
  // Just the first 100 samples come from the render, so the source goes back to the start before
  // the level 0.5 is checked.
  s.SetTime(0);  // the voice restarts where the source is
  // A tick of no length publishes the new place without moving past it.
  scene.Tick(0);
  mixer.Mix(buffer.data(), 64, 1);
  EXPECT_EQ(buffer[0], 0.5f);
}

TEST(AudioClip, SamplesRenderADeferredClipOnceFromAnyThread) {
  std::atomic<int> renders{0};
  const auto clip = DeferredClip(300, 500, renders);  // the render comes out long
  // The background render and the four readers compete for the same clip. Whoever comes first, the
  // render must run once and the rest must wait for its result.
  clip->RenderInBackground();
  std::vector<std::thread> readers;
  // The 500 rendered samples are cut to the promised 300.
  for (int i = 0; i < 4; ++i) readers.emplace_back([&] { EXPECT_EQ(clip->samples().size(), 300u); });
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(renders, 1);
  EXPECT_EQ(clip->Peak(), 0.5f);
}
