// Entry of every test executable: the game's content is read from the source tree, then every test runs.
// A broken HF_ASSERT throws, which GoogleTest reports as a failure of the test that broke it.
#include <gtest/gtest.h>

#include "platform/core/AppPaths.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  hf::AppPaths::SetContentDirOverride(std::filesystem::path(HORNFALL_SOURCE_DIR) / "content");
  return RUN_ALL_TESTS();
}
