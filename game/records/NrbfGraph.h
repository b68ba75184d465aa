// A whole [MS-NRBF] object graph read from bytes, before it is mapped onto the game's records.
// Every data record kind is understood, so that members the game does not know are really
// skipped. The parser is safe on any byte string: every length is checked against the bytes
// left, nesting depth and object counts are bounded, and arrays keep only their non-absent
// record elements, so a claimed length never turns into an allocation.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/records/NrbfTypes.h"
#include "platform/core/Result.h"

namespace hf::nrbf {

inline constexpr size_t kMaxFileBytes = 8u << 20;  ///< larger inputs are refused [bytes]
inline constexpr int kMaxNesting = 64;             ///< records written inside records
inline constexpr size_t kMaxObjects = 1u << 20;    ///< strings, objects and arrays in one graph
inline constexpr int32_t kMaxArrayRank = 32;

/// Declared type of one member or of an array's elements.
struct MemberType {
  EBinaryType binaryType = EBinaryType::Object;
  EPrimitiveType primitive = EPrimitiveType::Null;  ///< for Primitive and PrimitiveArray
  std::string_view className;                       ///< for SystemClass and Class
  int32_t libraryId = 0;                            ///< for Class
};

/// A class layout: kept under the id of the record that described it.
struct ClassLayout {
  std::string_view name;
  std::vector<std::string_view> memberNames;
  std::vector<MemberType> memberTypes;  ///< empty for the record kinds without member types
  bool hasTypes = false;
  int32_t libraryId = 0;  ///< 0 for the platform's classes
  size_t offset = 0;      ///< where the describing record starts [bytes]
};

/// One member value or array element.
struct Value {
  enum class EKind : uint8_t { Absent, Primitive, Reference };
  EKind kind = EKind::Absent;
  EPrimitiveType primitive = EPrimitiveType::Null;  ///< for Primitive
  int32_t objectId = 0;  ///< for Reference: the id of a string, object or array (inline or not)
  int32_t index = 0;     ///< position in its array (elements only)
  uint32_t offset = 0;   ///< where the value starts [bytes]
  uint64_t bits = 0;     ///< Primitive: fixed-size value, little-endian bits zero-extended (Char and Decimal
                         ///< are not kept); Reference: index of the object in NrbfGraph::objects
};

/// A string, a class instance or an array of the graph.
struct GraphObject {
  enum class EKind : uint8_t { String, Class, Array };
  EKind kind = EKind::String;
  int32_t id = 0;
  size_t offset = 0;        ///< where its record starts [bytes]
  std::string_view text;    ///< String
  int32_t layout = -1;      ///< Class: index into NrbfGraph::layouts
  uint32_t firstValue = 0;  ///< Class: members; Array: non-absent record elements, by index
  uint32_t valueCount = 0;
  int32_t rank = 1;                                        ///< Array
  int32_t length = 0;                                      ///< Array: total element count
  EBinaryType elementType = EBinaryType::Object;           ///< Array
  EPrimitiveType elementPrimitive = EPrimitiveType::Null;  ///< Array of primitives
};

/// The parsed graph. Texts point into the bytes it was read from, which must outlive it.
struct NrbfGraph {
  int32_t rootId = 0;
  int32_t headerId = 0;
  std::vector<ClassLayout> layouts;
  std::vector<GraphObject> objects;
  std::vector<Value> values;
  size_t endOffset = 0;  ///< the byte after the end record

  /// The object with `id`, or null.
  const GraphObject* Find(int32_t id) const;
  /// The object a Reference value points at (checked when the graph was read).
  const GraphObject& Target(const Value& reference) const { return objects[size_t(reference.bits)]; }

  // Lookup by id: a table over [denseMin, denseMin + dense.size()) when the ids are close
  // together, as every writer makes them, else (id, index) pairs sorted by id.
  int64_t denseMin = 0;
  std::vector<uint32_t> dense;
  std::vector<std::pair<int32_t, uint32_t>> sorted;
  /// Members of a class object, or elements of an array object.
  std::span<const Value> ValuesOf(const GraphObject& object) const {
    return {values.data() + object.firstValue, object.valueCount};
  }
};

/// Parses `bytes` up to the end record (what follows is ignored) and checks that every
/// reference and every library id has its record. Errors name the byte offset.
Result<NrbfGraph> ParseNrbf(std::span<const uint8_t> bytes);

}  // namespace hf::nrbf
