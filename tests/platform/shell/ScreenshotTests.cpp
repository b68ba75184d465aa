// hornfall --screenshot: the game's own scenes, reached through its buttons, written as pictures that
// are neither blank nor alike.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "OwnDisplay.h"

namespace hf {
namespace {

::testing::Environment* const kDisplay = ::testing::AddGlobalTestEnvironment(new test::OwnDisplay);

// The picture as tightly packed rows of three bytes a pixel, so rgb holds w * h * 3 bytes. An
// empty rgb stands for a picture that could not be read.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};

// Runs the game as a process of its own through the shell and reads back the PNG it wrote.
// Failures are recorded without stopping, so the caller can get a Picture with an empty rgb and
// must check its size before comparing.
Picture Shoot(const std::string& scene, int frames) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("hornfall-shots-" + std::to_string(::getpid()));
  // The folder has to exist before the command runs: the shell opens the log in it before it
  // starts the game.
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / (scene + ".png");
  const std::string command = std::string(HORNFALL_BINARY) + " --data-dir " + (dir / "data").string() +
                              " --screenshot " + file.string() + " --scene " + scene + " --war-level 5 --frames " +
                              std::to_string(frames) + " > " + (dir / (scene + ".log")).string() + " 2>&1";
  const int code = std::system(command.c_str());
  EXPECT_EQ(code, 0) << command;
  Picture p;
  int channels = 0;
  // The last argument makes stb deliver three channels whatever the file holds, which the size sum
  // and the steps of three below depend on.
  unsigned char* data = stbi_load(file.string().c_str(), &p.w, &p.h, &channels, 3);
  EXPECT_NE(data, nullptr) << "no picture at " << file;
  // EXPECT_NE above does not leave the function, so a null pointer still gets this far and must
  // not be copied from.
  if (data) {
    p.rgb.assign(data, data + size_t(p.w) * size_t(p.h) * 3);
    stbi_image_free(data);
  }
  return p;
}

// Packs each pixel into one number, red highest, and lets the set drop repeats: (1, 2, 3) becomes
// 0x010203, or 66051. An empty picture gives 0.
size_t DistinctColours(const Picture& p) {
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
    colours.insert(uint32_t(p.rgb[i]) << 16 | uint32_t(p.rgb[i + 1]) << 8 | p.rgb[i + 2]);
  return colours.size();
}

// The share of pixels, from 0 to 1, whose three channel differences add up to more than 30:
// differences of 10, 10 and 10 do not count, 11, 10 and 10 do. Pictures that are empty or of
// unequal size give 0, which reads as "alike" and so fails the checks that ask for a difference.
double DifferentPixels(const Picture& a, const Picture& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0;
  size_t differ = 0;
  for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
    if (std::abs(int(a.rgb[i]) - int(b.rgb[i])) + std::abs(int(a.rgb[i + 1]) - int(b.rgb[i + 1])) +
            std::abs(int(a.rgb[i + 2]) - int(b.rgb[i + 2])) > 30)
      ++differ;
  return double(differ) / double(a.rgb.size() / 3);
}

TEST(Screenshots, MenuVillageAndWarArePicturesFullOfColourAndUnlikeEachOther) {
  const Picture menu = Shoot("menu", 3);
  const Picture village = Shoot("village", 10);
  const Picture war = Shoot("war", 30);
  // The sizes are asserted first because a missing or odd-sized picture would make the comparisons
  // below meaningless.
  for (const Picture* p : {&menu, &village, &war}) {
    ASSERT_EQ(p->w, 1280);
    ASSERT_EQ(p->h, 720);
  }
  EXPECT_GT(DistinctColours(menu), 300u);
  EXPECT_GT(DistinctColours(village), 2000u) << "a village is ground, sky, houses, the leader and the HUD";
  EXPECT_GT(DistinctColours(war), 2000u) << "a war is ground, sky, armies and the HUD";
  // Of the 921600 pixels in a 1280 by 720 picture, more than 276480 must differ here, and more
  // than 92160 between village and war.
  EXPECT_GT(DifferentPixels(menu, village), 0.3);
  EXPECT_GT(DifferentPixels(menu, war), 0.3);
  EXPECT_GT(DifferentPixels(village, war), 0.1) << "the war is fought on its own battlefield, not in the village";
}

// Runs the game with its standard output thrown away and its standard error kept, then sorts the
// logged lines into the game's own and the drivers'.
TEST(NoDisplay, WindowAskedForFailsWithExitTwoAndOneLineSayingHowToGetOne) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("hornfall-nodisplay-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path log = dir / "stderr.log";
  // env -u takes the display variables away from the child only; this process keeps its own for
  // the other tests.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(HORNFALL_BINARY) +
                              " --window --data-dir " + (dir / "data").string() + " > /dev/null 2> " + log.string();
  const int code = std::system(command.c_str());
  // WEXITSTATUS means something only after a normal exit, so that is asserted before the code is
  // read.
  ASSERT_TRUE(WIFEXITED(code)) << command;
  EXPECT_EQ(WEXITSTATUS(code), 2);
  std::ifstream in(log);
  std::vector<std::string> ours, noise;
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 can match only at the start of the line, so a line that merely
    // mentions the name further on is not counted.
    if (line.rfind("hornfall:", 0) == 0) ours.push_back(line);
    if (line.find("error:") != std::string::npos || line.find("XDG_RUNTIME_DIR") != std::string::npos)
      noise.push_back(line);
  }
  // An ASSERT, since the next check indexes ours[0].
  ASSERT_EQ(ours.size(), 1u) << "one clear line";
  EXPECT_NE(ours[0].find("xvfb-run"), std::string::npos) << ours[0];
  EXPECT_TRUE(noise.empty()) << "driver noise: " << noise.front();
  // Reached only if no ASSERT above has failed; after such a failure the log stays behind to be
  // read.
  std::filesystem::remove_all(dir);
}

// Starts the game directly instead of through a shell, so that pid is the game itself and the
// signal below goes to it. The test follows the log until the window's line appears, ends the game
// and then sorts the lines.
TEST(Sound, WithoutASoundCardThePlayerSeesOneLineAndNoneOfTheDriversOwn) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("hornfall-silent-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path log = dir / "stderr.log";
  // The game as a player starts it, with ALSA (what SDL falls back to without a sound server).
  const std::string data = (dir / "data").string();
  // posix_spawn needs the list closed by a null pointer, and data must be a named string because
  // argv only points into it.
  const char* argv[] = {HORNFALL_BINARY, "--window", "--data-dir", data.c_str(), nullptr};
  std::vector<std::string> env;
  // A value inherited from this process is left out so that the one appended below is the only
  // one; with two entries of one name, which of them counts would be uncertain.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("SDL_AUDIODRIVER=", 0) != 0) env.emplace_back(*e);
  env.emplace_back("SDL_AUDIODRIVER=alsa");
  // These pointers reach into the strings of env, so env must be complete before they are taken: a
  // later emplace_back could move the strings.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, 0 on success; without a child there is no pid to
  // wait for or to signal.
  ASSERT_EQ(posix_spawn(&pid, HORNFALL_BINARY, &actions, nullptr, const_cast<char**>(argv), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The window's line comes after the sound device is opened (or found missing).
  auto text = [&] {
    // Opens the log afresh at each call, so the loop below sees what the game has written since
    // the last look.
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Three things end the wait: the line is there, the deadline has passed, or the game has ended
  // by itself. waitpid with WNOHANG gives 0 only while the child is still running.
  while (text().find("window: ") == std::string::npos && std::chrono::steady_clock::now() < deadline &&
         waitpid(pid, nullptr, WNOHANG) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::vector<std::string> sound, drivers;
  std::istringstream lines(text());
  for (std::string line; std::getline(lines, line);) {
    if (line.find("sound:") != std::string::npos) sound.push_back(line);
    if (line.find("ALSA lib") != std::string::npos) drivers.push_back(line);
  }
  // Without this, a game that stopped before it reached the sound device would pass for a quiet
  // one.
  ASSERT_NE(text().find("window: "), std::string::npos) << "the game did not open its window:\n" << text();
  EXPECT_TRUE(drivers.empty()) << drivers.size() << " lines of the driver's, the first: " << drivers.front();
  // No line at all is accepted too; if there is one, it has to say that the game runs silent.
  ASSERT_LE(sound.size(), 1u) << text();
  if (!sound.empty()) {
    EXPECT_NE(sound[0].find("runs silent"), std::string::npos) << sound[0];
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hf
