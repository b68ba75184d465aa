// The game executable's autoplay mode as a player's machine runs it: its options, a one-minute game
// played twice from one seed, and the ways the process is asked to stop.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/records/SaveFiles.h"
#include "tools/autoplay/ProcessRun.h"

namespace hf {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;

const std::string kGame = HORNFALL_EXE;

fs::path FreshDir(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / ("hornfall-autoplay-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

/// The time-stamped progress lines of a run's output.
std::string ProgressLines(const std::string& output) {
  std::string lines;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    if (output[start] == '[') lines += output.substr(start, end - start + 1);
    start = end + 1;
  }
  return lines;
}

/// Loads the game record the run left in `dir`.
SaveFiles::LoadReport LoadRecord(const fs::path& dir, GameData& data) {
  return SaveFiles::LoadFile(dir / "zebv1.dat", data);
}

TEST(AutoplayProcess, WrongOptionsAreRefusedWithAClearMessageAndTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--headless", "--autoplay", "--minutes", "0"}, "--minutes needs a game time in minutes above 0"},
      {{"--headless", "--autoplay", "--minutes", "-1"}, "--minutes needs a game time"},
      {{"--headless", "--autoplay", "--minutes", "1e3"}, "--minutes needs a game time"},
      {{"--headless", "--autoplay", "--minutes", "nan"}, "--minutes needs a game time"},
      {{"--headless", "--autoplay", "--minutes", "1.5.2"}, "--minutes needs a game time"},
      {{"--headless", "--autoplay", "--minutes", "1000000"}, "up to 100000"},
      {{"--headless", "--autoplay", "--minutes"}, "--minutes needs a value"},
      {{"--autoplay", "--minutes", "1"}, "--autoplay runs only with --headless"},
      {{"--headless", "--minutes", "1"}, "--minutes goes with --autoplay"},
      {{"--headless", "--autoplay", "--bench-war", "3"}, "choose one of --autoplay and --bench-war"},
      {{"--headless", "--autoplay", "--frames", "60"}, "--autoplay plays for --minutes, not --frames"},
      {{"--headless", "--autoplay", "--seed", "seven"}, "--seed needs a whole number"},
      {{"--headless", "--autoplay", "--autopilot"}, "unknown option '--autopilot'"},
  };
  const fs::path dir = FreshDir("options");
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--data-dir", dir.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ChildProcess game(kGame, args);
    ASSERT_TRUE(game.started());
    const int status = game.Wait();
    SCOPED_TRACE(game.output());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << "wrong usage";
    EXPECT_NE(game.output().find(c.message), std::string::npos) << "expected: " << c.message;
  }
  EXPECT_TRUE(fs::is_empty(dir)) << "a refused run writes no save";
  fs::remove_all(dir);
}

/// True when the output has a progress line holding `text`.
bool Said(const std::string& output, const std::string& text) {
  return ProgressLines(output).find(text) != std::string::npos;
}

TEST(AutoplayProcess, OneMinuteTwiceFromOneSeedPlaysTheWholeLoopTheSameWayAndTheNextStartFindsTheVillage) {
  const fs::path dirs[] = {FreshDir("minute-a"), FreshDir("minute-b")};
  std::vector<std::unique_ptr<ChildProcess>> runs;
  for (const fs::path& dir : dirs)
    runs.push_back(std::make_unique<ChildProcess>(
        kGame, std::vector<std::string>{"--headless", "--autoplay", "--minutes", "1", "--seed", "7", "--ads", "fill",
                                        "--data-dir", dir.string()}));
  std::map<std::string, std::string> summaries[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(runs[i]->started());
    const int status = runs[i]->Wait();
    SCOPED_TRACE(runs[i]->output());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    summaries[i] = runs[i]->Summary();
    for (const char* key : {"wars_won", "wars_lost", "war_level", "gold", "followers", "village_units", "frames",
                            "game_minutes", "frames_per_second", "state_hash"})
      EXPECT_EQ(summaries[i].count(key), 1u) << "the summary lacks " << key;
    EXPECT_EQ(summaries[i]["frames"], "3600") << "one minute at 60 frames a second";
    EXPECT_EQ(summaries[i]["game_minutes"], "1.00");

    // The game saved as it quit, and the save is what the summary reports.
    GameData saved;
    const SaveFiles::LoadReport report = LoadRecord(dirs[i], saved);
    EXPECT_EQ(report.outcome, SaveFiles::ELoadOutcome::Loaded) << report.problem;
    EXPECT_EQ(std::to_string(saved.warLevel), summaries[i]["war_level"]);
    EXPECT_EQ(std::to_string(saved.gold), summaries[i]["gold"]);
  }
  EXPECT_EQ(summaries[0]["state_hash"], summaries[1]["state_hash"]) << "one seed, one game";
  EXPECT_EQ(ProgressLines(runs[0]->output()), ProgressLines(runs[1]->output())) << "the same events at the same times";

  // The minute goes round the whole loop: Play, a purchase, the helmet, the king's war, OK, the village,
  // where the bot presses the video button and the video pays.
  const std::string& played = runs[0]->output();
  for (const char* step : {"Play: the village holds", "bought a", "helmet picked up", "war of level 1 begins",
                           "war of level 1 ", "back in the village", "rewarded video watched: +"})
    EXPECT_TRUE(Said(played, step)) << "no '" << step << "' in\n" << played;
  EXPECT_EQ(std::stoi(summaries[0]["wars_won"]) + std::stoi(summaries[0]["wars_lost"]), 1) << played;

  // The next start on that folder finds the village as the first left it (after the loading cover of
  // every second start).
  ChildProcess again(kGame, {"--headless", "--autoplay", "--minutes", "0.5", "--seed", "7", "--data-dir",
                             dirs[0].string()});
  ASSERT_TRUE(again.started());
  const int status = again.Wait();
  SCOPED_TRACE(again.output());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::map<std::string, std::string>& s = summaries[0];
  EXPECT_TRUE(Said(again.output(), "Play: the village holds " + s["village_units"] + " units; gold " + s["gold"] +
                                       ", war level " + s["war_level"] + ", " + s["followers"] + " followers"));
  for (const fs::path& dir : dirs) fs::remove_all(dir);
}

TEST(AutoplayProcess, WithoutOptionsOrADisplayTheBotShowsTwoMinutesOfTheGame) {
  const fs::path dir = FreshDir("plain");
  ChildProcess game(kGame, {"--data-dir", dir.string()});
  ASSERT_TRUE(game.started());
  // A window that opens on nothing would run until closed.
  ASSERT_TRUE(game.WaitFor("state_hash:", 180)) << "no summary; a window on no display?\n" << game.output();
  const int status = game.Wait();
  SCOPED_TRACE(game.output());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::map<std::string, std::string> summary = game.Summary();
  EXPECT_EQ(summary["game_minutes"], "2.00");
  EXPECT_TRUE(Said(game.output(), "Play: the village holds"));
  EXPECT_TRUE(Said(game.output(), "war of level 1 begins"));
  fs::remove_all(dir);
}

TEST(AutoplayProcess, KilledOutrightItLeavesTheLastSaveWhole) {
  // Killed at once after moments that save: the record on disk is whole and holds what was saved.
  struct Case {
    const char* after;  ///< the progress line that follows a save
    std::function<void(const GameData&, const std::string& line)> check;
  };
  const Case cases[] = {
      {"bought a soldier for", [](const GameData& g, const std::string&) { EXPECT_FALSE(g.combatUnitDatas.empty()); }},
      {"war of level 1 begins", [](const GameData& g, const std::string&) { EXPECT_EQ(g.warLevel, 1); }},
      {"back in the village",
       [](const GameData& g, const std::string& line) {
         EXPECT_NE(line.find("war level " + std::to_string(g.warLevel)), std::string::npos) << "saved " << g.warLevel;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    const fs::path dir = FreshDir("killed");
    ChildProcess game(kGame, {"--headless", "--autoplay", "--minutes", "1000", "--data-dir", dir.string()});
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.WaitFor(c.after, 120)) << game.output();
    game.Signal(SIGKILL);
    const int status = game.Wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    GameData saved;
    const SaveFiles::LoadReport report = LoadRecord(dir, saved);
    EXPECT_EQ(report.outcome, SaveFiles::ELoadOutcome::Loaded) << report.problem;
    const std::string& out = game.output();
    const size_t at = out.find(c.after);
    c.check(saved, out.substr(at, out.find('\n', at) - at));
    fs::remove_all(dir);
  }
}

TEST(AutoplayProcess, AskedToStopItFinishesTheFrameSavesAndExitsZero) {
  struct Case {
    int signal;
    const char* after;  ///< asked once this line is out, and a moment later
  };
  // In the village some way past the last purchase's save, and in the middle of a war.
  const Case cases[] = {{SIGTERM, "bought an archer"}, {SIGINT, "bought an archer"}, {SIGTERM, "war of level 1 begins"}};
  for (const Case& c : cases) {
    const int signal = c.signal;
    SCOPED_TRACE(c.after);
    SCOPED_TRACE(signal);
    const fs::path dir = FreshDir("signal");
    ChildProcess game(kGame, {"--headless", "--autoplay", "--minutes", "1000", "--data-dir", dir.string()});
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.WaitFor(c.after, 120)) << game.output();
    ::usleep(100 * 1000);
    game.Signal(signal);
    const int status = game.Wait();
    SCOPED_TRACE(game.output());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal instead of quitting";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(game.output().find(signal == SIGTERM ? "asked to quit (SIGTERM)" : "asked to quit (SIGINT)"),
              std::string::npos);
    std::map<std::string, std::string> summary = game.Summary();
    ASSERT_EQ(summary.count("frames"), 1u);
    EXPECT_LT(std::stoull(summary["frames"]), 1000ull * 3600);
    GameData saved;
    const SaveFiles::LoadReport report = LoadRecord(dir, saved);
    EXPECT_EQ(report.outcome, SaveFiles::ELoadOutcome::Loaded) << report.problem;
    // The quit step saved last: the record is the game as it ended.
    EXPECT_EQ(std::to_string(saved.gold), summary["gold"]);
    EXPECT_EQ(std::to_string(saved.warLevel), summary["war_level"]);
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace hf
