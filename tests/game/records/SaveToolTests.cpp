// hornfall-save on the fixtures: check, dump, and build back from the dump.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "ProcessRun.h"
#include "platform/core/AppPaths.h"

using namespace hf;
namespace fs = std::filesystem;

namespace {

using ToolRun = test::ProcessRun;

/// Runs the tool with `args` (already quoted for the shell), stdout and stderr together.
ToolRun Tool(const std::string& args) { return test::RunProcess(std::string("'") + HORNFALL_SAVE_TOOL + "' " + args); }

// The single quotes let the path stand as one shell word, spaces included, straight after a
// command such as "dump ". This relies on the path holding no single quote of its own.
std::string Fixture(const char* name) {
  return std::string("'").append((fs::path(HORNFALL_RECORDS_TEST_DIR) / "fixtures" / name).string()).append("'");
}

// Only builds a path, neither creating nor quoting it. The process id keeps test processes that
// run side by side apart; within one process the same name gives the same path again, so each test
// removes what it put there.
fs::path TempFile(const std::string& name) {
  return fs::temp_directory_path() / ("hornfall-save-tool-" + std::to_string(::getpid()) + "-" + name);
}

// A failed read marks the test as failed but lets it go on with an empty vector, so the comparison
// that follows still runs and prints its own difference.
std::vector<uint8_t> Bytes(const fs::path& path) {
  Result<std::vector<uint8_t>> b = ReadWholeFile(path);
  EXPECT_TRUE(b.ok()) << path;
  return b.ok() ? b.value() : std::vector<uint8_t>();
}

}  // namespace

TEST(SaveTool, HelpExplainsTheCommands) {
  const ToolRun help = Tool("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"dump FILE", "check FILE", "build JSON OUT", "zebv1.dat", "ads.dat"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  // A command line the tool cannot act on ends in exit code 2, both for an unknown command and for
  // a known one without its file. Exit code 1 is kept for files that cannot be read or built.
  const ToolRun wrong = Tool("frobnicate");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.out.find("unknown command \"frobnicate\""), std::string::npos) << wrong.out;
  EXPECT_EQ(Tool("dump").status, 2);
}

TEST(SaveTool, CheckTellsGoodFromDamaged) {
  struct Case {
    const char* file;
    int status;
    const char* says;
  };
  // Each text is a part of the output, not all of it. "at byte " therefore only demands that some
  // offset is named for the cut file, while the good files must show their kind and their count,
  // an empty counter record included.
  const Case cases[] = {
      {"village-of-five.dat", 0, "ok, a game record with 5 saved units"},
      {"other-writer.dat", 0, "ok, a game record with 2 saved units"},
      {"ads-two-counters.dat", 0, "ok, an ad counter record with 2 counters"},
      {"ads-never-counted.dat", 0, "ok, an ad counter record with 0 counters"},
      {"unreadable-cut-short.dat", 1, "at byte "},
      {"unreadable-bad-reference.dat", 1, "reference to object 99, which the file does not hold"},
      {"no-such-file.dat", 1, "cannot open"},
  };
  for (const Case& c : cases) {
    const ToolRun r = Tool("check " + Fixture(c.file));
    EXPECT_EQ(r.status, c.status) << c.file << ": " << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.file << ": " << r.out;
  }
}

TEST(SaveTool, DumpBuildsBackIntoTheSameBytes) {
  for (const char* name : {"village-of-five.dat", "new-game.dat", "ads-two-counters.dat", "ads-never-counted.dat"}) {
    SCOPED_TRACE(name);
    const ToolRun dump = Tool("dump " + Fixture(name));
    // Stops here on failure, because the output would then be an error text and not JSON worth
    // building from.
    ASSERT_EQ(dump.status, 0) << dump.out;
    const fs::path json = TempFile(std::string(name) + ".json");
    const fs::path out = TempFile(name);
    // The unnamed stream closes at the end of this statement, so the whole JSON is on disk before
    // the tool is started to read it.
    std::ofstream(json) << dump.out;
    const ToolRun build = Tool("build '" + json.string() + "' '" + out.string() + "'");
    ASSERT_EQ(build.status, 0) << build.out;
    // Equal bytes ask more than equal values: the dump also has to carry bookkeeping such as a
    // list's capacity and version, since these are stored in the file too.
    EXPECT_EQ(Bytes(out), Bytes(fs::path(HORNFALL_RECORDS_TEST_DIR) / "fixtures" / name));
    fs::remove(json);
    fs::remove(out);
  }
}

TEST(SaveTool, DumpShowsEveryMemberInOrder) {
  const ToolRun dump = Tool("dump " + Fixture("village-of-five.dat"));
  ASSERT_EQ(dump.status, 0) << dump.out;
  size_t at = 0;
  for (const char* member :
       {"\"record\": \"GameData\"", "\"gold\": 420", "\"warLevel\": 3", "\"isCall\": true", "\"gameTimerCrowd\": 42.5",
        "\"unitsTimerCrowd\"", "\"goldTimerCrowd\": 2.5", "\"isHelmet2\": false", "\"capacity\": 8", "\"version\": 5",
        "\"uniqId\": \"K1\"", "\"uniqLeaderId\": null", "\"warriorType\": \"CrowdKing\"", "\"playerType\": \"Friend\"",
        "\"race\": \"Elf\"", "\"energy\": 500.0", "\"isStatic\": true", "\"firstPosition\": null",
        "\"yw\": 0.38268343"}) {
    // Each search starts where the previous member was found, so a member that comes too early is
    // missed and fails the test. Other members may stand in between unchecked.
    const size_t found = dump.out.find(member, at);
    ASSERT_NE(found, std::string::npos) << member << " after byte " << at << " in\n" << dump.out;
    at = found;
  }
}

TEST(SaveTool, BuildRefusesBadDocuments) {
  struct Case {
    const char* json;
    const char* says;
  };
  // Each row breaks one rule, and the message has to point at the spot or the value. 5000000000 is
  // above even the unsigned 32-bit limit of 4294967295; a capacity of 0 cannot hold one entry; a
  // repeated key is refused rather than letting the later value win.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {R"({"record": "Other"})", "neither \"GameData\" nor \"AdsData\""},
      {R"({"record": "GameData", "glod": 5})", "unknown member \"glod\""},
      {R"({"record": "GameData", "gold": 5000000000})", "gold: out of range"},
      {R"({"record": "GameData", "combatUnitDatas": {"entries": [{"race": "Dwarf"}]}})",
       "combatUnitDatas.entries[0].race: unknown name \"Dwarf\""},
      {R"({"record": "GameData", "combatUnitDatas": {"capacity": 0, "entries": [{}]}})", "is less than the 1 entries"},
      {R"({"record": "AdsData", "dicAds": {"pairs": [{"key": "a", "value": 1}, {"key": "a", "value": 2}]}})",
       "appears twice"},
  };
  const fs::path json = TempFile("bad.json");
  // All cases share this output path, and the refused ones must come before the good build at the
  // end, which creates the file. Otherwise the check that no output exists would fail.
  const fs::path out = TempFile("bad.dat");
  for (const Case& c : cases) {
    // Opening the stream empties the file first, so nothing of the previous, perhaps longer,
    // document is left behind.
    std::ofstream(json) << c.json;
    const ToolRun r = Tool("build '" + json.string() + "' '" + out.string() + "'");
    EXPECT_EQ(r.status, 1) << c.json;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.json << ": " << r.out;
    EXPECT_FALSE(fs::exists(out)) << c.json;
  }
  // A short document takes the new-game defaults for what it leaves out.
  std::ofstream(json)
      << R"({"record": "GameData", "gold": 7, "combatUnitDatas": {"entries": [{"uniqId": "a", "race": 2}]}})";
  // The entry gives its race as the number 2, which the dump shows by name as Elf. No capacity is
  // given, so the one entry brings the list to 4.
  ASSERT_EQ(Tool("build '" + json.string() + "' '" + out.string() + "'").status, 0);
  const ToolRun dump = Tool("dump '" + out.string() + "'");
  EXPECT_NE(dump.out.find("\"warLevel\": 1"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("\"race\": \"Elf\""), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("\"capacity\": 4"), std::string::npos) << dump.out;
  fs::remove(json);
  fs::remove(out);
}

// Where a save or a dump's JSON is expected, anything that is not a readable file gets one line naming it and
// exit code 1, never an abort or a hang. Tests run as root, who reads a file whatever its mode bits, so the
// unreadable inputs are things that are not files: a folder, a pipe without a writer (opening it to read
// would wait for ever), an endless device, and a link whose file is gone. A folder where the output goes
// cannot be replaced either.
TEST(SaveTool, WhatIsNotAFileGetsOneMessageAndExitCodeOne) {
  const fs::path dir = TempFile("not-files");
  // A folder left by an earlier run with the same process id would make mkfifo fail because the
  // name is taken.
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  std::ofstream(dir / "gone") << "{}";
  fs::create_symlink(dir / "gone", dir / "link-to-gone");
  fs::remove(dir / "gone");
  // The last case needs a document that builds, so that the output folder is the only thing that
  // can go wrong there.
  const ToolRun good = Tool("dump " + Fixture("new-game.dat"));
  ASSERT_EQ(good.status, 0) << good.out;
  std::ofstream(dir / "good.json") << good.out;

  struct Case {
    std::string args;
    std::string names;  ///< the path the message names
    const char* says;
  };
  // Four inputs with three commands each, plus the one bad output, make 13 cases.
  std::vector<Case> cases;
  for (const auto& [input, says] : {std::pair<fs::path, const char*>{dir / "folder", "it is a folder"},
                                    {dir / "pipe", "it is a pipe"},
                                    {"/dev/zero", "it is a character device"},
                                    {dir / "link-to-gone", "No such file"}}) {
    const std::string quoted = "'" + input.string() + "'";
    for (const char* command : {"check ", "dump "}) cases.push_back({command + quoted, input.string(), says});
    cases.push_back({"build " + quoted + " '" + (dir / "out.dat").string() + "'", input.string(), says});
  }
  // Here the message has to name the output and not the input, which is a good document.
  cases.push_back({"build '" + (dir / "good.json").string() + "' '" + (dir / "folder").string() + "'",
                   (dir / "folder").string(), "cannot rename"});

  for (const Case& c : cases) {
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, 1) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.names), std::string::npos) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    // Standard output and error are captured together, so exactly one line break means one
    // finished line and nothing else on either stream.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.args << ": " << r.out;
  }
  // Every build from an unreadable input was given this same output, so one look after the loop
  // covers all four.
  EXPECT_FALSE(fs::exists(dir / "out.dat"));
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  fs::remove_all(dir);
}
