// Replays the fixtures, the fuzz corpus and every crash case the fuzzer found.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/FuzzSaveBytes.h"
#include "platform/core/AppPaths.h"

using namespace hf;
namespace fs = std::filesystem;

// Runs each stored input through CheckSaveBytes, which returns its complaint as text, so an empty
// result means the input behaved.
TEST(SaveCorpus, EveryKnownInputBehaves) {
  const fs::path root = HORNFALL_RECORDS_TEST_DIR;
  size_t replayed = 0;
  for (const char* folder : {"fixtures", "fuzz/corpus", "fuzz/crashes"}) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::directory_iterator(root / folder)) {
      // Scripts and the readme lie beside the inputs and are not save bytes.
      if (!entry.is_regular_file() || entry.path().extension() == ".py" || entry.path().filename() == "README.md")
        continue;
      Result<std::vector<uint8_t>> bytes = ReadWholeFile(entry.path());
      ASSERT_TRUE(bytes.ok()) << bytes.error();
      EXPECT_EQ(test::CheckSaveBytes(bytes.value().data(), bytes.value().size()), "") << entry.path();
      ++replayed;
    }
  }
  // Absent folders are skipped above, so without this count a wrong root path would pass with
  // nothing checked.
  EXPECT_GT(replayed, 0u) << "no inputs under " << root;
}
