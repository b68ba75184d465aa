/*
 * Builds the meshes for people, coins, helmets, arrows and markers from primitives and keeps each
 * built one for reuse. Get makes a key from the description and calls Build only when that key has
 * no mesh yet; Build hands people to Person and makes the other kinds in place. A person is one
 * mesh put together by part functions that share a MeshBuilder: each part picks its joint first
 * and then gives coordinates relative to that joint. BlobShadow stands apart and builds anew at
 * each call.
 */
#include "platform/shell/ModelLibrary.h"

#include <cmath>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Log.h"
#include "platform/shell/Rig.h"

namespace hf {

namespace {

const Colour kDark{0.12f, 0.1f, 0.09f, 1};
const Colour kLeather{0.36f, 0.23f, 0.13f, 1};
const Colour kWood{0.45f, 0.30f, 0.16f, 1};
const Colour kGold{0.95f, 0.76f, 0.2f, 1};

// Clears the transform along with the joint change, so a rotation left by one part cannot carry
// over to the next.
void J(MeshBuilder& b, EJoint j) {
  b.SetJoint(int(j));
  b.ResetTransform();
}

// Holds the description by reference, so it must not outlive the ModelDesc given to Person. A
// style other than elf or undead leaves both flags false and gets the dark hair and steel cap.
struct People {
  const ModelDesc& d;
  bool elf, undead;
};

void Legs(MeshBuilder& b, const People& p, bool robe) {
  for (EJoint j : {EJoint::LegL, EJoint::LegR}) {
    J(b, j);
    const float limb = p.undead ? 0.06f : 0.085f;
    // A robe covers the upper legs, so they are left out under one. Otherwise the two leg pieces
    // overlap from -0.6 to -0.62, which leaves no gap at the knee.
    if (!robe) b.Cylinder({0, -0.02f, 0}, {0, -0.62f, 0}, limb + 0.01f, limb, 6, Shade(p.d.trim, 0.6f));
    b.Cylinder({0, -0.6f, 0}, {0, -0.84f, 0}, limb, limb * 0.9f, 6, p.undead ? p.d.skin : Shade(p.d.body, 0.55f));
    b.Box({0, -0.88f, 0.05f}, {0.15f, 0.1f, 0.26f}, p.undead ? Shade(p.d.skin, 0.7f) : kLeather);
  }
}

void Body(MeshBuilder& b, const People& p, bool robe) {
  const Colour body = p.d.body;
  J(b, EJoint::Hips);
  if (robe) {
    // A long robe from the belt to the ankles.
    b.Tapered({0, -0.45f, 0}, {0.62f, 0.9f, 0.5f}, 0.62f, body);
    b.Box({0, -0.88f, 0}, {0.64f, 0.06f, 0.52f}, p.d.trim);
  } else {
    b.Tapered({0, -0.08f, 0}, {0.42f, 0.26f, 0.28f}, 0.95f, Shade(body, 0.85f));
    // Four triangles 0.1 wide fill x from -0.2 to 0.2. They hang at z 0.145, just in front of the
    // box's face at 0.14, and are two-sided because they have no thickness.
    if (p.undead) {
      // Rags hanging from the belt.
      for (int i = 0; i < 4; ++i)
        b.Triangle({-0.2f + 0.1f * float(i), -0.2f, 0.145f}, {-0.1f + 0.1f * float(i), -0.2f, 0.145f},
                   {-0.15f + 0.1f * float(i), -0.42f, 0.145f}, Shade(body, 0.7f), true);
    }
  }
  J(b, EJoint::Torso);
  b.Tapered({0, 0.27f, 0}, {p.undead ? 0.4f : 0.46f, 0.56f, 0.28f}, 1.18f, body);
  b.Box({0, 0.03f, 0}, {0.44f, 0.07f, 0.3f}, p.undead ? Shade(p.d.trim, 1.2f) : kLeather);  // belt
  b.Box({0, 0.03f, 0.155f}, {0.08f, 0.06f, 0.02f}, p.d.metal);                              // buckle
  b.Box({0, 0.33f, 0.145f}, {0.1f, 0.42f, 0.02f}, p.d.trim);                                // tabard stripe
  b.Cylinder({0, 0.52f, 0}, {0, 0.62f, 0}, 0.06f, 0.06f, 6, p.d.skin);                     // neck
  // Arms.
  for (EJoint j : {EJoint::ArmL, EJoint::ArmR}) {
    J(b, j);
    const float side = j == EJoint::ArmL ? -1.0f : 1.0f;
    const float limb = p.undead ? 0.055f : 0.075f;
    b.Sphere({0, 0, 0}, {0.1f, 0.09f, 0.1f}, Shade(body, 0.9f), 3, 6);
    b.Cylinder({0, 0, 0}, {0, -0.3f, 0}, limb + 0.01f, limb, 6, body);
    b.Cylinder({0, -0.3f, 0}, {0, -0.5f, 0}, limb, limb * 0.85f, 6, p.undead ? p.d.skin : Shade(body, 0.8f));
    b.Sphere({0, -0.55f, 0.01f}, {0.06f, 0.07f, 0.06f}, p.d.skin, 3, 6);
    (void)side;
  }
}

void Head(MeshBuilder& b, const People& p) {
  J(b, EJoint::Head);
  const Colour skin = p.d.skin;
  if (p.undead) {
    // A skull: bone dome, dark sockets, a jaw.
    b.Sphere({0, 0.17f, 0}, {0.14f, 0.15f, 0.15f}, skin, 4, 8);
    b.Box({0, 0.06f, 0.04f}, {0.16f, 0.07f, 0.16f}, Shade(skin, 0.85f));
    // At 0.06 wide these just reach the coarse limit and stay in the far model, while the living
    // eyes below, 0.035 wide, are dropped.
    b.Box({-0.055f, 0.17f, 0.135f}, {0.06f, 0.05f, 0.03f}, Colour{0.35f, 0.05f, 0.5f, 1});
    b.Box({0.055f, 0.17f, 0.135f}, {0.06f, 0.05f, 0.03f}, Colour{0.35f, 0.05f, 0.5f, 1});
    b.Cylinder({0, 0.26f, -0.02f}, {0, 0.36f, -0.08f}, 0.13f, 0.0f, 6, p.d.trim);  // tattered hood tip
  } else {
    b.Sphere({0, 0.16f, 0}, {0.14f, 0.16f, 0.14f}, skin, 4, 8);
    b.Box({-0.05f, 0.17f, 0.13f}, {0.035f, 0.035f, 0.02f}, kDark);
    b.Box({0.05f, 0.17f, 0.13f}, {0.035f, 0.035f, 0.02f}, kDark);
    if (p.elf) {
      // Long pointed ears and fair hair.
      const Colour hair{0.93f, 0.84f, 0.5f, 1};
      b.Cylinder({-0.12f, 0.16f, 0}, {-0.27f, 0.26f, -0.03f}, 0.04f, 0.0f, 4, skin);
      b.Cylinder({0.12f, 0.16f, 0}, {0.27f, 0.26f, -0.03f}, 0.04f, 0.0f, 4, skin);
      b.Sphere({0, 0.22f, -0.03f}, {0.15f, 0.12f, 0.15f}, hair, 3, 8);
      b.Box({0, 0.08f, -0.12f}, {0.2f, 0.2f, 0.06f}, hair);
    } else {
      // Short dark hair and a steel cap.
      b.Sphere({0, 0.21f, -0.02f}, {0.15f, 0.11f, 0.15f}, Colour{0.3f, 0.2f, 0.12f, 1}, 3, 8);
      b.Cylinder({0, 0.25f, 0}, {0, 0.34f, 0}, 0.15f, 0.1f, 8, p.d.metal);
    }
  }
  // The won helmet: a gold dome with a nose guard and a red plume; readable from the war camera.
  J(b, EJoint::Helmet);
  // The Helmet joint gets its own skin-coloured head inside the dome, so it forms a complete head
  // without the pieces on the Head joint. For the undead it is the same rounded shape, not the
  // skull.
  b.Sphere({0, 0.16f, 0}, {0.14f, 0.16f, 0.14f}, skin, 4, 8);
  b.Sphere({0, 0.22f, 0}, {0.17f, 0.15f, 0.17f}, kGold, 4, 8);
  b.Box({0, 0.12f, 0.16f}, {0.035f, 0.12f, 0.03f}, kGold);
  b.Box({0, 0.16f, 0}, {0.36f, 0.03f, 0.36f}, Shade(kGold, 0.8f));
  b.Tapered({0, 0.4f, -0.03f}, {0.05f, 0.14f, 0.3f}, 0.6f, Colour{0.85f, 0.12f, 0.1f, 1});
}

void Sword(MeshBuilder& b, const People& p) {
  J(b, EJoint::HandR);
  b.Box({0, 0, 0}, {0.05f, 0.05f, 0.16f}, kLeather);
  b.Box({0, 0, 0.1f}, {0.24f, 0.04f, 0.04f}, p.d.metal);
  // Tapered narrows toward +y, here the blade's thickness: the lower face is 0.08 by 0.7 and the
  // upper 0.04 by 0.35. The length lies along z, out of the fist.
  b.Tapered({0, 0, 0.47f}, {0.08f, 0.02f, 0.7f}, 0.5f, Shade(p.d.metal, 1.15f));
}

void Shield(MeshBuilder& b, const People& p) {
  J(b, EJoint::HandL);
  // Held on the forearm, facing out to the left and a little forward.
  b.SetTransform(glm::rotate(glm::mat4(1), glm::radians(-70.0f), glm::vec3(0, 1, 0)));
  b.Box({0, 0.08f, -0.06f}, {0.5f, 0.6f, 0.05f}, p.d.metal);
  b.Box({0, 0.08f, -0.09f}, {0.42f, 0.52f, 0.03f}, p.d.body);
  b.Box({0, 0.08f, -0.11f}, {0.12f, 0.12f, 0.02f}, p.d.trim);
  b.ResetTransform();
}

void Spear(MeshBuilder& b, const People& p, float length) {
  J(b, EJoint::HandR);
  // The hand holds the shaft 0.7 from its butt. With a length of 2.6 the shaft ends at 1.9 and the
  // head covers 1.9 to 2.2, so the tip reaches past the length given.
  b.Cylinder({0, 0, -0.7f}, {0, 0, length - 0.7f}, 0.03f, 0.03f, 5, kWood);
  b.Tapered({0, 0, length - 0.55f}, {0.1f, 0.02f, 0.3f}, 0.1f, Shade(p.d.metal, 1.2f));
  b.Box({0, 0, length - 0.72f}, {0.09f, 0.09f, 0.05f}, p.d.trim);
}

void Bow(MeshBuilder& b, const People& p) {
  J(b, EJoint::HandL);
  // The bow's limbs curve forward (the hand's -y when the arm is raised), the string straight behind.
  const int n = 6;
  // Neighbouring pieces share end points on a parabola: y is 0 at z -0.6 and 0.6, and -0.18 in the
  // middle. The string joins the two ends at y 0.
  for (int i = 0; i < n; ++i) {
    const float z0 = -0.6f + 1.2f * float(i) / float(n), z1 = -0.6f + 1.2f * float(i + 1) / float(n);
    auto bulge = [](float z) { return -0.18f * (1 - (z / 0.6f) * (z / 0.6f)); };
    b.Cylinder({0, bulge(z0), z0}, {0, bulge(z1), z1}, 0.025f, 0.025f, 4, kWood, false);
  }
  b.Cylinder({0, 0.0f, -0.6f}, {0, 0.0f, 0.6f}, 0.006f, 0.006f, 3, Colour{0.9f, 0.9f, 0.85f, 1}, false);
  J(b, EJoint::Torso);
  // Quiver on the back with fletched arrows.
  b.Cylinder({0.12f, 0.05f, -0.2f}, {-0.08f, 0.55f, -0.2f}, 0.07f, 0.07f, 6, kLeather);
  for (int i = 0; i < 3; ++i)
    b.Tapered({-0.09f + 0.03f * float(i), 0.62f, -0.2f + 0.02f * float(i % 2)}, {0.03f, 0.12f, 0.03f}, 0.3f,
              p.d.trim);
}

void Cloak(MeshBuilder& b, const People& p) {
  J(b, EJoint::Torso);
  b.Tapered({0, -0.05f, -0.19f}, {0.62f, 1.15f, 0.04f}, 0.7f, Shade(p.d.trim, 0.9f));
  b.Box({-0.27f, 0.5f, 0}, {0.2f, 0.1f, 0.3f}, p.d.metal);  // shoulder plates
  b.Box({0.27f, 0.5f, 0}, {0.2f, 0.1f, 0.3f}, p.d.metal);
}

void Throne(MeshBuilder& b, const People& p) {
  J(b, EJoint::Root);
  const Colour stone{0.55f, 0.5f, 0.45f, 1};
  b.Box({0, 0.05f, -0.05f}, {1.4f, 0.1f, 1.3f}, Shade(stone, 0.8f));        // dais
  b.Box({0, 0.32f, -0.1f}, {0.9f, 0.45f, 0.7f}, p.d.trim);                  // seat block
  b.Box({0, 0.56f, -0.1f}, {0.86f, 0.04f, 0.66f}, Colour{0.6f, 0.1f, 0.12f, 1});  // cushion
  b.Box({0, 1.15f, -0.5f}, {1.0f, 1.7f, 0.14f}, p.d.trim);                  // back
  b.Box({0, 1.1f, -0.42f}, {0.7f, 1.3f, 0.04f}, Colour{0.6f, 0.1f, 0.12f, 1});
  b.Tapered({0, 2.12f, -0.5f}, {0.6f, 0.26f, 0.14f}, 0.2f, kGold);
  for (float x : {-0.5f, 0.5f}) {
    b.Box({x, 0.8f, -0.05f}, {0.12f, 0.08f, 0.75f}, p.d.trim);              // armrests
    b.Box({x, 0.55f, 0.28f}, {0.1f, 0.5f, 0.1f}, p.d.trim);
    b.Sphere({x, 1.99f, -0.5f}, {0.08f, 0.08f, 0.08f}, kGold, 3, 6);
  }
}

void Crown(MeshBuilder& b) {
  // Added to both joints because each carries a head of its own, so the crown comes with either.
  for (EJoint j : {EJoint::Head, EJoint::Helmet}) {
    J(b, j);
    b.Cylinder({0, 0.27f, 0}, {0, 0.34f, 0}, 0.15f, 0.15f, 8, kGold, false);
    for (int i = 0; i < 5; ++i) {
      const float a = 2 * kPi * float(i) / 5.0f;
      b.Cylinder({std::cos(a) * 0.14f, 0.33f, std::sin(a) * 0.14f}, {std::cos(a) * 0.14f, 0.43f, std::sin(a) * 0.14f},
                 0.03f, 0.0f, 4, kGold);
    }
  }
}

void Staff(MeshBuilder& b, const People& p) {
  J(b, EJoint::HandR);
  b.Cylinder({0, -0.5f, 0}, {0, 1.3f, 0}, 0.03f, 0.03f, 5, kWood);
  b.Sphere({0, 1.38f, 0}, {0.09f, 0.09f, 0.09f}, Colour{0.4f, 0.85f, 1.0f, 1}, 3, 6);
  b.Cylinder({0, 1.24f, 0}, {0, 1.3f, 0}, 0.06f, 0.04f, 6, p.d.metal);
}

void Banner(MeshBuilder& b, const People& p) {
  J(b, EJoint::HandR);
  b.Cylinder({0.03f, -0.6f, 0}, {0.03f, 2.1f, 0}, 0.03f, 0.03f, 5, kWood);
  b.Sphere({0.03f, 2.14f, 0}, {0.05f, 0.05f, 0.05f}, kGold, 2, 6);
  b.Box({0.03f, 2.0f, -0.3f}, {0.03f, 0.03f, 0.62f}, kWood);
  b.Quad({0.03f, 2.0f, 0.0f}, {0.03f, 2.0f, -0.6f}, {0.03f, 1.1f, -0.6f}, {0.03f, 1.25f, 0.0f}, p.d.body, true);
  // Set 0.005 off the cloth, since two surfaces in one plane would flicker against each other.
  b.Quad({0.035f, 1.8f, -0.18f}, {0.035f, 1.8f, -0.42f}, {0.035f, 1.45f, -0.42f}, {0.035f, 1.45f, -0.18f}, p.d.trim,
         true);
}

MeshData Person(const ModelDesc& d, bool far) {
  MeshBuilder b;
  b.SetCoarse(far);
  const People p{d, d.style == "elf", d.style == "undead"};
  const bool robe = d.kind == "king" || d.kind == "commander";
  Legs(b, p, robe);
  Body(b, p, robe);
  Head(b, p);
  if (d.kind == "spearman") {
    Spear(b, p, 2.6f);
    Cloak(b, p);
  } else if (d.kind == "infantry") {
    Sword(b, p);
    Shield(b, p);
  } else if (d.kind == "archer") {
    Bow(b, p);
    // Bow ends on the torso joint, so the hand has to be chosen again before the grip is added.
    J(b, EJoint::HandR);
    b.Box({0, 0, 0.05f}, {0.05f, 0.05f, 0.12f}, kLeather);
  } else if (d.kind == "king") {
    Throne(b, p);
    Crown(b);
    Staff(b, p);
    Cloak(b, p);
  } else if (d.kind == "commander") {
    Banner(b, p);
    J(b, EJoint::Head);
    b.Cylinder({0, 0.26f, 0}, {0, 0.42f, 0}, 0.2f, 0.12f, 8, p.d.trim);
  }
  return b.Take();
}

}  // namespace

bool ModelLibrary::Glows(const std::string& kind) { return kind == "coin" || kind == "helmet"; }

// Must agree with the branches in Person: a kind missing here never gets there, and one listed
// here without a branch comes out with empty hands.
bool ModelLibrary::IsPerson(const std::string& kind) {
  return kind == "spearman" || kind == "infantry" || kind == "archer" || kind == "king" || kind == "commander";
}

// Whatever changes the mesh has to show in the key, or two different models would share one cache
// slot. Scale counts to three decimals, so 1.0001 and 1 give the same key.
std::string ModelLibrary::KeyOf(const ModelDesc& d, bool far) {
  char buf[256];
  // Packs a colour as hex with two digits a channel, dropping fractions: (1, 0.5, 0) gives 255,
  // 127, 0 and so ff7f00. It expects channels from 0 to 1 and leaves alpha out, so a difference in
  // alpha alone gives no new mesh.
  auto c = [](Colour x) { return int(x.r * 255) * 65536 + int(x.g * 255) * 256 + int(x.b * 255); };
  std::snprintf(buf, sizeof buf, "|%x|%x|%x|%x|%.3f", c(d.body), c(d.trim), c(d.skin), c(d.metal), double(d.scale));
  return d.kind + "|" + d.style + buf + (far ? "|far" : "");
}

MeshData ModelLibrary::Build(const ModelDesc& d, bool far) {
  MeshData mesh;
  if (IsPerson(d.kind)) {
    mesh = Person(d, far);
  } else if (d.kind == "coin") {
    // A big gold piece leaning back 40 degrees as it turns, so its face shows to the village camera high
    // overhead as well as to the low war camera; a raised rim and a star on both faces catch the light.
    MeshBuilder b;
    b.SetJoint(int(EJoint::Spin));
    b.SetTransform(glm::rotate(glm::mat4(1), glm::radians(40.0f), glm::vec3(0, 0, 1)));
    const Colour rim{0.85f, 0.6f, 0.08f, 1}, face{1.0f, 0.84f, 0.25f, 1}, star{1.0f, 0.95f, 0.6f, 1};
    // Both discs lie across the x axis. The inner one reaches 0.075 to each side against 0.06, so
    // its faces stand clear of the rim's.
    b.Cylinder({-0.06f, 0, 0}, {0.06f, 0, 0}, 0.42f, 0.42f, 14, rim);
    b.Cylinder({-0.075f, 0, 0}, {0.075f, 0, 0}, 0.32f, 0.32f, 14, face);
    for (float side : {-1.0f, 1.0f})
      for (int i = 0; i < 5; ++i) {
        // a0 is a tip and a1 and a2 the notches 36 degrees to either side. The tip triangle and
        // the one back to the centre make a kite, and five kites fill the star. At x 0.08 it lies
        // just outside the face's 0.075.
        const float a0 = 2 * kPi * float(i) / 5.0f, a1 = a0 + 2 * kPi / 10.0f, a2 = a0 - 2 * kPi / 10.0f;
        const float x = side * 0.08f;
        b.Triangle({x, std::sin(a0) * 0.24f, std::cos(a0) * 0.24f}, {x, std::sin(a1) * 0.09f, std::cos(a1) * 0.09f},
                   {x, std::sin(a2) * 0.09f, std::cos(a2) * 0.09f}, star, true);
        b.Triangle({x, 0, 0}, {x, std::sin(a2) * 0.09f, std::cos(a2) * 0.09f}, {x, std::sin(a1) * 0.09f, std::cos(a1) * 0.09f},
                   star, true);
      }
    mesh = b.Take();
  } else if (d.kind == "helmet") {
    MeshBuilder b;
    b.SetJoint(int(EJoint::Spin));
    // Scales first, then lowers: the dome's centre at 0.22 ends at 0.22 * 2.2 - 0.35 = 0.134. The
    // pieces repeat the numbers of the worn helmet in Head, so a change to one look needs the
    // other changed too.
    b.SetTransform(glm::scale(glm::translate(glm::mat4(1), {0, -0.35f, 0}), glm::vec3(2.2f)));
    b.Sphere({0, 0.22f, 0}, {0.17f, 0.15f, 0.17f}, kGold, 4, 8);
    b.Box({0, 0.12f, 0.16f}, {0.035f, 0.12f, 0.03f}, kGold);
    b.Box({0, 0.16f, 0}, {0.36f, 0.03f, 0.36f}, Shade(kGold, 0.8f));
    b.Tapered({0, 0.4f, -0.03f}, {0.05f, 0.14f, 0.3f}, 0.6f, Colour{0.85f, 0.12f, 0.1f, 1});
    mesh = b.Take();
  } else if (d.kind == "arrow") {
    // The shaft lies along x, the head at -x (the arrow flies head first along its -x). Drawn bolder than
    // a real arrow (a pale shaft, a steel head, red fletching) so a volley reads
    // across the battlefield.
    MeshBuilder b;
    const Colour shaft{0.86f, 0.74f, 0.52f, 1}, fletch{0.95f, 0.35f, 0.25f, 1};
    b.Cylinder({0.6f, 0, 0}, {-0.45f, 0, 0}, 0.035f, 0.035f, 5, shaft);
    b.Cylinder({-0.45f, 0, 0}, {-0.68f, 0, 0}, 0.08f, 0.0f, 5, Colour{0.8f, 0.82f, 0.88f, 1});
    for (float a : {0.0f, 120.0f, 240.0f}) {
      b.SetTransform(glm::rotate(glm::mat4(1), glm::radians(a), glm::vec3(1, 0, 0)));
      b.Quad({0.62f, 0, 0}, {0.36f, 0, 0}, {0.4f, 0.13f, 0}, {0.66f, 0.13f, 0}, fletch, true);
    }
    b.ResetTransform();
    // A pale streak behind it, the blur of its last tenth of a second: a volley reads from far off.
    b.Cylinder({0.62f, 0, 0}, {3.0f, 0, 0}, 0.03f, 0.004f, 4, Colour{0.97f, 0.95f, 0.85f, 1}, false);
    mesh = b.Take();
  } else if (d.kind == "marker") {
    // A plain post in the body colour: places content or tools want seen.
    MeshBuilder b;
    b.Box({0, 0.9f, 0}, {0.5f, 1.8f, 0.5f}, d.body);
    mesh = b.Take();
  } else {
    // One flag serves all names, so only the first unknown kind is logged.
    static bool warned = false;
    if (!warned) {
      Log::Warning("models: no model named \"", d.kind, "\"; drawing a marker post");
      warned = true;
    }
    MeshBuilder b;
    b.Cylinder({0, 0, 0}, {0, 1.8f, 0}, 0.25f, 0.2f, 6, d.body);
    mesh = b.Take();
  }
  // Scales each part about its own joint's origin; distances between joints are not in the mesh.
  // Normals keep their direction under an even scale, so they need no change.
  if (d.scale != 1)
    for (MeshVertex& v : mesh.vertices)
      for (float& c : v.position) c *= d.scale;
  return mesh;
}

const MeshData& ModelLibrary::Get(const ModelDesc& desc, bool far) {
  auto& slot = mModels[KeyOf(desc, far)];
  // The map holds pointers, so a reference handed out stays good when later models are added.
  if (!slot) slot = std::make_unique<MeshData>(Build(desc, far));
  return *slot;
}

MeshData ModelLibrary::BlobShadow(bool blob) {
  MeshBuilder b;
  const int n = 16;
  for (int i = 0; i < n; ++i) {
    const float t0 = 2 * kPi * float(i) / float(n), t1 = 2 * kPi * float(i + 1) / float(n);
    const Vec3 c(0, 0, 0);
    b.Triangle(c, Vec3(std::cos(t1), 0, std::sin(t1)) * 0.55f, Vec3(std::cos(t0), 0, std::sin(t0)) * 0.55f,
               Colour{0, 0, 0, 0.55f});
  }
  // The rim vertices fade out: every vertex that is not the centre gets no alpha.
  MeshData m = blob ? b.Take() : MeshData{};
  // Centre vertices are exactly 0, so the plain comparison finds them, and alpha fades from 0.55
  // there to 0 at the rim. Without the blob there is nothing to loop over.
  for (MeshVertex& v : m.vertices)
    if (v.position[0] != 0 || v.position[2] != 0) v.colour[3] = 0;
  // A thin white ring round it, tinted with the side's colour when drawn, so armies read apart from afar.
  MeshBuilder ring;
  for (int i = 0; i < n * 2; ++i) {
    const float t0 = kPi * float(i) / float(n), t1 = kPi * float(i + 1) / float(n);
    const Vec3 a0(std::cos(t0), 0, std::sin(t0)), a1(std::cos(t1), 0, std::sin(t1));
    const Colour white{1, 1, 1, 0.7f};
    ring.Triangle(a0 * 0.52f, a1 * 0.52f, a1 * 0.62f, white);
    ring.Triangle(a0 * 0.52f, a1 * 0.62f, a0 * 0.62f, white);
  }
  const MeshData r = ring.Take();
  // Taken before the insert, because ring indices must be moved past the blob's vertices: 16
  // triangles make 48, so ring index 0 becomes 48, or stays 0 without a blob.
  const uint32_t first = uint32_t(m.vertices.size());
  m.vertices.insert(m.vertices.end(), r.vertices.begin(), r.vertices.end());
  for (uint32_t i : r.indices) m.indices.push_back(first + i);
  return m;
}

}  // namespace hf
