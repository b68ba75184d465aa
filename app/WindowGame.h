// The game in its window: the SDL2/OpenGL window, the renderer, the whole content world, the input pump
// with the bindings a player expects (mouse, fingers, keyboard, game controllers) and the sound device.
// One Frame() is one turn of the window's loop: SDL's events into the game, one tick, one picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "game/director/GameSceneBuilder.h"
#include "platform/core/Scene.h"
#include "platform/shell/AudioDevice.h"
#include "platform/shell/InputPump.h"
#include "platform/shell/Renderer.h"
#include "platform/shell/Window.h"

namespace hf {

class CanvasUI;

/// How the game's HUD is played from a controller and the keyboard, by the names the layout gives its
/// pads and buttons. README.md's controls section lists the same bindings.
InputPumpOptions GameInputBindings();

struct WindowGameOptions {
  uint64_t seed = 1;
  WindowOptions window;
  bool sound = true;                 ///< open the audio device (no device: silent, one line)
  float volume = 1;
  /// Where the navigation meshes are cached and F12's pictures go (empty: the data folder, if any).
  std::optional<std::filesystem::path> navCacheDir, screenshotDir;
};

class WindowGame {
 public:
  enum class EFailure { NoWindow, Renderer, Game };
  struct Opened {
    std::unique_ptr<WindowGame> game;
    EFailure failure = EFailure::Game;
    std::string error;
  };
  static Opened Open(const WindowGameOptions& options);
  ~WindowGame();
  WindowGame(const WindowGame&) = delete;
  WindowGame& operator=(const WindowGame&) = delete;

  /// One turn of the loop: Input(), Tick(dt), Draw(), then F12's picture and the buffer swap.
  void Frame(float dt);
  /// SDL's queued events (and the controllers' sticks) into the game.
  void Input() { mPump.Pump(mScene); }
  /// The pending input dispatched to the HUD, then one game tick of `dt` seconds.
  void Tick(float dt);
  /// Draws the scene and the HUD (the F3 overlay with the frame time when it is on).
  RenderStats Draw();
  /// Writes F12's picture, if one was asked for, and shows the frame.
  void Present();

  Scene& scene() { return mScene; }
  CanvasUI* director() const { return mBuilt.director.get(); }
  InputPump& pump() { return mPump; }
  Window& window() { return *mWindow; }
  Renderer& renderer() { return mRenderer; }
  /// Where the last F12 picture went (empty before the first).
  const std::filesystem::path& lastScreenshot() const { return mLastScreenshot; }

 private:
  WindowGame(std::unique_ptr<Window> window, const WindowGameOptions& options);

  std::unique_ptr<Window> mWindow;
  Renderer mRenderer;
  Scene mScene;
  GameScene mBuilt;
  InputPump mPump;
  AudioDevice mAudio;
  std::optional<std::filesystem::path> mScreenshotDir;
  std::filesystem::path mLastScreenshot;
  RenderStats mStats;
  double mFrameMs = 0;
};

}  // namespace hf
