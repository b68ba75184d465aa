// Colliders follow what game code does to their objects and components between fixed steps: the
// physics step only re-places the bodies that changed, so these check that nothing that changed is
// missed, also after other colliders came and went.
#include <gtest/gtest.h>

#include <vector>

#include "PhysicsTestScene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/TriggerVolume.h"

using namespace hf;
using namespace hf::test;

namespace {

/// The height a downward ray at (x, z) meets first, and whose collider it is (null: the ground).
struct Top {
  float y = -1;
  const GameObject* object = nullptr;
};

Top TopAt(const PhysicsTestScene& t, float x, float z) {
  Top top;
  if (auto hit = t.world.Raycast({x, 20, z}, {x, -20, z})) {
    top.y = hit->point.y;
    top.object = hit->object.get();
  }
  return top;
}

}  // namespace

TEST(ColliderSync, ChildCollidersFollowTheirParentsMovesAndTurns) {
  PhysicsTestScene t;
  t.AddGround();
  GameObject& cart = t.scene.CreateObject("cart");
  GameObject& crate = t.scene.CreateObject("crate");
  crate.transform.SetParent(&cart);
  crate.transform.localPosition = {2, 1, 0};  // two units along the cart's right
  crate.AddComponent<BoxCollider>();
  GameObject& lamp = t.scene.CreateObject("lamp");  // two levels down
  lamp.transform.SetParent(&crate);
  lamp.transform.localPosition = {0, 0, 3};
  lamp.AddComponent<CapsuleCollider>().center = {0, 0, 0};
  t.Run(0.1f);
  EXPECT_EQ(TopAt(t, 2, 0).object, &crate);
  EXPECT_EQ(TopAt(t, 2, 3).object, &lamp);

  // Only the root moves: the children's own transforms stay as they are.
  cart.transform.localPosition = {10, 0, 0};
  t.Run(0.1f);
  EXPECT_EQ(TopAt(t, 2, 0).object, nullptr);
  EXPECT_EQ(TopAt(t, 12, 0).object, &crate);
  EXPECT_NEAR(TopAt(t, 12, 0).y, 1.5f, 1e-3f);
  EXPECT_EQ(TopAt(t, 12, 3).object, &lamp);

  // A quarter turn about up carries the crate from the cart's right to its back.
  cart.transform.SetRotation(AngleAxis(90, kUp));
  t.Run(0.1f);
  const Vec3 crateAt = crate.transform.position();
  const Vec3 lampAt = lamp.transform.position();
  ASSERT_GT(glm::length(crateAt - Vec3(12, 1, 0)), 1.0f);
  EXPECT_EQ(TopAt(t, 12, 0).object, nullptr);
  EXPECT_EQ(TopAt(t, crateAt.x, crateAt.z).object, &crate);
  EXPECT_EQ(TopAt(t, lampAt.x, lampAt.z).object, &lamp);
}

TEST(ColliderSync, EditsAndMovesTakeEffectAfterOtherCollidersCameAndWent) {
  // Removing colliders and objects moves others into their places in the world's lists; every
  // remaining collider must still see its own component's edits and its own object's moves.
  PhysicsTestScene t;
  t.AddGround();
  std::vector<GameObject*> crates;
  for (int i = 0; i < 8; ++i) {
    GameObject& c = t.scene.CreateObject("crate" + std::to_string(i));
    c.transform.SetPosition({3.0f * float(i), 1, 0});
    c.AddComponent<BoxCollider>();
    if (i % 3 == 0) c.AddComponent<TriggerVolume>().halfExtents = {0.2f, 0.2f, 0.2f};  // two colliders
    crates.push_back(&c);
  }
  t.Run(0.1f);
  crates[0]->SetActive(false);  // box and trigger go, the last ones registered take their places
  t.scene.Destroy(*crates[5]);
  t.Run(0.1f);
  EXPECT_EQ(TopAt(t, 0, 0).object, nullptr);
  EXPECT_EQ(TopAt(t, 15, 0).object, nullptr);

  struct Case {
    int crate;
    float centerY;  ///< new box centre height in the crate's space
    Vec3 move;      ///< written straight into the transform's local position
  };
  const Case cases[] = {{1, 1, {0, 0, 0}}, {2, 0, {0, 0, 4}}, {3, 1, {0, 0, 0}}, {4, 2, {0, 0, -4}},
                        {6, 0, {0, 0, 0}}, {7, 1, {0, 0, 6}}};
  for (const Case& c : cases) {
    crates[size_t(c.crate)]->GetComponent<BoxCollider>()->center = {0, c.centerY, 0};
    crates[size_t(c.crate)]->transform.localPosition += c.move;
  }
  crates[6]->GetComponent<BoxCollider>()->halfExtents = {0.5f, 1.5f, 0.5f};
  t.Run(0.1f);
  for (const Case& c : cases) {
    SCOPED_TRACE("crate " + std::to_string(c.crate));
    const Vec3 at = crates[size_t(c.crate)]->transform.position();
    const Top top = TopAt(t, at.x, at.z);
    EXPECT_EQ(top.object, crates[size_t(c.crate)]);
    const float half = c.crate == 6 ? 1.5f : 0.5f;
    EXPECT_NEAR(top.y, 1 + c.centerY + half, 1e-3f);
    if (c.move != Vec3(0)) {
      EXPECT_EQ(TopAt(t, at.x - c.move.x, at.z - c.move.z).object, nullptr);
    }
  }
}
