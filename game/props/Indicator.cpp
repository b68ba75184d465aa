/*
 * Fills a marker's labels and colours from a unit and hands that unit to the LocationIndicator,
 * which does the placing. setUpIndicator ties these together, and OnCloned must first have moved
 * the references to the copy's own widgets, or a clone would write into its template.
 */
#include "game/props/Indicator.h"

#include <string>

#include "game/props/LocationIndicator.h"
#include "game/units/CombatUnit.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace hf {

namespace {

// Follows the target's object through the clone map to the same component on the copy. A target
// outside the cloned objects is not in the map and stays shared.
template <class T>
void RepointInto(Ref<T>& ref, const CloneMap& map) {
  T* target = ref.get();
  if (!target) return;
  auto it = map.find(&target->gameObject());
  if (it != map.end()) ref = it->second->template GetComponent<T>();
}

}  // namespace

void Indicator::OnCloned(const CloneMap& map) {
  RepointInto(onScreenText, map);
  RepointInto(onScreenName, map);
  RepointInto(locationIndicator, map);
  for (Ref<UiImage>& image : imageRenders) RepointInto(image, map);
}

void Indicator::Start() {
  // Far above the screen until the first placement step puts the marker where it belongs.
  if (RectTransform* rect = gameObject().GetComponent<RectTransform>()) rect->SetScreenPosition(kIndicatorParking);
}

void Indicator::setUpIndicator(CombatUnit& unit) {
  // Stored before UpdateText, which reads the name from it.
  data = unit;
  if (LocationIndicator* loc = locationIndicator.get()) {
    loc->TargetToIndicate = unit;
    loc->enabled = true;
  }
  ChangeColor(unit.color);
  UpdateText();
}

void Indicator::ChangeColor(Colour color) {
  for (const Ref<UiImage>& image : imageRenders)
    if (UiImage* i = image.get()) i->colour = color;
  if (UiText* name = onScreenName.get()) name->colour = color;
}

void Indicator::UpdateText() {
  UiText* name = onScreenName.get();
  if (!name) return;
  const CombatUnit* unit = data.get();
  name->text = unit ? unit->leaderName : std::string();
}

// Deactivates the whole marker object, labels and images included.
void Indicator::OnDeath() { gameObject().SetActive(false); }

void Indicator::SetCount(int count) {
  if (UiText* text = onScreenText.get()) text->text = std::to_string(count);
}

}  // namespace hf
