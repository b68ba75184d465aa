// What the director needs of a dropped coin: to set how much gold it is worth (the coin in game/props
// implements it).
#pragma once

#include "platform/core/Component.h"

namespace hf {

class GoldDrop : public Component {
 public:
  /// Sets the coin's value [gold].
  virtual void SetGold(int gold) = 0;
};

}  // namespace hf
