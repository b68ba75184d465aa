// Store links of every store variant, the share text, and the rate-us panel's buttons.
#include <gtest/gtest.h>

#include "platform/system/SystemServices.h"

#include "game/store/StoreLinks.h"
#include "game/store/StoreService.h"
#include "platform/core/Scene.h"
#include "platform/system/SystemServices.h"

namespace hf {
namespace {

// Builds one fixed set of store settings per platform variant and checks the addresses, share text
// and panel behaviour that follow from it. The link tests call the free functions directly and
// compare them with literal strings. The service tests put a StoreService and a SystemServices
// into a small scene, call the button handlers, and read back the URLs and texts that
// SystemServices recorded. Because both groups start from the same settings, the service tests can
// use RatingAddress and ShareText as expected values.
StoreSettings Settings(EAndroidPlatformType variant) {
  StoreSettings s;
  s.variant = variant;
  s.packageName = "com.maker.game";
  s.googlePlayHost = "https://gp.example";
  s.galaxyListingHost = "https://galaxy-listing.example";
  s.galaxySellerHost = "https://galaxy-seller.example";
  s.amazonHost = "https://amazon.example";
  s.makerPage = "https://maker.example";
  s.developerName = "MakerGames";
  s.galaxySellerId = "seller42";
  s.amazonProductId = "B0PRODUCT";
  return s;
}

TEST(StoreLinks, EveryVariantHasItsRatingAndMoreGamesAddresses) {
  // An empty optional means that the variant has no such page, which is a valid result and not an
  // error.
  struct Case {
    EAndroidPlatformType variant;
    std::optional<std::string> rating, moreGames;
  };
  const Case cases[] = {
      {EAndroidPlatformType::Default, "https://gp.example/store/apps/details?id=com.maker.game",
       "https://gp.example/store/apps/developer?id=MakerGames"},
      {EAndroidPlatformType::SamsungGalaxy, "https://galaxy-listing.example/detail/com.maker.game",
       "https://galaxy-seller.example/appquery/sellerProductList.as?SellerID=seller42"},
      {EAndroidPlatformType::Amazon, "https://amazon.example/gp/product/B0PRODUCT",
       "https://amazon.example/s?i=mobile-apps&rh=p_4%3AMakerGames&search-type=ss"},
      {EAndroidPlatformType::MI, std::nullopt, std::nullopt},
      {EAndroidPlatformType::OPPO, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const StoreSettings s = Settings(c.variant);
    EXPECT_EQ(RatingAddress(s), c.rating) << int(c.variant);
    EXPECT_EQ(MoreGamesAddress(s), c.moreGames) << int(c.variant);
    // A missing address passes; one that exists must also be accepted by IsOpenableUrl.
    EXPECT_TRUE(!c.rating || IsOpenableUrl(*c.rating));
    EXPECT_TRUE(!c.moreGames || IsOpenableUrl(*c.moreGames));
  }
}

TEST(StoreLinks, TheShareTextIsSixLinesTheSameInEveryVariant) {
  // Three pairs of label and address without a line break at the end. Amazon has no pair of its
  // own, even when the variant is Amazon.
  const std::string expected =
      "Blog\nhttps://maker.example\nAndroid\nhttps://gp.example/store/apps/details?id=com.maker.game\n"
      "Samsung Galaxy\nhttps://galaxy-listing.example/detail/com.maker.game";
  for (EAndroidPlatformType v : {EAndroidPlatformType::Default, EAndroidPlatformType::Amazon,
                                 EAndroidPlatformType::SamsungGalaxy, EAndroidPlatformType::MI, EAndroidPlatformType::OPPO})
    EXPECT_EQ(ShareText(Settings(v)), expected) << int(v);
  // The second argument replaces the line break. A find result of 0 means the text starts with
  // these two lines; the rest is not compared here.
  EXPECT_EQ(ShareText(Settings(EAndroidPlatformType::Default), "\r\n").find("Blog\r\nhttps://maker.example\r\n"), 0u);
}

// The constructor body runs after every member below is initialised, so it may use scene and
// fadeRestarts. The fade callback captures this, so an instance must stay where it was built and
// not be copied or moved.
struct StoreScene {
  explicit StoreScene(EAndroidPlatformType variant) {
    system = &scene.AddService<SystemServices>();
    GameObject& hud = scene.CreateObject("hud");
    GameObject& panel = scene.CreateObject("pnlRateUs", &hud);
    // Starts hidden, so that a shown panel can only come from OnClickRateUsPanel.
    panel.SetActive(false);
    auto& s = hud.AddComponent<StoreService>();
    s.settings = Settings(variant);
    s.pnlRateUs = panel;
    s.restartFade = [this] { ++fadeRestarts; };
    store = s;
  }
  bool PanelShown() const { return store->pnlRateUs->activeSelf(); }

  Scene scene;
  SystemServices* system = nullptr;
  Ref<StoreService> store;
  int fadeRestarts = 0;
};

TEST(StoreService, RatingOpensTheVariantsAddressAndClosesThePanelInEveryVariant) {
  for (EAndroidPlatformType v : {EAndroidPlatformType::Default, EAndroidPlatformType::Amazon, EAndroidPlatformType::MI}) {
    StoreScene s(v);
    s.store->OnClickRateUsPanel();
    EXPECT_TRUE(s.PanelShown());
    s.store->OnClickRateUsOK();
    EXPECT_FALSE(s.PanelShown()) << int(v);
    const std::optional<std::string> rating = RatingAddress(Settings(v));
    // MI has no rating address: OK still closes the panel, but the list of opened URLs stays
    // empty.
    EXPECT_EQ(s.system->openedUrls(), rating ? std::vector<std::string>{*rating} : std::vector<std::string>{})
        << int(v);
  }
  StoreScene amazon(EAndroidPlatformType::Amazon);
  // OK is pressed without opening the panel first and still opens the page. Amazon's address is
  // built from the product id B0PRODUCT, so the package name must not occur in it.
  amazon.store->OnClickRateUsOK();
  ASSERT_EQ(amazon.system->openedUrls().size(), 1u);
  EXPECT_EQ(amazon.system->openedUrls()[0].find("com.maker.game"), std::string::npos);
}

TEST(StoreService, ThePanelFadesInAgainEachTimeItOpens) {
  StoreScene s(EAndroidPlatformType::Default);
  s.store->OnClickRateUsPanel();
  EXPECT_EQ(s.fadeRestarts, 1);
  s.store->OnClickLater();
  EXPECT_FALSE(s.PanelShown());
  EXPECT_TRUE(s.system->openedUrls().empty());
  // Reopening after Later must run restartFade again, taking the count from 1 to 2.
  s.store->OnClickRateUsPanel();
  EXPECT_TRUE(s.PanelShown());
  EXPECT_EQ(s.fadeRestarts, 2);
}

TEST(StoreService, ShareHandsTheTextToTheShareSheetAndMoreGamesOpensTheMakersPage) {
  StoreScene s(EAndroidPlatformType::SamsungGalaxy);
  s.store->OnClickShare();
  EXPECT_EQ(s.system->sharedTexts(), std::vector<std::string>{ShareText(Settings(EAndroidPlatformType::SamsungGalaxy))});
  s.store->MoreGames();
  // The whole list is compared, so this also proves that the share before it opened no URL.
  EXPECT_EQ(s.system->openedUrls(),
            std::vector<std::string>{"https://galaxy-seller.example/appquery/sellerProductList.as?SellerID=seller42"});
  StoreScene oppo(EAndroidPlatformType::OPPO);
  oppo.store->MoreGames();
  EXPECT_TRUE(oppo.system->openedUrls().empty());
}

}  // namespace
}  // namespace hf
