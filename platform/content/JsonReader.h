// Typed, path-aware reading of one JSON value of a content file, for the loaders and for the game's
// component factories.
//
// A reader stands for one value: the file it came from and its JSON pointer path
// ("/objects/2/components/CombatUnit/energy"). Reads never throw: the first problem (a missing
// field, a wrong type, a value out of range) is recorded as "file: path: what is wrong" and the read
// returns a harmless default, so a factory reads every field in a row and returns Finish() at the
// end. Every reader made from the same root shares that first error. Finish() also rejects fields of
// an object that nobody read, so a misspelt key is an error instead of a silently ignored value; a
// "comment" member (any value) is allowed in every object and ignored.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content/JsonPointer.h"
#include "platform/core/Math.h"
#include "platform/core/Result.h"

namespace hf {

/// JSON value that keeps the members of an object in file order.
using Json = nlohmann::ordered_json;

class JsonReader {
 public:
  static constexpr std::string_view kCommentKey = "comment";  ///< the member every object may carry, ignored

  /// Reader of `value` (kept by reference: it must outlive the reader) at `path` in `file`.
  JsonReader(const Json& value, std::string file, std::string path = "");

  const Json& json() const { return *mValue; }
  const std::string& file() const { return mFile; }
  /// JSON pointer of this value ("" for the file's top level).
  const std::string& path() const { return mPath; }

  /// Records `message` at this value (if no error was recorded yet) and returns the full text.
  Error Fail(std::string_view message) const;
  /// Records `message` at member `key` of this value.
  Error FailAt(std::string_view key, std::string_view message) const;
  /// True while no read has failed.
  bool ok() const;
  /// The first error of every reader of this root, or Ok.
  Status status() const;
  /// status(), then: every member of every object read below this reader must have been read.
  Status Finish() const;
  /// status(), then: every member of this object must have been read (objects below are not checked).
  Status FinishHere() const;

  bool IsObject() const { return mValue->is_object(); }
  bool IsArray() const { return mValue->is_array(); }
  bool IsString() const { return mValue->is_string(); }
  bool IsNull() const { return mValue->is_null(); }

  /// True if this is an object with member `key` (does not count as reading it).
  bool Has(std::string_view key) const;
  /// Member `key`; a missing member (or this not being an object) is an error.
  JsonReader Child(std::string_view key) const;
  /// Member `key`, or none when absent; present counts as read.
  std::optional<JsonReader> Find(std::string_view key) const;
  /// Elements of this array (an error if this is not an array).
  std::vector<JsonReader> Elements() const;
  /// Members of this object in file order, each counted as read.
  std::vector<std::pair<std::string, JsonReader>> Members() const;
  /// Marks member `key` as read without reading it.
  void Skip(std::string_view key) const;

  // This value as a type. Numbers must be finite and fit the type; strings may be empty unless
  // AsName is used.
  bool AsBool() const;
  int AsInt() const;
  float AsFloat() const;
  std::string AsString() const;
  /// A non-empty string.
  std::string AsName() const;
  Vec2 AsVec2() const;  ///< [x, y]
  Vec3 AsVec3() const;  ///< [x, y, z]
  /// [x, y, z] Euler angles in degrees (z, then x, then y), or [x, y, z, w] a quaternion (normalised).
  Quat AsRotation() const;
  /// [r, g, b] or [r, g, b, a], each 0 to 1, or "#rrggbb" / "#rrggbbaa".
  Colour AsColour() const;
  /// One of `names`; an error lists the accepted names. Give E explicitly: AsEnum<EShape>({{"box", ...}}).
  template <class E>
  E AsEnum(std::initializer_list<std::pair<std::string_view, E>> names) const {
    const std::string text = AsString();
    for (const auto& [name, value] : names)
      if (text == name) return value;
    if (ok()) {
      std::string list;
      for (const auto& [name, value] : names) list += (list.empty() ? "" : ", ") + std::string(name);
      Fail("unknown value \"" + text + "\" (expected one of: " + list + ")");
    }
    return names.begin()->second;
  }

  // Members by key: required (missing is an error) or with a fallback when absent.
  bool Bool(std::string_view key) const { return Child(key).AsBool(); }
  bool Bool(std::string_view key, bool fallback) const;
  int Int(std::string_view key) const { return Child(key).AsInt(); }
  int Int(std::string_view key, int fallback) const;
  float Float(std::string_view key) const { return Child(key).AsFloat(); }
  float Float(std::string_view key, float fallback) const;
  std::string String(std::string_view key) const { return Child(key).AsString(); }
  std::string String(std::string_view key, std::string_view fallback) const;
  std::string Name(std::string_view key) const { return Child(key).AsName(); }
  Vec2 Vector2(std::string_view key) const { return Child(key).AsVec2(); }
  Vec2 Vector2(std::string_view key, Vec2 fallback) const;
  Vec3 Vector3(std::string_view key) const { return Child(key).AsVec3(); }
  Vec3 Vector3(std::string_view key, Vec3 fallback) const;
  Quat Rotation(std::string_view key) const { return Child(key).AsRotation(); }
  Quat Rotation(std::string_view key, Quat fallback) const;
  Colour ColourValue(std::string_view key) const { return Child(key).AsColour(); }
  Colour ColourValue(std::string_view key, Colour fallback) const;
  template <class E>
  E Enum(std::string_view key, std::initializer_list<std::pair<std::string_view, E>> names) const {
    return Child(key).AsEnum(names);
  }
  template <class E>
  E Enum(std::string_view key, E fallback, std::initializer_list<std::pair<std::string_view, E>> names) const {
    const auto c = Find(key);
    return c ? c->AsEnum(names) : fallback;
  }

  /// Records an error at member `key` unless `value` lies in [min, max]; returns `value`.
  /// (The type comes from `value` alone, so Range(key, someFloat, 0, 1) reads naturally.)
  template <class T>
  T Range(std::string_view key, T value, std::type_identity_t<T> min, std::type_identity_t<T> max) const {
    if (ok() && !(value >= min && value <= max))
      FailAt(key, "must lie from " + FormatNumber(double(min)) + " to " + FormatNumber(double(max)) + ", found " +
                      FormatNumber(double(value)));
    return value;
  }

  /// A number as messages show it: "3", "0.25", "1e+06".
  static std::string FormatNumber(double value);
  /// Name of a JSON value's type for messages ("a number", "an object", ...).
  static std::string_view TypeName(const Json& value);

 private:
  struct Node {
    const Json* value;
    std::string path;
    std::vector<std::string> read;  ///< members read
    std::vector<Node*> children;    ///< object readers made below this one, in order
  };
  struct Shared {
    std::string firstError;
    bool failed = false;
    std::vector<std::shared_ptr<Node>> nodes;  ///< every object reader made from this root, in order
    std::unordered_map<const Json*, std::shared_ptr<Node>> byValue;
  };
  JsonReader(const Json& value, std::string file, std::string path, std::shared_ptr<Shared> shared, Node* parent);
  JsonReader Make(const Json& value, std::string path) const;
  void MarkRead(std::string_view key) const;
  static const Json& Null();

  const Json* mValue;
  std::string mFile;
  std::string mPath;
  std::shared_ptr<Shared> mShared;
  std::shared_ptr<Node> mNode;  ///< for objects: the members read
  Node* mAnchor = nullptr;      ///< the nearest object node at or above this value
};

/// Parses `text` as JSON (comments allowed). A syntax error fails with "name:line:column: what is
/// wrong", a member name given twice in one object with "name: /path: ...".
Result<Json> ParseJson(std::string_view text, std::string_view sourceName);

}  // namespace hf
