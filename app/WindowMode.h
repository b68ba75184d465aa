// The window mode of the hornfall executable: the game in an SDL2/OpenGL window, and the screenshot
// and render bench modes that drive the same window for a fixed number of frames.
#pragma once

#include <cstdint>
#include <string>

namespace hf {

enum class EWindowScene { Menu, Village, War };

struct WindowModeOptions {
  bool forced = false;            ///< --window: no fallback when no window can be opened (exit 2)
  uint64_t seed = 1;
  std::string screenshot;         ///< --screenshot FILE: render `frames` frames, write the last, exit
  bool benchRender = false;       ///< --bench-render: print draw calls, triangles and frame times
  uint64_t frames = 120;          ///< frames of the screenshot and bench modes
  EWindowScene scene = EWindowScene::Menu;
  int warLevel = 1;
  int width = 0, height = 0;      ///< window size for the screenshot and bench modes (0: 1280 x 720)
};

/// What RunWindowMode reports when no window could be opened (the caller falls back to headless).
inline constexpr int kNoWindow = -1;

/// Runs the window; returns the exit code, or kNoWindow (after one line saying why and how to get one)
/// when no window can be opened and the mode allows a fallback.
int RunWindowMode(const WindowModeOptions& options);

}  // namespace hf
