// A scene with a physics world, stepped at a fixed frame time, and helpers that build small worlds.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/PhysicsWorld.h"

namespace hf::test {

inline constexpr float kFrame = 1.0f / 60.0f;  ///< fixed frame time of the tests [s]

/// Records the objects that entered its object's triggers.
struct TriggerLog : ComponentT<TriggerLog> {
  std::vector<std::string> entered;
  void OnTriggerEnter(GameObject& other) override { entered.push_back(other.name); }
};

struct PhysicsTestScene {
  Scene scene{7};
  PhysicsWorld& world = scene.AddService<PhysicsWorld>();

  /// Runs frames for `seconds` of scene time.
  void Run(float seconds) {
    const int frames = int(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) scene.Tick(kFrame);
  }

  /// A flat square of ground at `height`, `half` world units each way from the origin.
  void AddGround(float height = 0, float half = 100) {
    TriangleMesh m;
    m.vertices = {{-half, height, -half}, {half, height, -half}, {half, height, half}, {-half, height, half}};
    m.indices = {0, 1, 2, 0, 2, 3};  // counter-clockwise seen from above
    ASSERT_TRUE(world.AddStaticMesh(m).ok());
  }

  /// Flat ground for x < 0, then a ramp rising at `degrees` along +x for `length`, then a plateau.
  void AddRamp(float degrees, float length) {
    const float top = std::tan(degrees * kDegToRad) * length;
    TriangleMesh m;
    const float w = 20;
    m.vertices = {{-50, 0, -w}, {0, 0, -w}, {0, 0, w}, {-50, 0, w},                 // ground
                  {length, top, -w}, {length, top, w},                               // ramp top edge
                  {length + 50, top, -w}, {length + 50, top, w}};                    // plateau
    m.indices = {0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2, 4, 6, 7, 4, 7, 5};
    ASSERT_TRUE(world.AddStaticMesh(m).ok());
  }

  /// A unit: an object at `position` with a default character mover (radius 0.5, height 2).
  CharacterMover& AddUnit(std::string name, Vec3 position) {
    GameObject& o = scene.CreateObject(std::move(name));
    o.transform.SetPosition(position);
    return o.AddComponent<CharacterMover>();
  }
};

}  // namespace hf::test
