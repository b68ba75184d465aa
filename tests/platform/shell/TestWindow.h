// A window for drawing tests: no vsync, so a test's frames are not held to the display's rate.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/shell/Window.h"

namespace hf::test {

inline std::unique_ptr<Window> OpenWindow(int w = 640, int h = 360) {
  WindowOptions o;
  o.width = w;
  o.height = h;
  o.vsync = false;
  auto opened = Window::Open(o);
  EXPECT_TRUE(opened) << (opened ? "" : opened.error());
  return opened ? std::move(opened.value()) : nullptr;
}

}  // namespace hf::test
