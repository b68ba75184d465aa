// A perspective camera on a scene object: world-to-screen projection for HUD placement and drawing.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hf {

class Camera : public ComponentT<Camera> {
 public:
  float fieldOfView = 60;  ///< vertical field of view [degrees]
  float nearClip = 0.3f;   ///< [world units]
  float farClip = 1000;    ///< [world units]

  /// Screen point of `world` in pixels from the bottom-left; z is the distance in front of the camera
  /// (negative behind it).
  Vec3 WorldToScreenPoint(Vec3 world, Vec2 screenSize) const;
  /// World point at pixel (x, y) and distance z in front of the camera.
  Vec3 ScreenToWorldPoint(Vec3 screen, Vec2 screenSize) const;
  /// View matrix (world to camera, camera looking along its +z) and projection, left-handed.
  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix(float aspect) const;
};

}  // namespace hf
