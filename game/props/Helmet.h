// The second helmet, spinning in place in the village until the player's village leader takes it;
// followers and enemies pass it by.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace hf {

class UnitDirector;

class Helmet : public ComponentT<Helmet> {
 public:
  static constexpr float kSpinDegreesPerSecond = 100;  ///< about the helmet's own up axis

  Ref<UnitDirector> canvasUI;  ///< receives the helmet

  void Update(float dt) override;
  void OnTriggerEnter(GameObject& other) override;

 private:
  bool mTaken = false;  ///< taken; it goes away at the frame's end
};

}  // namespace hf
