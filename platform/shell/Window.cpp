#include "platform/shell/Window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstring>
#include <string>

#include "platform/shell/LeakChecks.h"

namespace hf {

Result<std::unique_ptr<Window>> Window::Open(const WindowOptions& o) {
#if defined(__linux__)
  // With neither an X nor a Wayland display named there is nothing to draw on; saying so before SDL
  // tries its drivers keeps their own complaints (a missing XDG_RUNTIME_DIR) off the terminal.
  auto set = [](const char* name) {
    const char* v = SDL_getenv(name);
    return v && *v;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER"))
    return Error{"no display could be opened (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return Error{std::string("no display could be opened (") + SDL_GetError() + ")"};
  // Without a display SDL falls back to drivers that draw nowhere; a player would see nothing, so that
  // counts as no display unless SDL_VIDEODRIVER asked for such a driver.
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!asked || !*asked) {
      const std::string name = driver;
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return Error{"no display could be opened (SDL found only its " + name + " driver, which shows nothing)"};
    }
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (o.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  std::unique_ptr<Window> w(new Window());
  w->mWindow = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                flags);
  if (!w->mWindow) {
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return Error{"the window could not be made (" + why + ")"};
  }
  w->mFullScreen = o.fullScreen;
  w->mContext = SDL_GL_CreateContext(w->mWindow);
  if (!w->mContext) return Error{std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")"};
  SDL_GL_MakeCurrent(w->mWindow, w->mContext);
  if (epoxy_gl_version() < 33) return Error{"OpenGL 3.3 is needed, the driver offers " +
                                            std::to_string(epoxy_gl_version() / 10) + "." +
                                            std::to_string(epoxy_gl_version() % 10)};
  // Adaptive vsync when offered, else plain vsync; without either the frame clock still paces the game.
  if (o.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!o.vsync) SDL_GL_SetSwapInterval(0);
  KeepLoadedLibrariesForLeakReports();
  return w;
}

Window::~Window() {
  if (mContext) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(mContext));
  if (mWindow) SDL_DestroyWindow(mWindow);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 Window::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(mWindow, &w, &h);
  return {w, h};
}

glm::ivec2 Window::windowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(mWindow, &w, &h);
  return {w, h};
}

void Window::SetFullScreen(bool on) {
  if (SDL_SetWindowFullscreen(mWindow, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) mFullScreen = on;
}

void Window::Resize(int width, int height) {
  if (!mFullScreen && width > 0 && height > 0) SDL_SetWindowSize(mWindow, width, height);
}

void Window::Swap() { SDL_GL_SwapWindow(mWindow); }

std::string Window::glRenderer() const {
  const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return r ? r : "";
}

}  // namespace hf
