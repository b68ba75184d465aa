// The autoplay bot under each answer of the --ads option, two launches in one data folder as a player
// starts the game twice: it plays through the ads (closing interstitials, sitting through rewarded
// videos) and ads.dat holds the counts the interstitial pacing made. The first launch goes round the
// whole loop (a war and its OK, the video button); the second one only past its start-up cover.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/records/SaveFiles.h"
#include "tools/autoplay/ProcessRun.h"

namespace hf {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;

const std::string kGame = HORNFALL_EXE;
/// Long enough for the bot's first war, its OK and a press on the video button [minutes].
constexpr const char* kLoopMinutes = "1";
/// Long enough for the start-up cover to close on a loaded interstitial (or its time-out) [minutes].
constexpr const char* kStartMinutes = "0.4";

fs::path FreshDir(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / ("hornfall-autoplay-ads-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

struct Launch {
  int exitCode = -1;
  std::map<std::string, std::string> summary;
  std::string output;
};

Launch Play(const fs::path& dir, const std::string& policy, const char* minutes, const std::string& seed = "3") {
  ChildProcess game(kGame, {"--headless", "--autoplay", "--minutes", minutes, "--ads", policy, "--seed", seed,
                            "--data-dir", dir.string()});
  Launch l;
  if (!game.started()) return l;
  const int status = game.Wait();
  l.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  l.summary = game.Summary();
  l.output = game.output();
  return l;
}

/// The stored count of `key` in the run's ads.dat, -1 when the file or the key is missing.
int StoredCount(const fs::path& dir, const std::string& key) {
  AdsData data;
  if (SaveFiles::LoadFile(dir / "ads.dat", data).outcome != SaveFiles::ELoadOutcome::Loaded) return -1;
  const int32_t* v = data.dicAds.Find(key);
  return v ? int(*v) : -1;
}

int Count(const Launch& l, const std::string& name) {
  const auto it = l.summary.find(name);
  return it == l.summary.end() ? -1 : std::stoi(it->second);
}

TEST(AutoplayAds, EveryAdAnswerPlaysThroughAndAdsDatHoldsThePacingsCounts) {
  struct Case {
    const char* policy;
    int ads;  ///< interstitials and videos the bot meets at each occasion (-1: up to the seed)
  };
  const Case cases[] = {{"fill", 1}, {"nofill", 0}, {"flaky", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    const fs::path dir = FreshDir(c.policy);
    // First launch: "first" is counted to 1 (no cover); the war's OK counts "warEnd" to 1 and back to 0 and
    // asks for an interstitial; the video button's press asks for a video.
    const Launch first = Play(dir, c.policy, kLoopMinutes);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ASSERT_EQ(Count(first, "wars_won") + Count(first, "wars_lost"), 1) << first.output;
    EXPECT_EQ(StoredCount(dir, "first"), 1);
    EXPECT_EQ(StoredCount(dir, "warEnd"), 0);
    if (c.ads >= 0) {
      EXPECT_EQ(Count(first, "interstitials_closed"), c.ads) << "the war's OK";
      EXPECT_EQ(Count(first, "ad_videos_watched"), c.ads);
    }
    // Second launch: counted to 2, the cover shows, closes and asks for an interstitial: stored as 0.
    const Launch second = Play(dir, c.policy, kStartMinutes);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(StoredCount(dir, "first"), 0);
    if (c.ads >= 0) {
      EXPECT_EQ(Count(second, "interstitials_closed"), c.ads) << "the cover's";
    }
    EXPECT_EQ(second.summary.count("frames"), 1u) << "the run played to its end";
    fs::remove_all(dir);
  }
}

TEST(AutoplayAds, FlakyAnswersFollowTheSeed) {
  std::vector<Launch> runs;
  for (const char* name : {"seed-a", "seed-b"}) {
    const fs::path dir = FreshDir(name);
    runs.push_back(Play(dir, "flaky", kStartMinutes, "11"));
    runs.push_back(Play(dir, "flaky", kStartMinutes, "11"));
    fs::remove_all(dir);
  }
  for (const Launch& l : runs) ASSERT_EQ(l.exitCode, 0) << l.output;
  for (const char* line : {"interstitials_closed", "ad_videos_watched", "gold", "state_hash"}) {
    for (const Launch& l : runs) ASSERT_EQ(l.summary.count(line), 1u) << line << " missing:\n" << l.output;
    EXPECT_EQ(runs[0].summary[line], runs[2].summary[line]) << line << ", first launch";
    EXPECT_EQ(runs[1].summary[line], runs[3].summary[line]) << line << ", second launch";
  }
}

}  // namespace
}  // namespace hf
