// The writer against bytes built by hand from the save-file layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "game/records/SaveBytes.h"
#include "game/records/SaveWriter.h"

using namespace hf;
using namespace hf::test;

namespace {

// Starts a new line every 32 bytes, beginning with the first. Bytes below 16 get their leading
// zero by hand, so 10 prints as 0a, and the cast to int keeps a byte from being printed as a
// character.
std::string Hex(const std::vector<uint8_t>& b) {
  std::ostringstream s;
  for (size_t i = 0; i < b.size(); ++i) s << (i % 32 ? " " : "\n") << std::hex << (b[i] < 16 ? "0" : "") << int(b[i]);
  return s.str();
}

/// Checks bytes and, on a difference, names the first differing offset.
void ExpectBytes(const std::vector<uint8_t>& actual, const Bytes& expected) {
  // The count stops at the end of the shorter side. When one side is just the beginning of the
  // other, the offset named is the shorter length.
  size_t first = 0;
  while (first < actual.size() && first < expected.b.size() && actual[first] == expected.b[first]) ++first;
  EXPECT_EQ(actual, expected.b) << "first difference at byte " << first << "\nactual:" << Hex(actual)
                                << "\nexpected:" << Hex(expected.b);
}

}  // namespace

TEST(SaveWriter, EveryFileStartsWithTheSameHeader) {
  const uint8_t header[17] = {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                              0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  for (const std::vector<uint8_t>& file : {WriteSave(GameData()), WriteSave(AdsData())}) {
    // Stops before the next line would step past the end of a file shorter than the header.
    ASSERT_GE(file.size(), 17u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 17), std::vector<uint8_t>(header, header + 17));
  }
}

TEST(SaveWriter, NewGameWithoutUnits) {
  Bytes e;
  e.raw(Header()).raw(Library());
  e.raw(GameDataHead(300, 1, false, 0, 0, 0, false)).raw(Ref(3));
  // An empty list is still written out as object 3, with size 0 and version 0, and it points to
  // object 4, an array of length 0.
  e.raw(ClassHead(3, kT1, kListMembers, -1)).raw(Ref(4)).i32(0).i32(0);
  e.raw(UnitArrayHead(4, 0));
  e.raw(End());
  ExpectBytes(WriteSave(GameData()), e);
}

TEST(SaveWriter, VillageOfFiveUnitsInCapacityEight) {
  const GameData g = VillageOfFive();
  // The capacity is stored as the array's length, so it is checked first: a change in how the list
  // grows then shows here and not as a puzzling difference in the bytes.
  ASSERT_EQ(g.combatUnitDatas.capacity(), 8);
  ExpectBytes(WriteSave(g), VillageOfFiveBytes());
}

/// A list of one unit with a given array length: the tail of absent elements is one record per run.
TEST(SaveWriter, AbsentTailIsOneNullRecordPerRun) {
  struct Case {
    int32_t units;
    int32_t capacity;
    std::vector<int> tail;
  };
  // The form depends on how many elements are absent: none writes nothing, one is a bare kNull, 2
  // to 255 take kNull256 and a count byte, and more take kNullMany with a four-byte count, low
  // byte first. Capacity 301 with one unit leaves 300 = 0x12C, hence 2C 01 00 00.
  const Case cases[] = {
      {3, 4, {kNull}},
      {4, 4, {}},
      {1, 3, {kNull256, 2}},
      {1, 256, {kNull256, 255}},
      {1, 257, {kNullMany, 0x00, 0x01, 0x00, 0x00}},
      {1, 301, {kNullMany, 0x2C, 0x01, 0x00, 0x00}},
      {0, 4, {kNull256, 4}},
  };
  for (const Case& c : cases) {
    GameData g;
    for (int i = 0; i < c.units; ++i)
      g.combatUnitDatas.push_back(Unit("u", {}, EWarriorType::CrowdSword, EPlayerType::Enemy, ERace::Undead));
    if (c.units == 0) {
      for (int i = 0; i < 3; ++i) g.combatUnitDatas.push_back(CombatUnitData());
      g.combatUnitDatas.clear();  // emptying keeps the capacity
    }
    g.combatUnitDatas.SetCapacity(c.capacity);
    // The version counts changes: one for each unit added, or three additions and one clearing for
    // the empty case. Setting the capacity adds nothing.
    const int32_t version = c.units == 0 ? 4 : c.units;

    Bytes e;
    e.raw(Header()).raw(Library()).raw(GameDataHead(300, 1, false, 0, 0, 0, false)).raw(Ref(3));
    e.raw(ClassHead(3, kT1, kListMembers, -1)).raw(Ref(4)).i32(c.units).i32(version);
    e.raw(UnitArrayHead(4, c.capacity));
    for (int i = 0; i < c.units; ++i) e.raw(Ref(5 + i));
    for (int v : c.tail) e.u8(v);
    // Ids run on from the units, which start at 5. With three units these are 5 to 7, the text "u"
    // is 8, and the first unit's enums are -9, -10 and -11; the second unit's begin at -12.
    int32_t next = 5 + c.units;
    for (int i = 0; i < c.units; ++i) {
      // Only the first unit spells out its class and members; the later ones refer back to object
      // 5.
      e.raw(i == 0 ? ClassHead(5, "CombatUnitData", kUnitMembers) : ClassWithId(5 + i, 5));
      // Equal texts are stored once, so later units only refer to the first "u", and only the
      // first unit uses up an id for it.
      e.raw(i == 0 ? String(next, "u") : Ref(5 + c.units)).raw(Null()).raw(UnitPose());
      next += i == 0 ? 1 : 0;
      const int32_t w = -next, p = -(next + 1), r = -(next + 2);
      if (i == 0) {
        e.raw(EnumFull(w, "EWarriorType", 6)).raw(EnumFull(p, "EPlayerType", 1)).raw(EnumFull(r, "ERace", 3));
      } else {
        // The id of the first unit's first enum value, to which later values of the same type
        // refer; the other two types follow one lower each.
        const int32_t first = -(5 + c.units + 1);
        e.raw(EnumAgain(w, first, 6)).raw(EnumAgain(p, first - 1, 1)).raw(EnumAgain(r, first - 2, 3));
      }
      next += 3;
      e.raw(UnitTail(EWarriorType::CrowdSword)).raw(Null());
    }
    e.raw(End());
    SCOPED_TRACE(testing::Message() << c.units << " units in capacity " << c.capacity);
    ExpectBytes(WriteSave(g), e);
  }
}

TEST(SaveWriter, LongTextsGetLongerLengthPrefixes) {
  GameData g;
  g.combatUnitDatas.push_back(Unit(std::string(20000, 'a'), std::string(200, 'b'), EWarriorType::CrowdSword,
                                   EPlayerType::Friend, ERace::Human));
  const std::vector<uint8_t> file = WriteSave(g);
  // 20000 = 0x4E20 takes three 7-bit groups, 200 takes two.
  const uint8_t longPrefix[] = {kString, 0x06, 0, 0, 0, 0xA0, 0x9C, 0x01, 'a'};
  // 200 is 72 + 1 * 128, so the low group 72 goes first with its top bit set, 0xC8, and then 0x01.
  // The unit is object 5, which gives its own id text 6 and its leader's 7.
  const uint8_t shortPrefix[] = {kString, 0x07, 0, 0, 0, 0xC8, 0x01, 'b'};
  // The pattern ends in the first letter of the text, so a prefix with one byte too many would not
  // match.
  EXPECT_NE(std::search(file.begin(), file.end(), std::begin(longPrefix), std::end(longPrefix)), file.end());
  EXPECT_NE(std::search(file.begin(), file.end(), std::begin(shortPrefix), std::end(shortPrefix)), file.end());
  // The fixed texts longer than 127 bytes have two-byte prefixes.
  EXPECT_GT(kT2.size(), 127u);
  EXPECT_EQ(Bytes().str(kT2).b[0], uint8_t(0x80 | (kT2.size() & 0x7F)));
  EXPECT_EQ(Bytes().str(kT2).b[1], uint8_t(kT2.size() >> 7));
  EXPECT_LE(kT1.size(), 127u);
}

TEST(SaveWriter, AdFileWithTwoCounters) {
  AdsData a;
  a.dicAds.Set("first", 2);
  a.dicAds.Set("warEnd", 1);
  ExpectBytes(WriteSave(a), TwoCountersBytes());
}

TEST(SaveWriter, AdFileThatNeverHeldAPair) {
  Bytes e;
  e.raw(Header()).raw(Library());
  e.raw(ClassHead(1, "AdsData", kAdsDataMembers)).raw(Ref(3));
  // A map that never held a pair is written with just the first three members. Their values are a
  // zero, the reference to object 4 and another zero, and object 4 itself has no members.
  const std::vector<Member> threeMembers(kMapMembers.begin(), kMapMembers.begin() + 3);
  e.raw(ClassHead(3, kT2, threeMembers, -1)).i32(0).raw(Ref(4)).i32(0);
  e.raw(ClassHead(4, kT3, {}, -1));
  e.raw(End());
  ExpectBytes(WriteSave(AdsData()), e);
}

TEST(SaveWriter, CounterMapTableGrowsThroughPrimes) {
  AdsData a;
  // The table grows only when a new pair finds it full: the fourth pair takes it from 3 to 7, the
  // eighth from 7 to 17.
  const int32_t expected[] = {3, 3, 3, 7, 7, 7, 7, 17};
  for (int i = 0; i < 8; ++i) {
    a.dicAds.Set(std::string("k").append(std::to_string(i)), i);
    EXPECT_EQ(a.dicAds.hashSize(), expected[i]) << "after pair " << i + 1;
  }
  a.dicAds.Set("k0", 5);  // replacing a value counts as a change but adds no slot
  // Eight additions and one replacement.
  EXPECT_EQ(a.dicAds.version(), 9);
  EXPECT_EQ(a.dicAds.hashSize(), 17);
}
