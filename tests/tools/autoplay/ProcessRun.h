// Runs the game executable as a child process for the tests, as on a machine without a display: its
// output (stdout and stderr together), its exit, and signals sent to it.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace hf::test {

class ChildProcess {
 public:
  ChildProcess(const std::string& exe, const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    mPid = ::fork();
    if (mPid == 0) {
      ::dup2(fds[1], 1);
      ::dup2(fds[1], 2);
      ::close(fds[0]);
      ::close(fds[1]);
      // A machine without a display, whatever the test's own shell has.
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(exe.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(exe.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    mFd = fds[0];
  }
  ~ChildProcess() {
    if (mPid > 0 && !mDone) {
      ::kill(mPid, SIGKILL);
      Wait();
    }
    if (mFd >= 0) ::close(mFd);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return mPid > 0 && mFd >= 0; }
  const std::string& output() const { return mOutput; }

  /// Reads until `text` appears in the output or `seconds` pass; true if it appeared.
  bool WaitFor(const std::string& text, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (mOutput.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(int(left.count()))) return mOutput.find(text) != std::string::npos;
    }
    return true;
  }
  void Signal(int signal) const {
    if (mPid > 0) ::kill(mPid, signal);
  }
  /// Reads the rest of the output and waits for the exit; the wait status.
  int Wait() {
    while (ReadSome(-1)) {
    }
    int status = 0;
    if (mPid > 0 && !mDone) {
      ::waitpid(mPid, &status, 0);
      mStatus = status;
      mDone = true;
    }
    return mStatus;
  }

  /// The output's `name: value` lines.
  std::map<std::string, std::string> Summary() const {
    std::map<std::string, std::string> out;
    size_t start = 0;
    while (start < mOutput.size()) {
      size_t end = mOutput.find('\n', start);
      if (end == std::string::npos) end = mOutput.size();
      const std::string line = mOutput.substr(start, end - start);
      const size_t colon = line.find(": ");
      if (colon != std::string::npos && line.find_first_of(" []") > colon) out[line.substr(0, colon)] = line.substr(colon + 2);
      start = end + 1;
    }
    return out;
  }

 private:
  /// False at the end of the output or when `timeoutMs` passes without any.
  bool ReadSome(int timeoutMs) {
    if (mFd < 0) return false;
    pollfd p{mFd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(mFd, buffer, sizeof buffer);
    if (n <= 0) return false;
    mOutput.append(buffer, size_t(n));
    return true;
  }

  pid_t mPid = -1;
  int mFd = -1;
  int mStatus = 0;
  bool mDone = false;
  std::string mOutput;
};

}  // namespace hf::test
