#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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

// Everything that is not a whole regular file is refused with a message naming the path and what it is, without
// blocking (a pipe with no writer) or reading forever (a device). Tests run as root, who may read any file
// whatever its permission bits, so "unreadable" here is the kind of the thing, not its mode.
TEST(Files, ReadRefusesWhatIsNotAWholeFile) {
  const fs::path dir = TempDir("read");
  std::ofstream(dir / "big.json") << std::string(64, 'x');
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  fs::create_directory(dir / "folder");
  std::ofstream(dir / "gone") << "x";
  fs::create_symlink(dir / "gone", dir / "link-to-gone");
  fs::remove(dir / "gone");
  struct Case {
    const char* what;
    fs::path path;
    uint64_t maxBytes;
    const char* says;
  };
  const Case cases[] = {
      {"missing", dir / "missing", kMaxReadBytes, "cannot open"},
      {"link to a removed file", dir / "link-to-gone", kMaxReadBytes, "No such file"},
      {"folder", dir / "folder", kMaxReadBytes, "it is a folder"},
      {"pipe without writer", dir / "pipe", kMaxReadBytes, "it is a pipe"},
      {"endless device", "/dev/zero", kMaxReadBytes, "it is a character device"},
      {"above the size limit", dir / "big.json", 63, "too large (64 bytes, at most 63)"},
      {"size unlike its content (a /proc file says 0 bytes)", "/proc/self/status", kMaxReadBytes,
       "changed while it was read"},
  };
  for (const Case& c : cases) {
    Result<std::vector<uint8_t>> read = ReadWholeFile(c.path, c.maxBytes);
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_NE(read.error().find(c.path.string()), std::string::npos) << c.what << ": " << read.error();
    EXPECT_NE(read.error().find(c.says), std::string::npos) << c.what << ": " << read.error();
  }
  Result<std::vector<uint8_t>> atTheLimit = ReadWholeFile(dir / "big.json", 64);
  ASSERT_TRUE(atTheLimit.ok()) << atTheLimit.error();
  EXPECT_EQ(atTheLimit.value().size(), 64u);
  fs::remove_all(dir);
}

// The content folder: the override when it holds content, else beside the executable; a folder without the
// entry files is refused saying what is missing.
TEST(Files, ContentDirHoldsTheEntryFiles) {
  const fs::path dir = TempDir("content");
  fs::create_directories(dir / "ui");
  std::ofstream(dir / "ui" / "hud.json") << "{}";
  EXPECT_NE(AppPaths::CheckContentDir(dir).error().find("game.json missing"), std::string::npos);
  EXPECT_NE(AppPaths::CheckContentDir(dir / "none").error().find("does not exist"), std::string::npos);
  EXPECT_NE(AppPaths::CheckContentDir(dir / "ui" / "hud.json").error().find("is not a folder"), std::string::npos);
  std::ofstream(dir / "game.json") << "{}";
  EXPECT_TRUE(AppPaths::CheckContentDir(dir).ok());

  const fs::path before = AppPaths::ContentDir().ok() ? AppPaths::ContentDir().value() : fs::path();
  AppPaths::SetContentDirOverride(dir);
  ASSERT_TRUE(AppPaths::ContentDir().ok());
  EXPECT_EQ(AppPaths::ContentDir().value(), dir);
  // The test executable has no share/hornfall beside it: the message says how to give the folder.
  AppPaths::SetContentDirOverride({});
  Result<fs::path> beside = AppPaths::ContentDir();
  ASSERT_FALSE(beside.ok());
  EXPECT_NE(beside.error().find("--content-dir"), std::string::npos) << beside.error();
  AppPaths::SetContentDirOverride(before);
  fs::remove_all(dir);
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
