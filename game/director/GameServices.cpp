/*
 * Wires the ad, system and store services into a scene and gives the director callbacks to reach
 * them. The ad networks are attached first, because the system's notices are shown on the overlay
 * that attaching returns; the ad controller, the pacing over the director's ad record and the
 * store on the HUD follow. Callbacks that reach a component go through a Ref tested at the time of
 * the call, so they do nothing once their target is gone.
 */
#include "game/director/GameServices.h"

#include "game/ads/AdsManager.h"
#include "game/ads/InterstitialPacing.h"
#include "game/director/CanvasUI.h"
#include "game/props/PanelAlphaCode.h"
#include "game/store/StoreService.h"
#include "platform/ads/AdNetworks.h"
#include "platform/ads/AdOverlay.h"
#include "platform/core/Scene.h"
#include "platform/system/MainThreadDispatcher.h"
#include "platform/system/SystemServices.h"
#include "platform/ui/FindByName.h"

namespace hf {

Result<GameServices> AddGameServices(Scene& scene, CanvasUI& director, GameObject& hud,
                                     const GameServicesOptions& options) {
  // Both services are added only when the scene lacks them, so one that is already set up there is
  // kept.
  if (!scene.GetService<MainThreadDispatcher>()) scene.AddService<MainThreadDispatcher>();
  SystemServices* system = scene.GetService<SystemServices>();
  if (!system) system = &scene.AddService<SystemServices>();

  GameServices out;
  out.adNetworks = options.adNetworks ? options.adNetworks : MakeAdNetworks(options.adSettings);
  // The system's notices share the ads' canvas in front of the HUD.
  Ref<AdOverlay> overlay = out.adNetworks->Attach(scene);
  system->onNotice = [overlay](const std::string& text) {
    if (AdOverlay* o = overlay.get()) o->ShowNotice(text);
  };
  out.overlay = overlay;

  // The controller's object is made inactive so that its creation step sees its references set.
  GameObject& adsObject = scene.CreateObject("adsManager");
  adsObject.SetActive(false);
  auto& ads = adsObject.AddComponent<AdsManager>();
  ads.networks = out.adNetworks;
  if (options.gapOnGameTime) {
    auto clock = std::make_shared<SceneLocalClock>(scene);
    // The controller's clock is a plain pointer into this object, so ownClock has to hold the
    // shared pointer for as long as the clock is read.
    ads.ownClock = clock;
    ads.clock = clock.get();
  }
  adsObject.SetActive(true);
  out.adsManager = ads;

  Ref<CanvasUI> d = director;
  Ref<AdsManager> controller = ads;
  // The hooks below that capture this shared pointer are its only owners once the function
  // returns, and they share the same pacing state.
  auto pacing = std::make_shared<InterstitialPacing>(
      director.adsData,
      [d](const AdsData& data) {
        if (CanvasUI* c = d.get()) c->SaveAds(data);
      },
      [controller] {
        if (AdsManager* a = controller.get()) a->ShowInterstial();
      });
  director.showIntersitial = [pacing](const std::string& key, int maxCount) { pacing->ShowIntersitial(key, maxCount); };
  director.getIntersitialCountByKey = [pacing](const std::string& key) { return pacing->GetIntersitialCountByKey(key); };
  director.isIntersitialLoaded = [controller] {
    const AdsManager* a = controller.get();
    return a && a->IsLoaded();
  };
  director.showVideo = [controller](std::function<void()> reward) {
    if (AdsManager* a = controller.get()) a->ShowVideo(std::move(reward));
  };

  auto& store = hud.AddComponent<StoreService>();
  store.settings = StoreSettings::FromBuild(AdsManager::androidPlatformType, director.packageName);
  store.pnlRateUs = FindObjectByName(hud, "pnlRateUs");
  // An error here leaves the services, the ad controller and the director's ad hooks in the scene;
  // nothing is rolled back.
  if (!store.pnlRateUs) return Error{"HUD: '" + hud.name + "' has no element named 'pnlRateUs'"};
  // The panel fades in from transparent each time it opens: its fade is set back to 0 first.
  if (PanelAlphaCode* fade = store.pnlRateUs->GetComponent<PanelAlphaCode>()) {
    Ref<PanelAlphaCode> f = *fade;
    store.restartFade = [f] {
      if (PanelAlphaCode* x = f.get()) x->SetAlpha(0);
    };
  }
  Ref<StoreService> s = store;
  director.onClickShare = [s] { if (StoreService* x = s.get()) x->OnClickShare(); };
  director.onClickRateUsPanel = [s] { if (StoreService* x = s.get()) x->OnClickRateUsPanel(); };
  director.onClickLater = [s] { if (StoreService* x = s.get()) x->OnClickLater(); };
  director.onClickRateUsOK = [s] { if (StoreService* x = s.get()) x->OnClickRateUsOK(); };
  out.store = store;
  return out;
}

}  // namespace hf
