/*
 * Turns a JSON UI layout into scene objects in two passes. The first reads the parsed JSON into
 * plain description structs and checks it; a fault is thrown as LayoutFault with the JSON path
 * where it was found and becomes an Error in LoadUiLayoutText. The second walks the finished
 * descriptions and creates objects and components. It has no error path of its own, so a check
 * added later belongs in the first pass, where the scene is still untouched. The canvas stays
 * inactive until its tree and the templates are built.
 */
#include "platform/content/UiLayoutLoader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/content/JsonPointer.h"
#include "platform/core/AppPaths.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBar.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiPad.h"
#include "platform/ui/UiSprites.h"
#include "platform/ui/UiText.h"

namespace hf {

namespace {

using Json = nlohmann::json;

constexpr size_t kMaxLayoutBytes = 16u << 20;  ///< larger files are refused [bytes]
// Top-level elements count as depth 1, so 64 levels pass and the 65th fails. The limit also bounds
// the recursion of Build, which has no check of its own.
constexpr int kMaxDepth = 64;                  ///< deepest element nesting accepted
constexpr const char* kCaptionName = "Text";   ///< name of a button's caption child

// ---------------------------------------------------------------------------------------------
// What the file describes, checked, before anything is built.

enum class EKind { Panel, Image, Text, Button, Bar, Pad };

// The defaults describe a 100 by 100 rectangle anchored and pivoted at the middle. Build also
// starts from them for the knob and the caption, so a change here affects more than files that
// omit a key.
struct RectDesc {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 size{100, 100};
  Vec2 position{0, 0};
  float rotation = 0;
};

struct LabelDesc {
  std::string text;
  Colour colour{0, 0, 0, 1};
  float fontSize = kDefaultFontSize;
  ETextAlignment alignment = ETextAlignment::Center;
};

struct GroupDesc {
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// One element of the tree, owning its children by value. The fields of the different kinds sit
// side by side; `kind` and `hasImage` decide which of them Build uses, and the rest keep their
// defaults.
struct ElementDesc {
  std::string name;
  EKind kind = EKind::Panel;
  bool active = true;
  RectDesc rect;
  // Decides whether Build adds a UiImage. A bar leaves it false even though it has a colour,
  // because its colours go to UiBar instead.
  bool hasImage = false;
  std::string sprite;
  Colour colour;
  LabelDesc label;                     ///< text elements
  std::optional<LabelDesc> caption;    ///< buttons
  bool interactable = true;            ///< buttons
  float value = 100, maxValue = 100;   ///< bars
  Colour background{0.1f, 0.1f, 0.1f, 0.6f};
  std::string knobName = kPadKnobName;  ///< pads
  Vec2 knobSize{100, 100};
  std::string knobSprite;
  Colour knobColour;
  // Presence matters: an empty "canvasGroup": {} still adds a CanvasGroup with the default values,
  // while leaving the key out adds none.
  std::optional<GroupDesc> group;
  std::vector<ElementDesc> children;
};

struct LayoutDesc {
  std::string canvasName = "Canvas";
  Vec2 referenceResolution = kReferenceResolution;
  float match = 0.5f;
  int sortingOrder = 0;
  bool active = true;
  std::map<std::string, std::string, std::less<>> sprites;
  std::vector<ElementDesc> children;
  std::vector<ElementDesc> templates;
};

/// A fault at a JSON path; thrown inside the checker, turned into an Error at the boundary.
struct LayoutFault {
  std::string path;
  std::string what;
};


// The readers extend the path step by step as they descend, so that a fault names its exact place:
// "/children" with index 2 gives "/children/2".
std::string Child(const std::string& path, std::string_view key) { return path + "/" + JsonPointerSegment(key); }
std::string Child(const std::string& path, size_t index) { return path + "/" + std::to_string(index); }

[[noreturn]] void Fail(const std::string& path, std::string what) { throw LayoutFault{path, std::move(what)}; }

std::string_view TypeName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "true/false";
    case Json::value_t::binary: return "binary data";
    case Json::value_t::discarded: return "nothing";
    default: return "a number";
  }
}

void RequireObject(const Json& v, const std::string& path) {
  if (!v.is_object()) Fail(path, "expected an object, found " + std::string(TypeName(v)));
}

/// Rejects keys outside `allowed` (a "comment" string is allowed everywhere).
void CheckKeys(const Json& obj, const std::string& path, std::initializer_list<std::string_view> allowed,
               std::string_view what) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& key = it.key();
    if (key == "comment") {
      if (!it->is_string()) Fail(Child(path, key), "a comment must be a string");
      continue;
    }
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      std::string list;
      for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
      Fail(Child(path, key), "unknown key '" + key + "' for " + std::string(what) + " (expected one of: " + list + ")");
    }
  }
}

// Stream output keeps the limits short in messages: -1e9 prints as -1e+09, where std::to_string
// would print -1000000000.000000.
std::string FormatNumber(double d) {
  std::ostringstream s;
  s << d;
  return s.str();
}

// Checks the range on the double, before narrowing to float, so that rounding cannot move a value
// across a limit. Both limits are inclusive, which lets an alpha of exactly 0 or 1 pass.
float ReadNumber(const Json& v, const std::string& path, float min = -1e9f, float max = 1e9f) {
  if (!v.is_number()) Fail(path, "expected a number, found " + std::string(TypeName(v)));
  const double d = v.get<double>();
  if (!std::isfinite(d) || d < min || d > max) {
    Fail(path, "number " + v.dump() + " is outside " + FormatNumber(min) + " to " + FormatNumber(max));
  }
  return float(d);
}

int ReadInt(const Json& v, const std::string& path) {
  // The library stores 2.0 as a floating-point value, so it is refused here although it is whole.
  if (!v.is_number_integer()) Fail(path, "expected a whole number, found " + std::string(TypeName(v)));
  const auto i = v.get<int64_t>();
  if (i < -1000000 || i > 1000000) Fail(path, "number " + v.dump() + " is outside -1000000 to 1000000");
  return int(i);
}

bool ReadBool(const Json& v, const std::string& path) {
  if (!v.is_boolean()) Fail(path, "expected true or false, found " + std::string(TypeName(v)));
  return v.get<bool>();
}

std::string ReadString(const Json& v, const std::string& path, bool allowEmpty = true) {
  if (!v.is_string()) Fail(path, "expected a string, found " + std::string(TypeName(v)));
  std::string s = v.get<std::string>();
  if (!allowEmpty && s.empty()) Fail(path, "must not be empty");
  return s;
}

Vec2 ReadVec2(const Json& v, const std::string& path, float min = -1e6f, float max = 1e6f) {
  if (!v.is_array() || v.size() != 2) Fail(path, "expected an array of 2 numbers, found " + std::string(TypeName(v)) +
                                                     (v.is_array() ? " of " + std::to_string(v.size()) : ""));
  return {ReadNumber(v[0], Child(path, 0), min, max), ReadNumber(v[1], Child(path, 1), min, max)};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Colour ReadColour(const Json& v, const std::string& path) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
      Fail(path, "colour '" + s + "' is not of the form #RRGGBB or #RRGGBBAA");
    float c[4] = {1, 1, 1, 1};
    // Each pass reads one pair of digits: i = 0 takes characters 1 and 2, i = 2 takes 3 and 4.
    // "#FF8000" gives 255, 128 and 0, hence 1, about 0.502 and 0, and alpha keeps the 1 set above.
    // The nine-character form runs a fourth pass, which fills alpha.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
      const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
      if (hi < 0 || lo < 0) Fail(path, "colour '" + s + "' has a character that is not a hex digit");
      c[i / 2] = float(hi * 16 + lo) / 255.0f;
    }
    return {c[0], c[1], c[2], c[3]};
  }
  if (!v.is_array() || (v.size() != 3 && v.size() != 4))
    Fail(path, "expected a colour: [r, g, b], [r, g, b, a] (0 to 1) or \"#RRGGBB\"/\"#RRGGBBAA\"");
  Colour c;
  c.r = ReadNumber(v[0], Child(path, 0), 0, 1);
  c.g = ReadNumber(v[1], Child(path, 1), 0, 1);
  c.b = ReadNumber(v[2], Child(path, 2), 0, 1);
  if (v.size() == 4) c.a = ReadNumber(v[3], Child(path, 3), 0, 1);
  return c;
}

struct AnchorPreset {
  std::string_view name;
  Vec2 min, max;
};
// Y grows upwards: the top presets have y = 1 and the bottom ones y = 0. Apart from "stretch",
// each has equal min and max, so the size given with it is the rectangle's own size.
constexpr AnchorPreset kAnchorPresets[] = {
    {"topLeft", {0, 1}, {0, 1}},       {"top", {0.5f, 1}, {0.5f, 1}},       {"topRight", {1, 1}, {1, 1}},
    {"left", {0, 0.5f}, {0, 0.5f}},    {"center", {0.5f, 0.5f}, {0.5f, 0.5f}}, {"right", {1, 0.5f}, {1, 0.5f}},
    {"bottomLeft", {0, 0}, {0, 0}},    {"bottom", {0.5f, 0}, {0.5f, 0}},    {"bottomRight", {1, 0}, {1, 0}},
    {"stretch", {0, 0}, {1, 1}},
};

RectDesc ReadRect(const Json& v, const std::string& path) {
  RequireObject(v, path);
  CheckKeys(v, path, {"anchor", "anchorMin", "anchorMax", "pivot", "size", "position", "rotation"}, "a rect");
  RectDesc r;
  if (v.contains("anchor")) {
    const std::string p = Child(path, "anchor");
    if (v.contains("anchorMin") || v.contains("anchorMax"))
      Fail(p, "give either \"anchor\" or \"anchorMin\"/\"anchorMax\", not both");
    const std::string name = ReadString(v["anchor"], p);
    const AnchorPreset* found = nullptr;
    for (const AnchorPreset& a : kAnchorPresets)
      if (a.name == name) found = &a;
    if (!found) {
      std::string list;
      for (const AnchorPreset& a : kAnchorPresets) list += (list.empty() ? "" : ", ") + std::string(a.name);
      Fail(p, "unknown anchor '" + name + "' (expected one of: " + list + ")");
    }
    r.anchorMin = found->min;
    r.anchorMax = found->max;
  }
  if (v.contains("anchorMin")) r.anchorMin = ReadVec2(v["anchorMin"], Child(path, "anchorMin"), 0, 1);
  if (v.contains("anchorMax")) r.anchorMax = ReadVec2(v["anchorMax"], Child(path, "anchorMax"), 0, 1);
  // This looks at the final pair, defaults included: "anchorMin": [0.7, 0] alone fails, since
  // anchorMax stays at 0.5, 0.5.
  if (r.anchorMin.x > r.anchorMax.x || r.anchorMin.y > r.anchorMax.y)
    Fail(Child(path, "anchorMax"), "anchorMax must not be below or left of anchorMin");
  if (v.contains("pivot")) r.pivot = ReadVec2(v["pivot"], Child(path, "pivot"), -10, 10);
  if (v.contains("size")) r.size = ReadVec2(v["size"], Child(path, "size"));
  if (v.contains("position")) r.position = ReadVec2(v["position"], Child(path, "position"));
  if (v.contains("rotation")) r.rotation = ReadNumber(v["rotation"], Child(path, "rotation"), -360, 360);
  // Without stretching anchors the size is the rectangle's own size and cannot be negative.
  if (r.anchorMin.x == r.anchorMax.x && r.size.x < 0) Fail(Child(path, "size"), "width must not be negative");
  // Each axis is judged alone: with anchors [0, 1] and [1, 1], a size of [-20, 50] passes because
  // x stretches, while [-20, -50] fails on the height. Exact comparison works because equal
  // numbers in the file give equal floats.
  if (r.anchorMin.y == r.anchorMax.y && r.size.y < 0) Fail(Child(path, "size"), "height must not be negative");
  return r;
}

ETextAlignment ReadAlignment(const Json& v, const std::string& path) {
  const std::string name = ReadString(v, path);
  if (auto a = TextAlignmentFromName(name)) return *a;
  Fail(path, "unknown alignment '" + name +
                 "' (expected topLeft, top, topRight, left, center, right, bottomLeft, bottom or bottomRight)");
}

float ReadFontSize(const Json& v, const std::string& path) {
  const float size = ReadNumber(v, path, 0, 1000);
  // ReadNumber's limits are inclusive, so zero gets through it and has to be refused here. So is a
  // positive number too small for a float, which has been rounded to zero.
  if (size <= 0) Fail(path, "font size must be above 0");
  return size;
}

LabelDesc ReadCaption(const Json& v, const std::string& path) {
  LabelDesc c;
  // A bare string is the short form: "caption": "Play" equals an object with just that text, in
  // black, centred and at the default font size.
  if (v.is_string()) {
    c.text = v.get<std::string>();
    return c;
  }
  RequireObject(v, path);
  CheckKeys(v, path, {"text", "colour", "fontSize", "alignment"}, "a caption");
  if (v.contains("text")) c.text = ReadString(v["text"], Child(path, "text"));
  if (v.contains("colour")) c.colour = ReadColour(v["colour"], Child(path, "colour"));
  if (v.contains("fontSize")) c.fontSize = ReadFontSize(v["fontSize"], Child(path, "fontSize"));
  if (v.contains("alignment")) c.alignment = ReadAlignment(v["alignment"], Child(path, "alignment"));
  return c;
}

GroupDesc ReadGroup(const Json& v, const std::string& path) {
  RequireObject(v, path);
  CheckKeys(v, path, {"alpha", "interactable", "blocksRaycasts"}, "a canvas group");
  GroupDesc g;
  if (v.contains("alpha")) g.alpha = ReadNumber(v["alpha"], Child(path, "alpha"), 0, 1);
  if (v.contains("interactable")) g.interactable = ReadBool(v["interactable"], Child(path, "interactable"));
  if (v.contains("blocksRaycasts")) g.blocksRaycasts = ReadBool(v["blocksRaycasts"], Child(path, "blocksRaycasts"));
  return g;
}

// Ties a "kind" value in the file to its EKind and the extra keys it permits. ReadElement searches
// the table, but its message for an unknown kind lists the names by hand, so a new kind has to be
// added there too, and to the switches in ReadElement and Build.
struct KindInfo {
  std::string_view name;
  EKind kind;
  std::initializer_list<std::string_view> keys;  ///< keys beyond the common ones
};

const KindInfo kKinds[] = {
    {"panel", EKind::Panel, {"colour", "sprite"}},
    {"image", EKind::Image, {"colour", "sprite"}},
    {"text", EKind::Text, {"text", "colour", "fontSize", "alignment"}},
    {"button", EKind::Button, {"colour", "sprite", "caption", "interactable"}},
    {"bar", EKind::Bar, {"value", "maxValue", "colour", "backgroundColour"}},
    {"pad", EKind::Pad, {"colour", "sprite", "knob"}},
};

// Name and kind are read first, because the kind determines the permitted keys and both appear in
// messages. Keys are checked before the remaining values are read, so the code below meets a
// kind-specific key just on a kind that permits it.
ElementDesc ReadElement(const Json& v, const std::string& path, int depth) {
  if (depth > kMaxDepth) Fail(path, "elements are nested deeper than " + std::to_string(kMaxDepth) + " levels");
  RequireObject(v, path);
  ElementDesc e;
  if (!v.contains("name")) Fail(path, "an element needs a \"name\"");
  e.name = ReadString(v["name"], Child(path, "name"), false);
  if (!v.contains("kind")) Fail(path, "element '" + e.name + "' needs a \"kind\"");
  const std::string kindName = ReadString(v["kind"], Child(path, "kind"));
  const KindInfo* info = nullptr;
  for (const KindInfo& k : kKinds)
    if (k.name == kindName) info = &k;
  if (!info) Fail(Child(path, "kind"), "unknown kind '" + kindName + "' (expected panel, image, text, button, bar or pad)");
  e.kind = info->kind;

  // The permitted keys depend on the kind and are put together at run time, while CheckKeys takes
  // a fixed initializer_list; hence the same check is written out here over a vector.
  std::vector<std::string_view> keys = {"name", "kind", "active", "rect", "canvasGroup", "children"};
  keys.insert(keys.end(), info->keys.begin(), info->keys.end());
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& key = it.key();
    if (key == "comment") {
      if (!it->is_string()) Fail(Child(path, key), "a comment must be a string");
      continue;
    }
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
      std::string list;
      for (std::string_view k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
      Fail(Child(path, key), "unknown key '" + key + "' for a " + kindName + " (expected one of: " + list + ")");
    }
  }

  if (v.contains("active")) e.active = ReadBool(v["active"], Child(path, "active"));
  if (v.contains("rect")) e.rect = ReadRect(v["rect"], Child(path, "rect"));
  if (v.contains("canvasGroup")) e.group = ReadGroup(v["canvasGroup"], Child(path, "canvasGroup"));
  // No test of the kind is needed: the key check has already refused "sprite" where it does not
  // belong. Whether the name occurs in the layout's sprite table is not checked here.
  if (v.contains("sprite")) e.sprite = ReadString(v["sprite"], Child(path, "sprite"));

  switch (e.kind) {
    case EKind::Panel:
      // A panel with neither colour nor sprite gets no UiImage and is just a rectangle to hold
      // children. Images, buttons and pads get one in any case.
      e.hasImage = v.contains("colour") || v.contains("sprite");
      if (v.contains("colour")) e.colour = ReadColour(v["colour"], Child(path, "colour"));
      break;
    case EKind::Image:
    case EKind::Button:
    case EKind::Pad:
      e.hasImage = true;
      if (v.contains("colour")) e.colour = ReadColour(v["colour"], Child(path, "colour"));
      break;
    case EKind::Text:
      if (v.contains("text")) e.label.text = ReadString(v["text"], Child(path, "text"));
      if (v.contains("colour")) e.label.colour = ReadColour(v["colour"], Child(path, "colour"));
      if (v.contains("fontSize")) e.label.fontSize = ReadFontSize(v["fontSize"], Child(path, "fontSize"));
      if (v.contains("alignment")) e.label.alignment = ReadAlignment(v["alignment"], Child(path, "alignment"));
      break;
    case EKind::Bar:
      if (v.contains("value")) e.value = ReadNumber(v["value"], Child(path, "value"));
      if (v.contains("maxValue")) {
        e.maxValue = ReadNumber(v["maxValue"], Child(path, "maxValue"));
        if (e.maxValue <= 0) Fail(Child(path, "maxValue"), "a bar's maximum must be above 0");
      }
      e.colour = {0.2f, 0.8f, 0.2f, 1};
      if (v.contains("colour")) e.colour = ReadColour(v["colour"], Child(path, "colour"));
      if (v.contains("backgroundColour"))
        e.background = ReadColour(v["backgroundColour"], Child(path, "backgroundColour"));
      break;
  }
  if (e.kind == EKind::Button) {
    if (v.contains("caption")) e.caption = ReadCaption(v["caption"], Child(path, "caption"));
    if (v.contains("interactable")) e.interactable = ReadBool(v["interactable"], Child(path, "interactable"));
  }
  // Without "knob" the pad still gets one from Build, named kPadKnobName and 100 by 100 in size.
  if (e.kind == EKind::Pad && v.contains("knob")) {
    const std::string kp = Child(path, "knob");
    const Json& k = v["knob"];
    RequireObject(k, kp);
    CheckKeys(k, kp, {"name", "size", "sprite", "colour"}, "a pad's knob");
    if (k.contains("name")) e.knobName = ReadString(k["name"], Child(kp, "name"), false);
    if (k.contains("size")) e.knobSize = ReadVec2(k["size"], Child(kp, "size"), 0, 1e6f);
    if (k.contains("sprite")) e.knobSprite = ReadString(k["sprite"], Child(kp, "sprite"));
    if (k.contains("colour")) e.knobColour = ReadColour(k["colour"], Child(kp, "colour"));
  }

  if (v.contains("children")) {
    const std::string cp = Child(path, "children");
    const Json& children = v["children"];
    if (!children.is_array()) Fail(cp, "expected an array of elements, found " + std::string(TypeName(children)));
    for (size_t i = 0; i < children.size(); ++i) e.children.push_back(ReadElement(children[i], Child(cp, i), depth + 1));
  }
  return e;
}

// Serves both top-level lists, "children" and "templates". A missing key gives an empty list,
// while null is refused because it is not an array. The presence test has to come before the
// lookup: operator[] on a const JSON object requires the key to exist.
std::vector<ElementDesc> ReadElements(const Json& root, std::string_view key) {
  std::vector<ElementDesc> out;
  if (!root.contains(key)) return out;
  const std::string path = Child("", key);
  const Json& list = root[std::string(key)];
  if (!list.is_array()) Fail(path, "expected an array of elements, found " + std::string(TypeName(list)));
  for (size_t i = 0; i < list.size(); ++i) out.push_back(ReadElement(list[i], Child(path, i), 1));
  return out;
}

LayoutDesc ReadLayout(const Json& root) {
  RequireObject(root, "");
  CheckKeys(root, "", {"canvas", "sprites", "children", "templates"}, "a layout");
  LayoutDesc d;
  if (root.contains("canvas")) {
    const Json& c = root["canvas"];
    const std::string p = "/canvas";
    RequireObject(c, p);
    CheckKeys(c, p, {"name", "referenceResolution", "matchWidthOrHeight", "sortingOrder", "active"}, "the canvas");
    if (c.contains("name")) d.canvasName = ReadString(c["name"], Child(p, "name"), false);
    if (c.contains("referenceResolution")) {
      d.referenceResolution = ReadVec2(c["referenceResolution"], Child(p, "referenceResolution"), 1, 100000);
    }
    if (c.contains("matchWidthOrHeight"))
      d.match = ReadNumber(c["matchWidthOrHeight"], Child(p, "matchWidthOrHeight"), 0, 1);
    if (c.contains("sortingOrder")) d.sortingOrder = ReadInt(c["sortingOrder"], Child(p, "sortingOrder"));
    if (c.contains("active")) d.active = ReadBool(c["active"], Child(p, "active"));
  }
  if (root.contains("sprites")) {
    const Json& s = root["sprites"];
    // The keys are free sprite names, so CheckKeys is not used, and "comment" would be one more
    // name here. The values must be non-empty strings.
    RequireObject(s, "/sprites");
    for (auto it = s.begin(); it != s.end(); ++it)
      d.sprites[it.key()] = ReadString(*it, Child("/sprites", it.key()), false);
  }
  d.children = ReadElements(root, "children");
  d.templates = ReadElements(root, "templates");
  return d;
}

// ---------------------------------------------------------------------------------------------
// Building the checked description into scene objects.

RectTransform& AddRect(GameObject& obj, const RectDesc& r) {
  auto& rt = obj.AddComponent<RectTransform>();
  rt.anchorMin = r.anchorMin;
  rt.anchorMax = r.anchorMax;
  rt.pivot = r.pivot;
  rt.sizeDelta = r.size;
  rt.anchoredPosition = r.position;
  rt.localAngle = r.rotation;
  return rt;
}

UiText& AddLabel(GameObject& obj, const LabelDesc& l) {
  auto& t = obj.AddComponent<UiText>();
  t.text = l.text;
  t.colour = l.colour;
  t.fontSize = l.fontSize;
  t.alignment = l.alignment;
  return t;
}

// Creates the object for `e`, then its components, then its subtree. Just the topmost element of a
// template goes through CreateTemplate; those below it are created under their parent like
// ordinary objects. `obj` and `pad` are still used after further objects have been created, so the
// code relies on objects and components keeping their addresses.
GameObject& Build(Scene& scene, const ElementDesc& e, GameObject* parent, bool asTemplate) {
  GameObject& obj = asTemplate && !parent ? scene.CreateTemplate(e.name) : scene.CreateObject(e.name, parent);
  obj.SetActive(e.active);
  AddRect(obj, e.rect);
  if (e.group) {
    auto& g = obj.AddComponent<CanvasGroup>();
    g.alpha = e.group->alpha;
    g.interactable = e.group->interactable;
    g.blocksRaycasts = e.group->blocksRaycasts;
  }
  if (e.hasImage) {
    auto& image = obj.AddComponent<UiImage>();
    image.sprite = e.sprite;
    image.colour = e.colour;
  }
  switch (e.kind) {
    case EKind::Panel:
    case EKind::Image:
      break;
    case EKind::Text:
      AddLabel(obj, e.label);
      break;
    case EKind::Button: {
      auto& button = obj.AddComponent<UiButton>();
      button.interactable = e.interactable;
      if (e.caption) {
        GameObject& caption = scene.CreateObject(kCaptionName, &obj);
        RectDesc stretch;
        // Anchors on opposite corners tie the caption to the button's rectangle. RectDesc's
        // default size of 100 by 100 has to be cleared, because with stretching anchors it would
        // not be the caption's own size.
        stretch.anchorMin = {0, 0};
        stretch.anchorMax = {1, 1};
        stretch.size = {0, 0};
        AddRect(caption, stretch);
        AddLabel(caption, *e.caption);
      }
      break;
    }
    case EKind::Bar: {
      auto& bar = obj.AddComponent<UiBar>();
      bar.value = e.value;
      bar.maxValue = e.maxValue;
      bar.fillColour = e.colour;
      bar.backgroundColour = e.background;
      break;
    }
    case EKind::Pad: {
      auto& pad = obj.AddComponent<UiPad>();
      // The knob is an object of its own, centred in the pad by RectDesc's default anchors and
      // created before the children listed in the file. Its rectangle has to exist before the pad
      // can refer to it below.
      GameObject& knob = scene.CreateObject(e.knobName, &obj);
      RectDesc k;
      k.size = e.knobSize;
      auto& knobRect = AddRect(knob, k);
      auto& knobImage = knob.AddComponent<UiImage>();
      knobImage.sprite = e.knobSprite;
      knobImage.colour = e.knobColour;
      pad.knob.Reset(&knobRect);
      break;
    }
  }
  for (const ElementDesc& child : e.children) Build(scene, child, &obj, asTemplate);
  return obj;
}

/// Line and column (1-based) of byte `offset` in `text`.
std::string Where(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

// Errors begin with `sourceName`, followed by line and column for a syntax error or by the JSON
// path for a content fault, as in "hud.json: /children/0/kind: ...".
Result<UiLayout> LoadUiLayoutText(Scene& scene, std::string_view json, std::string_view sourceName) {
  const std::string source(sourceName);
  if (json.size() > kMaxLayoutBytes) return Error{source + ": layout file is larger than 16 MiB"};

  Json root;
  try {
    root = Json::parse(json.begin(), json.end());
  } catch (const Json::parse_error& e) {
    // The library counts bytes from 1, whereas Where takes an offset from 0: byte 5 becomes offset
    // 4. A byte of 0 maps to the start of the text.
    const size_t at = e.byte > 0 ? size_t(e.byte - 1) : 0;
    std::string what = e.what();
    // The library's text opens with its own prefix and position; cutting it at "syntax error"
    // avoids giving the position twice.
    if (const size_t p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
    return Error{source + ": " + Where(json, at) + ": not valid JSON: " + what};
  }

  LayoutDesc desc;
  try {
    desc = ReadLayout(root);
  } catch (const LayoutFault& f) {
    return Error{source + ": " + (f.path.empty() ? std::string("/") : f.path) + ": " + f.what};
  }

  GameObject& canvasObject = scene.CreateObject(desc.canvasName);
  canvasObject.SetActive(false);  // hooks run once the whole tree is there
  auto& canvas = canvasObject.AddComponent<Canvas>();
  canvas.referenceResolution = desc.referenceResolution;
  canvas.matchWidthOrHeight = desc.match;
  canvas.sortingOrder = desc.sortingOrder;
  canvasObject.AddComponent<RectTransform>();
  if (!desc.sprites.empty()) canvasObject.AddComponent<UiSprites>().sprites = desc.sprites;
  for (const ElementDesc& e : desc.children) Build(scene, e, &canvasObject, false);

  UiLayout layout;
  // Templates are built without a parent, so they lie outside the canvas tree and do not follow
  // its active state. The result lists them in file order.
  for (const ElementDesc& e : desc.templates) layout.templates.emplace_back(&Build(scene, e, nullptr, true));
  canvasObject.SetActive(desc.active);
  layout.root.Reset(&canvasObject);
  layout.canvas.Reset(&canvas);
  return layout;
}

Result<UiLayout> LoadUiLayout(Scene& scene, const std::filesystem::path& file) {
  std::error_code ec;
  // This form reports failure through `ec` instead of throwing, and then returns the largest value
  // of its type. `!ec` therefore has to be tested first, or a missing file would be called too
  // large; ReadWholeFile is left to deal with it. The early test avoids reading a huge file, and
  // LoadUiLayoutText repeats it on the bytes actually read.
  const auto size = std::filesystem::file_size(file, ec);
  if (!ec && size > kMaxLayoutBytes) return Error{file.string() + ": layout file is larger than 16 MiB"};
  Result<std::vector<uint8_t>> bytes = ReadWholeFile(file);
  if (!bytes) return Error{bytes.error()};
  const std::vector<uint8_t>& b = bytes.value();
  return LoadUiLayoutText(scene, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), file.string());
}

}  // namespace hf
