#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/anim/AnimationPlayer.h"
#include "platform/core/Scene.h"

using namespace hf;

namespace {

constexpr float kFrame = 1.0f / 60;

/// A unit's clips: a looping idle and run, a one-shot attack of 0.8 s and a death of 2 s.
AnimationPlayer& UnitPlayer(GameObject& obj) {
  AnimationPlayer& p = obj.AddComponent<AnimationPlayer>();
  p.AddClip({"idle", 2.0f, true});
  p.AddClip({"run", 1.0f, true});
  p.AddClip({"attackA", 0.8f, false});
  p.AddClip({"death", 2.0f, false});
  return p;
}

void Advance(Scene& scene, float seconds) {
  for (int i = 0, n = int(std::lround(seconds / kFrame)); i < n; ++i) scene.Tick(kFrame);
}

}  // namespace

TEST(AnimationPlayer, PlayRules) {
  struct Step {
    std::function<void(AnimationPlayer&)> act;  ///< what the behaviour does (may be empty)
    float advance;                              ///< then the scene runs this long [s]
    const char* playing;                        ///< the clip expected to play afterwards ("" for none)
    const char* clip;                           ///< a clip whose normalised time is checked
    float normalized;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const auto play = [](const char* name) { return [name](AnimationPlayer& p) { p.Play(name); }; };
  const Case cases[] = {
      {"the same clip continues where it is",
       {{play("run"), 0.5f, "run", "run", 0.5f}, {play("run"), 0.25f, "run", "run", 0.75f}}},
      {"another clip stops the first and starts from the beginning",
       {{play("run"), 0.5f, "run", "run", 0.5f},
        {play("attackA"), 0, "attackA", "run", 0},
        {nullptr, 0.4f, "attackA", "attackA", 0.5f},
        {play("run"), 0, "run", "attackA", 0}}},
      {"a one-shot stops at its end and holds at 1",
       {{play("attackA"), 0.4f, "attackA", "attackA", 0.5f},
        {nullptr, 0.5f, "", "attackA", 1.0f},
        {nullptr, 1.0f, "", "attackA", 1.0f}}},
      {"a finished one-shot played again starts over",
       {{play("attackA"), 1.0f, "", "attackA", 1.0f}, {play("attackA"), 0.2f, "attackA", "attackA", 0.25f}}},
      {"a loop's normalised time grows past 1",
       {{play("run"), 2.5f, "run", "run", 2.5f}, {play("run"), 0.25f, "run", "run", 2.75f}}},
      {"unknown and empty names change nothing",
       {{play("run"), 0.5f, "run", "run", 0.5f},
        {play("nope"), 0, "run", "run", 0.5f},
        {play(""), 0, "run", "nope", 0}}},
  };
  for (const Case& c : cases) {
    Scene scene;
    AnimationPlayer& p = UnitPlayer(scene.CreateObject("unit"));
    scene.Tick(0);  // starts the component
    int n = 0;
    for (const Step& s : c.steps) {
      ++n;
      if (s.act) s.act(p);
      Advance(scene, s.advance);
      for (const char* name : {"idle", "run", "attackA", "death"})
        EXPECT_EQ(p.IsPlaying(name), std::string(name) == s.playing) << c.name << ", step " << n << ", " << name;
      EXPECT_EQ(p.isPlaying(), *s.playing != 0) << c.name << ", step " << n;
      EXPECT_NEAR(p.NormalizedTime(s.clip), s.normalized, 1e-3f) << c.name << ", step " << n;
    }
  }
}

TEST(AnimationPlayer, HitMomentIsPassedOncePerSwing) {
  // A behaviour striking "after normalised time 0.5" sees the moment pass once per swing.
  Scene scene;
  AnimationPlayer& p = UnitPlayer(scene.CreateObject("unit"));
  scene.Tick(0);
  int blows = 0;
  bool dealt = false;
  for (int frame = 0; frame < 60 * 4; ++frame) {
    if (!p.IsPlaying("attackA")) {  // a new swing, as an attack step starts one
      p.Play("attackA");
      dealt = false;
    }
    if (!dealt && p.NormalizedTime("attackA") > 0.5f) {
      dealt = true;
      ++blows;
    }
    scene.Tick(kFrame);
  }
  EXPECT_EQ(blows, 5);  // 4 s of 0.8 s swings
}

TEST(AnimationPlayer, HoldsStillWhileDisabledOrInactive) {
  Scene scene;
  GameObject& obj = scene.CreateObject("unit");
  AnimationPlayer& p = UnitPlayer(obj);
  p.Play("run");
  Advance(scene, 0.5f);
  p.enabled = false;
  Advance(scene, 0.5f);
  EXPECT_NEAR(p.NormalizedTime("run"), 0.5f, 1e-3f);
  p.enabled = true;
  obj.SetActive(false);
  Advance(scene, 0.5f);
  EXPECT_NEAR(p.NormalizedTime("run"), 0.5f, 1e-3f);
  obj.SetActive(true);
  Advance(scene, 0.25f);
  EXPECT_NEAR(p.NormalizedTime("run"), 0.75f, 1e-3f);
}

TEST(AnimationPlayer, ClipsComeWithTheTemplateCopy) {
  Scene scene;
  GameObject& tpl = scene.CreateTemplate("soldierPrefab");
  UnitPlayer(tpl);
  GameObject& unit = scene.Instantiate(tpl);
  AnimationPlayer* p = unit.GetComponent<AnimationPlayer>();
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->FindClip("death"));
  EXPECT_FLOAT_EQ(p->FindClip("death")->length, 2.0f);
  EXPECT_TRUE(p->Play("death"));
  Advance(scene, 1.0f);
  EXPECT_NEAR(p->NormalizedTime("death"), 0.5f, 1e-3f);
  EXPECT_FALSE(tpl.GetComponent<AnimationPlayer>()->isPlaying());
}

TEST(AnimationPlayer, ClipSetUpIsSafe) {
  Scene scene;
  AnimationPlayer& p = scene.CreateObject("unit").AddComponent<AnimationPlayer>();
  EXPECT_FALSE(p.AddClip({"", 1.0f, false}));
  EXPECT_TRUE(p.AddClip({"zero", 0.0f, false}));  // raised to the shortest length
  EXPECT_TRUE(p.AddClip({"nan", NAN, true}));
  EXPECT_GE(p.FindClip("zero")->length, AnimationPlayer::kMinClipLength);
  EXPECT_TRUE(p.Play("zero"));
  scene.Tick(kFrame);
  EXPECT_FALSE(p.IsPlaying("zero"));
  EXPECT_EQ(p.NormalizedTime("zero"), 1.0f);
  EXPECT_TRUE(p.Play("nan"));
  scene.Tick(kFrame);
  EXPECT_TRUE(std::isfinite(p.NormalizedTime("nan")));
  // Replacing a clip keeps one of that name.
  EXPECT_TRUE(p.AddClip({"zero", 3.0f, true}));
  EXPECT_EQ(p.clips().size(), 2u);
  EXPECT_FLOAT_EQ(p.FindClip("zero")->length, 3.0f);
}

TEST(AnimationPlayer, ReplacingThePlayingClipGivesItsNewTiming) {
  Scene scene;
  AnimationPlayer& p = UnitPlayer(scene.CreateObject("unit"));
  p.Play("run");  // looping, 1 s
  Advance(scene, 0.5f);
  // The same name as a one-shot of 0.75 s: it keeps its place and now ends at 0.75 s.
  EXPECT_TRUE(p.AddClip({"run", 0.75f, false}));
  EXPECT_TRUE(p.IsPlaying("run"));
  Advance(scene, 0.5f);
  EXPECT_FALSE(p.IsPlaying("run"));
  EXPECT_EQ(p.NormalizedTime("run"), 1.0f);
  // Another clip replaced while this one is current changes nothing here.
  p.Play("attackA");
  EXPECT_TRUE(p.AddClip({"idle", 0.1f, false}));
  Advance(scene, 0.5f);
  EXPECT_TRUE(p.IsPlaying("attackA"));
  EXPECT_NEAR(p.NormalizedTime("attackA"), 0.5f / 0.8f, 1e-3f);
}

TEST(AnimationPlayer, CurrentClipAndTimeForDrawing) {
  Scene scene;
  AnimationPlayer& p = UnitPlayer(scene.CreateObject("unit"));
  EXPECT_EQ(p.current(), nullptr);
  p.Play("run");
  Advance(scene, 2.25f);
  ASSERT_TRUE(p.current());
  EXPECT_EQ(p.current()->name, "run");
  EXPECT_NEAR(p.currentTime(), 0.25f, 1e-3f);  // wrapped into the loop
  p.Stop();
  EXPECT_EQ(p.current(), nullptr);
  EXPECT_EQ(p.NormalizedTime("run"), 0);
}

TEST(AnimationPlayer, NamesAreToldApartByEveryByte) {
  // Names alike in size and first bytes, a name that begins another, and names alike but for a late byte.
  const std::vector<std::string> names = {"idle",          "fire",          "run",     "run2",
                                          "attack_left_1", "attack_left_2", "attack_l", "attack_lefT_1",
                                          std::string("ab\0c", 4), std::string("ab\0d", 4)};
  Scene scene;
  AnimationPlayer& p = scene.CreateObject("unit").AddComponent<AnimationPlayer>();
  for (const std::string& n : names) p.AddClip({n, 1.0f, true});
  scene.Tick(0);
  for (const std::string& playing : names) {
    ASSERT_TRUE(p.Play(playing));
    scene.Tick(0.25f);
    for (const std::string& asked : names) {
      const bool same = asked == playing;
      EXPECT_EQ(p.IsPlaying(asked), same) << playing << " / " << asked;
      EXPECT_FLOAT_EQ(p.NormalizedTime(asked), same ? 0.25f : 0.0f) << playing << " / " << asked;
    }
    EXPECT_EQ(p.current()->name, playing);
  }
}
