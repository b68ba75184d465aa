// libFuzzer entry for the save reader. Crashes it finds go to crashes/ beside this file, where
// the records tests replay them.
#include <cstdio>
#include <cstdlib>

#include "FuzzSaveBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = hf::test::CheckSaveBytes(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
