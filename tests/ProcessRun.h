// Runs a command line through the shell for tests of the executables: exit status and the output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace hf::test {

struct ProcessRun {
  int status = -1;  ///< exit status; -1 when the process did not exit by itself (a signal, an abort)
  std::string out;  ///< stdout and stderr together
};

/// Runs `command` (already quoted for the shell) with stderr joined to stdout.
inline ProcessRun RunProcess(const std::string& command) {
  ProcessRun r;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) r.out.append(buffer, n);
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace hf::test
