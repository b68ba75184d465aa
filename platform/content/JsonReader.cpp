/*
 * Reads a parsed JSON tree through small handles that know their file and path, so an error can
 * name its place. Readers made from one another share one state: the first failure is kept there,
 * later reads carry on with placeholder values, and callers ask ok() or status() when it matters.
 * That state also notes which members of each object were read, and Finish() uses this to report
 * fields nobody asked for. ParseJson makes the tree from text and refuses repeated members.
 * Readers only point into the tree, so it must outlive them and stay unchanged.
 */
#include "platform/content/JsonReader.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <unordered_set>

namespace hf {

// Works on one character at a time, so the "~" of an escape is not escaped again: "a/b~c" becomes
// "a~1b~0c".
std::string JsonPointerSegment(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

namespace {


std::string Where(const std::string& path) { return path.empty() ? "/" : path; }

}  // namespace

// Starts a new family of readers with its own error and read marks; Make() passes the existing
// state on instead.
JsonReader::JsonReader(const Json& value, std::string file, std::string path)
    : JsonReader(value, std::move(file), std::move(path), std::make_shared<Shared>(), nullptr) {}

JsonReader::JsonReader(const Json& value, std::string file, std::string path, std::shared_ptr<Shared> shared,
                       Node* parent)
    : mValue(&value), mFile(std::move(file)), mPath(std::move(path)), mShared(std::move(shared)), mAnchor(parent) {
  if (mValue->is_object()) {
    // Nodes are found by the value's address, so reading the same object through two readers
    // collects the marks in one list. The shared state owns the nodes, which keeps the plain child
    // pointers valid while any reader of the family lives.
    auto& node = mShared->byValue[mValue];
    if (!node) {
      node = std::make_shared<Node>(Node{mValue, mPath, {}, {}});
      mShared->nodes.push_back(node);
      if (parent) parent->children.push_back(node.get());
    }
    mNode = node;
    // Objects become the anchor for what is read below them. An array or scalar keeps its parent's
    // anchor, so objects inside an array hang under the object that holds the array.
    mAnchor = node.get();
  }
}

JsonReader JsonReader::Make(const Json& value, std::string path) const {
  return JsonReader(value, mFile, std::move(path), mShared, mAnchor);
}

const Json& JsonReader::Null() {
  // Static because readers keep a pointer to their value, and a reader for a missing field needs
  // one that lasts.
  static const Json null;
  return null;
}

Error JsonReader::Fail(std::string_view message) const {
  std::string text = mFile + ": " + Where(mPath) + ": " + std::string(message);
  // Later failures often follow from the first, so only that one is kept; each call still returns
  // its own message.
  if (!mShared->failed) {
    mShared->failed = true;
    mShared->firstError = text;
  }
  return Error{std::move(text)};
}

Error JsonReader::FailAt(std::string_view key, std::string_view message) const {
  return Make(Null(), mPath + "/" + JsonPointerSegment(key)).Fail(message);
}

bool JsonReader::ok() const { return !mShared->failed; }

Status JsonReader::status() const {
  if (mShared->failed) return Error{mShared->firstError};
  return Status::Ok();
}

Status JsonReader::Finish() const {
  if (mShared->failed) return status();
  // Walk the object readers made below this value, in the order they were made.
  std::vector<const Node*> stack;
  // Pushed in reverse, so the stack hands them back in the order they were made.
  auto pushChildren = [&stack](const Node& n) {
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.push_back(*it);
  };
  if (mNode) stack.push_back(mNode.get());
  else if (mAnchor) pushChildren(*mAnchor);  // an array or a scalar: only what lies under its path
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    // The character after the prefix must end the path or be "/": under "/objects/1",
    // "/objects/1/size" counts but "/objects/10" does not.
    const bool below = n->path.compare(0, mPath.size(), mPath) == 0 &&
                       (n->path.size() == mPath.size() || n->path[mPath.size()] == '/');
    if (!below) continue;
    pushChildren(*n);
    for (const auto& [key, value] : n->value->items()) {
      if (key != kCommentKey && std::find(n->read.begin(), n->read.end(), key) == n->read.end())
        return Make(*n->value, n->path).Fail("unknown field \"" + key + "\"");
    }
  }
  return Status::Ok();
}

Status JsonReader::FinishHere() const {
  // Unlike Finish(), checks this object alone and not those inside it. A value that is not an
  // object has no node and passes.
  if (mShared->failed || !mNode) return status();
  for (const auto& [key, value] : mValue->items())
    if (key != kCommentKey && std::find(mNode->read.begin(), mNode->read.end(), key) == mNode->read.end())
      return Fail("unknown field \"" + key + "\"");
  return Status::Ok();
}

void JsonReader::MarkRead(std::string_view key) const {
  if (!mNode) return;
  if (std::find(mNode->read.begin(), mNode->read.end(), key) == mNode->read.end()) mNode->read.emplace_back(key);
}

// Does not mark the field as read, so one that is only tested for still counts as unknown in
// Finish().
bool JsonReader::Has(std::string_view key) const { return mValue->is_object() && mValue->contains(key); }

JsonReader JsonReader::Child(std::string_view key) const {
  const std::string path = mPath + "/" + JsonPointerSegment(key);
  if (!mValue->is_object()) {
    Fail("expected an object, found " + std::string(TypeName(*mValue)));
    // A reader on null lets callers chain further reads; those fail too, but cannot replace the
    // error just recorded.
    return Make(Null(), path);
  }
  auto it = mValue->find(key);
  if (it == mValue->end()) {
    FailAt(key, "missing field");
    return Make(Null(), path);
  }
  MarkRead(key);
  return Make(*it, path);
}

std::optional<JsonReader> JsonReader::Find(std::string_view key) const {
  if (!mValue->is_object()) {
    Fail("expected an object, found " + std::string(TypeName(*mValue)));
    return std::nullopt;
  }
  auto it = mValue->find(key);
  // Absent is no error, but a member written as null is found, and reading it as a number or
  // string then fails.
  if (it == mValue->end()) return std::nullopt;
  MarkRead(key);
  return Make(*it, mPath + "/" + JsonPointerSegment(key));
}

// Makes no reader for the value, so Finish() accepts the field without looking at what it holds.
void JsonReader::Skip(std::string_view key) const { MarkRead(key); }

std::vector<JsonReader> JsonReader::Elements() const {
  std::vector<JsonReader> out;
  if (!mValue->is_array()) {
    Fail("expected an array, found " + std::string(TypeName(*mValue)));
    return out;
  }
  out.reserve(mValue->size());
  for (size_t i = 0; i < mValue->size(); ++i) out.push_back(Make((*mValue)[i], mPath + "/" + std::to_string(i)));
  return out;
}

std::vector<std::pair<std::string, JsonReader>> JsonReader::Members() const {
  std::vector<std::pair<std::string, JsonReader>> out;
  if (!mValue->is_object()) {
    Fail("expected an object, found " + std::string(TypeName(*mValue)));
    return out;
  }
  for (const auto& [key, value] : mValue->items()) {
    MarkRead(key);
    out.emplace_back(key, Make(value, mPath + "/" + JsonPointerSegment(key)));
  }
  return out;
}

std::string JsonReader::FormatNumber(double value) {
  char text[32];
  // Seven digits hide the float's rounding: 1.1f prints as 1.1 and not 1.100000023841858.
  std::snprintf(text, sizeof text, "%.7g", value);
  return text;
}

std::string_view JsonReader::TypeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "a value of another kind";
  }
}

bool JsonReader::AsBool() const {
  if (!mValue->is_boolean()) {
    Fail("expected true or false, found " + std::string(TypeName(*mValue)));
    return false;
  }
  return mValue->get<bool>();
}

int JsonReader::AsInt() const {
  if (mValue->is_number_integer()) {
    // Unsigned numbers also count as integers and may exceed int64_t, so they are compared in
    // their own type: 3000000000 is refused, not wrapped.
    if (mValue->is_number_unsigned()) {
      const auto u = mValue->get<uint64_t>();
      if (u <= uint64_t(INT_MAX)) return int(u);
    } else {
      const auto i = mValue->get<int64_t>();
      if (i >= INT_MIN && i <= INT_MAX) return int(i);
    }
    Fail("integer out of range");
    return 0;
  }
  if (mValue->is_number_float()) {
    const double d = mValue->get<double>();
    // Accepts 3.0 as 3 and refuses 2.5. The range is tested before the cast, which is undefined
    // for a double that int cannot hold.
    if (std::floor(d) == d && d >= INT_MIN && d <= INT_MAX) return int(d);
  }
  Fail("expected a whole number, found " + std::string(mValue->is_number() ? "a fraction" : TypeName(*mValue)));
  return 0;
}

float JsonReader::AsFloat() const {
  if (!mValue->is_number()) {
    Fail("expected a number, found " + std::string(TypeName(*mValue)));
    return 0;
  }
  const double d = mValue->get<double>();
  // JSON numbers are read as doubles, so 1e39 arrives finite but would not fit a float.
  if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX)) {
    Fail("number out of range");
    return 0;
  }
  return float(d);
}

std::string JsonReader::AsString() const {
  if (!mValue->is_string()) {
    Fail("expected a string, found " + std::string(TypeName(*mValue)));
    return {};
  }
  return mValue->get<std::string>();
}

std::string JsonReader::AsName() const {
  std::string s = AsString();
  if (ok() && s.empty()) Fail("expected a name, found an empty string");
  return s;
}

namespace {

/// Reads an array of 2 to 4 numbers; false after recording an error.
bool ReadNumbers(const JsonReader& r, size_t minCount, size_t maxCount, float* out, size_t& count,
                 std::string_view what) {
  // Fills out as it goes, so after a failure it holds the numbers before the bad element. The
  // vector readers return that mix and rely on the recorded error.
  const Json& v = r.json();
  if (!v.is_array() || v.size() < minCount || v.size() > maxCount) {
    r.Fail("expected " + std::string(what) + ", found " +
           (v.is_array() ? "an array of " + std::to_string(v.size()) : std::string(JsonReader::TypeName(v))));
    return false;
  }
  count = v.size();
  for (size_t i = 0; i < count; ++i) {
    if (!v[i].is_number()) {
      r.Fail("expected " + std::string(what) + ", element " + std::to_string(i) + " is " +
             std::string(JsonReader::TypeName(v[i])));
      return false;
    }
    const double d = v[i].get<double>();
    if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX)) {
      r.Fail("number out of range at element " + std::to_string(i));
      return false;
    }
    out[i] = float(d);
  }
  return true;
}

}  // namespace

Vec2 JsonReader::AsVec2() const {
  float v[2] = {0, 0};
  size_t n = 0;
  ReadNumbers(*this, 2, 2, v, n, "an array of 2 numbers [x, y]");
  return {v[0], v[1]};
}

Vec3 JsonReader::AsVec3() const {
  float v[3] = {0, 0, 0};
  size_t n = 0;
  ReadNumbers(*this, 3, 3, v, n, "an array of 3 numbers [x, y, z]");
  return {v[0], v[1], v[2]};
}

Quat JsonReader::AsRotation() const {
  float v[4] = {0, 0, 0, 0};
  size_t n = 0;
  if (!ReadNumbers(*this, 3, 4, v, n, "Euler angles [x, y, z] in degrees or a quaternion [x, y, z, w]"))
    return QuatIdentity();
  if (n == 3) return Euler(v[0], v[1], v[2]);
  const Quat q = QuatXYZW(v[0], v[1], v[2], v[3]);
  const float len = glm::length(q);
  // Guards the division below, which brings any other quaternion to unit length: [0, 0, 0, 2]
  // becomes [0, 0, 0, 1].
  if (!(len > 1e-6f)) {
    Fail("a rotation quaternion must not be all zero");
    return QuatIdentity();
  }
  return q / len;
}

Colour JsonReader::AsColour() const {
  if (mValue->is_string()) {
    const std::string s = mValue->get<std::string>();
    // Must pass before std::stoi, which throws on text without hex digits. The cast matters
    // because isxdigit is undefined for negative char values.
    const bool shapeOk = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                         std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(uint8_t(c)) != 0; });
    if (!shapeOk) {
      Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", found \"" + s + "\"");
      return {};
    }
    // "#ff8000" gives 255, 128 and 0, so 1, about 0.502 and 0, with alpha 1 as no fourth pair
    // follows.
    auto byte = [&](size_t at) { return float(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f; };
    return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
  }
  float v[4] = {1, 1, 1, 1};
  size_t n = 0;
  if (!ReadNumbers(*this, 3, 4, v, n, "a colour [r, g, b] or [r, g, b, a]")) return {};
  for (size_t i = 0; i < n; ++i)
    if (v[i] < 0 || v[i] > 1) {
      Fail("colour components lie from 0 to 1, element " + std::to_string(i) + " is " + FormatNumber(v[i]));
      return {};
    }
  return {v[0], v[1], v[2], n == 4 ? v[3] : 1.0f};
}

// As in the getters below, the fallback is for an absent field only; one of the wrong type records
// an error and yields a placeholder.
bool JsonReader::Bool(std::string_view key, bool fallback) const {
  const auto c = Find(key);
  return c ? c->AsBool() : fallback;
}
int JsonReader::Int(std::string_view key, int fallback) const {
  const auto c = Find(key);
  return c ? c->AsInt() : fallback;
}
float JsonReader::Float(std::string_view key, float fallback) const {
  const auto c = Find(key);
  return c ? c->AsFloat() : fallback;
}
std::string JsonReader::String(std::string_view key, std::string_view fallback) const {
  const auto c = Find(key);
  return c ? c->AsString() : std::string(fallback);
}
Vec2 JsonReader::Vector2(std::string_view key, Vec2 fallback) const {
  const auto c = Find(key);
  return c ? c->AsVec2() : fallback;
}
Vec3 JsonReader::Vector3(std::string_view key, Vec3 fallback) const {
  const auto c = Find(key);
  return c ? c->AsVec3() : fallback;
}
Quat JsonReader::Rotation(std::string_view key, Quat fallback) const {
  const auto c = Find(key);
  return c ? c->AsRotation() : fallback;
}
Colour JsonReader::ColourValue(std::string_view key, Colour fallback) const {
  const auto c = Find(key);
  return c ? c->AsColour() : fallback;
}

namespace {

// Thrown from the parser callback to end the parse at once; ParseJson catches it and adds the
// source name.
struct DuplicateMember {
  std::string path;
  std::string key;
};

/// Tracks where the parser is, to name a duplicated member by its path.
struct PathTracker {
  struct Frame {
    bool array = false;
    size_t nextIndex = 0;
    std::string segment;  ///< this container's path segment in its parent
    std::string key;      ///< current member (objects)
    std::unordered_set<std::string> keys;
  };
  std::vector<Frame> frames;

  std::string Path() const {
    std::string p;
    for (size_t i = 1; i < frames.size(); ++i) p += "/" + frames[i].segment;
    return p;
  }
  std::string NextSegment() {
    if (frames.empty()) return {};
    Frame& top = frames.back();
    // In {"a": [1, {"b": 2}]} the array takes segment "a". The value 1 moves nextIndex to 1, so
    // the object takes "1" and moves it to 2; a member repeated in that object is reported at
    // /a/1.
    return top.array ? std::to_string(top.nextIndex++) : JsonPointerSegment(top.key);
  }
  bool operator()(int, nlohmann::detail::parse_event_t event, Json& parsed) {
    using E = nlohmann::detail::parse_event_t;
    switch (event) {
      case E::object_start:
      case E::array_start: {
        Frame f;
        // Must run before the push, since it reads the parent's frame.
        f.segment = NextSegment();
        f.array = event == E::array_start;
        frames.push_back(std::move(f));
        break;
      }
      case E::object_end:
      case E::array_end:
        if (!frames.empty()) frames.pop_back();
        break;
      case E::key: {
        Frame& top = frames.back();
        const std::string key = parsed.get<std::string>();
        // The library by itself accepts a repeated member and keeps just one of the values, so the
        // mistake would go unnoticed.
        if (!top.keys.insert(key).second) throw DuplicateMember{Path(), key};
        top.key = key;
        break;
      }
      case E::value:
        if (!frames.empty() && frames.back().array) ++frames.back().nextIndex;
        break;
    }
    return true;
  }
};

}  // namespace

Result<Json> ParseJson(std::string_view text, std::string_view sourceName) {
  PathTracker tracker;
  try {
    return Json::parse(text.begin(), text.end(),
                       [&tracker](int depth, nlohmann::detail::parse_event_t event, Json& parsed) {
                         return tracker(depth, event, parsed);
                       },
                       /*allow_exceptions=*/true, /*ignore_comments=*/true);
  } catch (const DuplicateMember& d) {
    return Error{std::string(sourceName) + ": " + Where(d.path) + ": member \"" + d.key + "\" appears twice"};
  } catch (const nlohmann::json::parse_error& e) {
    // Line and column of the byte where parsing stopped.
    const size_t end = std::min(text.size(), e.byte > 0 ? size_t(e.byte - 1) : size_t(0));
    size_t line = 1, column = 1;
    for (size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string detail = e.what();
    // Drops the library's own prefix with its error id and position, as the position is already
    // given in front.
    if (const size_t at = detail.find("syntax error"); at != std::string::npos) detail = detail.substr(at);
    return Error{std::string(sourceName) + ":" + std::to_string(line) + ":" + std::to_string(column) +
                 ": bad JSON: " + detail};
  } catch (const nlohmann::json::exception& e) {
    // Errors without a byte position end here, such as 1e999, which is too large for a double.
    return Error{std::string(sourceName) + ": bad JSON: " + e.what()};
  }
}

}  // namespace hf
