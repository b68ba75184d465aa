// The network clients on their own: fill policies, the worker thread their events come on, and the
// overlay their ads show on.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ads/AdNetworks.h"
#include "platform/ads/AdOverlay.h"
#include "platform/core/Scene.h"
#include "platform/system/MainThreadDispatcher.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiImage.h"

namespace hf {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

TEST(AdPolicy, ParsesTheOptionWords) {
  EXPECT_EQ(ParseAdPolicy("fill"), EAdPolicy::Fill);
  EXPECT_EQ(ParseAdPolicy("nofill"), EAdPolicy::NoFill);
  EXPECT_EQ(ParseAdPolicy("flaky"), EAdPolicy::Flaky);
  EXPECT_EQ(ParseAdPolicy("off"), EAdPolicy::Off);
  // The words are matched with their case, and an unknown one gives no policy at all, not a
  // default.
  EXPECT_EQ(ParseAdPolicy("Fill"), std::nullopt);
  EXPECT_EQ(ParseAdPolicy(""), std::nullopt);
}

/// The answers of `loads` loads of one network.
std::vector<bool> Answers(EAdPolicy policy, uint64_t seed, int loads) {
  AdNetworkSettings settings;
  settings.policy = policy;
  settings.seed = seed;
  // A core of its own for each call, so the sequence of answers starts at the seed and two calls
  // can be compared.
  AdNetworkCore core("test", settings, 1);
  std::vector<bool> answers;
  // All loads are asked for before the clock moves, so they fall due together and a single advance
  // answers them in order.
  for (int i = 0; i < loads; ++i) core.Load([&answers](bool filled, const std::string&) { answers.push_back(filled); });
  // The answers are read right after this call, so they have to be in by the time it returns. The
  // size check in the test below depends on that.
  core.AdvanceFrameClock(settings.loadSeconds);
  return answers;
}

TEST(AdPolicy, FlakyFailsASeededShareOfLoads) {
  const std::vector<bool> a = Answers(EAdPolicy::Flaky, 7, 200);
  // Checked first and fatally, since comparing two lists that are too short would prove little.
  ASSERT_EQ(a.size(), 200u);
  EXPECT_EQ(a, Answers(EAdPolicy::Flaky, 7, 200));  // the seed replays the answers
  EXPECT_NE(a, Answers(EAdPolicy::Flaky, 8, 200));
  const auto filled = std::count(a.begin(), a.end(), true);
  // The bounds are 30 % and 70 % of 200 loads. The seed is fixed, so the result is the same on
  // every run and cannot fail by chance.
  EXPECT_GT(filled, 60);
  EXPECT_LT(filled, 140);
  for (bool f : Answers(EAdPolicy::Fill, 7, 20)) EXPECT_TRUE(f);
  for (EAdPolicy p : {EAdPolicy::NoFill, EAdPolicy::Off})
    for (bool f : Answers(p, 7, 20)) EXPECT_FALSE(f);
}

// One scene with the ad networks attached. The times are set here, one second for a load and two
// for a rewarded video, and the waits in the tests are chosen just short of them or just past
// them.
struct ClientScene {
  explicit ClientScene(EAdPolicy policy) {
    AdNetworkSettings settings;
    settings.policy = policy;
    settings.loadSeconds = 1;
    settings.rewardedSeconds = 2;
    networks = std::make_shared<AdNetworks>(settings);
    overlay = networks->Attach(scene);
  }
  void Simulate(float seconds) {
    // Adding a half rounds to the nearest frame count. Otherwise 0.9 s, which may divide to
    // slightly under 54, could lose a frame.
    for (int i = 0; i < int(seconds / kFrame + 0.5f); ++i) scene.Tick(kFrame);
  }
  Scene scene;
  std::shared_ptr<AdNetworks> networks;
  Ref<AdOverlay> overlay;
};

TEST(PrimaryAds, EventsComeOnTheWorkerAndAShownInterstitialClosesThroughItsButton) {
  ClientScene s(EAdPolicy::Fill);
  auto ad = std::make_shared<PrimaryInterstitial>(s.networks->primary(), "unit");
  const auto main = std::this_thread::get_id();
  // Atomic, because the handlers below run on the network's worker thread while the test reads the
  // values on its own.
  std::atomic<int> loaded{0}, closed{0};
  std::atomic<bool> onMain{false};
  ad->onAdLoaded.Add([&] {
    // Once true it stays true, so a single event on the main thread is enough to fail the check,
    // even if later ones come on the worker.
    onMain = onMain || std::this_thread::get_id() == main;
    ++loaded;
  });
  ad->onAdClosed.Add([&] { ++closed; });
  ad->LoadAd({});
  // Just short of the one-second load, so the ad must not be ready. The next 0.2 s takes it past.
  s.Simulate(0.9f);
  EXPECT_FALSE(ad->IsLoaded());
  s.Simulate(0.2f);
  EXPECT_TRUE(ad->IsLoaded());
  EXPECT_EQ(loaded, 1);
  EXPECT_FALSE(onMain);

  ad->Show();
  EXPECT_TRUE(s.overlay->showingFullScreen());
  // Showing uses the ad up. Another one would need a new load.
  EXPECT_FALSE(ad->IsLoaded());
  s.overlay->closeButton()->onClick.Invoke();
  // The press itself does not wait for the close to be reported, so a few frames are run before
  // the overlay and the event count are looked at.
  s.Simulate(0.1f);
  EXPECT_FALSE(s.overlay->showingFullScreen());
  EXPECT_EQ(closed, 1);
}

TEST(PrimaryAds, AnObjectWithoutAdUnitIdNeverFills) {
  ClientScene s(EAdPolicy::Fill);
  auto ad = std::make_shared<PrimaryRewardedAd>(s.networks->primary(), "");
  std::atomic<int> failed{0};
  ad->onAdFailedToLoad.Add([&](const std::string&) { ++failed; });
  ad->LoadAd({});
  // Twice the load time, so the answer is certainly due. The count of one then tells a real
  // refusal from a load that is still pending.
  s.Simulate(2);
  EXPECT_FALSE(ad->IsLoaded());
  EXPECT_EQ(failed, 1);
}

TEST(PrimaryAds, ARewardedVideoPaysWhenItsCountdownEndsNotWhenItIsSkipped) {
  for (const bool skip : {false, true}) {
    // A new scene for each round, so nothing of the watched video is left when the skipped one
    // starts.
    ClientScene s(EAdPolicy::Fill);
    auto ad = std::make_shared<PrimaryRewardedAd>(s.networks->primary(), "unit");
    std::atomic<int> paid{0};
    ad->onUserEarnedReward.Add([&](const PrimaryReward&) { ++paid; });
    ad->LoadAd({});
    s.Simulate(1.1f);
    ad->Show();
    // 1.5 of the 2 seconds: the video is under way but has not earned its reward yet.
    s.Simulate(1.5f);
    EXPECT_EQ(paid, 0);
    if (skip) s.overlay->closeButton()->onClick.Invoke();
    // This brings the total to 2.5 s, past the end of the countdown. A skipped video whose
    // countdown ran on regardless would pay here.
    s.Simulate(1);
    EXPECT_EQ(paid, skip ? 0 : 1) << (skip ? "skipped" : "watched");
  }
}

TEST(AdNetworks, WorkLeftByADestroyedSceneNeverTouchesIt) {
  AdNetworkSettings settings;
  settings.loadSeconds = 1;
  auto networks = std::make_shared<AdNetworks>(settings);
  auto banner = std::make_shared<PrimaryBannerView>(networks->primary(), "unit", EPrimaryAdSize::AdaptiveFullWidth,
                                                    EPrimaryAdPosition::Bottom);
  {
    Scene first;
    networks->Attach(first);
    banner->LoadAd({});
    // Ten frames are a sixth of a second against a load of one second, so the scene is destroyed
    // while the load is still open.
    for (int i = 0; i < 10; ++i) first.Tick(kFrame);
  }
  Scene second;
  Ref<AdOverlay> overlay = networks->Attach(second);
  // Ninety frames are 1.5 s, enough for the open load to be answered even if none of the first
  // scene's time counted.
  for (int i = 0; i < 90; ++i) second.Tick(kFrame);
  // The first scene's load answered in the second scene's frames: the banner shows there.
  EXPECT_TRUE(banner->shown());
  EXPECT_EQ(overlay->bannerCount(), 1u);
  // Letting go of the last owner has to take the banner off the overlay. The count is read after
  // one more frame, which gives the removal time to happen.
  banner.reset();
  second.Tick(kFrame);
  EXPECT_EQ(overlay->bannerCount(), 0u);
}

/// Where `name` is drawn in `items` (its first quad), or -1.
int DrawnAt(const std::vector<UiDrawItem>& items, const std::string& name) {
  // The list is in drawing order, so a larger index means farther in front, and tests compare
  // indexes to learn what covers what. Items without an object are passed over.
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].object && items[i].object->name == name && items[i].kind == EUiDrawKind::Quad) return int(i);
  return -1;
}

bool TextDrawn(const std::vector<UiDrawItem>& items, const std::string& text) {
  for (const UiDrawItem& i : items)
    if (i.kind == EUiDrawKind::Text && i.text == text) return true;
  return false;
}

TEST(AdOverlay, AdsDrawInFrontOfTheHudAndOnlyTheFullScreenAdTakesPresses) {
  ClientScene s(EAdPolicy::Fill);
  // A HUD made before the ads, with a button over the whole screen.
  GameObject& hud = s.scene.CreateObject("hud");
  hud.AddComponent<Canvas>();
  hud.AddComponent<RectTransform>();
  GameObject& cover = s.scene.CreateObject("btHudCover", &hud);
  auto& rect = cover.AddComponent<RectTransform>();
  // Anchors from 0 to 1 stretch the button over its whole parent, so any press that no ad takes
  // lands on it.
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 1};
  cover.AddComponent<UiImage>();
  UiButton& hudButton = cover.AddComponent<UiButton>();
  EventSystem& events = s.scene.AddService<EventSystem>(s.scene);
  s.Simulate(kFrame);

  ObjectRef banner = s.overlay->ShowBanner("Primary", 100);
  s.Simulate(kFrame);
  std::vector<UiDrawItem> items = BuildUiDrawList(s.scene);
  const int bannerAt = DrawnAt(items, "adBannerPrimary");
  ASSERT_GE(bannerAt, 0);
  // Later in the list and so in front, although the HUD was made first.
  EXPECT_GT(bannerAt, DrawnAt(items, "btHudCover"));
  EXPECT_FLOAT_EQ(items[size_t(bannerAt)].corners[0].y, 0) << "the banner sits on the bottom edge";
  // Corners 0 and 2 lie opposite each other, so their mean is the centre: (0, 0) and (800, 100)
  // give (400, 50).
  const Vec2 onBanner = (items[size_t(bannerAt)].corners[0] + items[size_t(bannerAt)].corners[2]) * 0.5f;
  EXPECT_EQ(events.Raycast(onBanner).component, &hudButton) << "a banner leaves the HUD under it pressable";

  ASSERT_TRUE(s.overlay->ShowRewarded("Secondary", 2, [] {}, [](bool) {}));
  s.Simulate(kFrame);
  items = BuildUiDrawList(s.scene);
  const int fullAt = DrawnAt(items, "adFullScreen");
  ASSERT_GE(fullAt, 0);
  EXPECT_GT(fullAt, bannerAt);
  // After one frame slightly less than 2 s is left, and the text still says 2, so the countdown
  // rounds up.
  EXPECT_TRUE(TextDrawn(items, "Reward in 2 s"));
  // The same point as before. Under the banner it reached the HUD, and now the full-screen ad
  // stops it.
  EXPECT_EQ(events.Raycast(onBanner).component, s.overlay->fullScreen()->GetComponent<UiButton>())
      << "the ad's backdrop takes the press, not the HUD";
  const int closeAt = DrawnAt(items, "btAdClose");
  // The button has to be drawn after the backdrop, which covers the same spot and would otherwise
  // take the press meant for closing.
  ASSERT_GT(closeAt, fullAt);
  const Vec2 onClose = (items[size_t(closeAt)].corners[0] + items[size_t(closeAt)].corners[2]) * 0.5f;
  EXPECT_EQ(events.Raycast(onClose).component, s.overlay->closeButton());

  // The countdown is over, yet the ad stays up with its new text until the close button is
  // pressed.
  s.Simulate(2.1f);
  EXPECT_TRUE(TextDrawn(BuildUiDrawList(s.scene), "Reward earned"));
  s.overlay->closeButton()->onClick.Invoke();
  // Shown right after the close, so the same frame has to remove the ad and draw the notice.
  s.overlay->ShowNotice("Copied", 1);
  s.Simulate(kFrame);
  items = BuildUiDrawList(s.scene);
  EXPECT_LT(DrawnAt(items, "adFullScreen"), 0);
  EXPECT_TRUE(TextDrawn(items, "Copied"));
  s.Simulate(1.1f);
  EXPECT_FALSE(TextDrawn(BuildUiDrawList(s.scene), "Copied")) << "the notice goes after its time";
  (void)banner;
}

}  // namespace
}  // namespace hf
