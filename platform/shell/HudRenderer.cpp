/*
 * Turns a frame's UI draw list into one batch of triangles and draws it with a single shader. Init
 * must succeed first, with the GL context current: it links the program, bakes the font atlas into
 * a texture and lays out the vertex array. Draw then refills mVertices, adding text glyph by
 * glyph, other items as one quad each and the overlay last, and uploads the lot. Each vertex
 * carries its shape code, so pictures and text mix without a state change, and list order decides
 * what covers what. Coordinates are pixels with y up.
 */
#include "platform/shell/HudRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/shell/GlProgram.h"
#include "platform/ui/UiButton.h"

namespace hf {

namespace {

// These values must match the mode numbers compared in kFragment: AddQuad sends them as a float in
// each vertex and the shader rounds them back to an int. A new shape needs a value here, a branch
// there and a name in ShapeOf. kKnob and kDisc share one branch, and kVideo is kRoundButton with a
// triangle on it.
enum EShape : int {
  kPlain = 0,
  kText = 1,
  kRounded = 2,
  kRoundButton = 3,
  kRing = 4,
  kKnob = 5,
  kCoin = 6,
  kBackdrop = 7,
  kSoldier = 8,
  kArcher = 9,
  kStore = 10,
  kArrow = 11,
  kDisc = 12,
  kVideo = 13,
};

// Maps pixels to clip space: on a screen 800 wide, x = 200 gives 200 / 800 * 2 - 1 = -0.5. The
// shape values are flat because they are equal on all vertices of a quad, and interpolating them
// could disturb the mode number.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColour;
flat out vec4 vShape;
void main() {
  vUv = aUv;
  vColour = aColour;
  vShape = aShape;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Shapes are drawn in the quad's own unit square; w and h (its size in pixels) keep edges one pixel soft.
const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColour;
flat in vec4 vShape;
uniform sampler2D uAtlas;
out vec4 oColour;

float box(vec2 p, vec2 halfSize, float r) {
  vec2 q = abs(p) - halfSize + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float seg(vec2 p, vec2 a, vec2 b) {
  vec2 pa = p - a, ba = b - a;
  float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
  return length(pa - ba * h);
}
float tri(vec2 p, vec2 a, vec2 b, vec2 c) {
  vec2 e0 = b - a, e1 = c - b, e2 = a - c;
  vec2 v0 = p - a, v1 = p - b, v2 = p - c;
  vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
  vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
  vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
  float s = sign(e0.x * e2.y - e0.y * e2.x);
  vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                   vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                   vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
  return -sqrt(d.x) * sign(d.y);
}

void main() {
  int mode = int(vShape.x + 0.5);
  vec2 size = max(vShape.yz, vec2(1.0));
  vec4 c = vColour;
  if (mode == 0) { oColour = c; return; }
  if (mode == 1) {
    float d = texture(uAtlas, vUv).r;
    float w = max(fwidth(d), 0.02) * 0.7;
    float fill = smoothstep(0.5 - w, 0.5 + w, d);
    // Every text has an edge that sets it off whatever lies behind: dark under light letters, light
    // under dark ones.
    float lum = dot(c.rgb, vec3(0.3, 0.59, 0.11));
    float outline = smoothstep(0.28 - w, 0.36 + w, d) * (lum > 0.45 ? 0.75 : 0.85);
    vec3 edge = lum > 0.45 ? vec3(0.05) : vec3(0.96, 0.95, 0.9);
    vec3 rgb = mix(edge, c.rgb, fill);
    float a = max(fill, outline) * c.a;
    oColour = vec4(rgb, a);
    return;
  }
  // Pixel position from the centre, and the distance of one pixel.
  vec2 p = (vUv - 0.5) * size;
  float px = 1.0;
  float m = min(size.x, size.y);
  vec3 rgb = c.rgb;
  float a = 1.0;
  float shade = 1.0;
  if (mode == 2) {
    float r = min(m * 0.18, 28.0);
    float d = box(p, size * 0.5, r);
    a = 1.0 - smoothstep(-px, 0.0, d);
    float rim = 1.0 - smoothstep(-3.0 * px, -2.0 * px, d);
    shade = mix(1.0, 0.92 + 0.16 * vUv.y, rim);
    rgb = mix(rgb * 0.55, rgb * shade, rim);
  } else if (mode == 3 || mode == 13) {
    float r = m * 0.5;
    float d = box(p, size * 0.5, r);
    a = 1.0 - smoothstep(-px, 0.0, d);
    float rim = 1.0 - smoothstep(-0.07 * m - px, -0.07 * m, d);
    shade = 0.82 + 0.3 * vUv.y;
    float gloss = smoothstep(0.0, 1.0, 1.0 - length((vUv - vec2(0.5, 0.82)) * vec2(1.2, 3.0)));
    rgb = mix(rgb * 0.6, rgb * shade + gloss * 0.18, rim);
    if (mode == 13) {
      vec2 q = p / m;
      float t = tri(q, vec2(-0.16, -0.22), vec2(-0.16, 0.22), vec2(0.24, 0.0));
      rgb = mix(vec3(1.0), rgb, smoothstep(-0.01, 0.01, t));
    }
  } else if (mode == 4) {
    float d = abs(length(p) - m * 0.44) - m * 0.04;
    float ring = 1.0 - smoothstep(-px, 0.0, d);
    float fill = length(p) < m * 0.44 ? 0.25 : 0.0;
    a = max(ring, fill * (1.0 - smoothstep(-px, 0.0, length(p) - m * 0.44)));
  } else if (mode == 5 || mode == 12) {
    float d = length(p) - m * 0.48;
    a = 1.0 - smoothstep(-px, 0.0, d);
    shade = 0.8 + 0.35 * vUv.y;
    float rim = 1.0 - smoothstep(-0.08 * m - px, -0.08 * m, d);
    rgb = mix(rgb * 0.55, rgb * shade, rim);
  } else if (mode == 6) {
    float d = length(p) - m * 0.48;
    a = 1.0 - smoothstep(-px, 0.0, d);
    vec3 gold = vec3(1.0, 0.8, 0.22);
    float inner = 1.0 - smoothstep(-px, 0.0, length(p) - m * 0.34);
    float rim = 1.0 - smoothstep(-px, 0.0, abs(length(p) - m * 0.34) - m * 0.03);
    rgb = mix(gold * 0.75, gold * (0.9 + 0.3 * vUv.y), inner);
    rgb = mix(rgb, gold * 0.6, rim);
    float shine = smoothstep(0.12, 0.0, length(vUv - vec2(0.36, 0.68)));
    rgb += shine * 0.35;
    rgb *= c.rgb;
  } else if (mode == 7) {
    vec3 top = vec3(0.16, 0.26, 0.52), bottom = vec3(0.62, 0.30, 0.26);
    rgb = mix(bottom, top, smoothstep(0.0, 1.0, vUv.y));
    rgb *= max(c.rgb, vec3(0.6));
    float v = length((vUv - 0.5) * vec2(1.6, 1.2));
    rgb *= 1.0 - 0.45 * v * v;
    float mountains = vUv.y - (0.22 + 0.06 * sin(vUv.x * 11.0) + 0.04 * sin(vUv.x * 27.0 + 1.3));
    rgb = mix(vec3(0.07, 0.07, 0.12), rgb, smoothstep(0.0, 0.004, mountains));
    float near = vUv.y - (0.1 + 0.03 * sin(vUv.x * 7.0 + 2.0) + 0.02 * sin(vUv.x * 19.0));
    rgb = mix(vec3(0.03, 0.04, 0.06), rgb, smoothstep(0.0, 0.004, near));
  } else if (mode == 8 || mode == 9) {
    vec2 q = p / m;
    float bg = length(q) - 0.48;
    a = 1.0 - smoothstep(-px / m, 0.0, bg);
    rgb = mix(rgb * 0.35, rgb * 0.6, vUv.y);
    float fig;
    if (mode == 8) {
      float shield = box(q - vec2(-0.1, -0.04), vec2(0.17, 0.2), 0.12);
      float blade = seg(q, vec2(0.16, -0.28), vec2(0.16, 0.3)) - 0.035;
      float guard = seg(q, vec2(0.06, -0.16), vec2(0.26, -0.16)) - 0.03;
      fig = min(shield, min(blade, guard));
    } else {
      float bow = abs(length(q - vec2(0.22, 0.0)) - 0.34) - 0.03;
      bow = max(bow, q.x - 0.0);
      float string = seg(q, vec2(-0.04, -0.26), vec2(-0.04, 0.26)) - 0.012;
      float arrow = seg(q, vec2(-0.3, 0.0), vec2(0.26, 0.0)) - 0.02;
      float head = tri(q, vec2(-0.36, 0.0), vec2(-0.26, 0.07), vec2(-0.26, -0.07));
      fig = min(min(bow, string), min(arrow, head));
    }
    rgb = mix(vec3(1.0, 0.93, 0.7), rgb, smoothstep(-0.01, 0.01, fig));
  } else if (mode == 10) {
    float d = box(p, size * 0.5, m * 0.2);
    a = 1.0 - smoothstep(-px, 0.0, d);
    rgb = vec3(0.08) * (0.8 + 0.4 * vUv.y);
    vec2 q = (p - vec2(-size.x * 0.5 + m * 0.5, 0.0)) / m;
    float t = tri(q, vec2(-0.22, -0.28), vec2(-0.22, 0.28), vec2(0.26, 0.0));
    vec3 play = mix(vec3(0.2, 0.8, 0.4), vec3(0.25, 0.55, 1.0), vUv.y);
    rgb = mix(play, rgb, smoothstep(-0.01, 0.01, t));
    rgb *= c.rgb;
  } else if (mode == 11) {
    vec2 q = p / m;
    float t = tri(q, vec2(-0.42, -0.4), vec2(0.0, 0.45), vec2(0.42, -0.4));
    a = 1.0 - smoothstep(-0.02, 0.0, t);
    rgb *= 0.85 + 0.3 * vUv.y;
  }
  oColour = vec4(rgb, a * c.a);
}
)";

// Clamps before scaling, so a colour above 1 cannot wrap round in the byte; adding 0.5 rounds to
// nearest, so 0.5 becomes 128.
uint8_t Byte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

// Names match exactly, except that everything starting with "store-" shares one shape. An empty
// name is a plain rectangle here; Draw handles a button without a picture before it asks.
int HudRenderer::ShapeOf(std::string_view s) {
  if (s.empty()) return kPlain;
  if (s == "panel-rounded") return kRounded;
  if (s == "round-button") return kRoundButton;
  if (s == "pad-ring") return kRing;
  if (s == "pad-knob") return kKnob;
  if (s == "coin") return kCoin;
  if (s == "title-backdrop") return kBackdrop;
  if (s == "elf-soldier") return kSoldier;
  if (s == "elf-archer") return kArcher;
  if (s.rfind("store-", 0) == 0) return kStore;
  if (s == "indicator-arrow") return kArrow;
  if (s == "indicator-back") return kDisc;
  if (s == "video-button") return kVideo;
  return kRounded;  // an unknown picture still reads as a panel
}

// Needs the GL context still current. The zero checks cover an Init that was not called or that
// stopped at the shader.
HudRenderer::~HudRenderer() {
  if (mVbo) glDeleteBuffers(1, &mVbo);
  if (mVao) glDeleteVertexArrays(1, &mVao);
  if (mTexture) glDeleteTextures(1, &mTexture);
  if (mProgram) glDeleteProgram(mProgram);
}

// Only a shader failure is returned as an error. A missing or unreadable font is logged and leaves
// mHaveFont false, which makes AddText return at once while the shapes are still drawn.
Status HudRenderer::Init() {
  auto program = LinkProgram("hud", kVertex, kFragment);
  if (!program) return Error{program.error()};
  mProgram = program.value();
  mScreenLoc = glGetUniformLocation(mProgram, "uScreen");
  mAtlasLoc = glGetUniformLocation(mProgram, "uAtlas");
  const std::string font = TextAtlas::FindFont();
  if (font.empty()) {
    Log::Warning("hud: no DejaVu font found (install fonts-dejavu-core); text is not drawn");
  } else if (Status s = mAtlas.Bake(font); !s) {
    Log::Warning("hud: ", s.error(), "; text is not drawn");
  } else {
    mHaveFont = true;
  }
  glGenTextures(1, &mTexture);
  glBindTexture(GL_TEXTURE_2D, mTexture);
  // The atlas has one byte per texel with no padding between rows; GL's default alignment of 4
  // would misread rows whose length is not a multiple of four.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Without a font the texture is filled with zeros, so the sampler still has a complete texture
  // with defined contents.
  const std::vector<uint8_t> empty(size_t(TextAtlas::kSize) * TextAtlas::kSize, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, TextAtlas::kSize, TextAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
               mHaveFont ? mAtlas.pixels().data() : empty.data());
  // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps, so without this
  // line the texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenVertexArrays(1, &mVao);
  glGenBuffers(1, &mVbo);
  glBindVertexArray(mVao);
  glBindBuffer(GL_ARRAY_BUFFER, mVbo);
  // The attribute numbers follow the layout locations in kVertex, and the offsets follow Vertex;
  // change the three together.
  VertexAttrib(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), offsetof(Vertex, x));
  VertexAttrib(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), offsetof(Vertex, u));
  // Normalized, so the shader sees bytes 0 to 255 as 0.0 to 1.0.
  VertexAttrib(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), offsetof(Vertex, r));
  VertexAttrib(3, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), offsetof(Vertex, mode));
  glBindVertexArray(0);
  return Status::Ok();
}

// Corners run bottom left, top left, top right, bottom right, and uv follows the same order. The
// default uv spans the unit square with v up, which is what the shapes in kFragment are drawn in.
void HudRenderer::AddQuad(const std::array<Vec2, 4>& k, Colour c, int mode, float extra, std::array<Vec2, 4> uv) {
  // Side lengths rather than coordinate differences, so a rotated quad keeps its true size.
  // Corners (10,10), (10,30), (60,30), (60,10) give w = 50 and h = 20.
  const float w = glm::length(k[3] - k[0]), h = glm::length(k[1] - k[0]);
  auto vertex = [&](int i) {
    return Vertex{k[size_t(i)].x, k[size_t(i)].y, uv[size_t(i)].x, uv[size_t(i)].y, Byte(c.r), Byte(c.g),
                  Byte(c.b), Byte(c.a), float(mode), w, h, extra};
  };
  // Two triangles sharing the diagonal from corner 0 to corner 2, written out as six vertices
  // because the batch has no index buffer.
  for (int i : {0, 1, 2, 0, 2, 3}) mVertices.push_back(vertex(i));
}

// Lays the text out in the upright box around the item's corners, so a rotated item still gets
// level text. Lines break at newlines alone; a long line is neither wrapped nor clipped and may
// run past the box.
void HudRenderer::AddText(const UiDrawItem& item) {
  if (!mHaveFont || item.fontSize <= 0) return;
  const auto& k = item.corners;
  const Vec2 lo = glm::min(glm::min(k[0], k[1]), glm::min(k[2], k[3]));
  const Vec2 hi = glm::max(glm::max(k[0], k[1]), glm::max(k[2], k[3]));
  const float size = item.fontSize;
  // Glyph metrics are in pixels at the baked height; s brings them to the wanted size.
  const float s = size / TextAtlas::kBakeHeight;
  // Lines.
  std::vector<std::string_view> lines;
  std::string_view text = item.text;
  // Empty lines are kept, since they take up height: "A\n\nB" gives three lines, and a trailing
  // newline gives an empty last one.
  for (size_t start = 0;;) {
    const size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  const float lineHeight = size * 1.05f;
  const float blockHeight = lineHeight * float(lines.size());
  // Relies on the alignment values running row by row, three to a row: 5 gives column 2 and row 1,
  // the right edge at middle height.
  const int a = int(item.alignment);
  const int column = a % 3, row = a / 3;  // 0 left/top, 1 centre, 2 right/bottom
  // The top edge of the first line. Two lines at size 20 make a block 42 high; centred in a box
  // from y = 100 to 200 it starts at (100 + 200 + 42) / 2 = 171 and ends at 129.
  float top = row == 0 ? hi.y : row == 1 ? (lo.y + hi.y + blockHeight) * 0.5f : lo.y + blockHeight;
  for (std::string_view line : lines) {
    const float width = mAtlas.LineWidth(line, size);
    float pen = column == 0 ? lo.x : column == 1 ? (lo.x + hi.x - width) * 0.5f : hi.x - width;
    // Half of the extra line spacing goes above the letters, then the scaled ascent leads down to
    // the baseline.
    const float baseline = top - (lineHeight - size) * 0.5f - mAtlas.ascent() * s;
    for (size_t i = 0; i < line.size();) {
      // The loop has no step of its own: it relies on NextCodepoint to move i past the character
      // it has read.
      const Glyph& g = mAtlas.Get(TextAtlas::NextCodepoint(line, i));
      // A glyph without width adds no quad, but its advance below still moves the pen.
      if (g.width > 0) {
        const float x0 = pen + g.xoff * s, x1 = x0 + g.width * s;
        // Glyph offsets count downward while the screen's y goes up, so a negative yoff puts the
        // top above the baseline. For the same reason the bottom corners below take v1 and the top
        // corners v0.
        const float y1 = baseline - g.yoff * s, y0 = y1 - g.height * s;
        AddQuad({Vec2(x0, y0), Vec2(x0, y1), Vec2(x1, y1), Vec2(x1, y0)}, item.colour, kText, 0,
                {Vec2(g.u0, g.v1), Vec2(g.u0, g.v0), Vec2(g.u1, g.v0), Vec2(g.u1, g.v1)});
      }
      pen += g.advance * s;
    }
    top -= lineHeight;
  }
}

// Adds a dark plate at the top left with the text on it. The size follows the screen height but
// never falls under 16: 1080 pixels give 24, and 720 or fewer give 16.
void HudRenderer::AddOverlay(std::string_view text, glm::ivec2 pixels) {
  if (text.empty()) return;
  const float size = std::max(16.0f, float(pixels.y) / 45.0f);
  int lines = 1;
  float widest = 0;
  for (size_t start = 0;;) {
    const size_t nl = text.find('\n', start);
    // On the last line nl is npos, so the count is far more than what is left and substr stops at
    // the end of the text.
    widest = std::max(widest, mAtlas.LineWidth(text.substr(start, nl - start), size));
    if (nl == std::string_view::npos) break;
    ++lines;
    start = nl + 1;
  }
  // Line height must use the same factor of 1.05 as AddText, or the plate stops fitting. Two lines
  // at size 24 give 50.4 plus 14.4 of padding, 64.8 in all.
  const float h = float(lines) * size * 1.05f + size * 0.6f;
  const float top = float(pixels.y) - size * 0.4f;
  AddQuad({Vec2(8, top - h), Vec2(8, top), Vec2(16 + widest + size, top), Vec2(16 + widest + size, top - h)},
          Colour{0, 0, 0, 0.55f}, kPlain);
  UiDrawItem item;
  item.kind = EUiDrawKind::Text;
  item.text = std::string(text);
  item.fontSize = size;
  item.colour = Colour{0.9f, 1.0f, 0.6f, 1};
  item.alignment = ETextAlignment::TopLeft;
  // The text is aligned top left, so just the left and top edges of this box place it; the other
  // two are there to complete the corners.
  const float x0 = 8 + size * 0.5f, y1 = top - size * 0.3f;
  item.corners = {Vec2(x0, top - h), Vec2(x0, y1), Vec2(x0 + widest + 4, y1), Vec2(x0 + widest + 4, top - h)};
  AddText(item);
}

// Adds one to drawCalls when something is drawn. With nothing to draw it returns 0 and leaves the
// counter and the GL state alone.
int64_t HudRenderer::Draw(const std::vector<UiDrawItem>& items, glm::ivec2 pixels, std::string_view overlay,
                          int& drawCalls) {
  mVertices.clear();
  for (const UiDrawItem& item : items) {
    if (item.kind == EUiDrawKind::Text) {
      AddText(item);
      continue;
    }
    Colour c = item.colour;
    std::array<Vec2, 4> k = item.corners;
    const UiButton* b = item.object ? item.object->GetComponent<UiButton>() : nullptr;
    if (b) {
      if (!b->IsInteractable()) {
        // Not interactable wins over pressed. The average is squeezed into 0.1 to 0.8, so white
        // turns to 0.8 and black to 0.1, and neither looks like a live button.
        const float grey = (c.r + c.g + c.b) / 3.0f;
        c = Colour{grey * 0.7f + 0.1f, grey * 0.7f + 0.1f, grey * 0.7f + 0.1f, c.a * 0.7f};
      } else if (b->isPressed()) {
        // Held: darker and pushed in a little toward its centre.
        c = Colour{c.r * 0.72f, c.g * 0.72f, c.b * 0.72f, c.a};
        // The middle of the diagonal is the centre of a rotated button too. A button 200 wide is
        // drawn 188 wide about the same point.
        const Vec2 centre = (k[0] + k[2]) * 0.5f;
        for (Vec2& p : k) p = centre + (p - centre) * 0.94f;
      }
    }
    // A button without a picture still reads as one: a rounded plate.
    AddQuad(k, c, item.sprite.empty() && b ? kRounded : ShapeOf(item.sprite));
  }
  AddOverlay(overlay, pixels);
  if (mVertices.empty()) return 0;
  // Depth is off so that list order decides, and culling is off because the quads wind clockwise,
  // which GL takes for back faces by default. These settings and the blending stay in force on
  // return, so a later pass must set its own.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that it adds up as coverage: half-transparent over opaque gives
  // 0.5 + 0.5 = 1. With the colour factors it would drop to 0.75 and leave the framebuffer partly
  // transparent.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(mProgram);
  glUniform2f(mScreenLoc, float(pixels.x), float(pixels.y));
  glUniform1i(mAtlasLoc, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, mTexture);
  glBindVertexArray(mVao);
  glBindBuffer(GL_ARRAY_BUFFER, mVbo);
  // Gives the buffer new storage each frame, so the driver need not wait for a draw still reading
  // the previous contents.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mVertices.size() * sizeof(Vertex)), mVertices.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(mVertices.size()));
  glBindVertexArray(0);
  ++drawCalls;
  return int64_t(mVertices.size() / 3);
}

}  // namespace hf
