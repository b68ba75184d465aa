// The SDL sound device playing a scene's mixer: the device thread's callback pulls AudioMixer::Mix and
// scales it by the volume setting. No device (no sound card, no server) is no error: the game runs
// silent and says so once; what the sound libraries print to stderr while SDL looks for a device goes
// to the log at debug level instead.
#pragma once

#include <atomic>
#include <cstdint>

namespace hf {

class AudioMixer;

class AudioDevice {
 public:
  AudioDevice() = default;
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  /// Opens the default output; false (with one log line) when there is none. Call it on the main thread
  /// before other threads write to stderr: stderr is caught while SDL opens the device.
  bool Open();
  /// The mixer the device plays from; null plays silence. Safe while the device runs.
  void SetMixer(AudioMixer* mixer);
  /// Gain over the mix, 0 to 1.
  void SetVolume(float volume);
  float volume() const { return mVolume.load(); }
  bool isOpen() const { return mDevice != 0; }

 private:
  static void Callback(void* self, uint8_t* stream, int bytes);
  uint32_t mDevice = 0;
  int mChannels = 2;
  std::atomic<AudioMixer*> mMixer{nullptr};
  std::atomic<float> mVolume{1.0f};
};

}  // namespace hf
