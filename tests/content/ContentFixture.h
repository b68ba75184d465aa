// The game's content loaded headless, for the content checks: content/game.json (templates, sounds, the
// village, the battlefield) into one scene with one navigation mesh, its game component blocks read by
// ContentComponents.h. The navigation mesh cache goes to a data folder of this process.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "ContentComponents.h"
#include "game/director/CanvasUI.h"
#include "game/director/CapsuleWarrior.h"
#include "game/director/GameSceneBuilder.h"
#include "game/units/Arrow.h"
#include "game/units/CombatUnit.h"
#include "platform/anim/AnimationPlayer.h"
#include "platform/anim/CameraAnimator.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/ContentRegistry.h"
#include "platform/content/SceneLoader.h"
#include "platform/content/UiLayoutLoader.h"
#include "platform/core/AppPaths.h"
#include "platform/core/Camera.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavWorld.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"

namespace hf::test {

/// Where the king sits: the village's throne plaza must be walkable ground at this height.
inline constexpr Vec3 kKingPoint{32.28f, 1.77f, 74.34f};

/// A data folder for this test process (navigation mesh cache, saves).
inline std::filesystem::path TestDataDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d =
        std::filesystem::temp_directory_path() / ("hornfall-content-tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

/// A file below the source tree's content folder.
inline std::filesystem::path ContentFile(const std::string& relative) { return ContentPath(relative); }

/// The whole game world of content/game.json in one scene.
struct LoadedWorld {
  Scene scene{1};
  ContentRegistry registry;
  LoadedContent content;
  Status status;

  LoadedWorld() {
    AppPaths::SetDataDirOverride(TestDataDir());
    status = RegisterContentReaders(registry);
    if (!status) return;
    ContentLoadOptions options;
    options.registry = &registry;
    options.navCacheDir = TestDataDir();
    Result<LoadedContent> loaded = LoadScene(scene, ContentFile("game.json"), options);
    if (!loaded) {
      status = Error{loaded.error()};
      return;
    }
    content = loaded.value();
  }
};

/// Expects `point` (a unit's feet) to stand on the navigation mesh: a mesh point right under it.
inline void ExpectOnMesh(const NavMesh& mesh, const std::string& name, Vec3 point) {
  std::optional<NavPoint> near = mesh.FindNearestPoint(point, {0.3f, 1.0f, 0.3f});
  ASSERT_TRUE(near) << name << " at (" << point.x << ", " << point.y << ", " << point.z << ") is off the mesh";
  EXPECT_LT(std::hypot(near->position.x - point.x, near->position.z - point.z), 0.1f) << name;
  EXPECT_LT(std::fabs(near->position.y - point.y), 0.4f) << name << ": the mesh is at " << near->position.y;
}

/// Expects a complete walking route on the mesh from `from` to `goal`.
inline void ExpectReachable(const NavMesh& mesh, Vec3 from, const std::string& name, Vec3 goal) {
  Result<NavPath> path = mesh.FindPath(from, goal);
  ASSERT_TRUE(path.ok()) << name << ": " << path.error();
  EXPECT_TRUE(path.value().complete) << "no way leads to " << name;
}

}  // namespace hf::test
