// Where the ad network clients show their ads in a scene: a canvas in front of the game's UI holding a
// bottom banner per network, and at most one full-screen ad at a time (an interstitial with a close
// button, or a rewarded video with a countdown and a close button that reads "Skip" until it is over).
//
// Element names, for the bot and the tests: the full-screen ad is "adFullScreen", its close button
// "btAdClose", the countdown label "lblAdCountdown"; banners are "adBanner" + the network's name. The
// same canvas carries the system's short notices ("adNotice", label "lblNotice"), such as after a share.
// Banners take no presses, so the game's controls under them keep working. Everything here runs on the
// main thread; the countdown runs on game time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace hf {

class AdNetworks;
class UiButton;
class UiText;

/// Drawing order of the ad canvas: in front of every game canvas.
inline constexpr int kAdCanvasSortingOrder = 1000;
/// How long a notice stays up [s of game time].
inline constexpr double kNoticeSeconds = 2.5;

class AdOverlay : public ComponentT<AdOverlay> {
 public:
  AdOverlay() = default;
  AdOverlay(const AdOverlay& other) : ComponentT(other) {}

  /// The networks that show on this overlay; they leave it when it is destroyed.
  std::shared_ptr<AdNetworks> networks;

  /// Shows a banner of `heightPixels` reference pixels along the bottom edge; returns it.
  ObjectRef ShowBanner(const std::string& network, float heightPixels);
  /// Removes a banner made by ShowBanner.
  void HideBanner(const ObjectRef& banner);

  /// Shows an interstitial; `closed` runs when the player closes it. False when a full-screen ad is up.
  bool ShowInterstitial(const std::string& network, std::function<void()> closed);
  /// Shows a rewarded video of `seconds`; `completed` runs when the countdown ends, `closed(completed)`
  /// when the player closes it. False when a full-screen ad is up.
  bool ShowRewarded(const std::string& network, double seconds, std::function<void()> completed,
                    std::function<void(bool completed)> closed);

  /// Shows `text` near the top of the screen for `seconds`, replacing a notice still up. Takes no presses.
  void ShowNotice(const std::string& text, double seconds = kNoticeSeconds);
  /// The notice shown, or null.
  GameObject* notice() const { return mNotice.get(); }

  /// True while a full-screen ad is up.
  bool showingFullScreen() const { return static_cast<bool>(mFullScreen); }
  /// The full-screen ad, or null.
  GameObject* fullScreen() const { return mFullScreen.get(); }
  /// The full-screen ad's close button, or null.
  UiButton* closeButton() const { return mClose.get(); }
  /// Seconds left of the rewarded video shown, 0 when none runs.
  double rewardedSecondsLeft() const { return mRewardedLeft; }
  /// Full-screen ads shown on this overlay.
  int fullScreenShown() const { return mShownCount; }
  /// Banners currently shown.
  size_t bannerCount() const;

  void Update(float dt) override;
  void OnDestroy() override;

 private:
  void OpenFullScreen(const std::string& title, const std::string& network, bool rewarded);
  void Close();

  ObjectRef mFullScreen;
  ObjectRef mNotice;
  double mNoticeLeft = 0;
  Ref<UiButton> mClose;
  Ref<UiText> mCountdown;
  std::vector<ObjectRef> mBanners;
  std::function<void()> mOnCompleted;
  std::function<void(bool)> mOnRewardedClosed;
  std::function<void()> mOnInterstitialClosed;
  double mRewardedLeft = 0;
  bool mRewarded = false;
  bool mCompleted = false;
  int mShownCount = 0;
};

}  // namespace hf
