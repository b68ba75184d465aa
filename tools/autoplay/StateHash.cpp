/*
 * Reduces the units and the record bytes to one number. Units are first copied into UnitKey rows
 * and sorted, so the order in which the scene hands out its objects cannot change the result.
 */
#include "tools/autoplay/StateHash.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "game/units/CombatUnit.h"
#include "platform/core/Scene.h"
#include "platform/nav/Fnv1a.h"

namespace hf {

namespace {

struct UnitKey {
  std::string id;
  int32_t role = 0;
  int32_t side = 0;
  int64_t x = 0, y = 0, z = 0;  ///< [cm]

  auto tied() const { return std::tie(id, role, side, x, y, z); }
  bool operator<(const UnitKey& o) const { return tied() < o.tied(); }
};

int64_t Centimetres(float metres) {
  // NaN and infinity have no whole centimetre value, so they share one fixed marker. A finite
  // 1.234 m becomes 123.
  if (!std::isfinite(metres)) return INT64_MIN;
  return int64_t(std::llround(double(metres) * 100.0));
}

}  // namespace

uint64_t StateHash(const Scene& scene, std::span<const uint8_t> recordBytes) {
  std::vector<UnitKey> units;
  scene.ForEachObject([&](GameObject& obj) {
    if (obj.isTemplate()) return;
    const CombatUnit* u = obj.GetComponent<CombatUnit>();
    if (!u) return;
    const Vec3 p = obj.transform.position();
    units.push_back({u->uniqId, int32_t(u->warriorType), int32_t(u->playerType), Centimetres(p.x), Centimetres(p.y),
                     Centimetres(p.z)});
  });
  std::sort(units.begin(), units.end());
  Fnv1a h;
  h.AddValue(uint64_t(units.size()));
  for (const UnitKey& u : units) {
    // The length goes in ahead of the text, so the hashed bytes show where an id of varying length
    // ends and the numbers begin.
    h.AddValue(uint64_t(u.id.size()));
    h.Add(u.id.data(), u.id.size());
    h.AddValue(u.role);
    h.AddValue(u.side);
    h.AddValue(u.x);
    h.AddValue(u.y);
    h.AddValue(u.z);
  }
  h.AddValue(uint64_t(recordBytes.size()));
  h.Add(recordBytes.data(), recordBytes.size());
  return h.value();
}

}  // namespace hf
