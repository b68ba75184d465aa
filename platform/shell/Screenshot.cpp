/*
 * Turns the picture in the current OpenGL framebuffer into a PNG on disk. The pixels are read back
 * and put top row first, encoded in memory, and only then handed to the file writer, so a failed
 * encode never reaches the target path. Reading needs a current GL context; naming and writing do
 * not.
 */
#include "platform/shell/Screenshot.h"

#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <ctime>

#include "platform/core/AppPaths.h"

namespace hf {

std::vector<uint8_t> ReadFramebuffer(glm::ivec2 size) {
  std::vector<uint8_t> pixels(size_t(size.x) * size_t(size.y) * 4);
  if (pixels.empty()) return pixels;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL's rows start at the bottom; files start at the top.
  const size_t row = size_t(size.x) * 4;
  std::vector<uint8_t> flipped(pixels.size());
  for (int y = 0; y < size.y; ++y)
    std::copy_n(pixels.begin() + std::ptrdiff_t(size_t(size.y - 1 - y) * row), row,
                flipped.begin() + std::ptrdiff_t(size_t(y) * row));
  // Blending can leave any alpha in the framebuffer; forcing it opaque keeps the PNG from showing
  // see-through patches.
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  return flipped;
}

Status WritePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgba, glm::ivec2 size) {
  if (size.x < 1 || size.y < 1 || rgba.size() < size_t(size.x) * size_t(size.y) * 4)
    return Error{"no picture to write to " + path.string()};
  std::vector<uint8_t> png;
  // The encoder takes a plain function pointer, so the lambda captures nothing and gets the vector
  // through `context`; appending keeps successive chunks in order.
  auto sink = [](void* context, void* data, int bytes) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + bytes);
  };
  if (!stbi_write_png_to_func(sink, &png, size.x, size.y, 4, rgba.data(), size.x * 4))
    return Error{"the PNG could not be encoded"};
  return WriteFileAtomic(path, png);
}

std::filesystem::path ScreenshotPath(const std::filesystem::path& folder) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::filesystem::path p = folder / ("hornfall-" + std::string(stamp) + ".png");
  std::error_code ec;
  // A second shot within the same second gets "-2". If the check itself fails, exists() returns
  // false and the loop ends.
  for (int n = 2; std::filesystem::exists(p, ec); ++n)
    p = folder / ("hornfall-" + std::string(stamp) + "-" + std::to_string(n) + ".png");
  return p;
}

}  // namespace hf
