// The window's settings file: kept across runs, and a damaged file never costs more than the defaults.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/shell/Settings.h"

namespace hf {
namespace {

// An empty folder named after the process and the running test, so parallel runs and other tests
// do not meet in it. It can be called only while a test runs, since it asks for the current test's
// name; a second call in the same test empties the same folder again.
std::filesystem::path FreshDir() {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("hornfall-settings-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Covers both ways in: a path with no file yet, then a file written by Save, where the four
// members set must come back equal.
TEST(Settings, WhatIsSavedIsReadBack) {
  const auto file = FreshDir() / Settings::kFileName;
  EXPECT_EQ(Settings::Load(file), Settings{}) << "no file: the defaults";
  Settings s;
  s.volume = 0.35f;
  s.fullScreen = true;
  s.windowWidth = 1600;
  s.windowHeight = 900;
  ASSERT_TRUE(s.Save(file));
  EXPECT_EQ(Settings::Load(file), s);
}

TEST(Settings, ADamagedFileGivesTheDefaultsAndIsKeptAside) {
  // Each text is wrong in one way, from broken JSON to single members of a wrong kind or size, and
  // each must cost the whole file: the result is the plain defaults.
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"not JSON", "{\"volume\": 0.5,"},
      {"not an object", "[1, 2]"},
      {"volume of the wrong kind", "{\"volume\": \"loud\"}"},
      {"window too small", "{\"windowWidth\": 10}"},
      {"window too large", "{\"windowHeight\": 99999999}"},
      {"full screen not a flag", "{\"fullScreen\": 1}"},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so the copy kept from the case before is not counted again below.
    const auto dir = FreshDir();
    const auto file = dir / Settings::kFileName;
    // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
    // before Load reads it.
    std::ofstream(file) << c.text;
    std::string problem;
    EXPECT_EQ(Settings::Load(file, &problem), Settings{}) << c.name;
    EXPECT_NE(problem.find("using the defaults"), std::string::npos) << c.name;
    EXPECT_FALSE(std::filesystem::exists(file)) << c.name << ": the damaged file is moved aside";
    size_t kept = 0;
    // The name given to the moved file is not assumed: every entry is read, and exactly one must
    // hold the very bytes written.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(entry.path());
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text == c.text) ++kept;
    }
    EXPECT_EQ(kept, 1u) << c.name << ": the damaged file is kept as it was";
  }
}

// What is not a file where the settings are expected: the defaults, at once (a pipe nobody writes must
// not be waited on), one line naming it, and the thing itself left in place or moved aside, never removed.
TEST(Settings, WhatIsNotAFileGivesTheDefaultsAndIsNotRemoved) {
  enum class EKind { Folder, Pipe, Device, GoneLink };
  const struct {
    const char* name;
    EKind kind;
  } cases[] = {{"a folder", EKind::Folder}, {"a pipe", EKind::Pipe}, {"a device", EKind::Device},
               {"a link to a file that has gone", EKind::GoneLink}};
  for (const auto& c : cases) {
    const auto dir = FreshDir();
    const auto file = dir / Settings::kFileName;
    switch (c.kind) {
      // Creating a folder inside makes the settings path itself a folder, and one that is not
      // empty.
      case EKind::Folder: std::filesystem::create_directories(file / "inside"); break;
      case EKind::Pipe: ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0) << c.name; break;
      // /dev/zero never comes to an end, so a Load that read it through to the last byte would not
      // return.
      case EKind::Device: std::filesystem::create_symlink("/dev/zero", file); break;
      // The link exists but its target does not, so a check that follows links finds no file here.
      case EKind::GoneLink: std::filesystem::create_symlink(dir / "gone.json", file); break;
    }
    std::string problem;
    EXPECT_EQ(Settings::Load(file, &problem), Settings{}) << c.name;
    // A link whose target is gone may pass for having no settings yet, so no message is demanded
    // of it; the defaults and the kept entry still are.
    if (c.kind != EKind::GoneLink) {
      EXPECT_NE(problem.find(file.string()), std::string::npos) << c.name << ": " << problem;
      EXPECT_NE(problem.find("using the defaults"), std::string::npos) << c.name << ": " << problem;
    }
    size_t entries = 0;
    // Entries are counted without being opened, because opening the pipe for reading would wait
    // for a writer. A dangling link is listed as well.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      (void)entry;
      ++entries;
    }
    EXPECT_EQ(entries, 1u) << c.name << ": kept, in place or aside";
  }
}

// A volume of 7 becomes 1 and the other members still count, unlike a window size out of range,
// which costs the whole file. The file is not treated as damaged, so it must still be in its place
// afterwards.
TEST(Settings, VolumeOutOfRangeIsClampedAndUnknownMembersIgnored) {
  const auto file = FreshDir() / Settings::kFileName;
  std::ofstream(file) << R"({"volume": 7, "shadows": "high", "windowWidth": 800})";
  const Settings s = Settings::Load(file);
  EXPECT_EQ(s.volume, 1.0f);
  EXPECT_EQ(s.windowWidth, 800);
  EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace hf
