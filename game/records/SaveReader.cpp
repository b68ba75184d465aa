/*
 * Turns the bytes of a save file into a GameData or AdsData record. The bytes are first parsed
 * into a graph of objects, then a Mapper walks from the root and copies the members it knows by
 * name into the record, so member order in the file does not matter and unknown members are
 * skipped. Every mismatch throws MapFailure with a byte position, which the public readers catch
 * and return as an error, so a caller gets a whole record or none. Objects being mapped are kept
 * on a path that stops reference cycles.
 */
#include "game/records/SaveReader.h"

#include <cstring>
#include <limits>
#include <sstream>
#include <unordered_map>

#include "game/records/NrbfGraph.h"
#include "platform/core/Log.h"

namespace hf {
namespace {

using nrbf::EPrimitiveType;
using nrbf::GraphObject;
using nrbf::NrbfGraph;
using nrbf::Value;

/// Thrown inside the mapper only; the public readers turn it into an error result.
struct MapFailure {
  // Complete text, already starting with "at byte N: " as built by Mapper::Fail.
  std::string message;
};


/// Names a value in messages, formatted only when a message is made: "race", "unit list
/// entry 3", "counter pair 1 key".
struct Place {
  // The constructors are implicit so that a member name can be passed where a Place is expected.
  // Name and member are views: a Place must not outlive the text it was made from.
  Place(std::string_view n) : name(n) {}
  Place(const char* n) : name(n) {}
  Place(std::string_view n, int32_t i, std::string_view m = {}) : name(n), index(i), member(m) {}
  std::string_view name;
  int32_t index = -1;
  std::string_view member;
};

std::ostream& operator<<(std::ostream& s, const Place& p) {
  s << p.name;
  // An index of -1 means there is none; entry 0 is still printed.
  if (p.index >= 0) s << ' ' << p.index;
  if (!p.member.empty()) s << ' ' << p.member;
  return s;
}

/// A stored unit list longer than this is refused: no village comes near it.
constexpr int32_t kMaxListCapacity = 1 << 20;

// Member names of each record, in the order the mapping switches on.
constexpr std::string_view kGameDataMembers[] = {"gold",           "warLevel",        "isCall",
                                                 "gameTimerCrowd", "unitsTimerCrowd", "goldTimerCrowd",
                                                 "isHelmet2",      "combatUnitDatas"};
// Each position is a case number in MapUnit. Inserting a name in the middle shifts all the later
// ones, so the switch must change with it.
constexpr std::string_view kUnitMembers[] = {"uniqId",
                                             "uniqLeaderId",
                                             "x",
                                             "y",
                                             "z",
                                             "xw",
                                             "yw",
                                             "zw",
                                             "w",
                                             "warriorType",
                                             "playerType",
                                             "race",
                                             "energy",
                                             "mana",
                                             "isStatic",
                                             "showIndicator",
                                             "firstPosition"};
constexpr std::string_view kPointMembers[] = {"x", "y", "z"};
constexpr std::string_view kListMembers[] = {"_items", "_size", "_version"};
constexpr std::string_view kEnumMembers[] = {"value__"};
constexpr std::string_view kAdsDataMembers[] = {"dicAds"};
constexpr std::string_view kMapMembers[] = {"Version", "HashSize", "KeyValuePairs"};
constexpr std::string_view kPairMembers[] = {"key", "value"};

// The value fills the low 8 bits of the key in Mapper::Fields. Count is no record kind and has no
// member names.
enum class ERecordKind : uint8_t { GameData, Unit, Point, List, Enum, AdsData, Map, Pair, Count };

std::span<const std::string_view> MembersOf(ERecordKind kind) {
  switch (kind) {
    case ERecordKind::GameData:
      return kGameDataMembers;
    case ERecordKind::Unit:
      return kUnitMembers;
    case ERecordKind::Point:
      return kPointMembers;
    case ERecordKind::List:
      return kListMembers;
    case ERecordKind::Enum:
      return kEnumMembers;
    case ERecordKind::AdsData:
      return kAdsDataMembers;
    case ERecordKind::Map:
      return kMapMembers;
    case ERecordKind::Pair:
      return kPairMembers;
    case ERecordKind::Count:
      break;
  }
  return {};
}

// The names carry their article because they are put into sentences such as "is an array, not a
// record".
const char* KindName(GraphObject::EKind kind) {
  switch (kind) {
    case GraphObject::EKind::String:
      return "a text";
    case GraphObject::EKind::Class:
      return "an object";
    case GraphObject::EKind::Array:
      return "an array";
  }
  return "?";
}

// Maps the objects of one graph. It holds the graph by reference, so the graph must outlive it,
// and it keeps the open path and the field cache between calls.
class Mapper {
 public:
  explicit Mapper(const NrbfGraph& graph) : mGraph(graph) {}

  /// The root object, which must be a class instance.
  const GraphObject& Root() const {
    const GraphObject* root = mGraph.Find(mGraph.rootId);
    // Position 1 is where the root id is stored, right after the header's record type byte.
    if (!root) Fail(1, Log::Format("the header names root object ", mGraph.rootId, ", which the file does not hold"));
    if (root->kind != GraphObject::EKind::Class)
      Fail(root->offset, Log::Format("the root object ", mGraph.rootId, " is ", KindName(root->kind), ", not a record"));
    return *root;
  }

  // Meant for class instances only, since the name comes from the object's layout; Root has
  // checked this for the root. The view points into the graph.
  std::string_view ClassName(const GraphObject& o) const { return mGraph.layouts[size_t(o.layout)].name; }

  GameData MapGameData(const GraphObject& root) {
    // Puts the root on the path, so a reference from deep inside back to the root is refused. The
    // offset 0 is never reported, as the path is still empty here.
    PathGuard guard(*this, root, 0, "the root");
    GameData d;
    // Members the file lacks stay zero: the new-game defaults do not apply to a loaded record.
    d.gold = 0;
    d.warLevel = 0;
    ForEachMember(root, ERecordKind::GameData, [&](int field, const Value& v, std::string_view name) {
      switch (field) {
        case 0:
          d.gold = Int32Of(v, name);
          break;
        case 1:
          d.warLevel = Int32Of(v, name);
          break;
        case 2:
          d.isCall = BoolOf(v, name);
          break;
        case 3:
          d.gameTimerCrowd = FloatOf(v, name);
          break;
        case 4:
          d.unitsTimerCrowd = FloatOf(v, name);
          break;
        case 5:
          d.goldTimerCrowd = FloatOf(v, name);
          break;
        case 6:
          d.isHelmet2 = BoolOf(v, name);
          break;
        case 7:
          MapUnitList(v, d.combatUnitDatas);
          break;
      }
    });
    return d;
  }

  AdsData MapAdsData(const GraphObject& root) {
    PathGuard guard(*this, root, 0, "the root");
    AdsData a;
    ForEachMember(root, ERecordKind::AdsData, [&](int field, const Value& v, std::string_view) {
      if (field == 0) MapCounters(v, a.dicAds);
    });
    return a;
  }

  // Never returns, which lets callers use a value right after the check that would have failed.
  [[noreturn]] static void Fail(size_t offset, const std::string& what) {
    throw MapFailure{Log::Format("at byte ", offset, ": ", what)};
  }

 private:
  using ClassLayout = nrbf::ClassLayout;

  /// Marks an object as being mapped, so that a reference back to it is found as a cycle.
  class PathGuard {
   public:
    // The object must be an element of the graph's own objects, as its index is taken from its
    // address. With objects 0 and 3 open, a reference to 0 fails, while a point shared by two
    // units passes, because the first unit's guard has gone by then. The throw comes before the
    // push, so the path stays balanced.
    PathGuard(Mapper& m, const GraphObject& o, size_t referenceOffset, const Place& what) : mMapper(m) {
      const auto index = uint32_t(&o - m.mGraph.objects.data());
      for (const uint32_t open : m.mPath)
        if (open == index) Fail(referenceOffset, Log::Format(what, " refers back to object ", o.id, ", which contains it"));
      m.mPath.push_back(index);
    }
    ~PathGuard() { mMapper.mPath.pop_back(); }
    // A copy would remove a second entry from the path when destroyed.
    PathGuard(const PathGuard&) = delete;
    PathGuard& operator=(const PathGuard&) = delete;

   private:
    Mapper& mMapper;
  };

  /// For each member of `o` whose name `kind` knows: fn(field index, value, name).
  template <class Fn>
  void ForEachMember(const GraphObject& o, ERecordKind kind, Fn&& fn) {
    // The reference stays good while fn maps nested objects and adds cache entries, because an
    // unordered_map does not move its elements when it grows.
    const std::vector<int8_t>& fields = Fields(o.layout, kind);
    const std::span<const Value> values = mGraph.ValuesOf(o);
    const ClassLayout& layout = mGraph.layouts[size_t(o.layout)];
    for (size_t i = 0; i < values.size(); ++i)
      if (fields[i] >= 0) fn(fields[i], values[i], layout.memberNames[i]);
  }

  /// Field index of each member of a layout for a record kind (-1: not a member of the record).
  const std::vector<int8_t>& Fields(int32_t layout, ERecordKind kind) {
    // Layout 2 read as a Unit (kind 1) gives 2 * 256 + 1 = 513. The kind belongs in the key
    // because the same layout has other field numbers when read as another record.
    const uint64_t key = (uint64_t(uint32_t(layout)) << 8) | uint64_t(kind);
    auto it = mFieldCache.find(key);
    if (it != mFieldCache.end()) return it->second;
    const std::span<const std::string_view> names = MembersOf(kind);
    // One entry per member of the layout, in file order, including the -1 entries; ForEachMember
    // relies on this to pair fields with values. Names are compared once per layout and kind, not
    // once per unit.
    std::vector<int8_t> fields;
    for (const std::string_view member : mGraph.layouts[size_t(layout)].memberNames) {
      int8_t field = -1;
      for (size_t f = 0; f < names.size(); ++f)
        if (names[f] == member) field = int8_t(f);
      fields.push_back(field);
    }
    return mFieldCache.emplace(key, std::move(fields)).first->second;
  }

  /// The object a value refers to, checked to be of `kind`; null for an absent value.
  const GraphObject* ObjectOf(const Value& v, GraphObject::EKind kind, const Place& what) const {
    // Null is returned only for an absent value; a wrong kind of value or object throws instead.
    // Callers can thus treat null as "not stored".
    if (v.kind == Value::EKind::Absent) return nullptr;
    if (v.kind == Value::EKind::Primitive)
      Fail(v.offset, Log::Format(what, " holds a bare ", nrbf::PrimitiveTypeName(v.primitive), " value where ", KindName(kind),
                          " belongs"));
    const GraphObject* o = &mGraph.Target(v);
    if (o->kind != kind)
      Fail(v.offset, Log::Format(what, " refers to ", KindName(o->kind), " (object ", o->id, " at byte ", o->offset,
                          ") where ", KindName(kind), " belongs"));
    return o;
  }

  static void ExpectPrimitive(const Value& v, const Place& what, const char* expected) {
    if (v.kind != Value::EKind::Primitive) Fail(v.offset, Log::Format(what, " holds a record where ", expected, " belongs"));
  }

  // Accepts every integer width, then checks that the number fits 32 bits. An absent value reads
  // as 0.
  static int32_t Int32Of(const Value& v, const Place& what) {
    if (v.kind == Value::EKind::Absent) return 0;
    ExpectPrimitive(v, what, "a whole number");
    int64_t n = 0;
    switch (v.primitive) {
      case EPrimitiveType::Int32:
      case EPrimitiveType::UInt32:
        // The same bits differ by type: 0xFFFFFFFF is -1 as Int32, but 4294967295 as UInt32, which
        // the range check below refuses.
        n = v.primitive == EPrimitiveType::Int32 ? int64_t(int32_t(uint32_t(v.bits))) : int64_t(v.bits);
        break;
      case EPrimitiveType::Int16:
        n = int16_t(uint16_t(v.bits));
        break;
      case EPrimitiveType::UInt16:
      case EPrimitiveType::Byte:
        n = int64_t(v.bits);
        break;
      case EPrimitiveType::SByte:
        // Narrowing first restores the sign: the byte 0xFE becomes -2, not 254.
        n = int8_t(uint8_t(v.bits));
        break;
      case EPrimitiveType::Int64:
        n = int64_t(v.bits);
        break;
      case EPrimitiveType::UInt64:
        // Has to come before the cast: the largest UInt64 would turn into -1 and pass the range
        // check below.
        if (v.bits > uint64_t(std::numeric_limits<int64_t>::max())) Fail(v.offset, Log::Format(what, " is out of range"));
        n = int64_t(v.bits);
        break;
      default:
        Fail(v.offset,
             Log::Format(what, " holds a ", nrbf::PrimitiveTypeName(v.primitive), " value where a whole number belongs"));
    }
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
      Fail(v.offset, Log::Format(what, " is out of range (", n, ")"));
    return int32_t(n);
  }

  // Single and Double are rebuilt from their stored bits, a Double being rounded to float. Other
  // types go through Int32Of, so whole numbers are accepted too, and those above 2^24 may round:
  // 16777217 becomes 16777216.
  static float FloatOf(const Value& v, const Place& what) {
    if (v.kind == Value::EKind::Absent) return 0;
    ExpectPrimitive(v, what, "a number");
    if (v.primitive == EPrimitiveType::Single) {
      const auto bits = uint32_t(v.bits);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
    if (v.primitive == EPrimitiveType::Double) {
      double d;
      std::memcpy(&d, &v.bits, sizeof d);
      return float(d);
    }
    return float(Int32Of(v, what));
  }

  static bool BoolOf(const Value& v, const Place& what) {
    if (v.kind == Value::EKind::Absent) return false;
    ExpectPrimitive(v, what, "a yes/no value");
    // Numbers are not taken as yes or no: a Byte holding 1 is refused.
    if (v.primitive != EPrimitiveType::Boolean)
      Fail(v.offset, Log::Format(what, " holds a ", nrbf::PrimitiveTypeName(v.primitive), " value where a Boolean belongs"));
    return v.bits != 0;
  }

  std::optional<std::string> TextOf(const Value& v, const Place& what) const {
    const GraphObject* o = ObjectOf(v, GraphObject::EKind::String, what);
    // No text and an empty text stay different: only the first gives nullopt. The text is copied
    // below so that the record does not depend on the graph.
    if (!o) return std::nullopt;
    return std::string(o->text);
  }

  /// An enumeration: its nested record's `value__`, or a bare number from writers that store one.
  int32_t EnumOf(const Value& v, const Place& what) {
    // An absent value also goes this way and reads as 0.
    if (v.kind != Value::EKind::Reference) return Int32Of(v, what);
    // Cannot be null here, since a reference is not an absent value.
    const GraphObject* o = ObjectOf(v, GraphObject::EKind::Class, what);
    PathGuard guard(*this, *o, v.offset, what);
    int32_t n = 0;
    ForEachMember(*o, ERecordKind::Enum, [&](int, const Value& m, std::string_view name) {
      // Joins the outer name with the inner one, so a bad number in a unit's race is reported as
      // "race value__".
      n = Int32Of(m, Place(what.name, what.index, name));
    });
    return n;
  }

  std::optional<FirstPosition> PointOf(const Value& v, const Place& what) {
    const GraphObject* o = ObjectOf(v, GraphObject::EKind::Class, what);
    // An absent point stays nullopt, distinct from a stored point at zero.
    if (!o) return std::nullopt;
    PathGuard guard(*this, *o, v.offset, what);
    FirstPosition p;
    ForEachMember(*o, ERecordKind::Point, [&](int field, const Value& m, std::string_view name) {
      // Fields 0, 1 and 2 are x, y and z; the last branch below takes whatever is neither 0 nor 1,
      // which can only be 2 with three names in the table.
      const float f = FloatOf(m, name);
      (field == 0 ? p.x : field == 1 ? p.y : p.z) = f;
    });
    return p;
  }

  // Sets no guard of its own: MapUnitList has already put the unit on the path. Messages from here
  // name only the member, and the byte position tells which unit it was. Members the file lacks
  // keep the defaults of CombatUnitData.
  CombatUnitData MapUnit(const GraphObject& o) {
    CombatUnitData u;
    ForEachMember(o, ERecordKind::Unit, [&](int field, const Value& v, std::string_view name) {
      switch (field) {
        case 0:
          u.uniqId = TextOf(v, name);
          break;
        case 1:
          u.uniqLeaderId = TextOf(v, name);
          break;
        case 2:
          u.x = FloatOf(v, name);
          break;
        case 3:
          u.y = FloatOf(v, name);
          break;
        case 4:
          u.z = FloatOf(v, name);
          break;
        case 5:
          u.xw = FloatOf(v, name);
          break;
        case 6:
          u.yw = FloatOf(v, name);
          break;
        case 7:
          u.zw = FloatOf(v, name);
          break;
        case 8:
          u.w = FloatOf(v, name);
          break;
        case 9:
          u.warriorType = EWarriorType(EnumOf(v, name));
          break;
        case 10:
          u.playerType = EPlayerType(EnumOf(v, name));
          break;
        case 11:
          u.race = ERace(EnumOf(v, name));
          break;
        case 12:
          u.energy = FloatOf(v, name);
          break;
        case 13:
          u.mana = FloatOf(v, name);
          break;
        case 14:
          u.isStatic = BoolOf(v, name);
          break;
        case 15:
          u.showIndicator = BoolOf(v, name);
          break;
        case 16:
          u.firstPosition = PointOf(v, name);
          break;
      }
    });
    return u;
  }

  /// A list's entries are the first `_size` elements of its `_items` array; it keeps the
  /// array's length as its capacity and `_version` as its change count.
  void MapUnitList(const Value& v, RecordList<CombatUnitData>& out) {
    const GraphObject* list = ObjectOf(v, GraphObject::EKind::Class, "combatUnitDatas");
    if (!list) return;
    PathGuard guard(*this, *list, v.offset, "combatUnitDatas");
    Value items;
    int32_t size = 0;
    int32_t version = 0;
    size_t sizeOffset = list->offset;
    // Only collects the members, because the file may store _size before or after _items; the
    // checks that need both follow the walk.
    ForEachMember(*list, ERecordKind::List, [&](int field, const Value& m, std::string_view name) {
      if (field == 0) items = m;
      if (field == 1) {
        size = Int32Of(m, name);
        sizeOffset = m.offset;
      }
      if (field == 2) version = Int32Of(m, name);
    });
    if (size < 0) Fail(sizeOffset, Log::Format("the unit list's _size is negative (", size, ")"));
    const GraphObject* array = ObjectOf(items, GraphObject::EKind::Array, "the unit list's _items");
    if (!array) {
      // A list with no array is accepted when its size is 0: it stays empty and only takes over
      // the version.
      if (size > 0) Fail(sizeOffset, Log::Format("the unit list's _size is ", size, " but it has no _items array"));
      out.SetVersion(version);
      return;
    }
    PathGuard arrayGuard(*this, *array, items.offset, "the unit list's _items");
    if (array->rank != 1) Fail(array->offset, Log::Format("the unit list's array has rank ", array->rank));
    if (array->elementType == nrbf::EBinaryType::Primitive)
      Fail(array->offset, "the unit list's array holds primitive values");
    // The length becomes the list's capacity, so it is limited to 1048576 even when _size is
    // small.
    if (array->length > kMaxListCapacity)
      Fail(array->offset, Log::Format("the unit list's array length ", array->length, " is beyond any village"));
    if (size > array->length)
      Fail(sizeOffset, Log::Format("the unit list's _size ", size, " exceeds its array's length ", array->length));
    // The graph gives only the elements that are present, each with its index, so the loop
    // compares the index and not a running count. With length 4, _size 3 and elements at 0 and 2,
    // the list gets two units. Elements at or past _size are leftovers and are ignored.
    for (const Value& e : mGraph.ValuesOf(*array)) {
      if (e.index >= size) break;
      // An absent entry has nothing to rebuild and is left out.
      const Place what("unit list entry", e.index);
      const GraphObject* unit = ObjectOf(e, GraphObject::EKind::Class, what);
      PathGuard unitGuard(*this, *unit, e.offset, what);
      out.push_back(MapUnit(*unit));
    }
    // Must follow the loop, because push_back changes both numbers. Three added units leave
    // capacity 4 and version 3, which a stored length of 8 and version of 12 then replace.
    out.SetCapacity(array->length);
    out.SetVersion(version);
  }

  /// A map's pairs are the elements of its "KeyValuePairs" array; "Version" and "HashSize" are
  /// kept for writing it back, the comparer is not needed.
  void MapCounters(const Value& v, TextIntMap& out) {
    const GraphObject* map = ObjectOf(v, GraphObject::EKind::Class, "dicAds");
    // An absent map leaves the output untouched and is no error.
    if (!map) return;
    PathGuard guard(*this, *map, v.offset, "dicAds");
    int32_t version = 0;
    int32_t hashSize = 0;
    Value pairs;
    ForEachMember(*map, ERecordKind::Map, [&](int field, const Value& m, std::string_view name) {
      if (field == 0) version = Int32Of(m, name);
      if (field == 1) {
        hashSize = Int32Of(m, name);
        if (hashSize < 0) Fail(m.offset, Log::Format("the counter map's HashSize is negative (", hashSize, ")"));
      }
      if (field == 2) pairs = m;
    });
    out.SetStoredHashSize(hashSize);
    // Without a pair array the map simply gets no entries; its hash size and version are still
    // taken over.
    if (const GraphObject* array = ObjectOf(pairs, GraphObject::EKind::Array, "KeyValuePairs")) {
      PathGuard arrayGuard(*this, *array, pairs.offset, "KeyValuePairs");
      if (array->rank != 1) Fail(array->offset, Log::Format("the counter map's pair array has rank ", array->rank));
      const std::span<const Value> elements = mGraph.ValuesOf(*array);
      // Fewer elements than the length means gaps, such as 2 elements for a length of 3. Unlike
      // the unit list, which leaves gaps out, a map with gaps is refused.
      if (array->elementType == nrbf::EBinaryType::Primitive || elements.size() != size_t(array->length))
        Fail(array->offset, "the counter map's pair array has absent or primitive elements");
      for (const Value& e : elements) {
        const Place what("counter pair", e.index);
        const GraphObject* pair = ObjectOf(e, GraphObject::EKind::Class, what);
        PathGuard pairGuard(*this, *pair, e.offset, what);
        // Optional, to tell a pair without a key from one whose key is an empty text. A missing
        // value counts as 0.
        std::optional<std::string> key;
        int32_t value = 0;
        ForEachMember(*pair, ERecordKind::Pair, [&](int field, const Value& m, std::string_view) {
          if (field == 0) key = TextOf(m, Place("counter pair", e.index, "key"));
          if (field == 1) value = Int32Of(m, Place("counter pair", e.index, "value"));
        });
        if (!key) Fail(e.offset, Log::Format(what, " has no key"));
        // A repeated key fails the whole file, as nothing tells which of the two counts is right.
        if (out.Contains(*key)) Fail(e.offset, Log::Format(what, ": the key \"", *key, "\" appears twice"));
        out.Set(*key, value);
      }
    }
    // Comes after the pairs are set, so the map ends with the stored version whatever the calls
    // above did to it.
    out.SetVersion(version);
  }

  const NrbfGraph& mGraph;
  std::vector<uint32_t> mPath;  ///< objects being mapped, outermost first
  // Filled by Fields; the key combines layout and record kind.
  std::unordered_map<uint64_t, std::vector<int8_t>> mFieldCache;
};

// Shared by the two typed readers. The graph lives only inside this call, so map must return a
// record that holds no views into it. Parser errors pass through unchanged, and of the exceptions
// only MapFailure becomes an error result.
template <class Record, class MapFn>
Result<Record> ReadRoot(std::span<const uint8_t> bytes, std::string_view className, MapFn&& map) {
  Result<NrbfGraph> graph = nrbf::ParseNrbf(bytes);
  if (!graph) return Error{graph.error()};
  try {
    Mapper mapper(graph.value());
    const GraphObject& root = mapper.Root();
    // Needed because unknown members are skipped silently: without it an AdsData file read as
    // GameData would succeed with gold and war level 0 and no units.
    if (mapper.ClassName(root) != className)
      Mapper::Fail(root.offset, Log::Format("the root object is a ", mapper.ClassName(root), ", not a ", className));
    return map(mapper, root);
  } catch (const MapFailure& failure) {
    return Error{failure.message};
  }
}

}  // namespace

Result<GameData> ReadGameData(std::span<const uint8_t> bytes) {
  return ReadRoot<GameData>(bytes, "GameData", [](Mapper& m, const GraphObject& root) { return m.MapGameData(root); });
}

Result<AdsData> ReadAdsData(std::span<const uint8_t> bytes) {
  return ReadRoot<AdsData>(bytes, "AdsData", [](Mapper& m, const GraphObject& root) { return m.MapAdsData(root); });
}

// Accepts either record and lets the root's class name decide, for callers that do not know which
// file they hold.
Result<SaveRecord> ReadSave(std::span<const uint8_t> bytes) {
  Result<NrbfGraph> graph = nrbf::ParseNrbf(bytes);
  if (!graph) return Error{graph.error()};
  try {
    Mapper mapper(graph.value());
    const GraphObject& root = mapper.Root();
    const std::string_view name = mapper.ClassName(root);
    SaveRecord record;
    if (name == "GameData") {
      // The kind is not set here, so this branch relies on the one a new SaveRecord starts with;
      // only the AdsData branch changes it.
      record.gameData = mapper.MapGameData(root);
    } else if (name == "AdsData") {
      record.kind = SaveRecord::EKind::AdsData;
      record.adsData = mapper.MapAdsData(root);
    } else {
      Mapper::Fail(root.offset, Log::Format("the root object is a ", name, ", neither a GameData nor an AdsData"));
    }
    return record;
  } catch (const MapFailure& failure) {
    return Error{failure.message};
  }
}

}  // namespace hf
