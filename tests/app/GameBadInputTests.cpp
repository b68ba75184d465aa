// The game executable on a data folder or a content folder where a file it reads is not a readable file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ProcessRun.h"

namespace hf {
namespace {

namespace fs = std::filesystem;

const std::string kGame = HORNFALL_EXE;

fs::path FreshDir(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / ("hornfall-bad-input-" + std::to_string(::getpid())) / name;
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

std::string Quoted(const fs::path& p) { return std::string("'").append(p.string()).append("'"); }

/// A short headless game in `data` (and the content folder `content` when given).
std::string GameCommand(const fs::path& data, const fs::path& content = {}) {
  std::string command = "'" + kGame + "' --headless --autoplay --minutes 0.01 --data-dir " + Quoted(data);
  if (!content.empty()) command += " --content-dir " + Quoted(content);
  return command;
}

/// What stands where a file is expected: a folder, a pipe nobody writes (reading it would wait for
/// ever), an endless device, or a link whose file has gone. Tests run as root, who reads any file
/// whatever its mode bits, so these are the unreadable inputs.
enum class EBadKind { Folder, Pipe, Device, Gone };

const char* KindName(EBadKind k) {
  switch (k) {
    case EBadKind::Folder: return "a folder";
    case EBadKind::Pipe: return "a pipe";
    case EBadKind::Device: return "a device";
    case EBadKind::Gone: return "a link to a file that has gone";
  }
  return "?";
}

/// Puts `kind` at `path` in place of whatever was there.
void PutBad(const fs::path& path, EBadKind kind) {
  fs::remove_all(path);
  switch (kind) {
    case EBadKind::Folder: fs::create_directories(path / "inside"); break;
    case EBadKind::Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
    case EBadKind::Device: fs::create_symlink("/dev/zero", path); break;
    case EBadKind::Gone: fs::create_symlink(path.string() + ".gone", path); break;
  }
}

void CopyTree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

/// A file the game reads from its data folder: it says so on one line naming the file, plays from the
/// defaults, exits 0 and leaves the bad thing in place or moved aside, never removed.
TEST(GameBadInput, ADataFolderFileThatCannotBeReadIsNamedAndTheGamePlaysOn) {
  // A good run first: it writes the saves and the navigation mesh cache the table then spoils.
  const fs::path good = FreshDir("good-data");
  const test::ProcessRun first = test::RunProcess(GameCommand(good));
  ASSERT_EQ(first.status, 0) << first.out;
  std::string navCache;
  for (const auto& e : fs::directory_iterator(good))
    if (e.path().filename().string().rfind("navmesh-", 0) == 0) navCache = e.path().filename().string();
  ASSERT_FALSE(navCache.empty()) << "the run left no navigation mesh cache";
  for (const char* name : {"zebv1.dat", "ads.dat"}) ASSERT_TRUE(fs::exists(good / name)) << name;

  struct Case {
    std::string file;
    EBadKind kind;
  };
  const Case cases[] = {
      {"zebv1.dat", EBadKind::Folder}, {"zebv1.dat", EBadKind::Pipe},   {"zebv1.dat", EBadKind::Device},
      {"zebv1.dat", EBadKind::Gone},   {"ads.dat", EBadKind::Folder},   {"ads.dat", EBadKind::Pipe},
      {navCache, EBadKind::Folder},    {navCache, EBadKind::Device},
  };
  std::vector<fs::path> dirs;
  for (const Case& c : cases) {
    const fs::path dir = FreshDir("data-" + std::to_string(dirs.size()));
    CopyTree(good, dir);
    PutBad(dir / c.file, c.kind);
    dirs.push_back(dir);
  }
  // The runs go side by side, each in its own folder.
  std::vector<test::RunningProcess> running;
  for (const fs::path& dir : dirs) running.emplace_back(GameCommand(dir));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const test::ProcessRun r = running[i].Finish();
    SCOPED_TRACE(c.file + " as " + KindName(c.kind) + ":\n" + r.out);
    EXPECT_EQ(r.status, 0) << "the game plays on from the defaults";
    EXPECT_NE(r.out.find((dirs[i] / c.file).string()), std::string::npos) << "one line names the file";
    EXPECT_NE(r.out.find("state_hash: "), std::string::npos) << "the game played to its end";
    if (c.kind == EBadKind::Folder) {
      bool kept = false;
      for (const auto& e : fs::recursive_directory_iterator(dirs[i]))
        kept = kept || (e.path().filename() == "inside" && e.is_directory());
      EXPECT_TRUE(kept) << "the folder is left where it was or moved aside, not removed";
    }
    if (c.file == "zebv1.dat" || c.file == "ads.dat") {
      bool asideKept = false;
      for (const auto& e : fs::directory_iterator(dirs[i]))
        asideKept = asideKept || e.path().filename().string().rfind(c.file + ".unreadable-", 0) == 0;
      EXPECT_TRUE(asideKept) << "the save is kept aside under a new name";
    }
  }
  fs::remove_all(good.parent_path());
}

/// A content file the game needs: one line names it and the game stops with exit code 1, writing nothing.
TEST(GameBadInput, AContentFileThatCannotBeReadIsNamedAndTheGameStops) {
  const fs::path content = fs::path(HORNFALL_CONTENT_DIR);
  struct Case {
    const char* file;
    EBadKind kind;
  };
  const Case cases[] = {
      {"game.json", EBadKind::Folder},           {"game.json", EBadKind::Gone},
      {"templates/units.json", EBadKind::Pipe},  {"templates/units.json", EBadKind::Device},
      {"ui/hud.json", EBadKind::Folder},         {"scenes/village.json", EBadKind::Pipe},
  };
  std::vector<fs::path> contentDirs, dataDirs;
  std::vector<test::RunningProcess> running;
  for (const Case& c : cases) {
    const std::string n = std::to_string(contentDirs.size());
    const fs::path dir = FreshDir("content-" + n);
    CopyTree(content, dir);
    PutBad(dir / c.file, c.kind);
    contentDirs.push_back(dir);
    dataDirs.push_back(FreshDir("content-data-" + n));
    running.emplace_back(GameCommand(dataDirs.back(), dir));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const test::ProcessRun r = running[i].Finish();
    SCOPED_TRACE(std::string(c.file) + " as " + KindName(c.kind) + ":\n" + r.out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(fs::path(c.file).filename().string()), std::string::npos) << "the message names the file";
    EXPECT_EQ(r.out.find("state_hash: "), std::string::npos) << "no game without its content";
    EXPECT_FALSE(fs::exists(dataDirs[i] / "zebv1.dat")) << "nothing saved";
  }
  fs::remove_all(contentDirs.front().parent_path());
}

}  // namespace
}  // namespace hf
