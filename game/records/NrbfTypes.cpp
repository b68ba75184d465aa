/*
 * Turns the record and primitive type codes of the save format into short fixed names for
 * messages. Both functions are plain switches that return string literals, so the pointers stay
 * valid for the whole run and nobody frees them. They keep no state and can be called in any
 * order, with any byte cast to the enum.
 */
#include "game/records/NrbfTypes.h"

namespace hf::nrbf {

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// new code left out here. Code 4 has no enumerator and gives "unknown".
const char* PrimitiveTypeName(EPrimitiveType type) {
  switch (type) {
    case EPrimitiveType::Boolean:
      return "Boolean";
    case EPrimitiveType::Byte:
      return "Byte";
    case EPrimitiveType::Char:
      return "Char";
    case EPrimitiveType::Decimal:
      return "Decimal";
    case EPrimitiveType::Double:
      return "Double";
    case EPrimitiveType::Int16:
      return "Int16";
    case EPrimitiveType::Int32:
      return "Int32";
    case EPrimitiveType::Int64:
      return "Int64";
    case EPrimitiveType::SByte:
      return "SByte";
    case EPrimitiveType::Single:
      return "Single";
    case EPrimitiveType::TimeSpan:
      return "TimeSpan";
    case EPrimitiveType::DateTime:
      return "DateTime";
    case EPrimitiveType::UInt16:
      return "UInt16";
    case EPrimitiveType::UInt32:
      return "UInt32";
    case EPrimitiveType::UInt64:
      return "UInt64";
    case EPrimitiveType::Null:
      return "Null";
    case EPrimitiveType::String:
      return "String";
  }
  return "unknown";
}

// Three names differ from their enumerators: the stream header, the method call and the method
// return. Searching the code for a name seen in a message can therefore miss the enumerator.
const char* RecordTypeName(ERecordType type) {
  switch (type) {
    case ERecordType::SerializedStreamHeader:
      return "SerializationHeaderRecord";
    case ERecordType::ClassWithId:
      return "ClassWithId";
    case ERecordType::SystemClassWithMembers:
      return "SystemClassWithMembers";
    case ERecordType::ClassWithMembers:
      return "ClassWithMembers";
    case ERecordType::SystemClassWithMembersAndTypes:
      return "SystemClassWithMembersAndTypes";
    case ERecordType::ClassWithMembersAndTypes:
      return "ClassWithMembersAndTypes";
    case ERecordType::BinaryObjectString:
      return "BinaryObjectString";
    case ERecordType::BinaryArray:
      return "BinaryArray";
    case ERecordType::MemberPrimitiveTyped:
      return "MemberPrimitiveTyped";
    case ERecordType::MemberReference:
      return "MemberReference";
    case ERecordType::ObjectNull:
      return "ObjectNull";
    case ERecordType::MessageEnd:
      return "MessageEnd";
    case ERecordType::BinaryLibrary:
      return "BinaryLibrary";
    case ERecordType::ObjectNullMultiple256:
      return "ObjectNullMultiple256";
    case ERecordType::ObjectNullMultiple:
      return "ObjectNullMultiple";
    case ERecordType::ArraySinglePrimitive:
      return "ArraySinglePrimitive";
    case ERecordType::ArraySingleObject:
      return "ArraySingleObject";
    case ERecordType::ArraySingleString:
      return "ArraySingleString";
    case ERecordType::MethodCall:
      return "BinaryMethodCall";
    case ERecordType::MethodReturn:
      return "BinaryMethodReturn";
  }
  // Reached by codes without an enumerator, such as 18 to 20 or 23; the result is never null.
  return "unknown";
}

}  // namespace hf::nrbf
