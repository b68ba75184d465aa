// The sound device: no sound card is no error and reads as one line, and the volume setting scales what
// the device plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/shell/AudioDevice.h"

namespace hf {
namespace {

/// Sets an environment variable for the scope of the object, then puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : mName(name) {
    if (const char* old = std::getenv(name)) mOld = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (mOld)
      setenv(mName, mOld->c_str(), 1);
    else
      unsetenv(mName);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* mName;
  std::optional<std::string> mOld;
};

/// The lines written to the process's stderr (fd 2, C and C++ alike) while `f` runs.
template <class F>
std::vector<std::string> StderrLinesOf(F&& f) {
  std::fflush(stderr);
  FILE* scratch = std::tmpfile();
  EXPECT_NE(scratch, nullptr);
  if (!scratch) return {};
  const int saved = dup(2);
  dup2(fileno(scratch), 2);
  f();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::rewind(scratch);
  std::vector<std::string> lines;
  char line[2048];
  while (std::fgets(line, sizeof line, scratch)) lines.emplace_back(line);
  std::fclose(scratch);
  return lines;
}

TEST(AudioDevice, WithoutASoundCardTheGameRunsSilentAndSaysSoInOneLine) {
  // ALSA is the driver a desktop without a sound server falls back to, and its library prints a page
  // of complaints when there is no card.
  ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
  bool opened = false;
  const std::vector<std::string> lines = StderrLinesOf([&] {
    AudioDevice device;
    opened = device.Open();
  });
  if (opened) {
    EXPECT_TRUE(lines.empty()) << "a device opened quietly: " << lines.front();
    GTEST_SKIP() << "this machine has a sound card";
  }
  ASSERT_EQ(lines.size(), 1u) << "first line: " << lines.front() << "\nlast line: " << lines.back();
  EXPECT_NE(lines[0].find("runs silent"), std::string::npos) << lines[0];

  // What the sound libraries said is kept in the log at debug level.
  const ELogLevel level = Log::GetLevel();
  Log::SetLevel(ELogLevel::Debug);
  Log::SetStderr(false);
  Log::Clear();
  AudioDevice again;
  EXPECT_FALSE(again.Open());
  Log::SetStderr(true);
  Log::SetLevel(level);
  size_t debug = 0, warnings = 0;
  for (const LogLine& l : Log::Lines()) {
    if (l.level == ELogLevel::Debug && l.text.rfind("sound: ", 0) == 0) ++debug;
    if (l.level == ELogLevel::Warning) ++warnings;
  }
  EXPECT_EQ(warnings, 1u);
  EXPECT_GT(debug, 0u) << "the driver's own lines are not in the log";
}

/// A clip of `seconds` whose every sample is `value`.
std::shared_ptr<const AudioClip> ConstantClip(float seconds, float value) {
  return std::make_shared<AudioClip>("constant", std::vector<float>(size_t(seconds * kAudioSampleRate), value));
}

TEST(AudioDevice, TheVolumeSettingScalesWhatTheDevicePlays) {
  // SDL's disk driver writes what a sound card would play into a file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("hornfall-audio-" + std::to_string(getpid()) + ".raw");
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv out("SDL_DISKAUDIOFILE", file.string());
  Scene scene;
  AudioMixer& mixer = scene.AddService<AudioMixer>();
  AudioSource& music = scene.CreateObject("music").AddComponent<AudioSource>();
  music.clip = ConstantClip(5, 0.8f);
  music.loop = true;
  music.Play();
  {
    AudioDevice device;
    ASSERT_TRUE(device.Open()) << "SDL's disk driver did not open";
    device.SetVolume(0.25f);
    EXPECT_EQ(device.volume(), 0.25f);
    device.SetMixer(&mixer);
    for (int i = 0; i < 20; ++i) {
      scene.Tick(0.02f);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    device.SetMixer(nullptr);
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<float> samples;
  for (float s; in.read(reinterpret_cast<char*>(&s), sizeof s);) samples.push_back(s);
  std::filesystem::remove(file);
  ASSERT_GT(samples.size(), 1000u) << "the device played nothing";
  size_t loud = 0;
  for (float s : samples) {
    ASSERT_TRUE(s == 0.0f || std::abs(s - 0.8f * 0.25f) < 1e-5f) << "a sample of " << s;
    loud += s != 0.0f;
  }
  EXPECT_GT(loud, samples.size() / 4) << "the music was not heard";
}

}  // namespace
}  // namespace hf
