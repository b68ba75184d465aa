// PNG screenshots of the current framebuffer, written with stb_image_write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Result.h"

namespace hf {

/// The framebuffer's pixels, RGBA, top row first.
std::vector<uint8_t> ReadFramebuffer(glm::ivec2 size);
/// Writes RGBA pixels (top row first) as a PNG, replacing `path` whole.
Status WritePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgba, glm::ivec2 size);
/// A new screenshot name in `folder`: hornfall-YYYYmmdd-HHMMSS.png (with -2, -3 ... when taken).
std::filesystem::path ScreenshotPath(const std::filesystem::path& folder);

}  // namespace hf
