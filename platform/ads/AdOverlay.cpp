/*
 * Builds the ad elements on the overlay's canvas and runs the life of the one full-screen ad. A
 * Show call refuses if an ad is up, otherwise builds the panel and stores the callbacks; Update
 * then counts down a rewarded video and reports its end, and the close button leads to Close,
 * which tears the panel down and reports to the caller. The callbacks run on the main thread,
 * inside Update or the button press, so clients wanting them elsewhere must pass them on.
 */
#include "platform/ads/AdOverlay.h"

#include <cmath>

#include "platform/ads/AdNetworks.h"
#include "platform/core/Scene.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace hf {

namespace {

GameObject& Element(Scene& scene, const std::string& name, GameObject& parent, Vec2 anchorMin, Vec2 anchorMax,
                    Vec2 position, Vec2 sizeDelta) {
  GameObject& obj = scene.CreateObject(name, &parent);
  auto& rect = obj.AddComponent<RectTransform>();
  rect.anchorMin = anchorMin;
  rect.anchorMax = anchorMax;
  rect.pivot = {0.5f, 0.5f};
  rect.anchoredPosition = position;
  rect.sizeDelta = sizeDelta;
  return obj;
}

UiText& Label(Scene& scene, const std::string& name, GameObject& parent, Vec2 position, Vec2 size,
              const std::string& words, float font) {
  GameObject& obj = Element(scene, name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
  auto& text = obj.AddComponent<UiText>();
  text.text = words;
  text.fontSize = font;
  text.colour = {1, 1, 1, 1};
  return text;
}

// Rounds up, so 4.2 seconds left reads "Reward in 5 s" and a running video never shows 0.
std::string CountdownText(double left) {
  return "Reward in " + std::to_string(int(std::ceil(left))) + " s";
}

}  // namespace

ObjectRef AdOverlay::ShowBanner(const std::string& network, float heightPixels) {
  Scene& s = scene();
  // Anchored across the full width of the bottom edge. With the pivot in the middle, a banner 130
  // high needs its centre at 65 to rest on that edge.
  GameObject& banner = Element(s, "adBanner" + network, gameObject(), {0, 0}, {1, 0},
                               {0, heightPixels * 0.5f}, {0, heightPixels});
  banner.AddComponent<UiImage>().colour = {0.12f, 0.12f, 0.16f, 0.92f};
  auto& group = banner.AddComponent<CanvasGroup>();
  group.blocksRaycasts = false;
  group.interactable = false;
  Label(s, "lblAdBanner", banner, {0, 0}, {1400, heightPixels * 0.8f}, "Ad - " + network, heightPixels * 0.45f);
  mBanners.emplace_back(banner);
  return banner;
}

void AdOverlay::HideBanner(const ObjectRef& banner) {
  if (GameObject* b = banner.get()) scene().Destroy(*b);
  // Entries whose object is already gone are swept out together with the one asked for.
  std::erase_if(mBanners, [&](const ObjectRef& r) { return !r || r == banner; });
}

size_t AdOverlay::bannerCount() const {
  size_t n = 0;
  for (const ObjectRef& b : mBanners)
    if (b) ++n;
  return n;
}

void AdOverlay::ShowNotice(const std::string& text, double seconds) {
  Scene& s = scene();
  if (GameObject* old = mNotice.get()) s.Destroy(*old);
  GameObject& plate = Element(s, "adNotice", gameObject(), {0.5f, 1}, {0.5f, 1}, {0, -90}, {1100, 90});
  plate.AddComponent<UiImage>().colour = {0.1f, 0.1f, 0.14f, 0.9f};
  auto& group = plate.AddComponent<CanvasGroup>();
  group.blocksRaycasts = false;
  group.interactable = false;
  Label(s, "lblNotice", plate, {0, 0}, {1060, 80}, text, 40);
  mNotice = plate;
  // The time starts afresh with each notice; what was left of the replaced one is not added.
  mNoticeLeft = seconds;
}

void AdOverlay::OpenFullScreen(const std::string& title, const std::string& network, bool rewarded) {
  Scene& s = scene();
  GameObject& panel = Element(s, "adFullScreen", gameObject(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  panel.AddComponent<UiImage>().colour = {0.02f, 0.02f, 0.05f, 0.97f};
  // The backdrop takes every press on the ad, so nothing behind it is touched.
  panel.AddComponent<UiButton>().interactable = false;
  Label(s, "lblAdTitle", panel, {0, 140}, {1600, 140}, title, 96);
  Label(s, "lblAdNetwork", panel, {0, 20}, {1600, 80}, "from " + network, 48);
  if (rewarded) mCountdown = Label(s, "lblAdCountdown", panel, {0, -120}, {1200, 90}, "", 60);
  GameObject& close = Element(s, "btAdClose", panel, {1, 1}, {1, 1}, {-110, -90}, {180, 120});
  close.AddComponent<UiImage>().colour = {0.85f, 0.85f, 0.9f, 1};
  mClose = close.AddComponent<UiButton>();
  Label(s, "lblAdClose", close, {0, 0}, {170, 100}, rewarded ? "Skip" : "Close", 44).colour = {0, 0, 0, 1};
  mClose->onClick.AddListener([this] { Close(); });
  mFullScreen = panel;
  mRewarded = rewarded;
  mCompleted = false;
  ++mShownCount;
}

bool AdOverlay::ShowInterstitial(const std::string& network, std::function<void()> closed) {
  // Tested before anything is built or stored, so a refused call leaves the running ad and its
  // callbacks as they were, and its own callback is dropped without being run.
  if (mFullScreen) return false;
  OpenFullScreen("Advertisement", network, false);
  mOnInterstitialClosed = std::move(closed);
  return true;
}

bool AdOverlay::ShowRewarded(const std::string& network, double seconds, std::function<void()> completed,
                             std::function<void(bool)> closed) {
  if (mFullScreen) return false;
  OpenFullScreen("Rewarded video", network, true);
  // A negative length counts as zero, and such a video completes on the first Update.
  mRewardedLeft = seconds > 0 ? seconds : 0;
  mOnCompleted = std::move(completed);
  mOnRewardedClosed = std::move(closed);
  if (UiText* t = mCountdown.get()) t->text = CountdownText(mRewardedLeft);
  return true;
}

void AdOverlay::Update(float dt) {
  if (mNotice) {
    mNoticeLeft -= double(dt);
    if (mNoticeLeft <= 0)
      if (GameObject* n = mNotice.get()) {
        scene().Destroy(*n);
        mNotice.Reset();
      }
  }
  // Once mCompleted is set the countdown is over, so the reward is reported once per ad even
  // though the panel stays up until the player closes it. A 5-second video with frames of 0.5 s
  // completes on its tenth Update.
  if (!mFullScreen || !mRewarded || mCompleted) return;
  mRewardedLeft -= double(dt);
  if (mRewardedLeft > 0) {
    if (UiText* t = mCountdown.get()) t->text = CountdownText(mRewardedLeft);
    return;
  }
  mRewardedLeft = 0;
  mCompleted = true;
  if (UiText* t = mCountdown.get()) t->text = "Reward earned";
  if (UiButton* b = mClose.get())
    if (UiText* c = b->caption()) c->text = "Close";
  // An empty callback is skipped, which lets a caller pass nullptr when it has no use for the end
  // of the video.
  if (auto done = std::move(mOnCompleted)) done();
}

// Clears the full-screen state before telling the caller, so a callback can show the next ad at
// once instead of being refused. The callback is moved into a local first, because showing another
// ad stores a new one in the same member.
void AdOverlay::Close() {
  if (GameObject* p = mFullScreen.get()) scene().Destroy(*p);
  mFullScreen.Reset();
  mClose.Reset();
  mCountdown.Reset();
  mRewardedLeft = 0;
  // Closing before the countdown ends drops the reward callback for good; the caller then gets
  // closed(false).
  mOnCompleted = nullptr;
  if (mRewarded) {
    if (auto closed = std::move(mOnRewardedClosed)) closed(mCompleted);
  } else if (auto closed = std::move(mOnInterstitialClosed)) {
    closed();
  }
}

void AdOverlay::OnDestroy() {
  // The pointer is null on an overlay that was not set up through AdNetworks::Attach.
  if (networks) networks->Detach(*this);
}

}  // namespace hf
