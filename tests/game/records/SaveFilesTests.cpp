// The save files in the data folder: names, missing files, crash-safe writes, unreadable files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/records/SaveBytes.h"
#include "game/records/SaveFiles.h"
#include "game/records/SaveWriter.h"
#include "platform/core/AppPaths.h"
#include "platform/core/Log.h"

using namespace hf;
using namespace hf::test;
namespace fs = std::filesystem;

namespace {

/// A fresh data folder for one test, removed afterwards.
class SaveFilesTest : public testing::Test {
 protected:
  // The folder name joins the process id and the test name, so tests running in parallel processes
  // do not share files. A leftover folder of the same name is removed first. The log is cleared so
  // that Log::Contains sees only what this test caused.
  void SetUp() override {
    mDir = fs::temp_directory_path() / ("hornfall-saves-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(mDir);
    fs::create_directories(mDir);
    AppPaths::SetDataDirOverride(mDir);
    Log::Clear();
  }
  void TearDown() override {
    AppPaths::SetDataDirOverride({});
    fs::remove_all(mDir);
  }

  // The stream is a temporary, so it is flushed and closed when the statement ends and the file is
  // complete before the caller goes on.
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(mDir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  }
  // ASSERT macros cannot be used in a function that returns a value, so a failed read is recorded
  // with EXPECT and an empty vector is returned.
  std::vector<uint8_t> Get(const fs::path& path) {
    Result<std::vector<uint8_t>> b = ReadWholeFile(path);
    EXPECT_TRUE(b.ok()) << path;
    return b.ok() ? b.value() : std::vector<uint8_t>();
  }
  // Directory iteration has no fixed order, so the names are sorted to let tests compare them with
  // a literal list.
  std::vector<fs::path> Files() {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(mDir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path mDir;
};

}  // namespace

TEST_F(SaveFilesTest, FirstStartWithoutFilesKeepsTheDefaults) {
  GameData g;
  AdsData a;
  EXPECT_EQ(SaveFiles::LoadAds(a).outcome, SaveFiles::ELoadOutcome::Missing);
  EXPECT_EQ(SaveFiles::Load(g).outcome, SaveFiles::ELoadOutcome::Missing);
  EXPECT_EQ(g.gold, 300);
  EXPECT_EQ(g.warLevel, 1);
  EXPECT_TRUE(g.combatUnitDatas.empty());
  EXPECT_TRUE(a.dicAds.empty());
  EXPECT_TRUE(Files().empty());  // reading creates nothing

  // Both files appear at the first writes, under their names in the data folder.
  ASSERT_TRUE(SaveFiles::Save(g).ok());
  ASSERT_TRUE(SaveFiles::SaveAds(a).ok());
  EXPECT_EQ(Files(), (std::vector<fs::path>{"ads.dat", "zebv1.dat"}));
  EXPECT_EQ(SaveFiles::GameRecordPath().value(), fs::path(mDir.string() + "/zebv1.dat"));
  // The file holds exactly the writer's bytes, with nothing added around them.
  EXPECT_EQ(Get(mDir / "zebv1.dat"), WriteSave(g));
}

TEST_F(SaveFilesTest, SavedRecordsLoadAtTheNextStart) {
  ASSERT_TRUE(SaveFiles::Save(VillageOfFive()).ok());
  AdsData counted;
  counted.dicAds.Set("first", 1);
  ASSERT_TRUE(SaveFiles::SaveAds(counted).ok());

  GameData g;
  AdsData a;
  EXPECT_EQ(SaveFiles::LoadAds(a).outcome, SaveFiles::ELoadOutcome::Loaded);
  EXPECT_EQ(SaveFiles::Load(g).outcome, SaveFiles::ELoadOutcome::Loaded);
  EXPECT_EQ(g.gold, -75);
  ASSERT_EQ(g.combatUnitDatas.size(), 5u);
  EXPECT_EQ(g.combatUnitDatas[3].uniqLeaderId, "boss");
  EXPECT_EQ(*a.dicAds.Find("first"), 1);
}

TEST_F(SaveFilesTest, ShorterRecordLeavesNoOldTail) {
  // The whole new file replaces the old one, instead of writing over its start.
  ASSERT_TRUE(SaveFiles::Save(VillageOfFive()).ok());
  // A default record has no units, so its bytes are fewer than the village's. The comparison is on
  // raw bytes because the reader ignores whatever follows the end record and would not notice an
  // old tail.
  const GameData shorter;
  ASSERT_TRUE(SaveFiles::Save(shorter).ok());
  EXPECT_EQ(Get(mDir / "zebv1.dat"), WriteSave(shorter));
  // The single name also shows that saving leaves no temporary file behind.
  EXPECT_EQ(Files(), (std::vector<fs::path>{"zebv1.dat"}));
}

TEST_F(SaveFilesTest, UnreadableFileIsKeptAsideAndTheGameStartsFresh) {
  const std::vector<uint8_t> damaged = Cut(VillageOfFiveBytes().b, 400);
  Put("zebv1.dat", damaged);
  GameData g;
  const SaveFiles::LoadReport report = SaveFiles::Load(g);
  EXPECT_EQ(report.outcome, SaveFiles::ELoadOutcome::KeptAside);
  EXPECT_NE(report.problem.find("runs past the end of the file"), std::string::npos) << report.problem;
  EXPECT_EQ(g.gold, 300);
  EXPECT_TRUE(g.combatUnitDatas.empty());

  // The player's bytes are beside the file's place under a dated name, and the log says so.
  ASSERT_FALSE(report.keptAsPath.empty());
  EXPECT_EQ(report.keptAsPath.parent_path(), mDir);
  // rfind with position 0 matches only at the start, so a result of 0 means the name begins with
  // this prefix.
  EXPECT_EQ(report.keptAsPath.filename().string().rfind("zebv1.dat.unreadable-", 0), 0u) << report.keptAsPath;
  EXPECT_EQ(Get(report.keptAsPath), damaged);
  // The damaged file was moved rather than copied, which frees its name for the next save.
  EXPECT_FALSE(fs::exists(mDir / "zebv1.dat"));
  EXPECT_TRUE(Log::Contains("cannot be read")) << "nothing logged";
  EXPECT_TRUE(Log::Contains(report.keptAsPath.string()));

  // The next save writes a new file and leaves the kept one alone.
  ASSERT_TRUE(SaveFiles::Save(g).ok());
  EXPECT_EQ(Get(report.keptAsPath), damaged);
  EXPECT_EQ(Get(mDir / "zebv1.dat"), WriteSave(g));
}

TEST_F(SaveFilesTest, UnreadableAdFileIsKeptAsideToo) {
  Put("ads.dat", {'n', 'o', 'p', 'e'});
  AdsData a;
  // A counter set beforehand shows whether a failed load touches the caller's record.
  a.dicAds.Set("first", 4);
  const SaveFiles::LoadReport report = SaveFiles::LoadAds(a);
  EXPECT_EQ(report.outcome, SaveFiles::ELoadOutcome::KeptAside);
  EXPECT_EQ(*a.dicAds.Find("first"), 4);  // the record the caller had stays
  EXPECT_EQ(Get(report.keptAsPath), (std::vector<uint8_t>{'n', 'o', 'p', 'e'}));
}

TEST_F(SaveFilesTest, KeptAsideNamesNeverCollide) {
  // One fixed time makes both calls want the same name. KeptAsidePath only chooses a name, so the
  // test creates the first file itself to make that name taken, and the second call has to add
  // "-2".
  const std::time_t when = 1700000000;
  const fs::path file = mDir / "zebv1.dat";
  const fs::path first = SaveFiles::KeptAsidePath(file, when);
  Put(first.filename().string(), {1});
  const fs::path second = SaveFiles::KeptAsidePath(file, when);
  EXPECT_NE(first, second);
  EXPECT_EQ(second.string(), first.string() + "-2");
  // The stamp is in local time, so the expected text is computed the same way and the test holds
  // in any time zone.
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  EXPECT_EQ(first.filename().string(), std::string("zebv1.dat.unreadable-") + stamp);
}

TEST_F(SaveFilesTest, StoredRecordWithoutItsListLoadsEmpty) {
  Put("zebv1.dat", Bytes()
                       .raw(Header())
                       .raw(Library())
                       .raw(ClassHead(1, "GameData", {{"gold", btPrimitive, ptInt32}}))
                       .i32(12)
                       .raw(End())
                       .b);
  GameData g;
  EXPECT_EQ(SaveFiles::Load(g).outcome, SaveFiles::ELoadOutcome::Loaded);
  EXPECT_EQ(g.gold, 12);
  // A fresh GameData starts at war level 1; a loaded record that does not store the member gets 0
  // instead.
  EXPECT_EQ(g.warLevel, 0);
  EXPECT_TRUE(g.combatUnitDatas.empty());
}

TEST_F(SaveFilesTest, FailedWriteIsReportedAndLogged) {
  Put("zebv1.dat", {1});
  // The parent of the target is a regular file, so the path cannot be opened whatever rights the
  // test runs with.
  const Status s = SaveFiles::SaveFile(mDir / "zebv1.dat" / "x.dat", GameData());
  EXPECT_FALSE(s.ok());
  EXPECT_TRUE(Log::Contains("cannot save"));
}
