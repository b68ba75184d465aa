/*
 * Converts a save record to JSON and back, including the capacity, version and hash size of its
 * containers. SaveToJson picks the record kind and builds the document from the ToJson helpers.
 * SaveFromJson goes the other way through Members, which hands each known member to a callback,
 * while the Of helpers check the values. The first bad value throws a JsonFailure with its path,
 * such as combatUnitDatas.entries[3].x, and SaveFromJson catches it. A member left out of the JSON
 * leaves its field as the record was constructed, except for the record kind and the key of a
 * pair, which are required.
 */
#include "SaveJson.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

namespace hf {
namespace {

using Json = nlohmann::ordered_json;

// The position in the table is the enum's number, for writing and for reading: "Archer" is 3.
// Changing the order would change the meaning of JSON already written.
constexpr const char* kWarriorTypes[] = {"Player",    "Leader",     "Sword",       "Archer",        "CrowdPlayer",
                                         "CrowdKing", "CrowdSword", "CrowdArcher", "CrowdCommander"};
constexpr const char* kPlayerTypes[] = {"Friend", "Enemy"};
constexpr const char* kRaces[] = {"Human", "Orc", "Elf", "Undead"};

// A value outside the table is written as its plain number instead of being lost. EnumOf takes
// numbers too, so an unnamed 42 goes out and comes back as 42.
template <size_t N>
Json EnumToJson(int32_t value, const char* const (&names)[N]) {
  if (value >= 0 && size_t(value) < N) return names[value];
  return value;
}

Json FloatToJson(float f) {
  // JSON numbers cannot express NaN or the infinities, so they go out as the texts that FloatOf
  // recognises.
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  // The shortest text that reads back as the same float, held as the double it spells.
  char text[64];
  // For 0.1f this spells "0.1", so the JSON shows 0.1 and not the 0.10000000149011612 that
  // widening the float would give. The last byte of the buffer stays free for the terminator
  // strtod needs.
  const auto end = std::to_chars(text, text + sizeof text - 1, f).ptr;
  *end = '\0';
  const double d = std::strtod(text, nullptr);
  // Should the parsed double not narrow back to the same float, the exact widening is used, which
  // does for every finite float.
  return float(d) == f ? d : double(f);
}

// An absent text becomes null and an empty one stays "", so TextOf can tell them apart.
Json TextToJson(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json UnitToJson(const CombatUnitData& u) {
  Json j;
  j["uniqId"] = TextToJson(u.uniqId);
  j["uniqLeaderId"] = TextToJson(u.uniqLeaderId);
  j["x"] = FloatToJson(u.x);
  j["y"] = FloatToJson(u.y);
  j["z"] = FloatToJson(u.z);
  j["xw"] = FloatToJson(u.xw);
  j["yw"] = FloatToJson(u.yw);
  j["zw"] = FloatToJson(u.zw);
  j["w"] = FloatToJson(u.w);
  j["warriorType"] = EnumToJson(int32_t(u.warriorType), kWarriorTypes);
  j["playerType"] = EnumToJson(int32_t(u.playerType), kPlayerTypes);
  j["race"] = EnumToJson(int32_t(u.race), kRaces);
  j["energy"] = FloatToJson(u.energy);
  j["mana"] = FloatToJson(u.mana);
  j["isStatic"] = u.isStatic;
  j["showIndicator"] = u.showIndicator;
  if (u.firstPosition) {
    Json p;
    p["x"] = FloatToJson(u.firstPosition->x);
    p["y"] = FloatToJson(u.firstPosition->y);
    p["z"] = FloatToJson(u.firstPosition->z);
    j["firstPosition"] = p;
  } else {
    // UnitOf skips a null here, so the position stays unset after reading.
    j["firstPosition"] = nullptr;
  }
  return j;
}

/// Thrown inside the JSON reader only; SaveFromJson turns it into an error result.
struct JsonFailure {
  // Path and reason in one text, for example "gold: expected a whole number".
  std::string message;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw JsonFailure{where + ": " + what}; }

/// Calls fn(name, value) for each member of object `j`, refusing names outside `known`.
template <class Fn>
void Members(const Json& j, const std::string& where, std::initializer_list<const char*> known, Fn&& fn) {
  if (!j.is_object()) Fail(where, "expected an object");
  // Members arrive in the order the JSON holds them, not in the order of `known`. Callers whose
  // values depend on each other must therefore collect them first and apply them after the walk,
  // as UnitListOf and CountersOf do.
  for (const auto& [name, value] : j.items()) {
    bool found = false;
    for (const char* k : known) found = found || name == k;
    if (!found) Fail(where, "unknown member \"" + name + "\"");
    // The callback also gets the member's path for its own error texts: just the name at the top
    // level, otherwise the parent's path, a dot and the name.
    fn(name, value, where.empty() ? name : where + "." + name);
  }
}

int32_t IntOf(const Json& j, const std::string& where) {
  // A number spelled with a fraction, such as 3.0, is held as floating point and refused, even
  // though its value is whole.
  if (!j.is_number_integer()) Fail(where, "expected a whole number");
  const int64_t v = j.get<int64_t>();
  // An unsigned number above the int64 maximum wraps when read as int64: 18446744073709551615
  // becomes -1, which would pass the 32-bit test below.
  if (j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
    Fail(where, "out of range");
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) Fail(where, "out of range");
  return int32_t(v);
}

float FloatOf(const Json& j, const std::string& where) {
  // Any text other than these three falls through to the number test and fails there.
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
    if (s == "Infinity") return std::numeric_limits<float>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
  }
  if (!j.is_number()) Fail(where, "expected a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
  const double d = j.get<double>();
  // 1e39 is refused here and does not quietly become infinity, which has to be spelled as a text.
  if (std::abs(d) > double(std::numeric_limits<float>::max())) Fail(where, "out of range for a float");
  return float(d);
}

bool BoolOf(const Json& j, const std::string& where) {
  if (!j.is_boolean()) Fail(where, "expected true or false");
  return j.get<bool>();
}

std::optional<std::string> TextOf(const Json& j, const std::string& where) {
  if (j.is_null()) return std::nullopt;
  if (!j.is_string()) Fail(where, "expected a text or null");
  return j.get<std::string>();
}

// Takes a name, matched exactly including case, or a number. Numbers are checked only for fitting
// 32 bits, not against the table, so values without a name can be read back.
template <size_t N>
int32_t EnumOf(const Json& j, const std::string& where, const char* const (&names)[N]) {
  if (j.is_string()) {
    for (size_t i = 0; i < N; ++i)
      if (j.get<std::string>() == names[i]) return int32_t(i);
    std::string all;
    for (const char* n : names) all += std::string(all.empty() ? "" : ", ") + n;
    Fail(where, "unknown name \"" + j.get<std::string>() + "\" (one of " + all + ", or a number)");
  }
  return IntOf(j, where);
}

CombatUnitData UnitOf(const Json& j, const std::string& where) {
  CombatUnitData u;
  // The list of names and the tests below must be kept in step. A name that is only in the list is
  // accepted and ignored; one that is only in the tests is refused before it reaches them.
  Members(j, where,
          {"uniqId", "uniqLeaderId", "x", "y", "z", "xw", "yw", "zw", "w", "warriorType", "playerType", "race",
           "energy", "mana", "isStatic", "showIndicator", "firstPosition"},
          [&](const std::string& name, const Json& v, const std::string& at) {
            if (name == "uniqId") u.uniqId = TextOf(v, at);
            if (name == "uniqLeaderId") u.uniqLeaderId = TextOf(v, at);
            if (name == "x") u.x = FloatOf(v, at);
            if (name == "y") u.y = FloatOf(v, at);
            if (name == "z") u.z = FloatOf(v, at);
            if (name == "xw") u.xw = FloatOf(v, at);
            if (name == "yw") u.yw = FloatOf(v, at);
            if (name == "zw") u.zw = FloatOf(v, at);
            if (name == "w") u.w = FloatOf(v, at);
            if (name == "warriorType") u.warriorType = EWarriorType(EnumOf(v, at, kWarriorTypes));
            if (name == "playerType") u.playerType = EPlayerType(EnumOf(v, at, kPlayerTypes));
            if (name == "race") u.race = ERace(EnumOf(v, at, kRaces));
            if (name == "energy") u.energy = FloatOf(v, at);
            if (name == "mana") u.mana = FloatOf(v, at);
            if (name == "isStatic") u.isStatic = BoolOf(v, at);
            if (name == "showIndicator") u.showIndicator = BoolOf(v, at);
            if (name == "firstPosition" && !v.is_null()) {
              FirstPosition p;
              // Members has already limited the axis to x, y or z, so the last branch of the
              // choice can only mean z.
              Members(v, at, {"x", "y", "z"}, [&](const std::string& axis, const Json& c, const std::string& cat) {
                (axis == "x" ? p.x : axis == "y" ? p.y : p.z) = FloatOf(c, cat);
              });
              u.firstPosition = p;
            }
          });
  return u;
}

void UnitListOf(const Json& j, const std::string& where, RecordList<CombatUnitData>& list) {
  // Held back until all entries are in, so the member order in the JSON does not matter and adding
  // entries cannot disturb the stored numbers.
  std::optional<int32_t> capacity, version;
  Members(j, where, {"capacity", "version", "entries"},
          [&](const std::string& name, const Json& v, const std::string& at) {
            if (name == "capacity") {
              capacity = IntOf(v, at);
              if (*capacity < 0) Fail(at, "negative");
            }
            if (name == "version") version = IntOf(v, at);
            if (name == "entries") {
              if (!v.is_array()) Fail(at, "expected an array");
              for (size_t i = 0; i < v.size(); ++i) list.push_back(UnitOf(v[i], at + "[" + std::to_string(i) + "]"));
            }
          });
  if (capacity) {
    // Three entries with a capacity of 2 are refused, while 3 or more is accepted. Negative values
    // were refused during the walk, so the cast to size_t keeps the value.
    if (size_t(*capacity) < list.size())
      Fail(where + ".capacity",
           std::to_string(*capacity) + " is less than the " + std::to_string(list.size()) + " entries");
    list.SetCapacity(*capacity);
  }
  if (version) list.SetVersion(*version);
}

void CountersOf(const Json& j, const std::string& where, TextIntMap& map) {
  std::optional<int32_t> version, hashSize;
  // The walk only remembers where the pairs are, since the table size must be set before the first
  // pair goes in even when "pairs" comes first in the JSON. The pointer stays valid because it
  // points into `j`.
  const Json* pairs = nullptr;
  std::string pairsAt;
  Members(j, where, {"version", "hashSize", "pairs"},
          [&](const std::string& name, const Json& v, const std::string& at) {
            if (name == "version") version = IntOf(v, at);
            if (name == "hashSize") {
              hashSize = IntOf(v, at);
              if (*hashSize < 0) Fail(at, "negative");
            }
            if (name == "pairs") {
              pairs = &v;
              pairsAt = at;
            }
          });
  if (hashSize) map.SetStoredHashSize(*hashSize);
  if (pairs) {
    if (!pairs->is_array()) Fail(pairsAt, "expected an array");
    for (size_t i = 0; i < pairs->size(); ++i) {
      const std::string at = pairsAt + "[" + std::to_string(i) + "]";
      std::optional<std::string> key;
      // A pair without a "value" member counts as 0.
      int32_t value = 0;
      Members((*pairs)[i], at, {"key", "value"}, [&](const std::string& name, const Json& v, const std::string& vat) {
        if (name == "key") key = TextOf(v, vat);
        if (name == "value") value = IntOf(v, vat);
      });
      // Catches both a missing key and one that is null.
      if (!key) Fail(at, "a pair needs a key");
      if (map.Contains(*key)) Fail(at, "the key \"" + *key + "\" appears twice");
      map.Set(*key, value);
    }
  }
  // The map is asked for its size once it is filled; if that differs from the size requested, the
  // pairs could not produce the stored one. Without a "hashSize" member the map's own size stands.
  if (hashSize && *hashSize != map.hashSize())
    Fail(where + ".hashSize", std::to_string(*hashSize) + " is not a table size the pairs can have (" +
                                  std::to_string(map.hashSize()) + " would be)");
  // Set last, so that filling the map cannot leave another version in place of the stored one.
  if (version) map.SetVersion(*version);
}

}  // namespace

// Writes only the data that `kind` selects; a kind other than AdsData is written as GameData. The
// "record" member tells SaveFromJson which of the two to expect.
nlohmann::ordered_json SaveToJson(const SaveRecord& record) {
  Json j;
  if (record.kind == SaveRecord::EKind::AdsData) {
    const TextIntMap& map = record.adsData.dicAds;
    j["record"] = "AdsData";
    Json pairs = Json::array();
    for (const auto& [key, value] : map.pairs()) pairs.push_back(Json{{"key", key}, {"value", value}});
    j["dicAds"] = Json{{"version", map.version()}, {"hashSize", map.hashSize()}, {"pairs", pairs}};
    return j;
  }
  const GameData& g = record.gameData;
  j["record"] = "GameData";
  j["gold"] = g.gold;
  j["warLevel"] = g.warLevel;
  j["isCall"] = g.isCall;
  j["gameTimerCrowd"] = FloatToJson(g.gameTimerCrowd);
  j["unitsTimerCrowd"] = FloatToJson(g.unitsTimerCrowd);
  j["goldTimerCrowd"] = FloatToJson(g.goldTimerCrowd);
  j["isHelmet2"] = g.isHelmet2;
  Json entries = Json::array();
  for (const CombatUnitData& u : g.combatUnitDatas) entries.push_back(UnitToJson(u));
  // Capacity and version are written beside the entries because UnitListOf restores them; the
  // entries alone would not carry them.
  j["combatUnitDatas"] =
      Json{{"capacity", g.combatUnitDatas.capacity()}, {"version", g.combatUnitDatas.version()}, {"entries", entries}};
  return j;
}

Result<SaveRecord> SaveFromJson(const nlohmann::ordered_json& json) {
  try {
    if (!json.is_object()) Fail("the document", "expected an object");
    const auto kind = json.find("record");
    if (kind == json.end() || !kind->is_string()) Fail("record", "missing: \"GameData\" or \"AdsData\"");
    SaveRecord record;
    if (*kind == "AdsData") {
      record.kind = SaveRecord::EKind::AdsData;
      // "record" has to be among the known names although the callback ignores it, or Members
      // would refuse the very member that selected this branch.
      Members(json, "", {"record", "dicAds"}, [&](const std::string& name, const Json& v, const std::string& at) {
        if (name == "dicAds") CountersOf(v, at, record.adsData.dicAds);
      });
    } else if (*kind == "GameData") {
      GameData& g = record.gameData;
      Members(json, "",
              {"record", "gold", "warLevel", "isCall", "gameTimerCrowd", "unitsTimerCrowd", "goldTimerCrowd",
               "isHelmet2", "combatUnitDatas"},
              [&](const std::string& name, const Json& v, const std::string& at) {
                if (name == "gold") g.gold = IntOf(v, at);
                if (name == "warLevel") g.warLevel = IntOf(v, at);
                if (name == "isCall") g.isCall = BoolOf(v, at);
                if (name == "gameTimerCrowd") g.gameTimerCrowd = FloatOf(v, at);
                if (name == "unitsTimerCrowd") g.unitsTimerCrowd = FloatOf(v, at);
                if (name == "goldTimerCrowd") g.goldTimerCrowd = FloatOf(v, at);
                if (name == "isHelmet2") g.isHelmet2 = BoolOf(v, at);
                if (name == "combatUnitDatas") UnitListOf(v, at, g.combatUnitDatas);
              });
    } else {
      Fail("record", "\"" + kind->get<std::string>() + "\" is neither \"GameData\" nor \"AdsData\"");
    }
    return record;
  } catch (const JsonFailure& failure) {
    // Only the reader's own failures become an error result. Another exception, such as running
    // out of memory, passes on to the caller.
    return Error{failure.message};
  }
}

}  // namespace hf
