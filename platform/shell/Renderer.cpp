/*
 * Draws a Scene with OpenGL and keeps the GPU copies of what it draws. Init makes the programs,
 * textures and buffers and has to succeed before Draw; both need the GL context current, as does
 * the destructor. A frame runs in a fixed order: sky, static meshes brought up to date, models
 * culled and posed, all matrices uploaded in one buffer, the sun's depth map, the world, the
 * models, the shadows under people, then the HUD. The vertex shader shared by the depth and world
 * passes reads its matrices from that buffer, so the layout Draw writes and the base indices it
 * passes must agree. Poses drawn last are kept between frames so that a new clip can blend in.
 */
#include "platform/shell/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/anim/AnimationPlayer.h"
#include "platform/anim/CameraAnimator.h"
#include "platform/content/StaticGeometry.h"
#include "platform/core/Camera.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/ModelDesc.h"
#include "platform/core/Scene.h"
#include "platform/shell/GlProgram.h"
#include "platform/shell/HudRenderer.h"
#include "platform/shell/ModelLibrary.h"
#include "platform/shell/Rig.h"
#include "platform/ui/UiDrawList.h"

namespace hf {

namespace {

constexpr float kBlendSeconds = 0.1f;  ///< a new clip's pose blends in over this long
constexpr float kFarModel = 35.0f;     ///< people farther than this from the eye get the coarse model [m]
/// The direction sunlight travels: from the upper right, a little behind the cameras that look north, so
/// faces toward the camera catch some sun and shadows fall to the left where they show.
const Vec3 kSunDirection = glm::normalize(Vec3(-0.55f, -0.72f, 0.32f));
// Used as the clear colour, the sky's horizon and the distance fog alike, so far ground fades into
// the sky behind it. Changing one of these uses alone would show a seam at the horizon.
const Vec3 kFog{0.70f, 0.80f, 0.90f};
constexpr int kShadowMapSize = 1024;  ///< texels along each side of the sun's depth map
// Draw centres the map half this far ahead of the eye and reaches 0.6 of it to each side: a square
// 48 m wide, so one of the 1024 texels covers about 4.7 cm.
constexpr float kShadowRange = 40;    ///< the sun's shadows are cast within about this far of the eye [m]

const char* kWorldVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 3) in float aJoint;
uniform samplerBuffer uJoints;
uniform int uBase;
uniform int uJointsPerInstance;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColour;
out vec3 vWorld;
mat4 joint(int i) {
  return mat4(texelFetch(uJoints, i * 4), texelFetch(uJoints, i * 4 + 1), texelFetch(uJoints, i * 4 + 2),
              texelFetch(uJoints, i * 4 + 3));
}
void main() {
  mat4 m = joint((uBase + gl_InstanceID) * uJointsPerInstance + int(aJoint + 0.5));
  vec4 w = m * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = mat3(m) * aNormal;
  vColour = aColour;
  gl_Position = uViewProj * w;
}
)";

// Sunlit moves the point 5 cm along its normal and lowers the compared depth by 0.0008, so a
// surface does not shade itself; points outside the map count as lit. Full shadow still leaves a
// quarter of the sunlight. The tiny upward term keeps normalize from dividing by zero on a zero
// normal. Fog grows with the square of the distance and stops at 0.85: halfway through its range
// it is 0.5 * 0.5 * 0.85, about 0.21.
const char* kWorldFragment = R"(#version 330 core
in vec3 vNormal;
in vec4 vColour;
in vec3 vWorld;
uniform vec3 uSun;
uniform vec3 uEye;
uniform vec3 uFog;
uniform vec2 uFogRange;
uniform vec4 uTint;
uniform float uGlow;
uniform sampler2DShadow uShadowMap;
uniform mat4 uLightViewProj;
uniform int uShadows;
out vec4 oColour;
// How much sunlight reaches this point: 1 in the open, toward 0 where the sun's depth map says something
// stands between (four filtered taps, softened edges).
float Sunlit(vec3 n) {
  if (uShadows == 0) return 1.0;
  vec4 p = uLightViewProj * vec4(vWorld + n * 0.05, 1.0);
  vec3 s = p.xyz / p.w * 0.5 + 0.5;
  if (s.x <= 0.0 || s.y <= 0.0 || s.x >= 1.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
  vec2 texel = vec2(1.0 / float(textureSize(uShadowMap, 0).x));
  float lit = 0.0;
  lit += texture(uShadowMap, vec3(s.xy + vec2(-0.7, -0.7) * texel, s.z - 0.0008));
  lit += texture(uShadowMap, vec3(s.xy + vec2(0.7, -0.7) * texel, s.z - 0.0008));
  lit += texture(uShadowMap, vec3(s.xy + vec2(-0.7, 0.7) * texel, s.z - 0.0008));
  lit += texture(uShadowMap, vec3(s.xy + vec2(0.7, 0.7) * texel, s.z - 0.0008));
  return lit * 0.25;
}
void main() {
  vec4 colour = vColour * uTint;
  vec3 n = normalize(vNormal + vec3(0.0, 1e-5, 0.0));
  float sun = max(dot(n, -uSun), 0.0);
  if (sun > 0.0) sun *= mix(0.25, 1.0, Sunlit(n));
  vec3 sky = vec3(0.55, 0.62, 0.75), ground = vec3(0.32, 0.27, 0.22);
  vec3 ambient = mix(ground, sky, n.y * 0.5 + 0.5);
  vec3 light = ambient * 0.85 + vec3(1.0, 0.93, 0.8) * sun * 0.8;
  vec3 rgb = mix(colour.rgb * light, colour.rgb * (1.0 + 0.25 * sun), uGlow);
  float d = length(vWorld - uEye);
  float fog = clamp((d - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  rgb = mix(rgb, uFog, fog * fog * 0.85);
  oColour = vec4(pow(rgb, vec3(0.95)), colour.a);
}
)";

// Empty because the depth pass has no colour target and depth is written without it. It is linked
// with kWorldVertex, so shadows follow the same poses as the drawn models.
const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// Needs no vertex buffer: vertex numbers 0, 1 and 2 give the corners (-1,-1), (3,-1) and (-1,3),
// one triangle that covers the whole screen without a diagonal seam.
const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 0.9999, 1.0);
}
)";

// Takes the pixel back to a point on the far plane; that point less the eye is the view direction.
// At height 0 the colour is exactly uFog, and below the horizon it reaches the flat ground tone at
// a height of -0.25. The power of 600 draws the sun's small disc, the power of 12 the wide glow
// round it.
const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uSun;
uniform vec3 uFog;
out vec4 oColour;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uEye);
  float h = dir.y;
  vec3 zenith = vec3(0.22, 0.42, 0.78), horizon = uFog;
  vec3 rgb = mix(horizon, zenith, pow(clamp(h, 0.0, 1.0), 0.55));
  rgb = mix(rgb, vec3(0.52, 0.55, 0.5), clamp(-h * 4.0, 0.0, 1.0));
  float s = max(dot(dir, -uSun), 0.0);
  rgb += vec3(1.0, 0.85, 0.6) * (pow(s, 600.0) * 2.0 + pow(s, 12.0) * 0.18);
  oColour = vec4(rgb, 1.0);
}
)";

// Plain GL names with no destructor: a copy shares them, so one holder has to call Free. Zero
// means nothing was made.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
};

// An empty mesh still gets its GL objects but an indexCount of 0, which the static draws test
// before drawing.
GpuMesh Upload(const MeshData& m) {
  GpuMesh g;
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.vertices.size() * sizeof(MeshVertex)), m.vertices.data(), GL_STATIC_DRAW);
  // The index buffer's binding is stored in the vertex array, so the array has to be bound first,
  // and it is unbound at the end so that later buffer binds cannot change it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
               GL_STATIC_DRAW);
  VertexAttrib(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), offsetof(MeshVertex, position));
  VertexAttrib(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), offsetof(MeshVertex, normal));
  // Normalized, so bytes 0..255 reach the shader as 0..1. The joint below is passed unscaled:
  // joint 3 has to arrive as 3.0 to be used as an index.
  VertexAttrib(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), offsetof(MeshVertex, colour));
  VertexAttrib(3, 1, GL_UNSIGNED_BYTE, GL_FALSE, sizeof(MeshVertex), offsetof(MeshVertex, joint));
  glBindVertexArray(0);
  g.indexCount = GLsizei(m.indices.size());
  return g;
}

// Resets the struct, so freeing twice or freeing a mesh that was never uploaded does nothing.
// RebuildStatics relies on this for groups it has just added.
void Free(GpuMesh& g) {
  if (g.vbo) glDeleteBuffers(1, &g.vbo);
  if (g.ibo) glDeleteBuffers(1, &g.ibo);
  if (g.vao) glDeleteVertexArrays(1, &g.vao);
  g = {};
}

// A repeatable scatter value in 0..1: the same inputs give the same result, so a rebuilt world
// gets the same grass and colours. Subtracting the floor keeps the result from going negative when
// the sine is.
float Hash(float x, float z) {
  const float h = std::sin(x * 12.9898f + z * 78.233f) * 43758.5453f;
  return h - std::floor(h);
}

/// The colour of the ring under a person: his side's, from the people's look.
Colour SideColour(const std::string& style) {
  if (style == "elf") return {1.0f, 0.82f, 0.25f, 1};
  if (style == "undead") return {0.72f, 0.32f, 1.0f, 1};
  if (style == "human") return {0.3f, 0.6f, 1.0f, 1};
  return {0.9f, 0.9f, 0.9f, 1};
}

/// Smooth value noise, 0..1, varying over about one unit of its inputs.
float Patches(float x, float z) {
  // Blends the hashes of the four surrounding whole-number corners. The fractions are eased by f *
  // f * (3 - 2f), so 0.25 becomes about 0.156; the slope is zero at the corners and the lattice
  // does not show as creases.
  const float x0 = std::floor(x), z0 = std::floor(z);
  float fx = x - x0, fz = z - z0;
  fx = fx * fx * (3 - 2 * fx);
  fz = fz * fz * (3 - 2 * fz);
  const float a = Hash(x0, z0), b = Hash(x0 + 1, z0), c = Hash(x0, z0 + 1), d = Hash(x0 + 1, z0 + 1);
  return (a * (1 - fx) + b * fx) * (1 - fz) + (c * (1 - fx) + d * fx) * fz;
}

// Turns first, then moves; the matrix holds no scale.
glm::mat4 WorldMatrix(const Transform& t) {
  return glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation());
}

// ---- The static world -----------------------------------------------------------------------------------

/// Height of the drawn terrain surface at (x, z) of its object space: the plane of the grid triangle the
/// point falls in (split as AddTerrain splits the cells).
float SurfaceHeight(const StaticGeometry& g, float x, float z) {
  // Clamped just short of the last grid line so that c + 1 and r + 1 stay inside the heights: with
  // 5 columns fx ends at 3.9999 and c at 3. Points outside the grid take the edge's height. The
  // grid must be at least 2 by 2, which AddTerrain checks before anything calls this.
  const float fx = std::clamp(x / g.cellSize, 0.0f, float(g.columns - 1) - 1e-4f);
  const float fz = std::clamp(z / g.cellSize, 0.0f, float(g.rows - 1) - 1e-4f);
  const int c = int(fx), r = int(fz);
  const float u = fx - float(c), v = fz - float(r);
  const float h00 = g.HeightAt(c, r), h10 = g.HeightAt(c + 1, r), h01 = g.HeightAt(c, r + 1),
              h11 = g.HeightAt(c + 1, r + 1);
  // Even cells are split from corner 00 to 11, odd ones from 10 to 01, and the height comes from
  // the plane of the triangle hit. With h00 = 0, h10 = 1, h01 = 2, h11 = 4, u = 0.25 and v = 0.5,
  // an even cell gives 1.5 and an odd one 1.25. Smooth interpolation would give 1.375, and roads
  // and grass would float above or sink into the flat facets.
  if ((c + r) % 2 == 0)
    return v >= u ? h00 + (h11 - h01) * u + (h01 - h00) * v : h00 + (h10 - h00) * u + (h11 - h10) * v;
  return u + v <= 1 ? h00 + (h10 - h00) * u + (h01 - h00) * v
                    : h11 + (h01 - h11) * (1 - u) + (h10 - h11) * (1 - v);
}

/// Distance in x-z from `p` to the nearest path's centre line, less its half width (negative on it).
float PathDistance(const StaticGeometry& g, Vec2 p) {
  // Stays this large on a terrain with no paths, so grass then grows anywhere gentle enough.
  float best = 1e30f;
  for (const GroundPath& path : g.paths)
    for (size_t i = 0; i + 1 < path.points.size(); ++i) {
      const Vec2 a = path.points[i], ab = path.points[i + 1] - a;
      const float len2 = glm::dot(ab, ab);
      // The nearest point is held between the segment's two ends, and a segment of no length
      // counts as its start point, which avoids dividing by zero. A point 2 m from the centre line
      // of a path 3 m wide gives 0.5.
      const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
      best = std::min(best, glm::length(p - (a + ab * t)) - path.width * 0.5f);
    }
  return best;
}

/// A triangle of ground cover turned to face up, whatever order its corners come in.
void UpTriangle(MeshBuilder& b, Vec3 p, Vec3 q, Vec3 r, Colour c) {
  // Draw culls back faces, so the winding decides whether the triangle is seen from above. Corners
  // (0,0,0), (1,0,0), (0,0,1) give a cross product of y = -1 and are swapped. The test is made
  // before the builder's transform is applied.
  if (glm::cross(q - p, r - p).y < 0) std::swap(q, r);
  b.Triangle(p, q, r, c);
}

/// The roads on a terrain: a ribbon of packed earth laid on the surface, with a worn verge each side and
/// round joints at the bends.
void AddPaths(MeshBuilder& b, const StaticGeometry& g) {
  const Colour earth{0.6f, 0.48f, 0.33f, 1};
  const Colour verge = Mix(g.colour, Colour{0.55f, 0.47f, 0.3f, 1}, 0.55f);
  struct Layer {
    float extra, lift;
    Colour colour;
  };
  // The verge reaches 0.5 m further out on each side and lies 3 cm above the ground, the earth 5
  // cm. The depth test, not the order of drawing, puts the earth on top, so the lifts have to
  // differ.
  for (const Layer& layer : {Layer{0.5f, 0.03f, verge}, Layer{0.0f, 0.05f, earth}})
    for (const GroundPath& path : g.paths) {
      const float half = path.width * 0.5f + layer.extra;
      // Works in the terrain's own x-z plane, where the second coordinate is z; the transform
      // AddTerrain has set on the builder takes the result into the world.
      auto at = [&](Vec2 xz) { return Vec3(xz.x, SurfaceHeight(g, xz.x, xz.y) + layer.lift, xz.y); };
      for (size_t i = 0; i + 1 < path.points.size(); ++i) {
        const Vec2 a = path.points[i], ab = path.points[i + 1] - a;
        const float len = glm::length(ab);
        if (len <= 0) continue;
        // A quarter turn of the segment's direction, as long as half the road: a segment of (4, 0)
        // with half = 1.5 gives (0, 1.5).
        const Vec2 side = Vec2(-ab.y, ab.x) / len * half;
        // Cut into pieces no longer than about 1 m, each corner set to the ground's height, so the
        // ribbon follows the hills: 3.2 m makes 4 pieces of 0.8 m.
        const int steps = std::max(1, int(std::ceil(len)));
        for (int k = 0; k < steps; ++k) {
          const Vec2 c0 = a + ab * (float(k) / float(steps)), c1 = a + ab * (float(k + 1) / float(steps));
          UpTriangle(b, at(c0 - side), at(c0 + side), at(c1 + side), layer.colour);
          UpTriangle(b, at(c0 - side), at(c1 + side), at(c1 - side), layer.colour);
        }
      }
      // A disc at each point fills the wedge that two ribbons leave open on the outside of a bend,
      // and rounds off the road's ends.
      for (const Vec2 centre : path.points) {
        const int n = 12;
        for (int k = 0; k < n; ++k) {
          const float t0 = 2 * kPi * float(k) / float(n), t1 = 2 * kPi * float(k + 1) / float(n);
          UpTriangle(b, at(centre), at(centre + Vec2(std::cos(t0), std::sin(t0)) * half),
                     at(centre + Vec2(std::cos(t1), std::sin(t1)) * half), layer.colour);
        }
      }
    }
}

/// Tufts of grass and a few flowers scattered over the gentle ground, off the roads; a few per cell (more
/// on a coarse grid), lit as the ground is (their normals point up) so they read as grass from above.
void AddGroundCover(MeshBuilder& b, const StaticGeometry& g) {
  // Marks where the cover's vertices start, so that the loop at the end changes their normals and
  // leaves those of the terrain and roads alone.
  const size_t first = b.data().vertices.size();
  const Colour blade = Shade(Mix(g.colour, Colour{0.34f, 0.56f, 0.16f, 1}, 0.5f), 0.92f);
  const Colour flowers[] = {{0.97f, 0.95f, 0.88f, 1}, {1.0f, 0.85f, 0.2f, 1}, {0.85f, 0.35f, 0.55f, 1}};
  const float area = g.cellSize * g.cellSize;
  for (int r = 0; r + 1 < g.rows; ++r)
    for (int c = 0; c + 1 < g.columns; ++c) {
      // The rise along the cell's two edges from its first corner, added up; ground that climbs
      // more than 0.6 of a cell width gets no cover.
      const float slope =
          std::fabs(g.HeightAt(c + 1, r) - g.HeightAt(c, r)) + std::fabs(g.HeightAt(c, r + 1) - g.HeightAt(c, r));
      if (slope > 0.6f * g.cellSize) continue;
      // The hash decides the odd tuft. Cells of 1 m give 0.3 to 1.8, so none or one; cells of 2 m
      // give 1.2 to 2.7, so one or two; from about 3.2 m the limit of 3 holds.
      const int tufts = std::clamp(int(area * 0.3f + Hash(float(c) + 0.37f, float(r) + 0.71f) * 1.5f), 0, 3);
      for (int t = 0; t < tufts; ++t) {
        // Shifts the hash inputs for each tuft of a cell; without it they would all land on the
        // same spot.
        const float ft = float(t) * 7.13f;
        const float n = Hash(float(c) + ft, float(r) + 2.9f);
        const float jx = Hash(float(c) + 3.1f + ft, float(r)), jz = Hash(float(c), float(r) + 5.3f + ft);
        const float x = (float(c) + 0.05f + jx * 0.9f) * g.cellSize, z = (float(r) + 0.05f + jz * 0.9f) * g.cellSize;
        // The same 0.5 m by which AddPaths widens the verge, so grass starts where the verge ends.
        if (PathDistance(g, {x, z}) < 0.5f) continue;
        // Sunk 2 cm so that no gap shows under the root.
        const float y = SurfaceHeight(g, x, z) - 0.02f;
        // About one plant in 25 is a flower. As n is below 0.04 here, n * 75 stays below 3 and its
        // whole part picks one of the three colours.
        if (n < 0.04f) {
          // A flower: four petals round its heart, a hand above the ground.
          const Colour petal = flowers[int(n * 75) % 3];
          const Vec3 heart(x, y + 0.28f, z);
          for (int k = 0; k < 4; ++k) {
            const float a = kPi * 0.5f * float(k) + jx;
            const Vec3 out(std::cos(a) * 0.17f, 0.03f, std::sin(a) * 0.17f);
            const Vec3 across(-std::sin(a) * 0.08f, 0, std::cos(a) * 0.08f);
            UpTriangle(b, heart, heart + out + across, heart + out - across, petal);
          }
          b.Triangle({x, y, z}, {x + 0.025f, y, z}, heart, blade, true);
          continue;
        }
        // A tuft: four blades leaning out from one root.
        const Colour col = Shade(blade, 0.85f + 0.3f * n);
        const float tall = 0.3f + 0.25f * n;
        for (int k = 0; k < 4; ++k) {
          const float a = 2 * kPi * float(k) / 4.0f + jz * 3;
          const Vec3 dir(std::cos(a), 0, std::sin(a)), across(-dir.z * 0.07f, 0, dir.x * 0.07f);
          // The tip leans 0.2 m outward, which gives the blade a side that faces up for UpTriangle
          // to turn to the viewer; an upright blade would have none.
          UpTriangle(b, Vec3(x, y, z) - across, Vec3(x, y, z) + across, Vec3(x, y + tall, z) + dir * 0.2f, col);
        }
      }
    }
  // Written straight into the finished vertices, so these normals point up in the world and not in
  // the terrain's own space.
  for (size_t i = first; i < b.data().vertices.size(); ++i) {
    MeshVertex& v = b.data().vertices[i];
    v.normal[0] = 0, v.normal[1] = 1, v.normal[2] = 0;
  }
}

void AddTerrain(MeshBuilder& b, const StaticGeometry& g, const glm::mat4& world) {
  // A grid with no whole cell or too few heights gives no ground at all, roads and grass included.
  // SurfaceHeight and the loops below depend on this check.
  if (g.columns < 2 || g.rows < 2 || g.heights.size() < size_t(g.columns) * size_t(g.rows)) return;
  float lo = g.heights[0], hi = g.heights[0];
  for (float h : g.heights) lo = std::min(lo, h), hi = std::max(hi, h);
  // At least half a metre, so flat ground does not divide by zero and small bumps do not run
  // through the whole range from lush to dry.
  const float span = std::max(hi - lo, 0.5f);
  const Colour grass = g.colour;
  const Colour lush = Shade(Mix(grass, Colour{0.2f, 0.45f, 0.15f, 1}, 0.4f), 0.9f);
  const Colour dry = Mix(grass, Colour{0.72f, 0.68f, 0.42f, 1}, 0.45f);
  const Colour rock{0.5f, 0.47f, 0.43f, 1};
  const Colour dirt{0.48f, 0.38f, 0.26f, 1};
  // Static vertices are drawn with instance 0, whose joints are all identity; their place in the
  // world is baked in by the transform set next.
  b.SetJoint(0);
  b.SetTransform(world);
  auto point = [&](int c, int r) { return Vec3(float(c) * g.cellSize, g.HeightAt(c, r), float(r) * g.cellSize); };
  for (int r = 0; r + 1 < g.rows; ++r)
    for (int c = 0; c + 1 < g.columns; ++c) {
      const Vec3 p00 = point(c, r), p10 = point(c + 1, r), p01 = point(c, r + 1), p11 = point(c + 1, r + 1);
      const float avg = (p00.y + p10.y + p01.y + p11.y) * 0.25f;
      // The steepest of the four edges as rise per metre, so the rock threshold below does not
      // depend on the cell size.
      const float slope = std::max({std::fabs(p10.y - p00.y), std::fabs(p01.y - p00.y), std::fabs(p11.y - p10.y),
                                    std::fabs(p11.y - p01.y)}) / g.cellSize;
      const float n = Hash(float(c), float(r));
      const float t = (avg - lo) / span;
      // Both halves meet at plain grass when t is 0.5. On heights from 0 to 10 m a cell averaging
      // 2.5 m has t = 0.25, halfway between lush and grass.
      Colour col = t < 0.5f ? Mix(lush, grass, t * 2) : Mix(grass, dry, (t - 0.5f) * 2);
      // Meadow patches a few cells wide, lusher and drier, so flat ground does not read as one sheet.
      const float patch = Patches(float(c) / 7.0f, float(r) / 7.0f) * 0.65f + Patches(float(c) / 2.5f, float(r) / 2.5f) * 0.35f;
      // The two noises are weighted to sum to 1, so patch stays in 0..1 and the pull is at most
      // 0.45 toward lush or 0.4 toward dry.
      col = patch < 0.5f ? Mix(col, lush, (0.5f - patch) * 0.9f) : Mix(col, dry, (patch - 0.5f) * 0.8f);
      if (n > 0.97f) col = Mix(col, dirt, 0.3f);
      // Rock starts to show at a slope of 0.55 and covers the cell from 1.05; a slope of 0.8 is
      // half rock. It comes after the meadow colours so that it can cover them.
      col = Mix(col, rock, std::clamp((slope - 0.55f) * 2.0f, 0.0f, 1.0f));
      col = Shade(col, 0.97f + 0.06f * n);
      // Two triangles, the split alternating so the low-poly facets do not line up.
      if ((c + r) % 2 == 0) {
        // This choice of diagonal has to stay the same as in SurfaceHeight, or roads and grass
        // leave the drawn surface. The second triangle is a touch darker so that the facets can be
        // told apart on level ground.
        b.Triangle(p00, p01, p11, col);
        b.Triangle(p00, p11, p10, Shade(col, 0.985f));
      } else {
        b.Triangle(p00, p01, p10, col);
        b.Triangle(p10, p01, p11, Shade(col, 0.985f));
      }
    }
  // Both work in the terrain's own space, so they have to run before the transform is reset.
  AddPaths(b, g);
  AddGroundCover(b, g);
  b.ResetTransform();
}

// The look string picks the dressing, and an unknown look gives a plain box. The details are added
// in the box's own space, so they turn with it.
void AddBox(MeshBuilder& b, const StaticGeometry& g, const glm::mat4& world) {
  b.SetJoint(0);
  b.SetTransform(world);
  const std::string& look = g.look;
  if (look == "roof") {
    b.Tapered(g.center, g.size, g.size.y > 0.8f ? 0.35f : 0.85f, g.colour);
  } else if (look == "plaster" || look == "timber") {
    b.Box(g.center, g.size, g.colour);
    // Timber framing: dark corner posts and a beam under the eaves.
    const Colour beam{0.36f, 0.24f, 0.15f, 1};
    // Posts are 0.22 m thick and centred 0.08 m inside the corner, so they stand 3 cm out from the
    // walls; the beam's extra 0.06 m does the same. Faces in the same plane as the wall would
    // flicker against it.
    const Vec3 h = g.size * 0.5f;
    for (float sx : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f})
        b.Box(g.center + Vec3(sx * (h.x - 0.08f), 0, sz * (h.z - 0.08f)), {0.22f, g.size.y, 0.22f}, beam);
    b.Box(g.center + Vec3(0, h.y - 0.12f, 0), {g.size.x + 0.06f, 0.2f, g.size.z + 0.06f}, beam);
    // The door is 2 m high and stands on the box's bottom, so lower boxes get none.
    if (g.size.y > 2.2f) {
      // A door and windows on the front (+z) and back.
      for (float sz : {-1.0f, 1.0f}) {
        b.Box(g.center + Vec3(0, -h.y + 1.0f, sz * (h.z + 0.02f)), {1.0f, 2.0f, 0.06f}, beam);
        // Windows need a box wider than 3.5 m: at that width they sit 0.96 m from the middle, and
        // their inner edge at 0.61 m clears the door's edge at 0.5 m.
        for (float sx : {-1.0f, 1.0f})
          if (g.size.x > 3.5f)
            b.Box(g.center + Vec3(sx * h.x * 0.55f, -h.y + 2.0f, sz * (h.z + 0.02f)), {0.7f, 0.7f, 0.06f},
                  Colour{0.2f, 0.22f, 0.3f, 1});
      }
    }
  } else if (look == "stone" || look == "darkStone" || look == "crypt") {
    b.Box(g.center, g.size, g.colour);
    // Battlements on walls that are long and high.
    const Vec3 h = g.size * 0.5f;
    // Longer than 4 m means n below is at least 2, so the spacing does not divide by zero. A 10 m
    // wall gets int(6.25) = 6 blocks about 1.67 m apart, the first centred 4.17 m from the middle.
    if (g.size.y > 2.5f && std::max(g.size.x, g.size.z) > 4) {
      const bool alongX = g.size.x >= g.size.z;
      const float len = alongX ? g.size.x : g.size.z;
      const int n = int(len / 1.6f);
      for (int i = 0; i < n; ++i) {
        const float o = -len * 0.5f + (float(i) + 0.5f) * len / float(n);
        const Vec3 at = g.center + (alongX ? Vec3(o, h.y + 0.3f, 0) : Vec3(0, h.y + 0.3f, o));
        b.Box(at, alongX ? Vec3(0.8f, 0.6f, g.size.z) : Vec3(g.size.x, 0.6f, 0.8f), Shade(g.colour, 0.92f));
      }
    }
  } else {
    b.Box(g.center, g.size, g.colour);
  }
  b.ResetTransform();
}

// The seed is a hash of the piece's position, so neighbours differ in shape and shade but come out
// the same on each rebuild. The height is taken as the full height, with the centre halfway up.
void AddCapsule(MeshBuilder& b, const StaticGeometry& g, const glm::mat4& world, float seed) {
  b.SetJoint(0);
  b.SetTransform(world);
  const Vec3 base = g.center - Vec3(0, g.height * 0.5f, 0), top = g.center + Vec3(0, g.height * 0.5f, 0);
  if (g.look == "leaves") {
    // A low-poly crown: two stacked lumps in two greens.
    const Colour dark = Shade(g.colour, 0.85f + 0.1f * seed);
    b.Sphere(g.center, Vec3(g.radius, g.height * 0.5f, g.radius) * 1.05f, dark, 3, 7);
    b.Sphere(g.center + Vec3(0.15f * g.radius, g.height * 0.28f, -0.1f * g.radius),
             Vec3(g.radius * 0.7f, g.height * 0.32f, g.radius * 0.7f), Shade(g.colour, 1.1f), 3, 6);
  } else if (g.look == "trunk") {
    b.Cylinder(base, top, g.radius * 1.15f, g.radius * 0.75f, 6, g.colour, false);
  } else if (g.look == "rock") {
    b.Sphere(g.center - Vec3(0, g.height * 0.1f, 0), Vec3(g.radius * (1.1f + 0.2f * seed), g.height * 0.5f,
                                                          g.radius * (1.25f - 0.2f * seed)),
             g.colour, 3, 5);
  } else if (g.look == "stone") {
    // Stonework told apart by its build: a squat one is a well (a rim round dark water), a stout tall one
    // a pillar (base, shaft, capital), a slender one a standing stone leaning a little, a thin one a pole.
    const float r = g.radius, h = g.height, slender = h / std::max(r, 1e-3f);
    // The order of the tests matters, since a thin pole has to be caught before the radius is
    // looked at. Radius 1 and height 2 give 2, a well; 0.1 and 3 give 30, a pole; 0.6 and 4 give
    // about 6.7, a pillar; 0.3 and 2.4 give 8, a standing stone.
    if (slender < 3) {
      b.Cylinder(base, top, r, r * 0.95f, 12, g.colour, false);
      b.Cylinder(top - Vec3(0, 0.05f, 0), top, r, r * 0.78f, 12, Shade(g.colour, 1.1f), false);
      b.Disc(top - Vec3(0, 0.35f, 0), r * 0.8f, 12, Colour{0.12f, 0.2f, 0.28f, 1});
      for (float side : {-1.0f, 1.0f})
        b.Box(top + Vec3(side * r * 0.85f, 0.6f, 0), {0.15f, 1.2f, 0.15f}, Colour{0.42f, 0.3f, 0.18f, 1});
      b.Tapered(top + Vec3(0, 1.35f, 0), {r * 2.2f, 0.3f, r * 1.4f}, 0.2f, Colour{0.5f, 0.28f, 0.2f, 1});
    } else if (slender > 12) {
      b.Cylinder(base, top, r, r * 0.8f, 6, g.colour);
    } else if (r >= 0.55f) {
      b.Box(base + Vec3(0, 0.2f, 0), {r * 2.6f, 0.4f, r * 2.6f}, Shade(g.colour, 0.9f));
      // The shaft starts on the 0.4 m base and ends under the 0.35 m capital, so the three
      // together fill the piece's full height.
      b.Cylinder(base + Vec3(0, 0.4f, 0), top - Vec3(0, 0.35f, 0), r, r * 0.88f, 10, g.colour, false);
      b.Box(top - Vec3(0, 0.175f, 0), {r * 2.4f, 0.35f, r * 2.4f}, Shade(g.colour, 1.08f));
    } else {
      // The top moves by at most 0.15 of the radius in x and 0.1 in z, and a seed of 0.5 stands
      // straight.
      const Vec3 lean((seed - 0.5f) * 0.3f * r, 0, (0.5f - seed) * 0.2f * r);
      b.Cylinder(base, top + lean, r * 1.1f, r * 0.7f, 6, Shade(g.colour, 0.95f + 0.1f * seed));
    }
  } else {
    b.Cylinder(base, top, g.radius, g.radius, 10, g.colour);
  }
  b.ResetTransform();
}

/// A merged mesh of static pieces.
struct StaticMesh {
  GpuMesh mesh;
  int64_t triangles = 0;
};

/// The static world under one root object (a village, a battlefield): its ground (terrain, roads, grass)
/// and its solids (buildings, walls, trees, rocks), each merged into one mesh. Only the solids cast the
/// sun's shadows: the ground is most of the depth map's pixels and throws almost none.
struct StaticGroup {
  // Held as an id and looked up each time it is drawn, so a root that has been destroyed or hidden
  // is skipped.
  ObjectId root;
  StaticMesh ground, solid;
  size_t pieces = 0;
};

// What the renderer remembers of one object between frames for its clip changes. An empty clip
// means it has not been drawn with one yet.
struct BlendState {
  std::string clip;
  JointMatrices from{};  ///< the pose the blend starts from
  JointMatrices last{};  ///< the pose drawn last
  float since = -1;      ///< scene time the current clip took over; -1: no blend
  bool used = false;
};

// Borrows pointers from the scene for the length of one Draw.
struct Instance {
  const GameObject* obj;
  const ModelDesc* desc;
  bool far;  ///< drawn with the coarse model
};

/// The uniforms of the world's vertex shader, which the world and the depth programs share.
struct SkinUniforms {
  GLint joints = -1, base = -1, perInstance = -1, viewProj = -1;
};

// Asked for per program: the same source linked twice may give different locations. A uniform the
// linker dropped gives -1, which glUniform calls ignore.
SkinUniforms FindSkinUniforms(GLuint program) {
  return {glGetUniformLocation(program, "uJoints"), glGetUniformLocation(program, "uBase"),
          glGetUniformLocation(program, "uJointsPerInstance"), glGetUniformLocation(program, "uViewProj")};
}

}  // namespace

struct Renderer::Impl {
  GLuint world = 0, sky = 0;
  SkinUniforms wSkin;
  GLint wSun = -1, wEye = -1, wFog = -1, wFogRange = -1;
  GLint wTint = -1, wGlow = -1, wShadowMap = -1, wLightViewProj = -1, wShadows = -1;
  GLuint depth = 0;  ///< the sun's depth pass: the world's vertex shader, no colour
  SkinUniforms dSkin;
  GLuint shadowFbo = 0, shadowTexture = 0;
  bool shadows = false;  ///< the depth map could be made
  GLint sInvViewProj = -1, sEye = -1, sSun = -1, sFog = -1;
  GLuint skyVao = 0;
  GLuint jointBuffer = 0, jointTexture = 0;
  HudRenderer hud;
  ModelLibrary library;
  // Batches in Draw keep pointers to these meshes while more are added. That works because an
  // unordered_map does not move its elements when it grows; a flat container would break it.
  std::unordered_map<std::string, GpuMesh> models;
  GpuMesh shadow, ring;  ///< under people: blob shadow and side ring; the ring alone where the sun casts
  std::vector<StaticGroup> statics;
  // An equal count is taken to mean that nothing changed, which rests on static pieces staying as
  // they were once built.
  std::unordered_map<ObjectId, size_t> staticSeen;  ///< static pieces counted per root when last built
  std::unordered_map<ObjectId, BlendState> blends;
  // The order is fixed: one block of kJointCount identities for the static world, a block of the
  // same size per model instance, then a single matrix per shadowed person.
  std::vector<glm::vec4> joints;  ///< joint matrices of this frame, four texels each
  std::string overlay;

  // The meshes have to be freed by hand here, as GpuMesh does not do it. After a failed Init the
  // names not yet made are still zero and are passed over.
  ~Impl() {
    for (auto& [k, m] : models) Free(m);
    Free(shadow);
    Free(ring);
    if (shadowTexture) glDeleteTextures(1, &shadowTexture);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (depth) glDeleteProgram(depth);
    for (StaticGroup& g : statics) Free(g.ground.mesh), Free(g.solid.mesh);
    if (jointTexture) glDeleteTextures(1, &jointTexture);
    if (jointBuffer) glDeleteBuffers(1, &jointBuffer);
    if (skyVao) glDeleteVertexArrays(1, &skyVao);
    if (world) glDeleteProgram(world);
    if (sky) glDeleteProgram(sky);
  }

  // glm stores columns, and the vertex shader rebuilds the matrix from four columns in the same
  // order.
  void PushMatrix(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c) joints.push_back(m[c]);
  }

  /// The uploaded mesh for `key` (ModelLibrary::KeyOf(desc, far)), built on first use.
  const GpuMesh& Model(const std::string& key, const ModelDesc& desc, bool far) {
    auto it = models.find(key);
    if (it == models.end()) it = models.emplace(key, Upload(library.Get(desc, far))).first;
    return it->second;
  }

  // Bakes each piece's world matrix into the merged vertices. Runs on each frame that has a
  // camera, but only roots whose number of pieces changed cost a rebuild.
  void RebuildStatics(const Scene& scene) {
    // Count the static pieces per root; a root whose count changed is built again.
    std::unordered_map<ObjectId, std::vector<const StaticGeometry*>> byRoot;
    // Hidden objects are counted too, unlike in Draw's model pass: hiding a village must not
    // change its count and force a rebuild. Whether a root is shown is tested when it is drawn.
    scene.ForEachObject([&](GameObject& obj) {
      if (obj.isTemplate()) return;
      const StaticGeometry* g = obj.GetComponent<StaticGeometry>();
      if (!g) return;
      const GameObject* root = &obj;
      while (root->transform.parent()) root = root->transform.parent();
      byRoot[root->id()].push_back(g);
    });
    for (auto& [root, pieces] : byRoot) {
      auto seen = staticSeen.find(root);
      if (seen != staticSeen.end() && seen->second == pieces.size()) continue;
      staticSeen[root] = pieces.size();
      MeshBuilder ground, solid;
      for (const StaticGeometry* g : pieces) {
        const glm::mat4 m = WorldMatrix(g->transform());
        const Vec3 p = g->transform().position();
        switch (g->shape) {
          case EStaticShape::Terrain: AddTerrain(ground, *g, m); break;
          case EStaticShape::Box: AddBox(solid, *g, m); break;
          case EStaticShape::Capsule: AddCapsule(solid, *g, m, Hash(p.x, p.z)); break;
        }
      }
      auto group = std::find_if(statics.begin(), statics.end(), [&](const StaticGroup& s) { return s.root == root; });
      if (group == statics.end()) group = statics.insert(statics.end(), StaticGroup{root, {}, {}, 0});
      for (auto [builder, out] : {std::pair{&ground, &group->ground}, std::pair{&solid, &group->solid}}) {
        Free(out->mesh);
        const MeshData data = builder->Take();
        out->mesh = Upload(data);
        out->triangles = int64_t(data.triangleCount());
      }
      group->pieces = pieces.size();
    }
    // Roots that are gone.
    std::erase_if(statics, [&](StaticGroup& s) {
      if (byRoot.count(s.root)) return false;
      Free(s.ground.mesh);
      Free(s.solid.mesh);
      staticSeen.erase(s.root);
      return true;
    });
  }
};

Renderer::Renderer() : mImpl(std::make_unique<Impl>()) {}
// Defined here because the unique_ptr has to see the whole of Impl to delete it.
Renderer::~Renderer() = default;

// Blocks until the GPU has carried out all commands given so far.
void Renderer::Finish() { glFinish(); }

Vec3 Renderer::SunDirection() { return kSunDirection; }

// Lasts for one Draw, which clears it at the end, so lasting text has to be set again each frame.
void Renderer::SetOverlay(std::string_view text) { mImpl->overlay = std::string(text); }

// A camera whose animation is still running wins over the others, and among several of those the
// last one found. Once its animation has ended it counts as an ordinary camera, of which the first
// found is taken. Null if there is none; Draw then shows the clear colour and the HUD.
const Camera* Renderer::ViewCamera(const Scene& scene) {
  const Camera* intro = nullptr;
  const Camera* any = nullptr;
  scene.ForEachObject([&](GameObject& obj) {
    if (obj.isTemplate() || !obj.activeInHierarchy()) return;
    const Camera* cam = obj.GetComponent<Camera>();
    if (!cam || !cam->enabled) return;
    if (const CameraAnimator* a = obj.GetComponent<CameraAnimator>(); a && a->enabled && a->NormalizedTime() < 1)
      intro = cam;
    else if (!any)
      any = cam;
  });
  return intro ? intro : any;
}

// Stops at the first program that fails to link and returns its error; what was made by then is
// freed with Impl. A missing depth map is not an error: m.shadows stays false, the depth pass is
// skipped and all people get blob shadows.
Status Renderer::Init() {
  Impl& m = *mImpl;
  auto world = LinkProgram("world", kWorldVertex, kWorldFragment);
  if (!world) return Error{world.error()};
  m.world = world.value();
  auto sky = LinkProgram("sky", kSkyVertex, kSkyFragment);
  if (!sky) return Error{sky.error()};
  m.sky = sky.value();
  m.wSkin = FindSkinUniforms(m.world);
  m.wSun = glGetUniformLocation(m.world, "uSun");
  m.wEye = glGetUniformLocation(m.world, "uEye");
  m.wFog = glGetUniformLocation(m.world, "uFog");
  m.wFogRange = glGetUniformLocation(m.world, "uFogRange");
  m.wTint = glGetUniformLocation(m.world, "uTint");
  m.wGlow = glGetUniformLocation(m.world, "uGlow");
  m.wShadowMap = glGetUniformLocation(m.world, "uShadowMap");
  m.wLightViewProj = glGetUniformLocation(m.world, "uLightViewProj");
  m.wShadows = glGetUniformLocation(m.world, "uShadows");
  auto depth = LinkProgram("depth", kWorldVertex, kDepthFragment);
  if (!depth) return Error{depth.error()};
  m.depth = depth.value();
  m.dSkin = FindSkinUniforms(m.depth);
  glGenTextures(1, &m.shadowTexture);
  glBindTexture(GL_TEXTURE_2D, m.shadowTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  // Together with the compare mode below, linear filtering blends the results of four depth tests,
  // not the depths themselves, so one lookup already gives a soft value between 0 and 1.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &m.shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, m.shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m.shadowTexture, 0);
  // A framebuffer with no colour attachment has to name no colour buffer to draw or read, or it
  // may not count as complete.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  m.shadows = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDrawBuffer(GL_BACK);
  glReadBuffer(GL_BACK);
  if (!m.shadows) Log::Warning("renderer: no depth map for the sun's shadows; people keep blob shadows only");
  m.sInvViewProj = glGetUniformLocation(m.sky, "uInvViewProj");
  m.sEye = glGetUniformLocation(m.sky, "uEye");
  m.sSun = glGetUniformLocation(m.sky, "uSun");
  m.sFog = glGetUniformLocation(m.sky, "uFog");
  // The core profile refuses to draw without a vertex array bound, even though the sky reads no
  // attributes.
  glGenVertexArrays(1, &m.skyVao);
  glGenBuffers(1, &m.jointBuffer);
  glGenTextures(1, &m.jointTexture);
  m.shadow = Upload(ModelLibrary::BlobShadow(true));
  m.ring = Upload(ModelLibrary::BlobShadow(false));
  return m.hud.Init();
}

RenderStats Renderer::Draw(const Scene& scene, glm::ivec2 pixels) {
  Impl& m = *mImpl;
  RenderStats stats;
  glViewport(0, 0, pixels.x, pixels.y);
  glClearColor(kFog.x, kFog.y, kFog.z, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const Camera* cam = ViewCamera(scene);
  // A window of zero height would divide by zero in the aspect ratio.
  if (cam && pixels.x > 0 && pixels.y > 0) {
    m.RebuildStatics(scene);
    const float aspect = float(pixels.x) / float(pixels.y);
    const glm::mat4 viewProj = cam->ProjectionMatrix(aspect) * cam->ViewMatrix();
    const Vec3 eye = cam->transform().position();
    const float now = scene.time();

    // Sky.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(m.sky);
    const glm::mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(m.sInvViewProj, 1, GL_FALSE, &inv[0][0]);
    glUniform3fv(m.sEye, 1, &eye[0]);
    glUniform3fv(m.sSun, 1, &kSunDirection[0]);
    glUniform3fv(m.sFog, 1, &kFog[0]);
    glBindVertexArray(m.skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    stats.triangles += 1;

    // The sun's view for its depth map: a square round the ground ahead of the eye, its centre held to
    // whole texels so shadow edges do not crawl as the camera moves.
    glm::mat4 lightViewProj(1);
    {
      const Vec3 forward = cam->transform().rotation() * Vec3(0, 0, 1);
      const Vec3 centre = eye + forward * (kShadowRange * 0.5f);
      const float radius = kShadowRange * 0.6f;
      // The sun's eye stands 200 m back along the light with a depth range of 1 to 400 m, so the
      // ground looked at lies in the middle and tall things on either side still fit. The fixed up
      // vector works because the sun is not straight overhead.
      const glm::mat4 lightView = glm::lookAt(centre - kSunDirection * 200.0f, centre, glm::vec3(0, 1, 0));
      glm::mat4 lightProj = glm::ortho(-radius, radius, -radius, radius, 1.0f, 400.0f);
      const glm::vec4 c = lightProj * lightView * glm::vec4(centre, 1);
      const float texel = 2.0f / float(kShadowMapSize);
      lightProj = glm::translate(glm::mat4(1), glm::vec3(std::round(c.x / texel) * texel - c.x,
                                                         std::round(c.y / texel) * texel - c.y, 0)) * lightProj;
      lightViewProj = lightProj * lightView;
    }
    // The projection is orthographic, so w is 1 and no division is needed. The limit of 0.95 is
    // 22.8 m from the map's centre; people nearer its edge than that keep the blob, since their
    // shadow could be cut off there.
    auto sunCasts = [&](Vec3 p) {
      const glm::vec4 s = lightViewProj * glm::vec4(p, 1);
      return m.shadows && std::fabs(s.x) < 0.95f && std::fabs(s.y) < 0.95f;
    };

    // Frustum planes for culling models (Gribb-Hartmann from the clip matrix).
    glm::vec4 planes[6];
    // glm indexes columns, so the transpose makes t[i] a row of the clip matrix.
    const glm::mat4 t = glm::transpose(viewProj);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    // With normals of length 1 the plane value is a distance in metres and can be compared with a
    // sphere's radius below.
    for (glm::vec4& p : planes) p /= glm::length(Vec3(p));
    auto visible = [&](Vec3 c, float r) {
      for (const glm::vec4& p : planes)
        if (glm::dot(Vec3(p), c) + p.w < -r) return false;
      return true;
    };

    // Collect the models, grouped by mesh.
    std::unordered_map<std::string, std::vector<Instance>> groups;
    struct Shadowed {
      const GameObject* obj;
      Colour side;
      bool sunCasts;  ///< near enough for the sun's depth map: the ring alone, no blob
    };
    std::vector<Shadowed> shadowed;
    scene.ForEachObject([&](GameObject& obj) {
      if (obj.isTemplate() || !obj.activeInHierarchy()) return;
      const ModelDesc* d = obj.GetComponent<ModelDesc>();
      if (!d || !d->enabled || d->kind.empty()) return;
      const Vec3 p = obj.transform.position();
      // The sphere is centred 1 m above the object's origin. A culled model is left out of all
      // later steps, the depth map included.
      if (!visible(p + Vec3(0, 1, 0), 2.5f * d->scale)) {
        ++stats.culled;
        return;
      }
      // The limit grows with the model: at scale 2 the fine mesh is kept out to 70 m. The coarse
      // one has its own key and so lands in a group of its own.
      const bool far = glm::length(p - eye) > kFarModel * d->scale;
      groups[ModelLibrary::KeyOf(*d, far)].push_back({&obj, d, far});
      // People drawn coarse are left out of the depth map below, so they must keep the blob even
      // when they stand inside the map's area.
      if (ModelLibrary::IsPerson(d->kind)) shadowed.push_back({&obj, SideColour(d->style), !far && sunCasts(p)});
    });

    m.joints.clear();
    for (int i = 0; i < kJointCount; ++i) m.PushMatrix(glm::mat4(1));  // instance 0: the static world
    struct Batch {
      const GpuMesh* mesh;
      int base, count;
      bool glow, far;
    };
    std::vector<Batch> batches;
    for (auto& [key, list] : groups) {
      const GpuMesh& mesh = m.Model(key, *list.front().desc, list.front().far);
      // Counts whole instances, which holds because each one before it pushed exactly kJointCount
      // matrices. The static world is instance 0, so the first group starts at 1, and after three
      // instances the next starts at 4.
      const int base = int(m.joints.size() / (4 * kJointCount));
      for (const Instance& in : list) {
        const glm::mat4 world = WorldMatrix(in.obj->transform);
        JointMatrices pose;
        const auto* anim = in.obj->GetComponent<AnimationPlayer>();
        const AnimClip* clip = anim && anim->enabled ? anim->current() : nullptr;
        // A fraction that stays the same for an object from frame to frame.
        const float phase = Hash(float(in.obj->id().index), 0.5f);
        if (clip) {
          const float tNorm = anim->NormalizedTime(clip->name);
          pose = PoseFromClip(clip->name, tNorm, now, phase);
          BlendState& bs = m.blends[in.obj->id()];
          bs.used = true;
          if (bs.clip != clip->name) {
            // A new clip: blend from the pose drawn last (none for an object seen the first time).
            if (!bs.clip.empty()) {
              // The last pose may itself be half blended, so a clip that changes again in the
              // middle of a blend goes on from what was on screen and does not jump.
              bs.from = bs.last;
              bs.since = now;
            }
            bs.clip = clip->name;
          }
          // A clip that took over at 2.00 s is mixed half and half at 2.05 s and stands alone from
          // 2.10 s.
          if (bs.since >= 0 && now - bs.since < kBlendSeconds)
            pose = BlendPoses(bs.from, pose, (now - bs.since) / kBlendSeconds);
          // Stored before the hidden head or helmet is zeroed below, so a later blend does not
          // start from a collapsed joint.
          bs.last = pose;
        } else {
          pose = PoseFromClip(ModelLibrary::IsPerson(in.desc->kind) ? "idle" : "", 0, now, phase);
        }
        // Parts shown only while a child is active: the bare head and the helmet.
        bool head = true, helmet = false;
        for (const auto& [part, childName] : in.desc->partsByChild) {
          const GameObject* child = in.obj->FindChild(childName);
          const bool on = child && child->activeSelf();
          if (part == "head") head = on;
          if (part == "helmet") helmet = on;
        }
        // A person whose children are both off or not found still gets his head.
        if (!head && !helmet) head = true;
        // A zero matrix draws all vertices on that joint into one point, so its triangles cover
        // nothing. Parts can thus be hidden per instance while the group stays one draw.
        if (!head) pose[size_t(EJoint::Head)] = glm::mat4(0);
        if (!helmet) pose[size_t(EJoint::Helmet)] = glm::mat4(0);
        for (const glm::mat4& j : pose) m.PushMatrix(world * j);
      }
      batches.push_back({&mesh, base, int(list.size()), ModelLibrary::Glows(list.front().desc->kind), list.front().far});
      stats.models += int(list.size());
    }
    // Blob shadows on the ground under everyone standing.
    // Grouped by the side's colour: one draw each.
    std::stable_sort(shadowed.begin(), shadowed.end(), [](const Shadowed& a, const Shadowed& b) {
      return std::tie(a.sunCasts, a.side.r, a.side.g, a.side.b) < std::tie(b.sunCasts, b.side.r, b.side.g, b.side.b);
    });
    // The shadow mesh has only joint 0, so each shadow takes one matrix (drawn with one joint per instance).
    const int shadowBase = int(m.joints.size() / 4);
    // Moved but not turned, and lifted 0.1 m, which also clears the roads' lift of 0.05 m.
    for (const Shadowed& sh : shadowed)
      m.PushMatrix(glm::translate(glm::mat4(1), sh.obj->transform.position() + Vec3(0, 0.1f, 0)));
    // Entries are dropped once their object is dead and was not posed this frame. A living object
    // that was culled keeps its last pose for when it returns. The mark is cleared for the next
    // frame.
    for (auto it = m.blends.begin(); it != m.blends.end();) {
      if (!it->second.used && !scene.IsAlive(it->first))
        it = m.blends.erase(it);
      else
        (it++)->second.used = false;
    }

    glBindBuffer(GL_TEXTURE_BUFFER, m.jointBuffer);
    // Replacing the whole store each frame lets the driver hand out fresh memory instead of
    // waiting for draws that still read the old one.
    glBufferData(GL_TEXTURE_BUFFER, GLsizeiptr(m.joints.size() * sizeof(glm::vec4)), m.joints.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_BUFFER, m.jointTexture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, m.jointBuffer);

    // The sun's depth map: the static world and the near people and props, seen along the sunlight.
    if (m.shadows) {
      glBindFramebuffer(GL_FRAMEBUFFER, m.shadowFbo);
      glViewport(0, 0, kShadowMapSize, kShadowMapSize);
      glClear(GL_DEPTH_BUFFER_BIT);
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LESS);
      // With culling off, one-sided pieces cast a shadow whichever way they face the sun.
      glDisable(GL_CULL_FACE);
      glEnable(GL_POLYGON_OFFSET_FILL);
      // Pushes the stored depths away from the sun, so lit surfaces do not shade themselves in
      // stripes.
      glPolygonOffset(1.5f, 3.0f);
      glUseProgram(m.depth);
      glUniform1i(m.dSkin.joints, 0);
      glUniformMatrix4fv(m.dSkin.viewProj, 1, GL_FALSE, &lightViewProj[0][0]);
      glUniform1i(m.dSkin.perInstance, kJointCount);
      glUniform1i(m.dSkin.base, 0);
      for (const StaticGroup& g : m.statics) {
        const GameObject* root = scene.Get(g.root);
        if (!root || !root->activeInHierarchy() || g.solid.mesh.indexCount == 0) continue;
        glBindVertexArray(g.solid.mesh.vao);
        glDrawElements(GL_TRIANGLES, g.solid.mesh.indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        stats.triangles += g.solid.triangles;
      }
      for (const Batch& b : batches) {
        // Has to match the test for the ring in the collecting pass: a person with neither blob
        // nor cast shadow would seem to float.
        if (b.far) continue;
        glUniform1i(m.dSkin.base, b.base);
        glBindVertexArray(b.mesh->vao);
        glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr, b.count);
        ++stats.drawCalls;
        stats.triangles += int64_t(b.mesh->indexCount / 3) * b.count;
      }
      glDisable(GL_POLYGON_OFFSET_FILL);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      // The window's size has to be set again, or the world would be drawn at the depth map's
      // size.
      glViewport(0, 0, pixels.x, pixels.y);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glUseProgram(m.world);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m.shadows ? m.shadowTexture : 0);
    // Unit 0 still holds the joint matrices and unit 1 the depth map; the uniforms below name
    // those units.
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(m.wShadowMap, 1);
    glUniform1i(m.wShadows, m.shadows ? 1 : 0);
    glUniformMatrix4fv(m.wLightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
    glUniform1i(m.wSkin.joints, 0);
    glUniformMatrix4fv(m.wSkin.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(m.wSun, 1, &kSunDirection[0]);
    glUniform3fv(m.wEye, 1, &eye[0]);
    glUniform3fv(m.wFog, 1, &kFog[0]);
    // With a far clip of 200 m, fog starts at 50 m and is full at 180 m, so things are mostly
    // faded before the far plane cuts them.
    glUniform2f(m.wFogRange, cam->farClip * 0.25f, cam->farClip * 0.9f);
    glUniform4f(m.wTint, 1, 1, 1, 1);
    glUniform1f(m.wGlow, 0);

    // The static world: two draws (ground, solids) per root that is shown.
    glUniform1i(m.wSkin.perInstance, kJointCount);
    glUniform1i(m.wSkin.base, 0);
    for (const StaticGroup& g : m.statics) {
      const GameObject* root = scene.Get(g.root);
      if (!root || !root->activeInHierarchy()) continue;
      for (const StaticMesh* part : {&g.ground, &g.solid}) {
        if (part->mesh.indexCount == 0) continue;
        glBindVertexArray(part->mesh.vao);
        glDrawElements(GL_TRIANGLES, part->mesh.indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        stats.triangles += part->triangles;
      }
    }
    // Models: one instanced draw per model.
    for (const Batch& b : batches) {
      glUniform1i(m.wSkin.base, b.base);
      glUniform1f(m.wGlow, b.glow ? 0.6f : 0.0f);
      glBindVertexArray(b.mesh->vao);
      glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr, b.count);
      ++stats.drawCalls;
      stats.triangles += int64_t(b.mesh->indexCount / 3) * b.count;
    }
    glUniform1f(m.wGlow, 0);
    // Shadows, blended over the ground.
    if (!shadowed.empty()) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      // Shadows are tested against depth but do not write it, so overlapping ones blend instead of
      // hiding each other. The negative offset pulls them toward the eye, off the ground they lie
      // on.
      glDepthMask(GL_FALSE);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-2, -2);
      glUniform1i(m.wSkin.perInstance, 1);
      for (size_t first = 0; first < shadowed.size();) {
        size_t last = first;
        const Shadowed& head = shadowed[first];
        while (last < shadowed.size() && shadowed[last].sunCasts == head.sunCasts &&
               shadowed[last].side.r == head.side.r && shadowed[last].side.g == head.side.g &&
               shadowed[last].side.b == head.side.b)
          ++last;
        const GpuMesh& mesh = head.sunCasts ? m.ring : m.shadow;
        glBindVertexArray(mesh.vao);
        glUniform4f(m.wTint, head.side.r, head.side.g, head.side.b, 1);
        // The base now counts single matrices, since one joint per instance was set above. With
        // shadowBase at 100, a run of 3 starts at 100 and the next at 103.
        glUniform1i(m.wSkin.base, shadowBase + int(first));
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(last - first));
        ++stats.drawCalls;
        stats.triangles += int64_t(mesh.indexCount / 3) * int64_t(last - first);
        first = last;
      }
      glUniform4f(m.wTint, 1, 1, 1, 1);
      glDisable(GL_POLYGON_OFFSET_FILL);
      // Clearing obeys the depth mask, so leaving it off would keep the next frame's clear from
      // emptying the depth buffer.
      glDepthMask(GL_TRUE);
    }
    glBindVertexArray(0);
  }

  // The HUD over everything.
  const std::vector<UiDrawItem> items = BuildUiDrawList(scene);
  stats.triangles += m.hud.Draw(items, pixels, m.overlay, stats.drawCalls);
  m.overlay.clear();
  return stats;
}

}  // namespace hf
