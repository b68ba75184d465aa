/*
 * Turns store button clicks into share and open-URL requests to the system services, and shows or
 * hides the rate-us panel.
 */
#include "game/store/StoreService.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/system/SystemServices.h"

namespace hf {

// Adds the service to the scene when it has none yet, so callers can use the result without a null
// check.
SystemServices* StoreService::System() const {
  Scene& s = scene();
  if (SystemServices* sys = s.GetService<SystemServices>()) return sys;
  return &s.AddService<SystemServices>();
}

void StoreService::OnClickShare() { System()->ShareText(ShareText(settings)); }

void StoreService::OnClickRateUsPanel() {
  if (restartFade) restartFade();
  if (GameObject* p = pnlRateUs.get()) p->SetActive(true);
}

void StoreService::OnClickLater() {
  if (GameObject* p = pnlRateUs.get()) p->SetActive(false);
}

void StoreService::OnClickRateUsOK() {
  // Without an address (MI, OPPO) nothing is opened, but the panel still closes.
  if (const auto url = RatingAddress(settings)) System()->OpenUrl(*url);
  if (GameObject* p = pnlRateUs.get()) p->SetActive(false);
}

void StoreService::MoreGames() {
  if (const auto url = MoreGamesAddress(settings)) System()->OpenUrl(*url);
}

}  // namespace hf
