// The reader on hand-built files: the game's own layout, what other writers of the format
// produce, and damaged or hostile bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/records/SaveBytes.h"
#include "game/records/SaveReader.h"
#include "game/records/SaveWriter.h"
#include "platform/core/AppPaths.h"

using namespace hf;
using namespace hf::test;

namespace {

// Compares field by field, so that a failure names the field that differs. Numbers are compared
// exactly, because reading a stored value must not change it.
void ExpectSameUnit(const CombatUnitData& a, const CombatUnitData& b) {
  EXPECT_EQ(a.uniqId, b.uniqId);
  EXPECT_EQ(a.uniqLeaderId, b.uniqLeaderId);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
  EXPECT_EQ(a.xw, b.xw);
  EXPECT_EQ(a.yw, b.yw);
  EXPECT_EQ(a.zw, b.zw);
  EXPECT_EQ(a.w, b.w);
  EXPECT_EQ(a.warriorType, b.warriorType);
  EXPECT_EQ(a.playerType, b.playerType);
  EXPECT_EQ(a.race, b.race);
  EXPECT_EQ(a.energy, b.energy);
  EXPECT_EQ(a.mana, b.mana);
  EXPECT_EQ(a.isStatic, b.isStatic);
  EXPECT_EQ(a.showIndicator, b.showIndicator);
  // Stops here when only one side has a position, which keeps the dereferences below valid. A
  // fatal assertion leaves only this function; the calling test goes on.
  ASSERT_EQ(a.firstPosition.has_value(), b.firstPosition.has_value());
  if (a.firstPosition) {
    EXPECT_EQ(a.firstPosition->x, b.firstPosition->x);
    EXPECT_EQ(a.firstPosition->y, b.firstPosition->y);
    EXPECT_EQ(a.firstPosition->z, b.firstPosition->z);
  }
}

void ExpectSameRecord(const GameData& a, const GameData& b) {
  EXPECT_EQ(a.gold, b.gold);
  EXPECT_EQ(a.warLevel, b.warLevel);
  EXPECT_EQ(a.isCall, b.isCall);
  EXPECT_EQ(a.gameTimerCrowd, b.gameTimerCrowd);
  EXPECT_EQ(a.unitsTimerCrowd, b.unitsTimerCrowd);
  EXPECT_EQ(a.goldTimerCrowd, b.goldTimerCrowd);
  EXPECT_EQ(a.isHelmet2, b.isHelmet2);
  // Capacity and version are the list's own bookkeeping. They are stored in the file too, as the
  // array's length and the _version member, so a record that lost them would not be written back
  // with the same bytes.
  EXPECT_EQ(a.combatUnitDatas.capacity(), b.combatUnitDatas.capacity());
  EXPECT_EQ(a.combatUnitDatas.version(), b.combatUnitDatas.version());
  // Must be fatal: the loop indexes both lists by the size of the first.
  ASSERT_EQ(a.combatUnitDatas.size(), b.combatUnitDatas.size());
  for (size_t i = 0; i < a.combatUnitDatas.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "unit " << i);
    ExpectSameUnit(a.combatUnitDatas[i], b.combatUnitDatas[i]);
  }
}

// A failed read is recorded as a test failure and a default record is returned, so the caller can
// go on to its comparisons. The error text is evaluated only when the expectation fails.
GameData MustRead(const Bytes& bytes) {
  Result<GameData> r = ReadGameData(bytes.b);
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? r.value() : GameData();
}

// Goes through ReadSave, so it takes files of either root class. The text returned for a
// successful read does not start with "at byte ", so a file that is unexpectedly accepted fails
// the callers' checks too.
std::string ReadError(const std::vector<uint8_t>& bytes) {
  Result<SaveRecord> r = ReadSave(bytes);
  return r.ok() ? std::string("(read without error)") : r.error();
}

/// A game record file of one unit whose GameData members can be added to, with room for
/// further records before the end record. Ids: root 1, library 2, list 3, array 4, unit 5,
/// its id text 6, its enumerations -7 to -9, its first position 10.
struct OneUnitFile {
  // Runs parallel to values: the bytes in values[i] belong to members[i]. The two must keep the
  // same length and order, because the class head lists the members first and their values follow
  // in that order.
  std::vector<Member> members = kGameDataMembers;
  // In order: gold 250, war level 4, isCall true, the three timers 1, 2 and 3, isHelmet2 false,
  // and a reference to the list. Expected() repeats these numbers, so change both together.
  std::vector<Bytes> values = {Bytes().i32(250), Bytes().i32(4), Bytes().u8(1), Bytes().f32(1),
                               Bytes().f32(2),   Bytes().f32(3), Bytes().u8(0), Ref(3)};
  Bytes moreRecords;

  // Puts a member and its value at the same index in both vectors. Index 0 comes before gold and 8
  // comes after the list reference. Returns the object itself so that calls can be chained.
  OneUnitFile& Insert(size_t at, Member member, Bytes value) {
    members.insert(members.begin() + long(at), std::move(member));
    values.insert(values.begin() + long(at), std::move(value));
    return *this;
  }

  Bytes Build() const {
    Bytes e;
    e.raw(Header()).raw(Library()).raw(ClassHead(1, "GameData", members));
    for (const Bytes& v : values) e.raw(v);
    // The list holds a reference to its array, then size 1 and version 1. The array has four
    // slots: one reference to the unit and a run of three absent entries, 1 + 3 = 4.
    e.raw(ClassHead(3, kT1, kListMembers, -1)).raw(Ref(4)).i32(1).i32(1);
    e.raw(UnitArrayHead(4, 4)).raw(Ref(5)).hex({kNull256, 3});
    // The id text and the three enumerations are written inside the unit, where their members
    // stand, while the first position is only referred to here and follows as a record of its own.
    e.raw(ClassHead(5, "CombatUnitData", kUnitMembers)).raw(String(6, "u1")).raw(Null()).raw(UnitPose());
    e.raw(EnumFull(-7, "EWarriorType", 6)).raw(EnumFull(-8, "EPlayerType", 0)).raw(EnumFull(-9, "ERace", 2));
    e.raw(UnitTail(EWarriorType::CrowdSword)).raw(Ref(10));
    e.raw(ClassHead(10, "FirstPosition", kPointMembers)).f32(1).f32(2).f32(3);
    e.raw(moreRecords).raw(End());
    return e;
  }

  // The record that Build() describes. ExpectSameRecord also compares capacity and version, so
  // this relies on push_back taking an empty list to capacity 4 and version 1, which are the
  // numbers Build() writes.
  static GameData Expected() {
    GameData g;
    g.gold = 250;
    g.warLevel = 4;
    g.isCall = true;
    g.gameTimerCrowd = 1;
    g.unitsTimerCrowd = 2;
    g.goldTimerCrowd = 3;
    g.combatUnitDatas.push_back(
        Unit("u1", {}, EWarriorType::CrowdSword, EPlayerType::Friend, ERace::Elf, FirstPosition{1, 2, 3}));
    return g;
  }
};

}  // namespace

TEST(SaveReader, ReadsTheVillageOfFive) {
  const GameData g = MustRead(VillageOfFiveBytes());
  ExpectSameRecord(g, VillageOfFive());
  // Literal checks beside the comparison: unit 2 names its leader, and the leader's id text is
  // read from the last unit.
  EXPECT_EQ(g.combatUnitDatas[2].uniqLeaderId, "lead");
  EXPECT_EQ(g.combatUnitDatas[4].uniqId, "boss");
}

TEST(SaveReader, ReadsTheAdFiles) {
  Result<AdsData> two = ReadAdsData(TwoCountersBytes().b);
  ASSERT_TRUE(two.ok()) << two.error();
  ASSERT_EQ(two.value().dicAds.size(), 2u);
  // Pairs keep the order they have in the file, which the byte comparison below needs as well.
  EXPECT_EQ(two.value().dicAds.pairs()[0], (std::pair<std::string, int32_t>("first", 2)));
  EXPECT_EQ(two.value().dicAds.pairs()[1], (std::pair<std::string, int32_t>("warEnd", 1)));
  EXPECT_EQ(WriteSave(two.value()), TwoCountersBytes().b);

  Result<AdsData> none = ReadAdsData(WriteSave(AdsData()));
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none.value().dicAds.empty());
  // A map that never held a counter stores hash size 0, and it must come back as 0 rather than as
  // some starting size.
  EXPECT_EQ(none.value().dicAds.hashSize(), 0);
}

// Compares with the original bytes instead of reading a second time, so a change in object ids,
// record order, spare array slots or the list version shows up. It works for OneUnitFile only
// without inserted members, because those are dropped on reading.
TEST(SaveReader, WhatIsReadIsWrittenBackByteForByte) {
  for (const Bytes& file : {VillageOfFiveBytes(), OneUnitFile().Build()}) {
    const GameData g = MustRead(file);
    EXPECT_EQ(WriteSave(g), file.b);
  }
}

TEST(SaveReader, LoadedRecordGetsNoNewGameDefaults) {
  // A GameData that stores only its gold: everything else is zero, and the list is empty.
  Bytes e;
  e.raw(Header()).raw(Library()).raw(ClassHead(1, "GameData", {{"gold", btPrimitive, ptInt32}})).i32(55).raw(End());
  const GameData g = MustRead(e);
  EXPECT_EQ(g.gold, 55);
  EXPECT_EQ(g.warLevel, 0);
  EXPECT_FALSE(g.isCall);
  EXPECT_TRUE(g.combatUnitDatas.empty());
  EXPECT_EQ(g.combatUnitDatas.capacity(), 0);

  // A unit list with neither array nor size, and a unit that stores only its id.
  Bytes f;
  // Index 7 is combatUnitDatas, so the root consists of the list reference alone. The list then
  // stores just its version, 9, which must survive although there are no entries.
  f.raw(Header()).raw(Library()).raw(ClassHead(1, "GameData", {kGameDataMembers[7]})).raw(Ref(3));
  f.raw(ClassHead(3, kT1, {{"_version", btPrimitive, ptInt32}}, -1)).i32(9).raw(End());
  const GameData h = MustRead(f);
  EXPECT_TRUE(h.combatUnitDatas.empty());
  EXPECT_EQ(h.combatUnitDatas.version(), 9);

  Bytes u;
  u.raw(Header()).raw(Library()).raw(ClassHead(1, "GameData", {kGameDataMembers[7]})).raw(Ref(3));
  // One slot and size 1, filled by a unit whose class describes only its first member, the id. The
  // other fields must equal those of a default CombatUnitData.
  u.raw(ClassHead(3, kT1, kListMembers, -1)).raw(Ref(4)).i32(1).i32(1).raw(UnitArrayHead(4, 1)).raw(Ref(5));
  u.raw(ClassHead(5, "CombatUnitData", {kUnitMembers[0]})).raw(String(6, "only")).raw(End());
  const GameData v = MustRead(u);
  ASSERT_EQ(v.combatUnitDatas.size(), 1u);
  CombatUnitData expected;
  expected.uniqId = "only";
  ExpectSameUnit(v.combatUnitDatas[0], expected);

  // An AdsData without its map, and a map without its pair array.
  Bytes a;
  // A class with no members at all is valid and gives an empty map.
  a.raw(Header()).raw(Library()).raw(ClassHead(1, "AdsData", {})).raw(End());
  Result<AdsData> ads = ReadAdsData(a.b);
  ASSERT_TRUE(ads.ok()) << ads.error();
  EXPECT_TRUE(ads.value().dicAds.empty());
}

/// Members the records do not have, of every binary type and at any place, are read and dropped.
TEST(SaveReader, SkipsMembersItDoesNotKnow) {
  struct Case {
    const char* what;
    // Index among the eight stored members at which the unknown one is inserted; 0 is before gold,
    // 8 after the list reference.
    size_t at;
    Member member;
    Bytes value;
    // Records that the value refers to, placed just before the end record. Empty when the whole
    // value stands inside the root object.
    Bytes records;
  };
  // Skipping must consume exactly the bytes of the value, or whatever follows is misread and the
  // comparison fails. Counts are in elements, not bytes: three Chars take 1 + 3 + 4 = 8 bytes.
  // Runs of absent entries count in full: the names are 1 + 1 + 1 + 2 + 1 = 6, the bag 1 + 1 + 297
  // + 1 = 300. The rectangular array holds 2 x 3 = 6 values. New ids start at 20, or at -30 for
  // inline objects, to stay clear of the ids OneUnitFile uses.
  const std::vector<Case> cases = {
      {"an Int64 first", 0, {"saveStamp", btPrimitive, ptInt64}, Bytes().i64(-5), {}},
      {"a Double in the middle", 4, {"ratio", btPrimitive, ptDouble}, Bytes().i64(0x3FF0000000000000), {}},
      {"a Char of two bytes", 2, {"initial", btPrimitive, ptChar}, Bytes().hex({0xC3, 0xA9}), {}},
      {"a Decimal", 8, {"money", btPrimitive, ptDecimal}, Bytes().str("12.50"), {}},
      {"a text", 3, {"playerName", btString}, String(20, "Ayla"), {}},
      {"an absent text", 5, {"note", btString}, Null(), {}},
      {"a nested object of the game's library",
       8,
       {"extra", btClass, 0, "Extra"},
       ClassHead(-30, "Extra", {{"a", btPrimitive, ptInt32}, {"b", btString}, {"c", btClass, 0, "EWarriorType"}})
           .i32(1)
           .raw(String(22, "x"))
           .raw(EnumFull(-31, "EWarriorType", 3)),
       {}},
      {"a referenced object described without member types",
       1,
       {"stats", btObject},
       Ref(40),
       Bytes()
           .u8(kClassWithMembers)
           .i32(40)
           .str("Stats")
           .i32(2)
           .str("kills")
           .str("name")
           .i32(2)
           .hex({kPrimitiveTyped, ptInt32})
           .i32(17)
           .raw(String(41, "s"))},
      {"a platform object without member types",
       1,
       {"clock", btSystemClass, 0, "System.Clock"},
       Ref(42),
       Bytes()
           .u8(kSystemClassWithMembers)
           .i32(42)
           .str("System.Clock")
           .i32(1)
           .str("ticks")
           .hex({kPrimitiveTyped, ptDateTime})
           .i64(7)},
      {"an array of Int32",
       7,
       {"scores", btPrimitiveArray, ptInt32},
       Ref(43),
       Bytes().u8(kArrayPrimitive).i32(43).i32(3).u8(ptInt32).i32(1).i32(2).i32(3)},
      {"an array of Chars",
       7,
       {"letters", btPrimitiveArray, ptChar},
       Ref(44),
       Bytes().u8(kArrayPrimitive).i32(44).i32(3).u8(ptChar).hex({'a', 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80})},
      {"an array of texts with absent runs",
       6,
       {"names", btStringArray},
       Ref(45),
       Bytes()
           .u8(kArrayString)
           .i32(45)
           .i32(6)
           .raw(String(46, "a"))
           .raw(Null())
           .raw(Ref(6))
           .hex({kNull256, 2})
           .raw(Ref(46))},
      {"an array of objects",
       2,
       {"bag", btObjectArray},
       Ref(47),
       Bytes()
           .u8(kArrayObject)
           .i32(47)
           .i32(300)
           .hex({kPrimitiveTyped, ptBoolean, 1})
           .raw(String(48, "b"))
           .u8(kNullMany)
           .i32(297)
           .raw(Ref(47))},  // a cycle, harmless in data the game does not read
      {"a rectangular array of Doubles",
       0,
       {"grid", btObject},
       Ref(49),
       Bytes()
           .u8(kBinaryArray)
           .i32(49)
           .u8(2)
           .i32(2)
           .i32(2)
           .i32(3)
           .u8(btPrimitive)
           .u8(ptDouble)
           .i64(0)
           .i64(1)
           .i64(2)
           .i64(3)
           .i64(4)
           .i64(5)},
      {"a jagged array with lower bounds",
       0,
       {"rows", btObject},
       Ref(50),
       Bytes()
           .u8(kBinaryArray)
           .i32(50)
           .u8(4)
           .i32(1)
           .i32(3)
           .i32(1)
           .u8(btPrimitiveArray)
           .u8(ptByte)
           .raw(Bytes().u8(kArrayPrimitive).i32(51).i32(2).u8(ptByte).hex({7, 8}))
           .raw(Null())
           .raw(Ref(51))},
      {"an object of another library, its library record in place",
       8,
       {"other", btObject},
       Library(60, "Other, Version=1.0.0.0")
           .raw(ClassHead(61, "Other.Thing", {{"v", btPrimitive, ptUInt64}}, 60))
           .i64(9),
       {}},
      {"an absent object", 8, {"nothing", btClass, 0, "Extra"}, Null(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OneUnitFile file;
    file.Insert(c.at, c.member, c.value);
    file.moreRecords = c.records;
    // The expected record is the same for each case, since an unknown member must leave no trace
    // in the result.
    ExpectSameRecord(MustRead(file.Build()), OneUnitFile::Expected());
  }
}

TEST(SaveReader, RecordsInAnyOrderWithForwardReferences) {
  // The first position, the unit, its array and the list come before the root that refers to
  // them; the unit's id text comes last; the library record stands at the end.
  Bytes e;
  // References can be resolved only once the records are known, so the reader cannot build the
  // game's objects while it walks the file. The class records also name library 2 long before its
  // record appears.
  e.raw(Header());
  e.raw(ClassHead(10, "FirstPosition", kPointMembers)).f32(1).f32(2).f32(3);
  // The id text is a reference here, to object 6 at the very end, whereas OneUnitFile writes the
  // same text in place.
  e.raw(ClassHead(5, "CombatUnitData", kUnitMembers)).raw(Ref(6)).raw(Null()).raw(UnitPose());
  e.raw(EnumFull(-7, "EWarriorType", 6)).raw(EnumFull(-8, "EPlayerType", 0)).raw(EnumFull(-9, "ERace", 2));
  e.raw(UnitTail(EWarriorType::CrowdSword)).raw(Ref(10));
  e.raw(UnitArrayHead(4, 4)).raw(Ref(5)).hex({kNull256, 3});
  e.raw(ClassHead(3, kT1, kListMembers, -1)).raw(Ref(4)).i32(1).i32(1);
  e.raw(GameDataHead(250, 4, true, 1, 2, 3, false)).raw(Ref(3));
  e.raw(String(6, "u1")).raw(Library()).raw(End());
  // Same content as OneUnitFile in another order, so the same expected record applies.
  ExpectSameRecord(MustRead(e), OneUnitFile::Expected());
}

TEST(SaveReader, IgnoresBytesAfterTheEndRecord) {
  Bytes e = VillageOfFiveBytes();
  // The first extra byte is 0, the kind of a header record, which is an error when it stands
  // between objects. The file is accepted only because reading stops at the end record.
  e.hex({0x00, 0x05, 0xFF, 0x09, 0x63, 0x00, 0x00, 0x00}).str("old tail of a longer file");
  ExpectSameRecord(MustRead(e), VillageOfFive());
}

TEST(SaveReader, ListArrayLongerThanTheList) {
  // Sixteen slots, two entries; the third slot still holds an old entry beyond the size.
  Bytes e;
  e.raw(Header()).raw(Library()).raw(GameDataHead(250, 4, true, 1, 2, 3, false)).raw(Ref(3));
  // Size 2 and version 11, while the array has sixteen slots: three references and a run of 13
  // absent entries, 3 + 13 = 16. The size decides how many entries belong to the list, the array's
  // length gives the capacity.
  e.raw(ClassHead(3, kT1, kListMembers, -1)).raw(Ref(4)).i32(2).i32(11);
  e.raw(UnitArrayHead(4, 16)).raw(Ref(5)).raw(Ref(11)).raw(Ref(12)).hex({kNull256, 13});
  e.raw(ClassHead(5, "CombatUnitData", kUnitMembers)).raw(String(6, "u1")).raw(Null()).raw(UnitPose());
  e.raw(EnumFull(-7, "EWarriorType", 6)).raw(EnumFull(-8, "EPlayerType", 0)).raw(EnumFull(-9, "ERace", 2));
  e.raw(UnitTail(EWarriorType::CrowdSword)).raw(Null());
  // Later units do not repeat the class description but point to that of object 5, and their
  // enumerations point to -7, -8 and -9 in the same way. The leader is a reference to text 6, the
  // first unit's id, so "u2" follows "u1".
  e.raw(ClassWithId(11, 5)).raw(String(13, "u2")).raw(Ref(6)).raw(UnitPose());
  e.raw(EnumAgain(-14, -7, 7)).raw(EnumAgain(-15, -8, 1)).raw(EnumAgain(-16, -9, 3));
  e.raw(UnitTail(EWarriorType::CrowdArcher)).raw(Null());
  // The stale unit has to be well formed, because its bytes are parsed like the others; it is left
  // out only when the list is built.
  e.raw(ClassWithId(12, 5)).raw(String(17, "stale")).raw(Null()).raw(UnitPose());
  e.raw(EnumAgain(-18, -7, 6)).raw(EnumAgain(-19, -8, 1)).raw(EnumAgain(-20, -9, 3));
  e.raw(UnitTail(EWarriorType::CrowdSword)).raw(Null());
  e.raw(End());
  const GameData g = MustRead(e);
  ASSERT_EQ(g.combatUnitDatas.size(), 2u);
  EXPECT_EQ(g.combatUnitDatas[1].uniqId, "u2");
  EXPECT_EQ(g.combatUnitDatas[1].uniqLeaderId, "u1");
  EXPECT_EQ(g.combatUnitDatas[1].race, ERace::Undead);
  EXPECT_EQ(g.combatUnitDatas.capacity(), 16);
  EXPECT_EQ(g.combatUnitDatas.version(), 11);
  // Written back, the array keeps its sixteen slots.
  const GameData again = MustRead(Bytes{WriteSave(g)});
  EXPECT_EQ(again.combatUnitDatas.capacity(), 16);
  EXPECT_EQ(again.combatUnitDatas.size(), 2u);
}

TEST(SaveReader, OtherWritersForms) {
  // Members stored without types, each as a typed primitive or a record; an enumeration stored
  // as a bare number; an absent entry inside the list's size is left out.
  Bytes e;
  e.raw(Header()).raw(Library());
  // This record kind lists member names but no types, followed by library id 2. Each value
  // therefore brings its own type.
  e.u8(kClassWithMembers).i32(1).str("GameData").i32(3).str("gold").str("warLevel").str("combatUnitDatas").i32(2);
  // Gold is an Int16 with bytes 10 00 in hexadecimal, low byte first, which is 16. The war level
  // is an Int64 of 3. Both must fit into the record's own integer fields.
  e.hex({kPrimitiveTyped, ptInt16, 0x10, 0x00}).hex({kPrimitiveTyped, ptInt64}).i64(3).raw(Ref(3));
  e.raw(ClassHead(3, kT1, kListMembers, -1)).raw(Ref(4)).i32(2).i32(2);
  // Size 2 covers both slots, but the first is absent, so one unit is left. The capacity still
  // comes from the array and stays 2.
  e.raw(UnitArrayHead(4, 2)).raw(Null()).raw(Ref(5));
  // The race is a plain Int32 here; 2 is the same number that the enumeration record in
  // OneUnitFile uses for Elf.
  e.raw(ClassHead(5, "CombatUnitData", {kUnitMembers[0], {"race", btPrimitive, ptInt32}})).raw(String(6, "u")).i32(2);
  e.raw(End());
  const GameData g = MustRead(e);
  EXPECT_EQ(g.gold, 16);
  EXPECT_EQ(g.warLevel, 3);
  ASSERT_EQ(g.combatUnitDatas.size(), 1u);
  EXPECT_EQ(g.combatUnitDatas[0].race, ERace::Elf);
  EXPECT_EQ(g.combatUnitDatas.capacity(), 2);

  // A map with another comparer class, members in another order, and a Version it does not need.
  Bytes a;
  a.raw(Header()).raw(Library()).raw(ClassHead(1, "AdsData", kAdsDataMembers)).raw(Ref(3));
  // The pair array comes first, then hash size 7, then the comparer, so members have to be matched
  // by name and not by position. The comparer's class plays no part in the result.
  a.raw(ClassHead(3, kT2, {kMapMembers[3], kMapMembers[2], {"Comparer", btObject}}, -1)).raw(Ref(5)).i32(7).raw(Ref(4));
  a.raw(ClassHead(4, "System.Collections.Generic.GenericEqualityComparer`1[[System.String]]",
                  {{"seed", btPrimitive, ptInt32}}, -1))
      .i32(1);
  a.u8(kBinaryArray).i32(5).u8(0).i32(1).i32(1).u8(btSystemClass).str(kT4);
  // The pair stores its value before its key, so 4 must still end up under "first".
  a.raw(ClassHead(-6, kT4, {{"value", btPrimitive, ptInt32}, {"key", btString}}, -1)).i32(4).raw(String(7, "first"));
  a.raw(End());
  Result<AdsData> ads = ReadAdsData(a.b);
  ASSERT_TRUE(ads.ok()) << ads.error();
  ASSERT_EQ(ads.value().dicAds.size(), 1u);
  EXPECT_EQ(*ads.value().dicAds.Find("first"), 4);
  EXPECT_EQ(ads.value().dicAds.hashSize(), 7);
}

TEST(SaveReader, CutShortAtEveryByteIsAnError) {
  for (const Bytes& file : {VillageOfFiveBytes(), TwoCountersBytes()}) {
    // Starts at an empty file and ends with only the last byte missing, so a file whose objects
    // are all complete but which lacks its end must fail too.
    for (size_t n = 0; n < file.size(); ++n) {
      const std::string error = ReadError(Cut(file.b, n));
      // Each error has to begin with the byte position. The assertion is fatal so that one broken
      // rule gives one message and not one for each length.
      ASSERT_EQ(error.rfind("at byte ", 0), 0u) << "cut at " << n << ": " << error;
    }
  }
}

TEST(SaveReader, DamagedAndHostileFilesAreErrors) {
  const Bytes village = VillageOfFiveBytes();
  // Overwrites bytes of a copy of the village from offset at onwards and keeps the length, so the
  // records after the patch stay where they were. The offset must lie inside the file.
  auto patched = [&](size_t at, std::initializer_list<int> bytes) {
    Bytes b = village;
    size_t i = at;
    for (int v : bytes) b.b[i++] = uint8_t(v);
    return b.b;
  };
  // Offset of the kind byte of the list record: 17 bytes of header, the library record, the root
  // with its values, and 5 bytes for the reference to the list (one kind byte and a four-byte id).
  // Only the size of the root matters here, so zeros serve as its values.
  const size_t listAt = 17 + Library().size() + GameDataHead(0, 0, false, 0, 0, 0, false).size() + 5;
  // After the list's class head come 5 bytes of reference to the array, 4 of _size and 4 of
  // _version, 13 in all. So arrayAt - 8 is the low byte of _size.
  const size_t arrayAt = listAt + ClassHead(3, kT1, kListMembers, -1).size() + 13;
  // Wraps the given records in a valid header, library and end, so that the records alone are at
  // fault.
  auto file = [](const Bytes& records) { return Bytes().raw(Header()).raw(Library()).raw(records).raw(End()).b; };
  // A root whose single member is the list; the caller appends the value for it.
  auto root = [] { return ClassHead(1, "GameData", {kGameDataMembers[7]}); };

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // A part of the error text that must occur, chosen so that the file fails for the intended
    // reason and not for another one.
    std::string message;
  };
  // Some numbers behind the cases: offset 9 follows the header's kind byte and two four-byte ids,
  // so it is the format version. The length prefix FF FF 03 means 127 + 127 x 128 + 3 x 16384 =
  // 65535 bytes. Lengths 0x10000 x 0x10000 give 2^32, which would wrap to 0 in 32 bits. The huge
  // list array needs just a few bytes to claim 2^31 - 1 absent slots, so the bytes left in the
  // file cannot bound it.
  const std::vector<Case> cases = {
      {"empty", {}, "at byte 0: the file is empty"},
      {"not a save", Bytes().str("hello, world").b, "not a save file"},
      {"another format version", patched(9, {2}), "format version 2.0"},
      {"an unknown record kind", patched(listAt, {0x42}),
       "at byte " + std::to_string(listAt) + ": unknown record kind 66"},
      {"a remote call record", patched(listAt, {21}), "remote call"},
      {"a second header", patched(listAt, {0}), "SerializationHeaderRecord record cannot stand"},
      {"a null between objects", patched(listAt, {kNull}), "ObjectNull record cannot stand between objects"},
      {"the list's size beyond its array", patched(arrayAt - 8, {9}), "_size 9 exceeds its array's length 8"},
      {"a negative list size", patched(arrayAt - 8, {0xFF, 0xFF, 0xFF, 0xFF}), "_size is negative"},
      {"a text longer than the file",
       file(root().raw(Ref(3)).raw(String(3, "abc")).hex({kString, 9, 0, 0, 0, 0xFF, 0xFF, 0x03})),
       "runs past the end of the file"},
      {"a length prefix of six bytes", file(Bytes().u8(kString).i32(3).hex({0x80, 0x80, 0x80, 0x80, 0x80, 0x01})),
       "takes more than 5 bytes"},
      {"a member count beyond the file", file(Bytes().u8(kClass).i32(1).str("GameData").i32(0x7FFFFFF0)),
       "member count"},
      {"a reference to no object", file(root().raw(Ref(77))), "reference to object 77, which the file does not hold"},
      {"the root missing", file(String(5, "x")), "root object 1, which the file does not hold"},
      {"the root of another class", file(ClassHead(1, "Other", {})), "the root object is a Other"},
      {"the same id twice", file(root().raw(Ref(3)).raw(String(3, "a")).raw(String(3, "b"))),
       "object id 3 is used twice"},
      {"a class by id without its description", file(ClassWithId(1, 99)), "class layout 99 is not described"},
      {"an unknown library", file(ClassHead(1, "GameData", {}, 9)), "library 9 has no library record"},
      {"a text where the list belongs", file(root().raw(Ref(3)).raw(String(3, "list"))),
       "combatUnitDatas refers to a text"},
      {"gold as a text", file(ClassHead(1, "GameData", {{"gold", btString}}).raw(String(3, "lots"))),
       "gold holds a record where a whole number belongs"},
      {"gold as a Boolean", file(ClassHead(1, "GameData", {{"gold", btPrimitive, ptBoolean}}).u8(1)),
       "Boolean value where a whole number"},
      {"gold out of range", file(ClassHead(1, "GameData", {{"gold", btPrimitive, ptInt64}}).i64(int64_t(1) << 40)),
       "gold is out of range"},
      {"an unknown primitive type", file(ClassHead(1, "GameData", {{"gold", btPrimitive, 4}})),
       "unknown primitive type 4"},
      {"an unknown binary type", file(ClassHead(1, "GameData", {{"gold", 9}})), "unknown binary type 9"},
      {"a null run outside an array", file(ClassHead(1, "GameData", {{"gold", btObject}}).hex({kNull256, 2})),
       "outside an array"},
      {"a null run past the array's end",
       file(root()
                .raw(Ref(3))
                .raw(ClassHead(3, kT1, kListMembers, -1))
                .raw(Ref(4))
                .i32(0)
                .i32(0)
                .raw(UnitArrayHead(4, 4))
                .hex({kNull256, 5})),
       "a run of 5 absent elements passes the end of the array (4 left)"},
      {"an array of 2^31 elements", file(Bytes().u8(kBinaryArray).i32(1).u8(2).i32(2).i32(0x10000).i32(0x10000)),
       "more than 2^31 elements"},
      {"a huge list array",
       file(root()
                .raw(Ref(3))
                .raw(ClassHead(3, kT1, kListMembers, -1))
                .raw(Ref(4))
                .i32(0)
                .i32(0)
                .raw(UnitArrayHead(4, 0x7FFFFFFF))
                .u8(kNullMany)
                .i32(0x7FFFFFFF)),
       "beyond any village"},
      {"a primitive array too long for the file", file(Bytes().u8(kArrayPrimitive).i32(1).i32(1000).u8(ptInt64)),
       "runs past the end of the file"},
      {"a first position that is its own unit",
       file(root()
                .raw(Ref(3))
                .raw(ClassHead(3, kT1, kListMembers, -1))
                .raw(Ref(4))
                .i32(1)
                .i32(1)
                .raw(UnitArrayHead(4, 1))
                .raw(Ref(5))
                .raw(ClassHead(5, "CombatUnitData", {kUnitMembers[16]}))
                .raw(Ref(5))),
       "firstPosition refers back to object 5, which contains it"},
      {"a list whose array is the list",
       file(root()
                .raw(Ref(3))
                .raw(ClassHead(3, kT1, {{"_items", btObject}, {"_size", btPrimitive, ptInt32}}, -1))
                .raw(Ref(3))
                .i32(0)),
       "_items refers to an object"},
      {"a counter pair without key",
       Bytes()
           .raw(Header())
           .raw(Library())
           .raw(ClassHead(1, "AdsData", kAdsDataMembers))
           .raw(Ref(3))
           .raw(ClassHead(3, kT2, {kMapMembers[3]}, -1))
           .raw(Ref(4))
           .u8(kBinaryArray)
           .i32(4)
           .u8(0)
           .i32(1)
           .i32(1)
           .u8(btSystemClass)
           .str(kT4)
           .raw(ClassHead(-5, kT4, kPairMembers, -1))
           .raw(Null())
           .i32(1)
           .raw(End())
           .b,
       "counter pair 0 has no key"},
      {"a counter key twice",
       Bytes()
           .raw(Header())
           .raw(Library())
           .raw(ClassHead(1, "AdsData", kAdsDataMembers))
           .raw(Ref(3))
           .raw(ClassHead(3, kT2, {kMapMembers[3]}, -1))
           .raw(Ref(4))
           .u8(kBinaryArray)
           .i32(4)
           .u8(0)
           .i32(1)
           .i32(2)
           .u8(btSystemClass)
           .str(kT4)
           .raw(ClassHead(-5, kT4, kPairMembers, -1))
           .raw(String(6, "first"))
           .i32(1)
           .raw(ClassWithId(-7, -5))
           .raw(Ref(6))
           .i32(2)
           .raw(End())
           .b,
       "the key \"first\" appears twice"},
  };
  for (const Case& c : cases) {
    const std::string error = ReadError(c.bytes);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    // Each error names its place in the file, even when the fault lies in what the objects mean
    // and not in how they are stored.
    EXPECT_EQ(error.rfind("at byte ", 0), 0u) << c.what << ": " << error;
  }
}

TEST(SaveReader, NestingIsBounded) {
  // Objects nested inside objects, deeper than any save file has them.
  Bytes e;
  e.raw(Header()).raw(Library());
  // Each box has one object member, and the next box stands directly in its place, so the depth
  // grows by one per round. No end record is needed: the limit of 64 must stop the reader long
  // before the 200 boxes run out, otherwise the error would be about the end of the file.
  for (int i = 0; i < 200; ++i) e.raw(ClassHead(-1 - i, "Box" + std::to_string(i), {{"inner", btObject}}));
  const std::string error = ReadError(e.b);
  EXPECT_NE(error.find("nested more than 64 deep"), std::string::npos) << error;
}

TEST(SaveReader, KnowsWhichFileItReads) {
  // ReadSave takes either file and decides by the root's class, filling the matching part of the
  // record.
  Result<SaveRecord> game = ReadSave(VillageOfFiveBytes().b);
  ASSERT_TRUE(game.ok()) << game.error();
  EXPECT_EQ(game.value().kind, SaveRecord::EKind::GameData);
  EXPECT_EQ(game.value().gameData.gold, -75);
  Result<SaveRecord> ads = ReadSave(TwoCountersBytes().b);
  ASSERT_TRUE(ads.ok()) << ads.error();
  EXPECT_EQ(ads.value().kind, SaveRecord::EKind::AdsData);
  EXPECT_EQ(ads.value().adsData.dicAds.size(), 2u);
  // ReadGameData accepts one kind only, so a well-formed counter file is still an error here, and
  // the message names both classes.
  Result<GameData> wrong = ReadGameData(TwoCountersBytes().b);
  ASSERT_FALSE(wrong.ok());
  EXPECT_NE(wrong.error().find("the root object is a AdsData, not a GameData"), std::string::npos) << wrong.error();
}

TEST(SaveReader, EnumerationNumbersOutsideTheGameAreKept) {
  GameData g;
  // None of these need be a named value, and -1 also checks the sign. The reader must not clamp or
  // refuse them, or saving again would change the player's file.
  g.combatUnitDatas.push_back(Unit("odd", {}, EWarriorType(42), EPlayerType(-1), ERace(7)));
  const GameData back = MustRead(Bytes{WriteSave(g)});
  ASSERT_EQ(back.combatUnitDatas.size(), 1u);
  EXPECT_EQ(int(back.combatUnitDatas[0].warriorType), 42);
  EXPECT_EQ(int(back.combatUnitDatas[0].playerType), -1);
  EXPECT_EQ(int(back.combatUnitDatas[0].race), 7);
}

namespace {
// A file that cannot be read is recorded as a failure and gives empty bytes, which the reader then
// refuses as an empty file.
std::vector<uint8_t> Fixture(const char* name) {
  Result<std::vector<uint8_t>> b = ReadWholeFile(std::filesystem::path(HORNFALL_RECORDS_TEST_DIR) / "fixtures" / name);
  EXPECT_TRUE(b.ok()) << b.error();
  return b.ok() ? b.value() : std::vector<uint8_t>();
}
}  // namespace

TEST(SaveReader, Fixtures) {
  // These four are in the writer's own layout, so reading and writing must return the same bytes.
  // The fixture from another writer is checked separately below, because its extra members and
  // record order are not kept.
  for (const char* name : {"village-of-five.dat", "new-game.dat", "ads-two-counters.dat", "ads-never-counted.dat"}) {
    const std::vector<uint8_t> bytes = Fixture(name);
    Result<SaveRecord> r = ReadSave(bytes);
    ASSERT_TRUE(r.ok()) << name << ": " << r.error();
    const SaveRecord& record = r.value();
    // The kind tells which half of the record was filled, and so which overload of WriteSave has
    // to produce the bytes.
    EXPECT_EQ(record.kind == SaveRecord::EKind::GameData ? WriteSave(record.gameData) : WriteSave(record.adsData),
              bytes)
        << name;
  }
  Result<GameData> village = ReadGameData(Fixture("village-of-five.dat"));
  ASSERT_TRUE(village.ok());
  EXPECT_EQ(village.value().gold, 420);
  // Fatal, because the lines below index units 3 and 4.
  ASSERT_EQ(village.value().combatUnitDatas.size(), 5u);
  EXPECT_EQ(village.value().combatUnitDatas[4].uniqId, "E-lead");
  EXPECT_EQ(village.value().combatUnitDatas[3].uniqLeaderId, "E-lead");

  // Another writer's file: extra members, records out of order, forward references, a tail.
  Result<GameData> other = ReadGameData(Fixture("other-writer.dat"));
  ASSERT_TRUE(other.ok()) << other.error();
  const GameData& g = other.value();
  EXPECT_EQ(g.gold, 99);
  EXPECT_EQ(g.warLevel, 12);
  EXPECT_FALSE(g.isCall);
  EXPECT_EQ(g.goldTimerCrowd, 3);
  EXPECT_TRUE(g.isHelmet2);
  // Six slots for two units: the capacity is taken from the stored array and not from the number
  // of entries.
  EXPECT_EQ(g.combatUnitDatas.capacity(), 6);
  EXPECT_EQ(g.combatUnitDatas.version(), 7);
  ASSERT_EQ(g.combatUnitDatas.size(), 2u);
  EXPECT_EQ(g.combatUnitDatas[0].uniqId, "leader-7");
  EXPECT_EQ(g.combatUnitDatas[0].warriorType, EWarriorType::CrowdPlayer);
  EXPECT_EQ(g.combatUnitDatas[0].race, ERace::Human);  // stored without a race
  ASSERT_TRUE(g.combatUnitDatas[0].firstPosition.has_value());
  EXPECT_EQ(g.combatUnitDatas[0].firstPosition->z, 6);
  EXPECT_EQ(g.combatUnitDatas[1].uniqId, "follower-8");
  EXPECT_EQ(g.combatUnitDatas[1].uniqLeaderId, "leader-7");
  EXPECT_EQ(g.combatUnitDatas[1].mana, 10);

  // The two damaged fixtures must fail for their own reasons: one ends in the middle of its data,
  // the other refers to an object that it does not contain.
  EXPECT_NE(ReadError(Fixture("unreadable-cut-short.dat")).find("runs past the end of the file"), std::string::npos);
  EXPECT_NE(ReadError(Fixture("unreadable-bad-reference.dat")).find("reference to object 99"), std::string::npos);
}
