/*
 * Raises a canvas group's alpha by the elapsed time until it reaches 1, once OnEnable or Start has
 * set it to 0.
 */
#include "game/props/PanelAlphaCode.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/ui/CanvasGroup.h"

namespace hf {

void PanelAlphaCode::FindCanvasGroup() {
  if (!canvasGroup) canvasGroup = gameObject().GetComponent<CanvasGroup>();
}

void PanelAlphaCode::SetAlpha(float alpha) {
  FindCanvasGroup();
  if (CanvasGroup* group = canvasGroup.get()) group->alpha = alpha;
}

void PanelAlphaCode::OnEnable() { SetAlpha(0); }

void PanelAlphaCode::Start() { SetAlpha(0); }

void PanelAlphaCode::Update(float dt) {
  CanvasGroup* group = canvasGroup.get();
  if (group && group->alpha < 1) group->alpha = std::min(1.0f, group->alpha + dt * kPanelFadePerSecond);
}

// When the group's object was copied too, the reference moves to the copy's group; a group outside
// the copied objects keeps the reference it had.
void PanelAlphaCode::OnCloned(const CloneMap& map) {
  const CanvasGroup* group = canvasGroup.get();
  if (!group) return;
  auto it = map.find(&group->gameObject());
  if (it != map.end()) canvasGroup = it->second->GetComponent<CanvasGroup>();
}

}  // namespace hf
