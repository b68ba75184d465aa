#include "tools/autoplay/AdWatcher.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiText.h"

namespace hf {

namespace {

constexpr float kAdReaction = 1.0f;  ///< [s] from an ad appearing (or its reward) to the close press

}  // namespace

AdWatcher::AdWatcher(Scene& scene, GameObject& adCanvas) : mScene(&scene), mHud(scene, adCanvas) {}

bool AdWatcher::BeforeFrame() {
  mHud.BeforeFrame();
  if (!mHud.Shown("adFullScreen")) {
    mSeenAt.reset();
    mPressed = false;
    return false;
  }
  const float now = mScene->time();
  if (!mSeenAt) {
    mSeenAt = now;
    mRewarded = mHud.Shown("lblAdCountdown");
  }
  // A rewarded video is sat through: its close button reads "Skip" until the reward is earned.
  if (mRewarded) {
    const GameObject* close = mHud.Find("btAdClose");
    const UiButton* button = close ? close->GetComponent<UiButton>() : nullptr;
    const UiText* caption = button ? button->caption() : nullptr;
    if (!caption || caption->text == "Skip") {
      mSeenAt = now;  // the moment to react counts from the reward
      return true;
    }
  }
  if (!mPressed && now - *mSeenAt >= kAdReaction && mHud.Press("btAdClose")) {
    ++(mRewarded ? mStats.videosWatched : mStats.interstitialsClosed);
    mPressed = true;
  }
  return true;
}

}  // namespace hf
