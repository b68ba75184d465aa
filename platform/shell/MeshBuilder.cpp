/*
 * Turns boxes, prisms, ellipsoids and discs into flat-shaded triangles appended to one growing
 * mesh. Shapes break down into Triangle and Quad calls, which end in Face, where corners are
 * transformed and given one normal. The joint, transform and coarse setting act only on shapes
 * added after they are set. Corner order decides which way a face looks, so it must be kept when
 * shapes are edited.
 */
#include "platform/shell/MeshBuilder.h"

#include <algorithm>
#include <cmath>

namespace hf {

namespace {

uint8_t Byte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

Colour Shade(Colour c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
Colour Mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A convex planar polygon, wound so that (p1 - p0) x (p2 - p0) points out of the front.
void MeshBuilder::Face(const Vec3* p, int n, Colour c) {
  // Holds at most eight corners; n must be from 3 to 8, and the callers here pass 3 or 4.
  Vec3 w[8];
  for (int i = 0; i < n; ++i) w[i] = Vec3(mXf * glm::vec4(p[i], 1));
  Vec3 normal = glm::cross(w[1] - w[0], w[2] - w[0]);
  // When a box narrows to nothing at the top, two corners of a side coincide and the first three
  // span no area, so the other half of the quad supplies the normal.
  if (n > 3 && glm::dot(normal, normal) < 1e-12f) normal = glm::cross(w[2] - w[0], w[3] - w[0]);
  const float len = glm::length(normal);
  normal = len > 1e-12f ? normal / len : Vec3(0, 1, 0);
  const uint32_t base = uint32_t(mData.vertices.size());
  for (int i = 0; i < n; ++i) {
    MeshVertex v{};
    v.position[0] = w[i].x;
    v.position[1] = w[i].y;
    v.position[2] = w[i].z;
    v.normal[0] = normal.x;
    v.normal[1] = normal.y;
    v.normal[2] = normal.z;
    v.colour[0] = Byte(c.r);
    v.colour[1] = Byte(c.g);
    v.colour[2] = Byte(c.b);
    v.colour[3] = Byte(c.a);
    v.joint = mJoint;
    mData.vertices.push_back(v);
  }
  // Fans out from corner 0: a quad becomes 0-1-2 and 0-2-3, which is why the outline must be
  // convex.
  for (int i = 1; i + 1 < n; ++i) {
    mData.indices.push_back(base);
    mData.indices.push_back(base + uint32_t(i));
    mData.indices.push_back(base + uint32_t(i + 1));
  }
}

void MeshBuilder::Triangle(Vec3 a, Vec3 b, Vec3 c, Colour colour, bool twoSided) {
  const Vec3 p[3] = {a, b, c};
  Face(p, 3, colour);
  if (twoSided) {
    const Vec3 q[3] = {a, c, b};
    Face(q, 3, colour);
  }
}

void MeshBuilder::Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Colour colour, bool twoSided) {
  const Vec3 p[4] = {a, b, c, d};
  Face(p, 4, colour);
  if (twoSided) {
    const Vec3 q[4] = {a, d, c, b};
    Face(q, 4, colour);
  }
}

void MeshBuilder::Tapered(Vec3 center, Vec3 size, float topScale, Colour c) {
  // The longest side decides, before any transform: a 0.035 eye goes, a nose guard 0.12 tall
  // stays.
  if (mCoarse && std::max({size.x, size.y, size.z}) < 0.06f) return;
  const Vec3 h = size * 0.5f;
  const float tx = h.x * topScale, tz = h.z * topScale;
  const Vec3 b0 = center + Vec3(-h.x, -h.y, -h.z), b1 = center + Vec3(h.x, -h.y, -h.z);
  const Vec3 b2 = center + Vec3(h.x, -h.y, h.z), b3 = center + Vec3(-h.x, -h.y, h.z);
  const Vec3 t0 = center + Vec3(-tx, h.y, -tz), t1 = center + Vec3(tx, h.y, -tz);
  const Vec3 t2 = center + Vec3(tx, h.y, tz), t3 = center + Vec3(-tx, h.y, tz);
  // Outward winding: the cross product of the first two edges points out.
  Quad(t0, t3, t2, t1, Shade(c, 1.05f));  // top
  Quad(b0, b1, b2, b3, Shade(c, 0.8f));   // bottom
  Quad(b0, t0, t1, b1, c);                // back (-z)
  Quad(b2, t2, t3, b3, c);                // front (+z)
  Quad(b1, t1, t2, b2, Shade(c, 0.95f));  // right (+x)
  Quad(b3, t3, t0, b0, Shade(c, 0.95f));  // left (-x)
}

void MeshBuilder::Box(Vec3 center, Vec3 size, Colour c) { Tapered(center, size, 1.0f, c); }

void MeshBuilder::Cylinder(Vec3 a, Vec3 b, float ra, float rb, int sides, Colour c, bool caps) {
  sides = std::clamp(sides, 3, 32);
  // Halves the count but keeps four, or three if that was asked for: 14 gives 7, 6 gives 4, 3
  // stays 3.
  if (mCoarse) sides = std::max(std::min(sides, 4), sides / 2);
  const Vec3 axis = b - a;
  const float len = glm::length(axis);
  if (len < 1e-6f) return;
  const Vec3 dir = axis / len;
  // A helper nearly parallel to the axis would give a cross product near zero, so steep axes use x
  // instead of y.
  const Vec3 helper = std::fabs(dir.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  const Vec3 u = glm::normalize(glm::cross(helper, dir));
  const Vec3 v = glm::cross(dir, u);
  std::vector<Vec3> ring(static_cast<size_t>(sides));
  for (int i = 0; i < sides; ++i) {
    const float t = 2 * kPi * float(i) / float(sides);
    ring[size_t(i)] = std::cos(t) * u + std::sin(t) * v;
  }
  for (int i = 0; i < sides; ++i) {
    const Vec3 r0 = ring[size_t(i)], r1 = ring[size_t((i + 1) % sides)];
    const Vec3 p0 = a + r0 * ra, p1 = a + r1 * ra, q0 = b + r0 * rb, q1 = b + r1 * rb;
    if (rb <= 1e-6f) {
      Triangle(p0, p1, b, c);
    } else if (ra <= 1e-6f) {
      Triangle(a, q1, q0, c);
    } else {
      Quad(p0, p1, q1, q0, c);
    }
  }
  if (caps) {
    // The cap at a runs round the ring backwards so that it faces away from b; an end of zero
    // radius has no cap.
    if (ra > 1e-6f)
      for (int i = 1; i + 1 < sides; ++i)
        Triangle(a + ring[0] * ra, a + ring[size_t(i + 1)] * ra, a + ring[size_t(i)] * ra, Shade(c, 0.85f));
    if (rb > 1e-6f)
      for (int i = 1; i + 1 < sides; ++i)
        Triangle(b + ring[0] * rb, b + ring[size_t(i)] * rb, b + ring[size_t(i + 1)] * rb, Shade(c, 1.05f));
  }
}

void MeshBuilder::Sphere(Vec3 center, Vec3 radii, Colour c, int rings, int segments) {
  rings = std::clamp(rings, 2, 16);
  segments = std::clamp(segments, 3, 32);
  if (mCoarse) {
    rings = std::max(std::min(rings, 2), rings / 2);
    segments = std::max(std::min(segments, 4), segments / 2);
  }
  auto point = [&](int ring, int seg) {
    const float phi = kPi * float(ring) / float(rings);  // 0 at the top
    const float theta = 2 * kPi * float(seg) / float(segments);
    return center + Vec3(std::sin(phi) * std::cos(theta) * radii.x, std::cos(phi) * radii.y,
                         std::sin(phi) * std::sin(theta) * radii.z);
  };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const Vec3 a = point(r, s), b = point(r, s + 1), d = point(r + 1, s), e = point(r + 1, s + 1);
      // Corners a and b meet at the top pole, d and e at the bottom one, so those rows need one
      // triangle per segment. At least two rings keep the two cases apart.
      if (r == 0)
        Triangle(a, e, d, c);
      else if (r == rings - 1)
        Triangle(a, b, d, c);
      else
        Quad(a, b, e, d, c);
    }
}

void MeshBuilder::Disc(Vec3 center, float radius, int segments, Colour c) {
  segments = std::clamp(segments, 3, 64);
  for (int i = 0; i < segments; ++i) {
    const float t0 = 2 * kPi * float(i) / float(segments), t1 = 2 * kPi * float(i + 1) / float(segments);
    // The later angle comes first, which turns the face up toward +y.
    Triangle(center, center + Vec3(std::cos(t1), 0, std::sin(t1)) * radius,
             center + Vec3(std::cos(t0), 0, std::sin(t0)) * radius, c);
  }
}

}  // namespace hf
