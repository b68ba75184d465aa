// The SDL2 window with its OpenGL 3.3 core context: size, full screen, vsync, buffer swaps.
//
// The screen size the game lays out to is the drawable size in pixels (InputPump reports it to the
// scene's Input service); pointer positions are converted to those pixels, from the bottom-left.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/core/Result.h"

struct SDL_Window;

namespace hf {

struct WindowOptions {
  int width = 1280;        ///< [screen points]
  int height = 720;
  bool fullScreen = false; ///< desktop full screen
  bool vsync = true;
  bool hidden = false;     ///< never shown (screenshots and tests still render into it)
  std::string title = "Hornfall";
};

class Window {
 public:
  /// Opens the window; the error says why (no display, no OpenGL 3.3).
  static Result<std::unique_ptr<Window>> Open(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Size of the framebuffer [pixels].
  glm::ivec2 drawableSize() const;
  /// Size of the window [screen points] (mouse coordinates).
  glm::ivec2 windowSize() const;
  bool fullScreen() const { return mFullScreen; }
  void SetFullScreen(bool on);
  /// Resizes the window (ignored while full screen).
  void Resize(int width, int height);
  void Swap();
  SDL_Window* sdl() const { return mWindow; }
  /// The OpenGL renderer's name (e.g. "llvmpipe").
  std::string glRenderer() const;

 private:
  Window() = default;
  SDL_Window* mWindow = nullptr;
  void* mContext = nullptr;
  bool mFullScreen = false;
};

}  // namespace hf
