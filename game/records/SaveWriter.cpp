/*
 * Turns one GameData or AdsData record into the bytes of an [MS-NRBF] stream. Each WriteSave call
 * uses a fresh GraphWriter, which writes the header and library, then the root's members, then
 * drains a queue. Objects met as members get an id and a reference at once and their body later;
 * texts, enums and map pairs are written in place. One counter numbers them all, so the order of
 * calls decides the ids in the file. Values carry no names, so the writing code must follow the
 * member order of the layout tables.
 */
#include "game/records/SaveWriter.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "game/records/NrbfTypes.h"

namespace hf {
namespace {

using nrbf::EBinaryType;
using nrbf::EPrimitiveType;
using nrbf::ERecordType;

#define HF_MSCORLIB "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089"
#define HF_STRING_INT "[[System.String, " HF_MSCORLIB "],[System.Int32, " HF_MSCORLIB "]]"

constexpr std::string_view kListClass =
    "System.Collections.Generic.List`1[[CombatUnitData, Assembly-CSharp, Version=0.0.0.0, Culture=neutral, "
    "PublicKeyToken=null]]";
constexpr std::string_view kMapClass = "System.Collections.Generic.Dictionary`2" HF_STRING_INT;
constexpr std::string_view kComparerClass = "System.Collections.Generic.InternalStringComparer";
constexpr std::string_view kPairClass = "System.Collections.Generic.KeyValuePair`2" HF_STRING_INT;
constexpr std::string_view kPairArrayClass = "System.Collections.Generic.KeyValuePair`2" HF_STRING_INT "[]";

#undef HF_STRING_INT
#undef HF_MSCORLIB

// These must equal the first two numbers Begin draws from the counter, which starts at 1; class
// records use kLibraryId without asking the counter.
constexpr int32_t kRootId = 1;
constexpr int32_t kLibraryId = 2;

/// One member of a class description. Class members belong to the game's library.
struct MemberDecl {
  std::string_view name;
  EBinaryType type;
  // BeginClass writes this for Primitive members only, so the {} the tables put here for class
  // members (the enum's zero value) never reaches the file.
  EPrimitiveType primitive = EPrimitiveType::Null;  ///< Primitive members
  std::string_view className = {};                  ///< SystemClass and Class members
};

constexpr auto kInt32 = EPrimitiveType::Int32;
constexpr auto kSingle = EPrimitiveType::Single;
constexpr auto kBoolean = EPrimitiveType::Boolean;
constexpr auto kPrimitive = EBinaryType::Primitive;

// WriteGameData writes its values in this order; change both together, or values end up under the
// wrong names.
constexpr MemberDecl kGameDataLayout[] = {
    {"gold", kPrimitive, kInt32},
    {"warLevel", kPrimitive, kInt32},
    {"isCall", kPrimitive, kBoolean},
    {"gameTimerCrowd", kPrimitive, kSingle},
    {"unitsTimerCrowd", kPrimitive, kSingle},
    {"goldTimerCrowd", kPrimitive, kSingle},
    {"isHelmet2", kPrimitive, kBoolean},
    {"combatUnitDatas", EBinaryType::SystemClass, {}, kListClass},
};
constexpr MemberDecl kListLayout[] = {
    {"_items", EBinaryType::Class, {}, "CombatUnitData[]"},
    {"_size", kPrimitive, kInt32},
    {"_version", kPrimitive, kInt32},
};
// WriteUnit follows this order. The three enum members are declared as Class because each value
// goes out as a small record of its own, laid out by kEnumLayout.
constexpr MemberDecl kUnitLayout[] = {
    {"uniqId", EBinaryType::String},
    {"uniqLeaderId", EBinaryType::String},
    {"x", kPrimitive, kSingle},
    {"y", kPrimitive, kSingle},
    {"z", kPrimitive, kSingle},
    {"xw", kPrimitive, kSingle},
    {"yw", kPrimitive, kSingle},
    {"zw", kPrimitive, kSingle},
    {"w", kPrimitive, kSingle},
    {"warriorType", EBinaryType::Class, {}, "EWarriorType"},
    {"playerType", EBinaryType::Class, {}, "EPlayerType"},
    {"race", EBinaryType::Class, {}, "ERace"},
    {"energy", kPrimitive, kSingle},
    {"mana", kPrimitive, kSingle},
    {"isStatic", kPrimitive, kBoolean},
    {"showIndicator", kPrimitive, kBoolean},
    {"firstPosition", EBinaryType::Class, {}, "FirstPosition"},
};
constexpr MemberDecl kEnumLayout[] = {{"value__", kPrimitive, kInt32}};
constexpr MemberDecl kPointLayout[] = {
    {"x", kPrimitive, kSingle}, {"y", kPrimitive, kSingle}, {"z", kPrimitive, kSingle}};
constexpr MemberDecl kAdsDataLayout[] = {{"dicAds", EBinaryType::SystemClass, {}, kMapClass}};
// KeyValuePairs must stay last: a map with table size 0 is written with just the first three
// entries.
constexpr MemberDecl kMapLayout[] = {
    {"Version", kPrimitive, kInt32},
    {"Comparer", EBinaryType::SystemClass, {}, kComparerClass},
    {"HashSize", kPrimitive, kInt32},
    {"KeyValuePairs", EBinaryType::SystemClass, {}, kPairArrayClass},
};
constexpr MemberDecl kPairLayout[] = {{"key", EBinaryType::String}, {"value", kPrimitive, kInt32}};

/// An object met as a member and written when the walk reaches it.
struct Pending {
  enum class EKind : uint8_t { UnitList, UnitArray, Unit, Point, Map, Comparer, PairArray };
  EKind kind;
  int32_t id;
  // Not owned. The kind decides which type WritePending casts it back to, so the two must match;
  // null for Comparer, which has no data.
  const void* object;
};

// Good for one Finish: the ids, the class and text tables and the buffer are not reset, and Drain
// moves the buffer out.
class GraphWriter {
 public:
  explicit GraphWriter(size_t expectedBytes) { mBytes.reserve(expectedBytes); }

  // The root must stay alive and unchanged until this returns, because the queue holds plain
  // pointers into it.
  std::vector<uint8_t> Finish(const GameData& root) {
    Begin();
    WriteGameData(root);
    return Drain();
  }

  std::vector<uint8_t> Finish(const AdsData& root) {
    Begin();
    BeginClass(kRootId, "AdsData", false, kAdsDataLayout);
    Reference(Enqueue(Pending::EKind::Map, &root.dicAds));
    return Drain();
  }

 private:
  void U8(uint8_t v) { mBytes.push_back(v); }
  void Code(ERecordType code) { U8(uint8_t(code)); }
  // Lowest byte first whatever the host's byte order: 300 gives 2C 01 00 00.
  void I32(int32_t v) {
    const auto u = uint32_t(v);
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    mBytes.insert(mBytes.end(), b, b + 4);
  }
  void F32(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    I32(bits);
  }
  void Bool(bool b) { U8(b ? 1 : 0); }
  /// A length-prefixed string: its UTF-8 byte count in 7-bit groups, lowest first, then the bytes.
  void Str(std::string_view s) {
    // Each group but the last has its high bit set to say that more follows. A length of 300 gives
    // AC 02: the low seven bits 2C with 80 added, then 300 >> 7 = 2. A length of 0 is the single
    // byte 00.
    auto n = uint32_t(s.size());
    while (n >= 0x80) {
      U8(uint8_t(n | 0x80));
      n >>= 7;
    }
    U8(uint8_t(n));
    mBytes.insert(mBytes.end(), s.begin(), s.end());
  }

  int32_t FreshId() { return mNextId++; }
  /// Nested records take their numbers from the same count, negated.
  int32_t FreshNestedId() { return -(mNextId++); }

  void Begin() {
    const int32_t rootId = FreshId();
    Code(ERecordType::SerializedStreamHeader);
    I32(rootId);
    I32(-1);
    I32(1);
    I32(0);
    Code(ERecordType::BinaryLibrary);
    I32(FreshId());
    Str(kRecordsLibraryName);
  }

  std::vector<uint8_t> Drain() {
    while (!mQueue.empty()) {
      // Copied out before the pop, because writing it may push further objects onto the queue; the
      // loop ends once no record adds any.
      const Pending p = mQueue.front();
      mQueue.pop_front();
      WritePending(p);
    }
    Code(ERecordType::MessageEnd);
    return std::move(mBytes);
  }

  int32_t Enqueue(Pending::EKind kind, const void* object) {
    const int32_t id = FreshId();
    mQueue.push_back({kind, id, object});
    return id;
  }

  void Reference(int32_t id) {
    Code(ERecordType::MemberReference);
    I32(id);
  }

  /// Starts a class record: described in full the first time the class name occurs in the
  /// file, afterwards as ClassWithId pointing at that first record.
  void BeginClass(int32_t id, std::string_view name, bool system, std::span<const MemberDecl> members) {
    // Only the name is compared, so equal names must come with equal layouts. The table keeps
    // views, which stay valid because the names passed in are literals or constants.
    const auto [it, first] = mClassIds.try_emplace(name, id);
    if (!first) {
      Code(ERecordType::ClassWithId);
      I32(id);
      I32(it->second);
      return;
    }
    Code(system ? ERecordType::SystemClassWithMembersAndTypes : ERecordType::ClassWithMembersAndTypes);
    I32(id);
    Str(name);
    I32(int32_t(members.size()));
    // The format stores names, type codes and type details as three separate runs, hence three
    // loops. For a pair: key, value; String, Primitive; then a single Int32 code, because a String
    // member has no details.
    for (const MemberDecl& m : members) Str(m.name);
    for (const MemberDecl& m : members) U8(uint8_t(m.type));
    for (const MemberDecl& m : members) {
      if (m.type == EBinaryType::Primitive) U8(uint8_t(m.primitive));
      if (m.type == EBinaryType::SystemClass || m.type == EBinaryType::Class) Str(m.className);
      if (m.type == EBinaryType::Class) I32(kLibraryId);
    }
    if (!system) I32(kLibraryId);
  }

  /// A text member: written once, referenced when an equal text is written again.
  void Text(const std::optional<std::string>& text) {
    if (!text) {
      Code(ERecordType::ObjectNull);
      return;
    }
    // The 0 is a placeholder: an id is drawn only for a new text, so a repeat leaves no gap in the
    // numbering.
    const auto [it, first] = mTextIds.try_emplace(std::string_view(*text), 0);
    if (!first) {
      Reference(it->second);
      return;
    }
    it->second = FreshId();
    Code(ERecordType::BinaryObjectString);
    I32(it->second);
    Str(*text);
  }

  /// Absent array elements: one record per run.
  void Nulls(int64_t count) {
    // A count of 0 writes nothing. A list of 5 units with capacity 8 leaves 3, written as
    // ObjectNullMultiple256 with count byte 3; 256 no longer fits that byte and takes the
    // four-byte form.
    if (count == 1) {
      Code(ERecordType::ObjectNull);
    } else if (count >= 2 && count <= 255) {
      Code(ERecordType::ObjectNullMultiple256);
      U8(uint8_t(count));
    } else if (count >= 256) {
      Code(ERecordType::ObjectNullMultiple);
      I32(int32_t(count));
    }
  }

  void Enum(std::string_view name, int32_t value) {
    // Written in place, not queued, so the value record sits where the member is and no
    // MemberReference is needed.
    BeginClass(FreshNestedId(), name, false, kEnumLayout);
    I32(value);
  }

  void WriteGameData(const GameData& d) {
    BeginClass(kRootId, "GameData", false, kGameDataLayout);
    I32(d.gold);
    I32(d.warLevel);
    Bool(d.isCall);
    F32(d.gameTimerCrowd);
    F32(d.unitsTimerCrowd);
    F32(d.goldTimerCrowd);
    Bool(d.isHelmet2);
    Reference(Enqueue(Pending::EKind::UnitList, &d.combatUnitDatas));
  }

  void WritePending(const Pending& p) {
    switch (p.kind) {
      case Pending::EKind::UnitList: {
        const auto& list = *static_cast<const RecordList<CombatUnitData>*>(p.object);
        BeginClass(p.id, kListClass, true, kListLayout);
        Reference(Enqueue(Pending::EKind::UnitArray, &list));
        I32(int32_t(list.size()));
        I32(list.version());
        break;
      }
      case Pending::EKind::UnitArray: {
        const auto& list = *static_cast<const RecordList<CombatUnitData>*>(p.object);
        const int32_t length = std::max(list.capacity(), int32_t(list.size()));
        Code(ERecordType::BinaryArray);
        I32(p.id);
        U8(uint8_t(nrbf::EBinaryArrayType::Single));
        I32(1);
        I32(length);
        U8(uint8_t(EBinaryType::Class));
        Str("CombatUnitData");
        I32(kLibraryId);
        // The units take consecutive ids here, before any of their texts: with two units they are
        // 5 and 6, and the first text gets 7.
        for (const CombatUnitData& unit : list) Reference(Enqueue(Pending::EKind::Unit, &unit));
        Nulls(int64_t(length) - int64_t(list.size()));
        break;
      }
      case Pending::EKind::Unit:
        WriteUnit(p.id, *static_cast<const CombatUnitData*>(p.object));
        break;
      case Pending::EKind::Point: {
        const auto& point = *static_cast<const FirstPosition*>(p.object);
        BeginClass(p.id, "FirstPosition", false, kPointLayout);
        F32(point.x);
        F32(point.y);
        F32(point.z);
        break;
      }
      case Pending::EKind::Map: {
        const auto& map = *static_cast<const TextIntMap*>(p.object);
        // A map that never held a pair has no pair array and stores only the first three members.
        const bool withPairs = map.hashSize() > 0;
        BeginClass(p.id, kMapClass, true, std::span(kMapLayout).first(withPairs ? 4 : 3));
        I32(map.version());
        Reference(Enqueue(Pending::EKind::Comparer, nullptr));
        I32(map.hashSize());
        // Depends on the table size, not the number of pairs: a map without pairs but with a table
        // size gets an array of length 0.
        if (withPairs) Reference(Enqueue(Pending::EKind::PairArray, &map));
        break;
      }
      case Pending::EKind::Comparer:
        BeginClass(p.id, kComparerClass, true, {});
        break;
      case Pending::EKind::PairArray: {
        const auto& map = *static_cast<const TextIntMap*>(p.object);
        Code(ERecordType::BinaryArray);
        I32(p.id);
        U8(uint8_t(nrbf::EBinaryArrayType::Single));
        I32(1);
        I32(int32_t(map.size()));
        U8(uint8_t(EBinaryType::SystemClass));
        Str(kPairClass);
        // Pairs lie inside the array as nested records, unlike units, which are referenced. The
        // map is object 3, its comparer 4 and this array 5, so the first pair is -6, its key text
        // 7 and the second pair -8, which points back to -6 for its class.
        for (const auto& [key, value] : map.pairs()) {
          BeginClass(FreshNestedId(), kPairClass, true, kPairLayout);
          Text(key);
          I32(value);
        }
        break;
      }
    }
  }

  void WriteUnit(int32_t id, const CombatUnitData& u) {
    BeginClass(id, "CombatUnitData", false, kUnitLayout);
    Text(u.uniqId);
    Text(u.uniqLeaderId);
    F32(u.x);
    F32(u.y);
    F32(u.z);
    F32(u.xw);
    F32(u.yw);
    F32(u.zw);
    F32(u.w);
    Enum("EWarriorType", int32_t(u.warriorType));
    Enum("EPlayerType", int32_t(u.playerType));
    Enum("ERace", int32_t(u.race));
    F32(u.energy);
    F32(u.mana);
    Bool(u.isStatic);
    Bool(u.showIndicator);
    if (u.firstPosition)
      Reference(Enqueue(Pending::EKind::Point, &*u.firstPosition));
    else
      Code(ERecordType::ObjectNull);
  }

  std::vector<uint8_t> mBytes;
  int32_t mNextId = 1;
  std::deque<Pending> mQueue;
  std::unordered_map<std::string_view, int32_t> mClassIds;  ///< class name -> id of its full record
  std::unordered_map<std::string_view, int32_t> mTextIds;   ///< text -> id of its string record
};

}  // namespace

std::vector<uint8_t> WriteSave(const GameData& gameData) {
  // The size is only a reservation: 10 units reserve 3024 bytes, and the buffer grows when more is
  // needed.
  return GraphWriter(1024 + 200 * gameData.combatUnitDatas.size()).Finish(gameData);
}

std::vector<uint8_t> WriteSave(const AdsData& adsData) {
  return GraphWriter(1024 + 64 * adsData.dicAds.size()).Finish(adsData);
}

}  // namespace hf
