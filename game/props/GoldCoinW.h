// A gold coin spinning in place in the village. The director drops one where a village enemy falls and
// sets its worth; a coin nobody set up (one placed by hand) is worth 10. The first friendly unit that
// touches it collects the gold; enemies pass it by.
#pragma once

#include <memory>

#include "game/units/GoldDrop.h"
#include "platform/core/Ref.h"

namespace hf {

class UnitDirector;

class GoldCoinW : public GoldDrop {
 public:
  static constexpr int kDefaultGold = 10;         ///< what a coin nobody set up is worth
  static constexpr float kSpinDegreesPerSecond = 90;  ///< about the coin's own forward axis

  Ref<UnitDirector> canvasUI;  ///< receives the gold
  int gold = kDefaultGold;     ///< the gold this coin is worth

  std::unique_ptr<Component> Clone() const override { return std::make_unique<GoldCoinW>(*this); }
  void SetGold(int value) override { gold = value; }
  void Update(float dt) override;
  void OnTriggerEnter(GameObject& other) override;

 private:
  bool mTaken = false;  ///< collected; it goes away at the frame's end and pays nobody else
};

}  // namespace hf
