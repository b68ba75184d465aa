// Fades a panel in from transparent to opaque over one second, through the canvas group on the panel's
// own object. The fade starts each time the panel is shown, and again whenever its alpha is set to 0.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace hf {

class CanvasGroup;

/// Alpha gained per second of fade [1/s].
inline constexpr float kPanelFadePerSecond = 1;

class PanelAlphaCode : public ComponentT<PanelAlphaCode> {
 public:
  Ref<CanvasGroup> canvasGroup;  ///< the panel's group, found on the same object when first needed

  /// Takes the canvas group of the same object unless one is set.
  void FindCanvasGroup();
  /// Sets the group's alpha; 0 restarts the fade.
  void SetAlpha(float alpha);

  void OnEnable() override;
  void Start() override;
  void Update(float dt) override;
  void OnCloned(const CloneMap& map) override;
};

}  // namespace hf
