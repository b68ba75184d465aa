/*
 * Turns a TrueType font into a one-byte-per-texel distance field plus a glyph table, then answers
 * lookups and width queries from that table. Bake fills the pixels, glyphs and vertical metrics,
 * and must succeed before Get or LineWidth give useful results. LineWidth walks the text with
 * NextCodepoint and passes each code point to Get. Metrics stay in baked pixels until scaled.
 */
#include "platform/shell/TextAtlas.h"

#include <stb/stb_truetype.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace hf {

namespace {

constexpr int kPadding = 6;              ///< distance field reach [baked pixels]
// Field units per baked pixel: the outline is stored as 128, so 128 / 6 = 21.33 per pixel falls to
// 0 at 6 pixels outside it.
constexpr float kDistanceScale = 128.0f / float(kPadding);

}  // namespace

std::string TextAtlas::FindFont() {
  for (const char* p : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                        "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf", "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"}) {
    std::error_code ec;
    if (std::filesystem::exists(p, ec)) return p;
  }
  return {};
}

// Needs i < t.size(), as the first byte is read unchecked. Bytes C3 A9 give extra = 1, cp = 3,
// then (3 << 6) | 0x29 = 0xE9.
uint32_t TextAtlas::NextCodepoint(std::string_view t, size_t& i) {
  const auto c = uint8_t(t[i++]);
  if (c < 0x80) return c;
  int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0) return '?';
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so the next call starts on it: C3 followed by 'A' reads
    // as '?', then 'A'.
    if (i >= t.size() || (uint8_t(t[i]) & 0xC0) != 0x80) return '?';
    cp = (cp << 6) | (uint8_t(t[i++]) & 0x3F);
  }
  return cp;
}

Status TextAtlas::Bake(const std::string& fontPath) {
  std::ifstream in(fontPath, std::ios::binary);
  if (!in) return Error{"cannot read the font " + fontPath};
  const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo font;
  if (ttf.empty() || !stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
    return Error{"not a TrueType font: " + fontPath};
  const float scale = stbtt_ScaleForPixelHeight(&font, kBakeHeight);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
  mAscent = float(ascent) * scale;
  mDescent = float(descent) * scale;
  mPixels.assign(size_t(kSize) * kSize, 0);
  int x = 1, y = 1, rowHeight = 0;
  for (uint32_t cp = 32; cp < 256; ++cp) {
    if (cp >= 127 && cp < 160) continue;
    Glyph& g = mGlyphs[cp];
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font, int(cp), &advance, &bearing);
    g.advance = float(advance) * scale;
    // Index 0 means the font lacks the character; it stays absent and Get substitutes another
    // glyph.
    g.present = stbtt_FindGlyphIndex(&font, int(cp)) != 0 || cp == ' ';
    if (!g.present) continue;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* sdf =
        stbtt_GetCodepointSDF(&font, scale, int(cp), kPadding, 128, kDistanceScale, &w, &h, &xoff, &yoff);
    if (!sdf) continue;  // a blank glyph (space)
    // Rows fill left to right; a new one starts below the tallest glyph of the last, leaving one
    // empty texel between neighbours.
    if (x + w + 1 > kSize) {
      x = 1;
      y += rowHeight + 1;
      rowHeight = 0;
    }
    if (y + h + 1 > kSize) {
      stbtt_FreeSDF(sdf, nullptr);
      return Error{"the glyph atlas is full"};
    }
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col)
        mPixels[size_t(y + row) * kSize + size_t(x + col)] = sdf[row * w + col];
    stbtt_FreeSDF(sdf, nullptr);
    g.u0 = float(x) / kSize;
    g.v0 = float(y) / kSize;
    g.u1 = float(x + w) / kSize;
    g.v1 = float(y + h) / kSize;
    g.xoff = float(xoff);
    g.yoff = float(yoff);
    g.width = float(w);
    g.height = float(h);
    x += w + 1;
    rowHeight = std::max(rowHeight, h);
  }
  return Status::Ok();
}

const Glyph& TextAtlas::Get(uint32_t cp) const {
  if (cp < mGlyphs.size() && mGlyphs[cp].present) return mGlyphs[cp];
  if (cp == 0x2019 || cp == 0x2018) return mGlyphs['\''];
  if (cp == 0x201C || cp == 0x201D) return mGlyphs['"'];
  if (cp == 0x2013 || cp == 0x2014) return mGlyphs['-'];
  return mGlyphs['?'];
}

float TextAtlas::LineWidth(std::string_view line, float pixelHeight) const {
  float w = 0;
  for (size_t i = 0; i < line.size();) w += Get(NextCodepoint(line, i)).advance;
  // Advances are summed without kerning at the bake height: a sum of 96 at pixelHeight 24 gives
  // 48.
  return w * pixelHeight / kBakeHeight;
}

}  // namespace hf
