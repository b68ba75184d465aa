/*
 * Converts between world points and screen pixels, and builds the matrices for drawing, from the
 * owner's transform and the lens fields. Nothing is cached, so a moved camera or changed field of
 * view counts from the next call.
 */
#include "platform/core/Camera.h"

#include <cmath>

#include "platform/core/GameObject.h"

namespace hf {

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 screenSize) const {
  const Transform& t = transform();
  const Vec3 local = hf::Rotate(glm::inverse(t.rotation()), world - t.position());
  const float tanHalf = std::tan(fieldOfView * kDegToRad * 0.5f);
  const float aspect = screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f;
  const float depth = local.z;
  // Keeps the division finite for points level with the camera; the returned z is still the true
  // depth.
  const float d = std::abs(depth) > 1e-6f ? depth : 1e-6f;
  const float ndcX = local.x / (d * tanHalf * aspect);
  const float ndcY = local.y / (d * tanHalf);
  // Maps -1..1 to pixels: 0 on a 1920-wide screen gives 960.
  return {(ndcX * 0.5f + 0.5f) * screenSize.x, (ndcY * 0.5f + 0.5f) * screenSize.y, depth};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen, Vec2 screenSize) const {
  const float tanHalf = std::tan(fieldOfView * kDegToRad * 0.5f);
  const float aspect = screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f;
  const float ndcX = screenSize.x > 0 ? screen.x / screenSize.x * 2 - 1 : 0;
  const float ndcY = screenSize.y > 0 ? screen.y / screenSize.y * 2 - 1 : 0;
  const Vec3 local(ndcX * screen.z * tanHalf * aspect, ndcY * screen.z * tanHalf, screen.z);
  return transform().TransformPoint(local);
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = transform();
  const glm::mat4 rot = glm::mat4_cast(glm::inverse(t.rotation()));
  glm::mat4 m = rot;
  // Rotating (world - position) equals rotating world and adding the rotated -position, which is
  // this translation column.
  const Vec3 p = hf::Rotate(glm::inverse(t.rotation()), -t.position());
  m[3] = glm::vec4(p, 1);
  return m;
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
  // Left-handed: camera looks along +z; clip z in [-1, 1].
  const float f = 1.0f / std::tan(fieldOfView * kDegToRad * 0.5f);
  glm::mat4 m(0.0f);
  m[0][0] = f / aspect;
  m[1][1] = f;
  // With the division by w = z set up below, nearClip lands on -1 and farClip on 1.
  m[2][2] = (farClip + nearClip) / (farClip - nearClip);
  m[2][3] = 1.0f;
  m[3][2] = -2.0f * farClip * nearClip / (farClip - nearClip);
  return m;
}

}  // namespace hf
