/*
 * Settles ad loads and carries their results between a worker thread and the main thread of the
 * attached scene. Load fixes the outcome at once and only delays its delivery on the worker's
 * clock. AttachStage and DetachStage swap the queue and overlay under one mutex and raise the
 * stage number, by which callers tell an old banner's scene from the current one.
 */
#include "platform/ads/AdNetworkCore.h"

#include <algorithm>

namespace hf {

std::optional<EAdPolicy> ParseAdPolicy(std::string_view text) {
  if (text == "fill") return EAdPolicy::Fill;
  if (text == "nofill") return EAdPolicy::NoFill;
  if (text == "flaky") return EAdPolicy::Flaky;
  if (text == "off") return EAdPolicy::Off;
  return std::nullopt;
}

const char* AdPolicyName(EAdPolicy policy) {
  switch (policy) {
    case EAdPolicy::Fill: return "fill";
    case EAdPolicy::NoFill: return "nofill";
    case EAdPolicy::Flaky: return "flaky";
    case EAdPolicy::Off: return "off";
  }
  return "?";
}

// The salt is added after the seed is multiplied, so networks sharing one seed still start from
// different random states.
AdNetworkCore::AdNetworkCore(std::string name, const AdNetworkSettings& settings, uint64_t salt)
    : mName(std::move(name)),
      mSettings(settings),
      mRandom(settings.seed * 0x9E3779B97F4A7C15ull + salt),
      mWorker(mName + " ads") {}

AdNetworkCore::~AdNetworkCore() = default;

void AdNetworkCore::Load(double delaySeconds, std::function<void(bool, const std::string&)> answer) {
  ++mRequested;
  bool filled = false;
  std::string error;
  switch (mSettings.policy) {
    case EAdPolicy::Fill: filled = true; break;
    case EAdPolicy::NoFill: error = "no fill"; break;
    case EAdPolicy::Flaky:
      // With a share of 0.5, a draw of 0.3 fails and a draw of 0.5 fills. Only this policy uses up
      // a draw.
      filled = mRandom.Value() >= std::clamp(mSettings.flakyFailShare, 0.0f, 1.0f);
      if (!filled) error = "no fill";
      break;
    case EAdPolicy::Off: error = "network unreachable"; break;
  }
  if (filled) ++mFilled;
  mWorker.Schedule(delaySeconds, [answer = std::move(answer), filled, error] { answer(filled, error); });
}

void AdNetworkCore::OnMain(std::function<void()> action) {
  std::shared_ptr<MainThreadQueue> queue;
  {
    std::lock_guard lock(mStageMutex);
    queue = mQueue.lock();
  }
  // Posted after the mutex is released, so the queue's code never runs under mStageMutex.
  if (queue) queue->Post(std::move(action));
}

void AdNetworkCore::AttachStage(std::shared_ptr<MainThreadQueue> queue, AdOverlay* overlay) {
  std::lock_guard lock(mStageMutex);
  mQueue = queue;
  mOverlay = overlay;
  ++mStage;
}

void AdNetworkCore::DetachStage(const AdOverlay* overlay) {
  std::lock_guard lock(mStageMutex);
  // A late detach by an earlier overlay must not end the stage that a newer one has since
  // attached.
  if (mOverlay != overlay) return;
  mQueue.reset();
  mOverlay = nullptr;
  ++mStage;
}

}  // namespace hf
