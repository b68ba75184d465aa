/*
 * Checks the JSON parser and the typed reader on top of it. A text is parsed once into a Json
 * value, and a JsonReader then hands out fields by name, converting and checking them. Faults do
 * not stop the reading: the first is kept with its path, later reads return harmless values, and
 * Finish() also reports fields nobody read. Child readers share this state with their parent,
 * which is why the tests look for errors from nested blocks on the top reader.
 */
#include <gtest/gtest.h>

#include "platform/content/JsonReader.h"

using namespace hf;

namespace {

// Parses text that is meant to be valid. On failure it records a test failure and returns an empty
// Json, so the caller never takes a value from a failed result.
Json Parse(const char* text) {
  Result<Json> j = ParseJson(text, "t.json");
  EXPECT_TRUE(j.ok()) << (j.ok() ? "" : j.error());
  return j.ok() ? j.value() : Json();
}

}  // namespace

TEST(JsonReader, ReadsTypedValues) {
  const Json j = Parse(R"({"b": true, "i": -3, "f": 2.5, "s": "x", "v": [1, 2, 3], "e": [0, 90, 0],
                           "q": [0, 0, 0, 2], "c": "#ff8000", "c4": [0, 0.5, 1, 0.25], "whole": 4.0})");
  const JsonReader r(j, "t.json");
  EXPECT_TRUE(r.Bool("b"));
  EXPECT_EQ(r.Int("i"), -3);
  // 4.0 counts as a whole number although it is written with a fraction part; 1.5 and 0.5 are
  // refused in the tests below.
  EXPECT_EQ(r.Int("whole"), 4);
  EXPECT_FLOAT_EQ(r.Float("f"), 2.5f);
  EXPECT_EQ(r.String("s"), "x");
  EXPECT_EQ(r.Vector3("v"), Vec3(1, 2, 3));
  // Three numbers are read as Euler angles in degrees, four as a quaternion. A turn of 90 about y
  // takes forward to right, so the distance is near 0.
  EXPECT_NEAR(Distance(Rotate(r.Rotation("e"), kForward), kRight), 0.0f, 1e-5f);
  const Quat q = r.Rotation("q");  // normalised
  EXPECT_NEAR(q.w, 1.0f, 1e-6f);
  // The green byte of "#ff8000" is hex 80, which is 128, giving 128 / 255 or about 0.502.
  EXPECT_NEAR(r.ColourValue("c").g, 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(r.ColourValue("c4"), (Colour{0, 0.5f, 1, 0.25f}));
  EXPECT_FLOAT_EQ(r.Float("absent", 7), 7);
  // Finish() passes because every field of the text was read above. The absent field is no fault,
  // since a fallback was given.
  EXPECT_TRUE(r.Finish().ok());
}

TEST(JsonReader, FirstErrorWinsAndReadsGoOnHarmlessly) {
  const Json j = Parse(R"({"a": "text", "b": 1.5, "nested": {"deep": {"x": 1, "typo": 2}}})");
  const JsonReader r(j, "t.json");
  // A failed read returns 0 here, so a factory can carry on to its end and report once.
  EXPECT_EQ(r.Float("a"), 0.0f);
  EXPECT_EQ(r.Int("b"), 0);  // a second fault: not recorded over the first
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().error(), "t.json: /a: expected a number, found a string");

  // A new reader over the same Json starts without errors. Reading "a" and "b" with the getters
  // that suit them leaves "typo" as the only field to complain about.
  const JsonReader fresh(j, "t.json");
  (void)fresh.String("a");
  (void)fresh.Float("b");
  // Only "x" is read through the nested readers, yet Finish() on the top reader finds the field
  // left over two levels down.
  EXPECT_EQ(fresh.Child("nested").Child("deep").Int("x"), 1);
  const Status s = fresh.Finish();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "t.json: /nested/deep: unknown field \"typo\"");
}

TEST(JsonReader, PathsEscapeSlashesAndName) {
  const Json j = Parse(R"({"a/b": {"c~d": [0, {"x": true}]}})");
  const JsonReader r(j, "t.json");
  const auto elements = r.Child("a/b").Child("c~d").Elements();
  ASSERT_EQ(elements.size(), 2u);
  // Paths follow JSON Pointer: inside a name "/" is written ~1 and "~" is written ~0, so "a/b"
  // cannot be taken for two steps.
  EXPECT_EQ(elements[1].path(), "/a~1b/c~0d/1");
  (void)elements[1].Float("x");
  EXPECT_EQ(r.status().error(), "t.json: /a~1b/c~0d/1/x: expected a number, found a boolean");
}

TEST(JsonReader, ParseErrorsGiveLineAndColumnAndCatchDuplicates) {
  Result<Json> bad = ParseJson("{\n  \"a\": 1\n  \"b\": 2\n}", "f.json");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("f.json:3:", 0), 0u) << bad.error();

  // Both objects hold "k", but only the second holds it twice, so the path must say /list/1.
  Result<Json> dup = ParseJson(R"({"list": [{"k": 1}, {"k": 1, "k": 2}]})", "f.json");
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(dup.error(), "f.json: /list/1: member \"k\" appears twice");

  Result<Json> comments = ParseJson("{ // a note\n \"a\": /* inline */ 1 }", "f.json");
  ASSERT_TRUE(comments.ok()) << comments.error();

  Result<Json> truncated = ParseJson("{\"a\": [1, 2", "f.json");
  EXPECT_FALSE(truncated.ok());
}

TEST(JsonReader, RejectsWhatDoesNotFit) {
  // Every value is valid JSON that its getter cannot take: 1e300 exceeds a float, 99999999999 a
  // 32-bit integer, "#12345" has five digits, and 2 in "col" lies above 1.
  const Json j = Parse(R"({"big": 1e300, "frac": 0.5, "huge": 99999999999, "zero": [0, 0, 0, 0], "hex": "#12345",
                           "col": [1, 2, 0]})");
  struct Case {
    const char* key;
    const char* message;
  };
  for (const Case& c : {Case{"big", "number out of range"}, Case{"frac", "expected a whole number"},
                        Case{"huge", "integer out of range"}, Case{"zero", "must not be all zero"},
                        Case{"hex", "expected a colour"}, Case{"col", "from 0 to 1"}}) {
    // A reader keeps its first error, so each case needs a new one; a shared reader would repeat
    // the message for "big" every time.
    const JsonReader r(j, "t.json");
    const std::string key = c.key;
    if (key == "big") (void)r.Float(key);
    if (key == "frac" || key == "huge") (void)r.Int(key);
    if (key == "zero") (void)r.Rotation(key);
    if (key == "hex" || key == "col") (void)r.ColourValue(key);
    ASSERT_FALSE(r.ok()) << key;
    EXPECT_NE(r.status().error().find(c.message), std::string::npos) << r.status().error();
    EXPECT_NE(r.status().error().find("/" + key), std::string::npos) << r.status().error();
  }
}
