// Glyphs baked with stb_truetype into one signed-distance atlas, so text stays sharp from 720p to 4K.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"

namespace hf {

struct Glyph {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  ///< atlas rectangle [0..1]
  float xoff = 0, yoff = 0;              ///< bitmap's top-left from the pen, y down [baked pixels]
  float width = 0, height = 0;           ///< bitmap size [baked pixels]
  float advance = 0;                     ///< pen advance [baked pixels]
  bool present = false;
};

class TextAtlas {
 public:
  static constexpr float kBakeHeight = 48;  ///< line height the glyphs are baked at [pixels]
  static constexpr int kSize = 1024;         ///< atlas edge [texels]

  /// Bakes printable ASCII and a few Latin-1 letters from the font file.
  Status Bake(const std::string& fontPath);
  /// The glyph of a code point (an unknown one reads as '?').
  const Glyph& Get(uint32_t codepoint) const;
  /// Width of one line at `pixelHeight` [pixels].
  float LineWidth(std::string_view line, float pixelHeight) const;
  float ascent() const { return mAscent; }    ///< [baked pixels]
  float descent() const { return mDescent; }  ///< negative [baked pixels]
  const std::vector<uint8_t>& pixels() const { return mPixels; }

  /// The first font found among the Debian DejaVu paths, or empty.
  static std::string FindFont();
  /// Next code point of UTF-8 `text` at `i` (advances i); bad bytes read as '?'.
  static uint32_t NextCodepoint(std::string_view text, size_t& i);

 private:
  std::vector<uint8_t> mPixels;  ///< kSize × kSize, one byte each
  std::array<Glyph, 256> mGlyphs{};
  float mAscent = 0, mDescent = 0;
};

}  // namespace hf
