// The store operations behind the director's share and rate-us buttons: the share text to the share
// sheet, the rate-us panel (fading in from transparent each time it opens), the rating and more-games
// addresses opened with the system's open-URL.
#pragma once

#include <functional>

#include "game/store/StoreLinks.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace hf {

class SystemServices;

class StoreService : public ComponentT<StoreService> {
 public:
  StoreSettings settings;        ///< the store variant and the addresses' parts
  Ref<GameObject> pnlRateUs;     ///< the rate-us panel
  /// Sets the rate-us panel's fade back to transparent (the panel's alpha fade); unset: the panel shows at once.
  std::function<void()> restartFade;

  void OnClickShare();
  void OnClickRateUsPanel();
  void OnClickLater();
  void OnClickRateUsOK();
  void MoreGames();

 private:
  SystemServices* System() const;
};

}  // namespace hf
