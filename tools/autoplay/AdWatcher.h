// The bot in front of an ad: while a full-screen ad covers the game it does nothing else, closes an
// interstitial after a moment and sits through a rewarded video until its close button stops reading
// "Skip" (the video has paid), then closes it. It reads only what the ad shows and presses its button.
#pragma once

#include <optional>

#include "tools/autoplay/HudDriver.h"

namespace hf {

class GameObject;
class Scene;

/// What the bot saw of the ads.
struct AdWatchStats {
  int interstitialsClosed = 0;
  int videosWatched = 0;  ///< rewarded videos sat through to their end
};

class AdWatcher {
 public:
  /// `adCanvas` is the canvas the ad networks show on (the scene's "adCanvas").
  AdWatcher(Scene& scene, GameObject& adCanvas);

  /// True while a full-screen ad is up: the bot leaves the game alone this frame. Call once before each
  /// frame's input is dispatched.
  bool BeforeFrame();

  const AdWatchStats& stats() const { return mStats; }

 private:
  Scene* mScene;
  HudDriver mHud;
  AdWatchStats mStats;
  std::optional<float> mSeenAt;  ///< [s] when the ad now up appeared
  bool mRewarded = false;        ///< the ad now up counts down to a reward
  bool mPressed = false;         ///< its close button was pressed
};

}  // namespace hf
