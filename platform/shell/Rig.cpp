#include "platform/shell/Rig.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Math.h"

namespace hf {

namespace {

// Joint angles in degrees about x (positive pitches a raised part forward and swings a hanging limb back),
// y (positive turns right) and z (positive lifts a hanging limb toward +x).
struct Pose {
  glm::vec3 rootOffset{0};
  glm::vec3 root{0};         ///< whole-body turn about the pivot below
  float rootPivotY = 0;      ///< height of the whole-body turn's pivot
  float hipsY = 0.95f;
  glm::vec3 hips{0}, torso{0}, head{0}, armL{0}, armR{0}, legL{0}, legR{0}, handR{0}, handL{0};
};

float Smooth(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x * x * (3 - 2 * x);
}
float Frac(float x) { return x - std::floor(x); }
float Wave(float t) { return std::sin(2 * kPi * t); }

glm::mat4 Rot(glm::vec3 deg) {
  const glm::quat q = glm::quat(glm::radians(glm::vec3(deg.x, deg.y, deg.z)));
  return glm::mat4_cast(q);
}
glm::mat4 Tr(float x, float y, float z) { return glm::translate(glm::mat4(1), glm::vec3(x, y, z)); }

JointMatrices Build(const Pose& p, float seconds) {
  JointMatrices m;
  const glm::mat4 root = Tr(p.rootOffset.x, p.rootOffset.y + p.rootPivotY, p.rootOffset.z) * Rot(p.root) *
                         Tr(0, -p.rootPivotY, 0);
  m[size_t(EJoint::Root)] = root;
  const glm::mat4 hips = root * Tr(0, p.hipsY, 0) * Rot(p.hips);
  m[size_t(EJoint::Hips)] = hips;
  const glm::mat4 torso = hips * Tr(0, 0.05f, 0) * Rot(p.torso);
  m[size_t(EJoint::Torso)] = torso;
  m[size_t(EJoint::Head)] = torso * Tr(0, 0.58f, 0) * Rot(p.head);
  m[size_t(EJoint::Helmet)] = m[size_t(EJoint::Head)];
  const glm::mat4 armL = torso * Tr(-0.27f, 0.5f, 0) * Rot(p.armL);
  const glm::mat4 armR = torso * Tr(0.27f, 0.5f, 0) * Rot(p.armR);
  m[size_t(EJoint::ArmL)] = armL;
  m[size_t(EJoint::ArmR)] = armR;
  m[size_t(EJoint::HandR)] = armR * Tr(0, -0.56f, 0.02f) * Rot(p.handR);
  m[size_t(EJoint::HandL)] = armL * Tr(0, -0.56f, 0.02f) * Rot(p.handL);
  m[size_t(EJoint::LegL)] = hips * Tr(-0.12f, 0, 0) * Rot(p.legL);
  m[size_t(EJoint::LegR)] = hips * Tr(0.12f, 0, 0) * Rot(p.legR);
  m[size_t(EJoint::Spin)] = Tr(0, 0.12f * std::sin(seconds * 2.2f), 0) * Rot({0, seconds * 140.0f, 0});
  return m;
}

void Idle(Pose& p, float s, float phase) {
  const float b = std::sin((s + phase) * 2.1f);
  p.torso.x = 2 + b * 1.5f;
  p.head.x = -b * 2;
  p.armL = {4 + b * 2, 0, -6};
  p.armR = {4 - b * 2, 0, 6};
  p.handR.x = -35;  // weapon held forward
  p.hipsY = 0.95f + b * 0.006f;
}

void Run(Pose& p, float t, float speed) {
  const float w = Wave(t);
  p.legL.x = -38 * w * speed;
  p.legR.x = 38 * w * speed;
  p.armL.x = 30 * w * speed;
  p.armR = {-30 * w * speed - 10, 0, 8};
  p.handR.x = -50;
  p.torso.x = 10 * speed;
  p.hipsY = 0.95f + 0.05f * std::fabs(std::cos(2 * kPi * t)) * speed;
}

}  // namespace

JointMatrices PoseFromClip(std::string_view clip, float t, float seconds, float phase) {
  Pose p;
  const float u = std::clamp(t, 0.0f, 1.0f);
  if (clip == "run") {
    Run(p, Frac(t + phase), 1.0f);
  } else if (clip == "sprint") {
    // A dash forward: a long low stride.
    Run(p, Frac(t * 2), 1.4f);
    p.torso.x = 24;
    p.rootOffset.z = 0.3f * std::sin(kPi * u);
  } else if (clip == "attackA") {
    // Overhead strike: wind up, then down through the target at the half-way mark.
    const float up = Smooth(u / 0.4f), down = Smooth((u - 0.4f) / 0.2f), back = Smooth((u - 0.7f) / 0.3f);
    p.armR.x = (-20 - 150 * up + 130 * down) * (1 - back) - 10 * back;
    p.armR.z = 10;
    p.handR.x = -60 + 30 * down;
    p.torso.x = -6 * up + 18 * down * (1 - back);
    p.torso.y = -15 * up + 25 * down * (1 - back);
    p.armL = {-25 * up, 0, -20};
    p.legL.x = -20;
    p.legR.x = 15;
  } else if (clip == "attackB") {
    // Side slash from the right across to the left.
    const float wind = Smooth(u / 0.35f), cut = Smooth((u - 0.35f) / 0.25f), rec = Smooth((u - 0.75f) / 0.25f);
    p.torso.y = (45 * wind - 100 * cut) * (1 - rec);
    p.armR = {-80 * wind * (1 - rec), 0, 40 * wind * (1 - rec)};
    p.handR = {-80, (-40 + 60 * cut) * (1 - rec), 0};
    p.armL = {-20, 0, -25};
    p.legL.x = -18;
    p.legR.x = 12;
  } else if (clip == "attackF1") {
    // The spin: arms out, a full turn with the blade held wide.
    p.root.y = 360 * Smooth(u);
    p.armR = {-10, 0, 85};
    p.armL = {0, 0, -70};
    p.handR.x = -90;
    p.rootOffset.y = 0.15f * std::sin(kPi * u);
  } else if (clip == "flip") {
    // A forward somersault about the hips.
    const float s = Smooth(u);
    p.rootPivotY = 0.9f;
    p.root.x = 360 * s;
    p.rootOffset = {0, 1.1f * std::sin(kPi * u), 0.8f * s};
    p.legL.x = p.legR.x = -70 * std::sin(kPi * u);
    p.armL.x = p.armR.x = -60 * std::sin(kPi * u);
  } else if (clip == "back") {
    // Step back: a hop away with the guard up.
    const float h = std::sin(kPi * u);
    p.rootOffset = {0, 0.25f * h, -0.5f * h};
    p.torso.x = -12 * h;
    p.legL.x = 25 * h;
    p.legR.x = -15 * h;
    p.armR = {-50, 0, 15};
    p.armL = {-40, 0, -15};
  } else if (clip == "damage") {
    const float h = std::sin(kPi * u);
    Idle(p, seconds, phase);
    p.torso.x = -22 * h;
    p.head.x = -18 * h;
    p.armL.z = -35 * h;
    p.armR.z = 35 * h;
    p.rootOffset.z = -0.15f * h;
  } else if (clip == "deathA" || clip == "deathB") {
    // Fall backward (A) or forward onto the side (B), then lie still.
    const float f = Smooth(u / 0.7f);
    const float knees = Smooth(u / 0.3f) * (1 - f);
    if (clip == "deathA") {
      p.root.x = -88 * f;
      p.armL = {-40 * f, 0, -70 * f};
      p.armR = {-40 * f, 0, 70 * f};
    } else {
      p.root = {80 * f, 0, 20 * f};
      p.armL = {-60 * f, 0, -30 * f};
      p.armR = {-70 * f, 0, 40 * f};
    }
    p.rootOffset.y = 0.1f * f - 0.4f * knees;
    p.legL.x = -30 * knees;
    p.legR.x = -20 * knees;
  } else if (clip == "sitting") {
    // Seated on the throne, hands on the armrests, breathing.
    const float b = std::sin((seconds + phase) * 1.6f);
    p.hipsY = 0.62f;
    p.legL = {-85, 0, -4};
    p.legR = {-85, 0, 4};
    p.armL = {-40, 0, -14};
    p.armR = {-40, 0, 14};
    p.handR.x = 30;
    p.torso.x = -4 + b * 1.2f;
    p.head.y = 12 * std::sin((seconds + phase) * 0.4f);
  } else if (clip == "fire") {
    // Bow drawn at the half-way mark: the bow arm out front, the string hand pulled to the chin.
    const float draw = Smooth(u / 0.5f) * (1 - Smooth((u - 0.55f) / 0.25f));
    p.torso.y = -30;
    p.armL = {-90, 30, 0};
    p.armR = {-90 + 10 * draw, -30 + 10 * draw, 0};
    p.armR.y = 20 - 10 * draw;
    p.handL = {0, 0, 0};
    p.head.y = 25;
  } else {
    Idle(p, seconds, phase);
  }
  return Build(p, seconds);
}

JointMatrices BlendPoses(const JointMatrices& a, const JointMatrices& b, float w) {
  w = std::clamp(w, 0.0f, 1.0f);
  JointMatrices out;
  for (size_t i = 0; i < a.size(); ++i) out[i] = a[i] + (b[i] - a[i]) * w;
  return out;
}

}  // namespace hf
