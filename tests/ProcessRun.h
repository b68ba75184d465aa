// Runs a command line through the shell for tests of the executables: exit status and the output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>

namespace hf::test {

struct ProcessRun {
  int status = -1;  ///< exit status; -1 when the process did not exit by itself (a signal, an abort)
  std::string out;  ///< stdout and stderr together
};

/// A command started through the shell (already quoted for it), stderr joined to stdout; several can
/// run side by side and be finished one after the other.
class RunningProcess {
 public:
  explicit RunningProcess(const std::string& command) : mPipe(::popen((command + " 2>&1").c_str(), "r")) {}
  RunningProcess(RunningProcess&& other) noexcept : mPipe(std::exchange(other.mPipe, nullptr)) {}
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;
  RunningProcess& operator=(RunningProcess&&) = delete;
  ~RunningProcess() {
    if (mPipe) Finish();
  }

  /// Reads the output to its end and waits for the exit.
  ProcessRun Finish() {
    ProcessRun r;
    if (!mPipe) return r;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, mPipe)) r.out.append(buffer, n);
    const int status = ::pclose(std::exchange(mPipe, nullptr));
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

 private:
  FILE* mPipe;
};

/// Runs `command` (already quoted for the shell) to its end, stderr joined to stdout.
inline ProcessRun RunProcess(const std::string& command) { return RunningProcess(command).Finish(); }

}  // namespace hf::test
