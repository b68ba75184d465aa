// What the three ad network clients share: the fill policy, the network's worker thread and the stage
// (the scene's main-thread queue and ad overlay) it shows its ads on.
//
// A load is decided when it is asked for, in request order, so that a seed replays the same answers;
// the answer comes on the worker thread once the load time has passed on the worker's clock, which the
// scene's dispatcher moves with the frame time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Random.h"
#include "platform/system/MainThreadDispatcher.h"
#include "platform/system/WorkerThread.h"

namespace hf {

class AdOverlay;

/// How the networks answer loads.
enum class EAdPolicy : uint8_t {
  Fill,    ///< every load fills
  NoFill,  ///< every load fails with "no fill"
  Flaky,   ///< a seeded share of loads fails
  Off,     ///< the networks cannot be reached: initialisation and every load fail
};

std::optional<EAdPolicy> ParseAdPolicy(std::string_view text);
const char* AdPolicyName(EAdPolicy policy);

struct AdNetworkSettings {
  EAdPolicy policy = EAdPolicy::Fill;
  uint64_t seed = 1;            ///< Flaky: which loads fail
  float flakyFailShare = 0.5f;  ///< Flaky: share of loads that fail [0, 1]
  double loadSeconds = 1.5;     ///< from a load request to its answer [s of game time]
  double rewardedSeconds = 5;   ///< length of a rewarded video [s]
  double bannerRefreshSeconds = 60;  ///< a shown primary banner loads its next one after this [s]
};

class AdNetworkCore : public IFrameClockListener {
 public:
  /// `salt` makes each network's flaky answers its own.
  AdNetworkCore(std::string name, const AdNetworkSettings& settings, uint64_t salt);
  ~AdNetworkCore() override;

  const std::string& name() const { return mName; }
  const AdNetworkSettings& settings() const { return mSettings; }
  EAdPolicy policy() const { return mSettings.policy; }

  /// Decides now whether this load fills and runs `answer(filled, error)` on the worker after `delaySeconds`.
  void Load(double delaySeconds, std::function<void(bool filled, const std::string& error)> answer);
  void Load(std::function<void(bool filled, const std::string& error)> answer) {
    Load(mSettings.loadSeconds, std::move(answer));
  }
  /// Runs `job` on the worker after `delaySeconds` of game time.
  void OnWorker(std::function<void()> job, double delaySeconds = 0) { mWorker.Schedule(delaySeconds, std::move(job)); }
  /// Runs `action` on the main thread of the current stage; dropped while no scene shows this network.
  void OnMain(std::function<void()> action);
  bool IsWorkerThread() const { return mWorker.IsWorkerThread(); }
  WorkerThread& worker() { return mWorker; }

  /// The overlay of the current stage, or null (main thread only).
  AdOverlay* overlay() const { return mOverlay; }
  /// Changes with every stage the network joins or leaves: what was shown on an earlier stage is not
  /// touched again (main thread only).
  uint64_t stage() const { return mStage; }
  /// The scene whose dispatcher and overlay the network now uses (main thread).
  void AttachStage(std::shared_ptr<MainThreadQueue> queue, AdOverlay* overlay);
  /// Leaves the stage if it is still the one of `overlay`.
  void DetachStage(const AdOverlay* overlay);

  void AdvanceFrameClock(double seconds) override { mWorker.AdvanceBy(seconds); }

  /// Loads asked for and loads that filled, over the network's life.
  uint64_t loadsRequested() const { return mRequested; }
  uint64_t loadsFilled() const { return mFilled; }

 private:
  std::string mName;
  AdNetworkSettings mSettings;
  Random mRandom;  ///< main thread: the flaky decisions
  std::atomic<uint64_t> mRequested{0}, mFilled{0};
  mutable std::mutex mStageMutex;
  std::weak_ptr<MainThreadQueue> mQueue;
  AdOverlay* mOverlay = nullptr;
  uint64_t mStage = 1;
  WorkerThread mWorker;  ///< last: stops first, before what its jobs use
};

}  // namespace hf
