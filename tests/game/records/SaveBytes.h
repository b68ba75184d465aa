// Hand-built save-file bytes for the tests: little-endian numbers, length-prefixed texts and the
// fixed texts and class descriptions of the two save files, typed from the file layout tables.
// Independent of the game's writer, so that its output can be checked against them.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/records/GameData.h"

namespace hf::test {

inline const std::string kL1 = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
inline const std::string kT1 =
    "System.Collections.Generic.List`1[[CombatUnitData, Assembly-CSharp, Version=0.0.0.0, Culture=neutral, "
    "PublicKeyToken=null]]";
inline const std::string kT2 =
    "System.Collections.Generic.Dictionary`2[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089],[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";
inline const std::string kT3 = "System.Collections.Generic.InternalStringComparer";
inline const std::string kT4 =
    "System.Collections.Generic.KeyValuePair`2[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089],[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";
inline const std::string kT5 = kT4 + "[]";

/// A growing byte string.
struct Bytes {
  std::vector<uint8_t> b;

  Bytes& u8(int v) {
    b.push_back(uint8_t(v));
    return *this;
  }
  Bytes& hex(std::initializer_list<int> values) {
    for (int v : values) b.push_back(uint8_t(v));
    return *this;
  }
  Bytes& i32(int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
  }
  Bytes& i64(int64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(uint64_t(v) >> (8 * i)));
    return *this;
  }
  Bytes& f32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return i32(int32_t(u));
  }
  /// Length in 7-bit groups, lowest first, high bit on all but the last; then the bytes.
  Bytes& str(std::string_view s) {
    uint32_t n = uint32_t(s.size());
    do {
      uint8_t group = n & 0x7F;
      n >>= 7;
      if (n) group |= 0x80;
      b.push_back(group);
    } while (n);
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& raw(const Bytes& other) {
    b.insert(b.end(), other.b.begin(), other.b.end());
    return *this;
  }
  size_t size() const { return b.size(); }
};

// Record codes.
inline constexpr int kClassWithId = 1, kSystemClassWithMembers = 2, kClassWithMembers = 3, kSystemClass = 4, kClass = 5,
                     kString = 6, kBinaryArray = 7, kPrimitiveTyped = 8, kReference = 9, kNull = 10, kEnd = 11,
                     kLibrary = 12, kNull256 = 13, kNullMany = 14, kArrayPrimitive = 15, kArrayObject = 16,
                     kArrayString = 17;
// Binary types and primitive types.
inline constexpr int btPrimitive = 0, btString = 1, btObject = 2, btSystemClass = 3, btClass = 4, btObjectArray = 5,
                     btStringArray = 6, btPrimitiveArray = 7;
inline constexpr int ptBoolean = 1, ptByte = 2, ptChar = 3, ptDecimal = 5, ptDouble = 6, ptInt16 = 7, ptInt32 = 8,
                     ptInt64 = 9, ptSingle = 11, ptDateTime = 13, ptUInt64 = 16;

/// The 17 header bytes of every file.
inline Bytes Header() {
  return Bytes().hex(
      {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
}

inline Bytes Library(int32_t id = 2, std::string_view name = kL1) { return Bytes().u8(kLibrary).i32(id).str(name); }

/// One member of a class description: name, binary type and its additional information.
struct Member {
  std::string name;
  int type;
  int primitive = 0;           // Primitive, PrimitiveArray
  std::string className = {};  // SystemClass, Class
  int32_t library = 2;         // Class
};

/// A full class record head: code 5 (with `library`) or code 4 (library < 0).
inline Bytes ClassHead(int32_t id, std::string_view name, const std::vector<Member>& members, int32_t library = 2) {
  Bytes b;
  b.u8(library >= 0 ? kClass : kSystemClass).i32(id).str(name).i32(int32_t(members.size()));
  for (const Member& m : members) b.str(m.name);
  for (const Member& m : members) b.u8(m.type);
  for (const Member& m : members) {
    if (m.type == btPrimitive || m.type == btPrimitiveArray) b.u8(m.primitive);
    if (m.type == btSystemClass || m.type == btClass) b.str(m.className);
    if (m.type == btClass) b.i32(m.library);
  }
  if (library >= 0) b.i32(library);
  return b;
}

inline Bytes ClassWithId(int32_t id, int32_t metadataId) { return Bytes().u8(kClassWithId).i32(id).i32(metadataId); }
inline Bytes Ref(int32_t id) { return Bytes().u8(kReference).i32(id); }
inline Bytes Null() { return Bytes().u8(kNull); }
inline Bytes String(int32_t id, std::string_view text) { return Bytes().u8(kString).i32(id).str(text); }
inline Bytes End() { return Bytes().u8(kEnd); }

// The layouts of the game record file.
inline const std::vector<Member> kGameDataMembers = {
    {"gold", btPrimitive, ptInt32},
    {"warLevel", btPrimitive, ptInt32},
    {"isCall", btPrimitive, ptBoolean},
    {"gameTimerCrowd", btPrimitive, ptSingle},
    {"unitsTimerCrowd", btPrimitive, ptSingle},
    {"goldTimerCrowd", btPrimitive, ptSingle},
    {"isHelmet2", btPrimitive, ptBoolean},
    {"combatUnitDatas", btSystemClass, 0, kT1},
};
inline const std::vector<Member> kListMembers = {
    {"_items", btClass, 0, "CombatUnitData[]"}, {"_size", btPrimitive, ptInt32}, {"_version", btPrimitive, ptInt32}};
inline const std::vector<Member> kUnitMembers = {
    {"uniqId", btString},
    {"uniqLeaderId", btString},
    {"x", btPrimitive, ptSingle},
    {"y", btPrimitive, ptSingle},
    {"z", btPrimitive, ptSingle},
    {"xw", btPrimitive, ptSingle},
    {"yw", btPrimitive, ptSingle},
    {"zw", btPrimitive, ptSingle},
    {"w", btPrimitive, ptSingle},
    {"warriorType", btClass, 0, "EWarriorType"},
    {"playerType", btClass, 0, "EPlayerType"},
    {"race", btClass, 0, "ERace"},
    {"energy", btPrimitive, ptSingle},
    {"mana", btPrimitive, ptSingle},
    {"isStatic", btPrimitive, ptBoolean},
    {"showIndicator", btPrimitive, ptBoolean},
    {"firstPosition", btClass, 0, "FirstPosition"},
};
inline const std::vector<Member> kEnumMembers = {{"value__", btPrimitive, ptInt32}};
inline const std::vector<Member> kPointMembers = {
    {"x", btPrimitive, ptSingle}, {"y", btPrimitive, ptSingle}, {"z", btPrimitive, ptSingle}};

/// The GameData record head (id 1) followed by its seven primitive members.
inline Bytes GameDataHead(int32_t gold, int32_t warLevel, bool isCall, float t1, float t2, float t3, bool helmet) {
  return ClassHead(1, "GameData", kGameDataMembers)
      .i32(gold)
      .i32(warLevel)
      .u8(isCall)
      .f32(t1)
      .f32(t2)
      .f32(t3)
      .u8(helmet);
}

/// The unit array's head: single, rank 1, `length` elements of class CombatUnitData.
inline Bytes UnitArrayHead(int32_t id, int32_t length) {
  return Bytes().u8(kBinaryArray).i32(id).u8(0).i32(1).i32(length).u8(btClass).str("CombatUnitData").i32(2);
}

// The layouts of the ad counter file.
inline const std::vector<Member> kAdsDataMembers = {{"dicAds", btSystemClass, 0, kT2}};
inline const std::vector<Member> kMapMembers = {{"Version", btPrimitive, ptInt32},
                                                {"Comparer", btSystemClass, 0, kT3},
                                                {"HashSize", btPrimitive, ptInt32},
                                                {"KeyValuePairs", btSystemClass, 0, kT5}};
inline const std::vector<Member> kPairMembers = {{"key", btString}, {"value", btPrimitive, ptInt32}};

// A village of five units, as a record and as the bytes it is stored in.

inline CombatUnitData Unit(std::optional<std::string> id, std::optional<std::string> leader, EWarriorType role,
                           EPlayerType side, ERace race, std::optional<FirstPosition> first = {}) {
  CombatUnitData u;
  u.uniqId = std::move(id);
  u.uniqLeaderId = std::move(leader);
  u.x = 1.5f;
  u.y = 0;
  u.z = -2.25f;
  u.xw = 0;
  u.yw = 0.5f;
  u.zw = 0;
  u.w = 0.75f;
  u.warriorType = role;
  u.playerType = side;
  u.race = race;
  u.energy = 100;
  u.mana = 40;
  u.isStatic = role == EWarriorType::CrowdKing;
  u.showIndicator = role == EWarriorType::CrowdPlayer;
  u.firstPosition = first;
  return u;
}

/// The members of a unit from x to w, as Unit() sets them.
inline Bytes UnitPose() { return Bytes().f32(1.5f).f32(0).f32(-2.25f).f32(0).f32(0.5f).f32(0).f32(0.75f); }

/// Energy, mana, isStatic and showIndicator as Unit() sets them for `role`.
inline Bytes UnitTail(EWarriorType role) {
  return Bytes().f32(100).f32(40).u8(role == EWarriorType::CrowdKing).u8(role == EWarriorType::CrowdPlayer);
}

inline Bytes EnumFull(int32_t id, std::string_view name, int32_t value) {
  return ClassHead(id, name, kEnumMembers).i32(value);
}
inline Bytes EnumAgain(int32_t id, int32_t metadataId, int32_t value) { return ClassWithId(id, metadataId).i32(value); }

inline GameData VillageOfFive() {
  GameData g;
  g.gold = -75;
  g.warLevel = 7;
  g.isCall = true;
  g.gameTimerCrowd = 12.5f;
  g.unitsTimerCrowd = 3.25f;
  g.goldTimerCrowd = 4.75f;
  g.isHelmet2 = true;
  using W = EWarriorType;
  g.combatUnitDatas.push_back(Unit("king", {}, W::CrowdKing, EPlayerType::Friend, ERace::Elf));
  g.combatUnitDatas.push_back(
      Unit("lead", {}, W::CrowdPlayer, EPlayerType::Friend, ERace::Elf, FirstPosition{1, 2, 3}));
  // A follower written after its leader refers to the leader's text...
  g.combatUnitDatas.push_back(
      Unit("f1", "lead", W::CrowdSword, EPlayerType::Friend, ERace::Human, FirstPosition{4, 5, 6}));
  // ...and a leader written after its follower refers back to the follower's text.
  g.combatUnitDatas.push_back(Unit("f2", "boss", W::CrowdArcher, EPlayerType::Enemy, ERace::Undead));
  g.combatUnitDatas.push_back(
      Unit("boss", {}, W::CrowdSword, EPlayerType::Enemy, ERace::Undead, FirstPosition{7, 8, 9}));
  return g;
}

/// VillageOfFive() as stored: list capacity 8, so the array ends in a run of 3 absent elements.
inline Bytes VillageOfFiveBytes() {
  using W = EWarriorType;
  Bytes e;
  e.raw(Header()).raw(Library());
  e.raw(GameDataHead(-75, 7, true, 12.5f, 3.25f, 4.75f, true)).raw(Ref(3));
  e.raw(ClassHead(3, kT1, kListMembers, -1)).raw(Ref(4)).i32(5).i32(5);
  e.raw(UnitArrayHead(4, 8)).raw(Ref(5)).raw(Ref(6)).raw(Ref(7)).raw(Ref(8)).raw(Ref(9)).hex({kNull256, 3});
  // Entry 1 in full, with the first record of each enumeration in full.
  e.raw(ClassHead(5, "CombatUnitData", kUnitMembers)).raw(String(10, "king")).raw(Null()).raw(UnitPose());
  e.raw(EnumFull(-11, "EWarriorType", 5)).raw(EnumFull(-12, "EPlayerType", 0)).raw(EnumFull(-13, "ERace", 2));
  e.raw(UnitTail(W::CrowdKing)).raw(Null());
  // Entries 2 to 5 by id; their enumerations by id too.
  e.raw(ClassWithId(6, 5)).raw(String(14, "lead")).raw(Null()).raw(UnitPose());
  e.raw(EnumAgain(-15, -11, 4)).raw(EnumAgain(-16, -12, 0)).raw(EnumAgain(-17, -13, 2));
  e.raw(UnitTail(W::CrowdPlayer)).raw(Ref(18));
  e.raw(ClassWithId(7, 5)).raw(String(19, "f1")).raw(Ref(14)).raw(UnitPose());
  e.raw(EnumAgain(-20, -11, 6)).raw(EnumAgain(-21, -12, 0)).raw(EnumAgain(-22, -13, 0));
  e.raw(UnitTail(W::CrowdSword)).raw(Ref(23));
  e.raw(ClassWithId(8, 5)).raw(String(24, "f2")).raw(String(25, "boss")).raw(UnitPose());
  e.raw(EnumAgain(-26, -11, 7)).raw(EnumAgain(-27, -12, 1)).raw(EnumAgain(-28, -13, 3));
  e.raw(UnitTail(W::CrowdArcher)).raw(Null());
  e.raw(ClassWithId(9, 5)).raw(Ref(25)).raw(Null()).raw(UnitPose());
  e.raw(EnumAgain(-29, -11, 6)).raw(EnumAgain(-30, -12, 1)).raw(EnumAgain(-31, -13, 3));
  e.raw(UnitTail(W::CrowdSword)).raw(Ref(32));
  // The first positions, in the order of the entries that refer to them.
  e.raw(ClassHead(18, "FirstPosition", kPointMembers)).f32(1).f32(2).f32(3);
  e.raw(ClassWithId(23, 18)).f32(4).f32(5).f32(6);
  e.raw(ClassWithId(32, 18)).f32(7).f32(8).f32(9);
  e.raw(End());
  return e;
}

/// The ad counter file with "first" = 2 and "warEnd" = 1, counted in that order.
inline Bytes TwoCountersBytes() {
  Bytes e;
  e.raw(Header()).raw(Library());
  e.raw(ClassHead(1, "AdsData", kAdsDataMembers)).raw(Ref(3));
  e.raw(ClassHead(3, kT2, kMapMembers, -1)).i32(2).raw(Ref(4)).i32(3).raw(Ref(5));
  e.raw(ClassHead(4, kT3, {}, -1));
  e.u8(kBinaryArray).i32(5).u8(0).i32(1).i32(2).u8(btSystemClass).str(kT4);
  e.raw(ClassHead(-6, kT4, kPairMembers, -1)).raw(String(7, "first")).i32(2);
  e.raw(ClassWithId(-8, -6)).raw(String(9, "warEnd")).i32(1);
  e.raw(End());
  return e;
}

inline std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, size_t n) {
  return {bytes.begin(), bytes.begin() + long(n)};
}

}  // namespace hf::test
