// What a scripted player decides from what he sees, whatever hands he plays with (the test context's
// pointers, or a mouse, fingers or a controller in the window): the way through the village to a place,
// and in a war how far to turn toward the nearest enemy and whether it is close.
#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "game/director/CanvasUI.h"
#include "game/units/CombatUnit.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavWorld.h"

namespace hf::test {

inline float FlatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

/// The way to `target` (the player knows the village's paths: the navigation mesh's). Held by a stone
/// or his own followers, he steps aside a moment and looks for the way again.
class VillageWay {
 public:
  VillageWay(Scene& scene, CanvasUI& d, Vec3 target) : mScene(scene), mD(d), mTarget(target) { Plan(); }

  /// The flat direction (world x, z; length 1) to walk this frame; none while the leader is gone.
  std::optional<Vec2> Next() {
    const CombatUnit* me = mD.player.get();
    if (!me) return std::nullopt;
    const Vec3 here = me->transform().position();
    while (mNext + 1 < mWay.size() && FlatDistance(here, mWay[mNext]) < 0.7f) ++mNext;
    Vec3 to = mWay[mNext] - here;
    if (mAside > 0 && --mAside == 0) Plan();
    if (mAside > 0)
      to = (mTurns % 3 == 0) ? Vec3(to.z, 0, -to.x) : (mTurns % 3 == 1) ? Vec3(-to.z, 0, to.x) : -to;
    mStill = FlatDistance(here, mLastSeen) < 0.01f ? mStill + 1 : 0;
    mLastSeen = here;
    if (mStill > 20) {
      mStill = 0;
      mAside = 25;
      ++mTurns;
    }
    const float length = std::hypot(to.x, to.z);
    if (length <= 1e-3f) return std::nullopt;
    return Vec2(to.x, to.z) / length;
  }

 private:
  void Plan() {
    mWay.clear();
    mNext = 0;
    if (const NavWorld* nav = mScene.GetService<NavWorld>(); nav && nav->mesh() && mD.player)
      if (Result<NavPath> path = nav->mesh()->FindPath(mD.player->transform().position(), mTarget); path)
        mWay = path.value().points;
    mWay.push_back(mTarget);
  }

  Scene& mScene;
  CanvasUI& mD;
  Vec3 mTarget;
  std::vector<Vec3> mWay;
  size_t mNext = 0;
  Vec3 mLastSeen{1e9f};
  int mStill = 0, mAside = 0, mTurns = -1;
};

/// Where the war's nearest enemy (or, with none about, the nearest enemy leader) stands for the player.
struct WarAim {
  float rightDegrees = 0;  ///< turn this far to face it (+ to the right)
  bool close = false;      ///< near enough to strike
};

inline std::optional<WarAim> AimAtNearestEnemy(CanvasUI& d) {
  CombatUnit* me = d.player.get();
  if (!me) return std::nullopt;
  const auto target = d.FindTargetOpponent(*me, false);
  const auto chief = target ? target : d.FindTargetOpponent(*me, true);
  if (!chief) return std::nullopt;
  const Vec3 to = chief->combatUnit->transform().position() - me->transform().position();
  const Vec3 f = me->transform().forward();
  const float left = std::atan2(f.x * to.z - f.z * to.x, f.x * to.x + f.z * to.z) * kRadToDeg;
  return WarAim{-left, chief->distance < 2.0f};
}

}  // namespace hf::test
