#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/AppPaths.h"
#include "platform/core/Log.h"

using namespace hf;
namespace fs = std::filesystem;

namespace {
fs::path TempDir(const char* name) {
  fs::path d = fs::temp_directory_path() / (std::string("hornfall-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
}  // namespace

TEST(Files, AtomicWriteReplacesWholeFile) {
  const fs::path dir = TempDir("atomic");
  const fs::path file = dir / "zebv1.dat";
  ASSERT_TRUE(WriteFileAtomic(file, Bytes("a long first content")).ok());
  ASSERT_TRUE(WriteFileAtomic(file, Bytes("short")).ok());
  auto back = ReadWholeFile(file);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value(), Bytes("short"));  // no old tail
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

TEST(Files, KilledWriterLeavesOldOrNewContent) {
  const fs::path dir = TempDir("killed");
  const fs::path file = dir / "zebv1.dat";
  const std::vector<uint8_t> oldBytes = Bytes("old content");
  std::vector<uint8_t> newBytes(4 << 20, 0x5A);
  ASSERT_TRUE(WriteFileAtomic(file, oldBytes).ok());
  for (int attempt = 0; attempt < 5; ++attempt) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (;;) (void)WriteFileAtomic(file, newBytes);
    }
    ::usleep(2000 + attempt * 3000);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    auto back = ReadWholeFile(file);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(back.value() == oldBytes || back.value() == newBytes) << "size " << back.value().size();
  }
  fs::remove_all(dir);
}

TEST(Files, WriteIntoMissingFolderFailsWithMessage) {
  auto st = WriteFileAtomic("/nonexistent-hornfall-dir/x.dat", Bytes("x"));
  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.error().find("nonexistent-hornfall-dir"), std::string::npos);
}

TEST(Files, DataDirOverride) {
  const fs::path dir = TempDir("data") / "nested";
  AppPaths::SetDataDirOverride(dir);
  auto got = AppPaths::DataDir();
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), dir);
  EXPECT_TRUE(fs::is_directory(dir));
  AppPaths::SetDataDirOverride({});
  fs::remove_all(dir.parent_path());
}

TEST(Log, BufferKeepsLinesForTests) {
  Log::Clear();
  Log::SetStderr(false);
  Log::Warning("coin ", 3, " dropped");
  Log::Debug("hidden below the level");
  EXPECT_TRUE(Log::Contains("coin 3 dropped"));
  EXPECT_FALSE(Log::Contains("hidden"));
  Log::SetStderr(true);
}
