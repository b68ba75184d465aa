// The pacing of interstitials by counted occasions, on its own and through the director's start.
#include <filesystem>
#include <map>
#include <optional>
#include <unistd.h>

#include "AdsFixture.h"
#include "game/ads/InterstitialPacing.h"
#include "game/director/CanvasUI.h"
#include "game/director/GameSceneBuilder.h"
#include "game/records/SaveFiles.h"
#include "platform/core/AppPaths.h"

namespace hf::test {
namespace {

struct Counted {
  AdsData data;
  std::optional<AdsData> saved;
  int asked = 0;
  InterstitialPacing pacing{data, [this](const AdsData& d) { saved = d; }, [this] { ++asked; }};

  int Stored(const std::string& key) const {
    const int32_t* v = saved ? saved->dicAds.Find(key) : nullptr;
    return v ? *v : -1;
  }
};

TEST(InterstitialPacing, AKeyAsksAtEveryMaxCountthCallAndSavesEveryCall) {
  struct Case {
    int maxCount;
    int stored;               ///< before the calls; -1: the key is new
    std::vector<int> counts;  ///< stored after each call
  };
  const Case cases[] = {
      {3, -1, {1, 2, 0, 1, 2, 0}},  // "first": every third call asks
      {1, -1, {0, 0, 0}},           // "warEnd": every call asks
      {0, -1, {0, 0}},              // no maximum: every call asks and stores 0
      {-4, 7, {0, 0}},
      {3, 5, {0, 1}},               // above the maximum (it was lowered): asks at once and starts over
      {3, 2, {0, 1}},
  };
  for (const Case& c : cases) {
    Counted k;
    if (c.stored >= 0) k.data.dicAds.Set("key", c.stored);
    int asks = 0;
    for (size_t i = 0; i < c.counts.size(); ++i) {
      k.saved.reset();
      const bool asked = k.pacing.ShowIntersitial("key", c.maxCount);
      EXPECT_EQ(k.Stored("key"), c.counts[i]) << "max " << c.maxCount << ", call " << i + 1;
      EXPECT_EQ(asked, c.counts[i] == 0) << "max " << c.maxCount << ", call " << i + 1;
      asks += asked;
    }
    EXPECT_EQ(k.asked, asks);
  }
}

TEST(InterstitialPacing, CountingAKeyReturnsTheNewCountAndNeverOverflows) {
  Counted k;
  EXPECT_EQ(k.pacing.GetIntersitialCountByKey("first"), 1);
  EXPECT_EQ(k.Stored("first"), 1);
  EXPECT_EQ(k.pacing.GetIntersitialCountByKey("first"), 2);
  EXPECT_EQ(k.asked, 0);
  k.data.dicAds.Set("first", INT32_MAX);
  EXPECT_EQ(k.pacing.GetIntersitialCountByKey("first"), INT32_MAX);
  EXPECT_TRUE(k.pacing.ShowIntersitial("first", 3));
  EXPECT_EQ(k.Stored("first"), 0);
}

/// Launches of the game on one data folder: each builds the game scene as the app does and runs its start.
class Launches : public ::testing::Test {
 protected:
  Launches() {
    dir = std::filesystem::temp_directory_path() / ("hornfall-pacing-tests-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    AppPaths::SetDataDirOverride(dir);
  }
  ~Launches() override { std::filesystem::remove_all(dir); }

  struct Launch {
    Scene scene;
    GameScene parts;
    void Step(int frames = 1) {
      for (int i = 0; i < frames; ++i) scene.Tick(kAdFrame);
    }
  };
  std::unique_ptr<Launch> Start() {
    AdsManager::isBannerForBanner = false;  // a new process
    auto l = std::make_unique<Launch>();
    GameSceneOptions o;
    o.hudLayout = ContentPath("ui/hud.json");
    o.battlefieldSize = 60;
    o.battlefieldCorner = {-30, 0, -30};
    o.spawnColumns = 2;
    o.spawnRows = 1;
    o.services.adNetworks = MakeAdNetworks(TestAdSettings(EAdPolicy::Fill));
    Result<GameScene> built = BuildGameScene(l->scene, o);
    EXPECT_TRUE(built) << (built ? "" : built.error());
    if (built) l->parts = built.value();
    l->Step();
    return l;
  }
  int StoredFirst() const {
    AdsData data;
    (void)SaveFiles::LoadAds(data);
    const int32_t* v = data.dicAds.Find("first");
    return v ? *v : -1;
  }

  AdsProcessGuard guard;
  std::filesystem::path dir;
};

TEST_F(Launches, EverySecondStartShowsTheLoadingCoverAndAsksForAnInterstitial) {
  for (int launch = 1; launch <= 4; ++launch) {
    auto l = Start();
    ASSERT_TRUE(l->parts.director);
    CanvasUI& d = *l->parts.director;
    const bool cover = launch % 2 == 0;
    EXPECT_EQ(d.pnlLoading->activeSelf(), cover) << "launch " << launch;
    EXPECT_EQ(StoredFirst(), cover ? 2 : 1) << "launch " << launch;
    // The cover closes once the primary interstitial is loaded (10 s at the latest).
    l->Step(int(2 / kAdFrame));
    EXPECT_FALSE(d.pnlLoading->activeSelf()) << "launch " << launch;
    EXPECT_EQ(StoredFirst(), cover ? 0 : 1) << "launch " << launch;
    AdsManager& ads = *l->parts.services.adsManager;
    EXPECT_EQ(ads.dtInterstialTime.has_value(), cover) << "launch " << launch;
  }
}

}  // namespace
}  // namespace hf::test
