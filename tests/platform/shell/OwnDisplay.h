// A display of the test's own: an Xvfb server on a free display number, started before the first test
// and stopped after the last, so window tests run the same on a desktop, in CI and over ssh.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace hf::test {

class OwnDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    for (int n = 71; n < 160 && mPid <= 0; ++n) {
      std::error_code ec;
      if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock", ec) ||
          std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n), ec))
        continue;
      const std::string display = ":" + std::to_string(n);
      const char* argv[] = {"Xvfb", display.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset",
                            nullptr};
      pid_t pid = 0;
      if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) break;
      // Ready once its socket exists; a server that died (the number was taken meanwhile) tries the next.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      bool up = false;
      while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n), ec)) {
          up = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (!up) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        continue;
      }
      mPid = pid;
      setenv("DISPLAY", display.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    }
    ASSERT_GT(mPid, 0) << "could not start Xvfb (scripts/install-deps installs it)";
  }
  void TearDown() override {
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      waitpid(mPid, nullptr, 0);
    }
  }

 private:
  pid_t mPid = -1;
};

}  // namespace hf::test
