// The window's settings in the data folder (settings.json): volume, full screen, window size.
// Written crash-safely; a damaged file is moved aside (kept, never overwritten) and defaults are used.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/Result.h"

namespace hf {

struct Settings {
  float volume = 0.8f;  ///< 0 to 1
  bool fullScreen = false;
  int windowWidth = 1280;   ///< [screen points]
  int windowHeight = 720;

  bool operator==(const Settings&) const = default;

  static constexpr const char* kFileName = "settings.json";
  /// Reads `path`; a missing file gives the defaults silently, a damaged one the defaults with one log
  /// line, after moving it to a name beside it (`problem` tells which).
  static Settings Load(const std::filesystem::path& path, std::string* problem = nullptr);
  /// Writes `path` whole (temporary file, then rename).
  Status Save(const std::filesystem::path& path) const;
};

}  // namespace hf
