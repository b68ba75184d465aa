// Unit sounds: each unit plays its death cry and its sword clash on its own audio source, through the
// scene's mixer, with the clips its template in content names.
#include <gtest/gtest.h>

#include "game/GameTestContext.h"
#include "game/units/Arrow.h"
#include "game/units/UnitConstants.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SynthClips.h"

namespace hf::test {
namespace {

TEST(UnitSound, ContentTemplatesNameTheirClips) {
  GameTestOptions o;
  o.content = true;
  GameTestContext ctx(o);
  CanvasUI& d = ctx.director();
  for (const Ref<CombatUnit>* tpl : {&d.elfSpearmanPrefab, &d.undeadInfantryPrefab, &d.humanArcherPrefab}) {
    ASSERT_TRUE(*tpl);
    SCOPED_TRACE((*tpl)->gameObject().name);
    ASSERT_TRUE((*tpl)->clipDeath && (*tpl)->clipSword);
    EXPECT_EQ((*tpl)->clipDeath->name, SynthClips::kDeathCry);
    EXPECT_EQ((*tpl)->clipSword->name, SynthClips::kSwordClash);
  }
}

TEST(UnitSound, AStrikeClashesAndAFallCriesEachOnTheUnitsOwnSource) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& sword = ctx.Spawn(d.elfInfantryPrefab, EPlayerType::Friend, EWarriorType::Sword, {0, 0, 0});
  // Village roles stand still in war: the foes only take the blows.
  CombatUnit& foe = ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdSword, {0, 0, 1.5f}, 180);
  CombatUnit& other = ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdSword, {30, 0, 30});
  for (CombatUnit* u : {&sword, &foe, &other}) Pin(*u);
  ctx.Step();
  ASSERT_TRUE(sword.audioSource && foe.audioSource && other.audioSource);
  EXPECT_NE(sword.audioSource.get(), foe.audioSource.get());
  EXPECT_FALSE(sword.audioSource->isPlaying()) << "silent while the swing has not landed";

  // The strike lands (the blow is handed to the foe) and the clash sounds in that frame.
  const float energyBefore = foe.energy;
  ASSERT_TRUE(ctx.RunUntil([&] { return foe.damage > 0 || foe.energy < energyBefore; }, 5));
  EXPECT_EQ(sword.audioSource->clip, sword.clipSword);
  EXPECT_TRUE(sword.audioSource->isPlaying());
  EXPECT_LE(sword.audioSource->time(), kFrame * 1.5f);

  // Two units falling in the same frame cry together, each on its own source.
  foe.Damage(1e6f);
  other.Damage(1e6f);
  ctx.Step();
  for (const CombatUnit* u : {&foe, &other}) {
    EXPECT_EQ(u->audioSource->clip, u->clipDeath);
    EXPECT_TRUE(u->audioSource->isPlaying());
  }
  ctx.Step();
  EXPECT_GE(ctx.scene.GetService<AudioMixer>()->voiceCount(), 2u) << "both cries reach the device";
}

TEST(UnitSound, AnArchersShotSoundsWhenTheArrowLeaves) {
  GameTestContext ctx;
  ctx.Enter(true);
  CanvasUI& d = ctx.director();
  CombatUnit& archer = ctx.Spawn(d.elfArcherPrefab, EPlayerType::Friend, EWarriorType::Archer, {0, 0, 0});
  CombatUnit& foe =
      ctx.Spawn(d.undeadInfantryPrefab, EPlayerType::Enemy, EWarriorType::CrowdSword, {0, 0, kArcherReach * 0.5f}, 180);
  for (CombatUnit* u : {&archer, &foe}) Pin(*u);
  ctx.Step();
  ASSERT_TRUE(archer.audioSource);
  EXPECT_FALSE(archer.audioSource->isPlaying()) << "silent while the bow is drawn";
  auto arrows = [&ctx] {
    int n = 0;
    ctx.scene.ForEachObject([&n](GameObject& obj) { n += obj.activeInHierarchy() && obj.GetComponent<Arrow>() ? 1 : 0; });
    return n;
  };
  const int before = arrows();
  ASSERT_TRUE(ctx.RunUntil([&] { return arrows() > before; }, 5)) << "the archer never shot";
  EXPECT_EQ(archer.audioSource->clip, archer.clipSword);
  EXPECT_TRUE(archer.audioSource->isPlaying());
  EXPECT_LE(archer.audioSource->time(), kFrame * 1.5f) << "in the frame the arrow leaves";
}

}  // namespace
}  // namespace hf::test
