// The UI draw list as batched quads in one draw: plain rectangles, the layout's named pictures drawn as
// shapes in the fragment shader (rounded panels, round buttons, pad rings and knobs, coins, icons), and
// text from the distance-field atlas. Buttons look pressed while held and greyed when not interactable.
#pragma once

#include <epoxy/gl.h>

#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Result.h"
#include "platform/shell/TextAtlas.h"
#include "platform/ui/UiDrawList.h"

namespace hf {

class HudRenderer {
 public:
  ~HudRenderer();
  Status Init();
  /// Draws `items` over the current framebuffer of `pixels` size; returns the triangles drawn.
  int64_t Draw(const std::vector<UiDrawItem>& items, glm::ivec2 pixels, std::string_view overlay, int& drawCalls);
  /// The sprite shape code a picture name is drawn with (0: a plain rectangle).
  static int ShapeOf(std::string_view sprite);

 private:
  struct Vertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
    float mode, w, h, extra;
  };
  void AddQuad(const std::array<Vec2, 4>& corners, Colour c, int mode, float extra = 0,
               std::array<Vec2, 4> uv = {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)});
  void AddText(const UiDrawItem& item);
  void AddOverlay(std::string_view text, glm::ivec2 pixels);

  TextAtlas mAtlas;
  std::vector<Vertex> mVertices;
  GLuint mProgram = 0, mVao = 0, mVbo = 0, mTexture = 0;
  GLint mScreenLoc = -1, mAtlasLoc = -1;
  bool mHaveFont = false;
};

}  // namespace hf
