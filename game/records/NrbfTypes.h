// Codes of the .NET Remoting Binary Format ([MS-NRBF]) in which the save files are stored:
// record kinds, binary types of members and array elements, and primitive types.
#pragma once

#include <cstdint>

namespace hf::nrbf {

/// First byte of every record.
enum class ERecordType : uint8_t {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembers = 2,
  ClassWithMembers = 3,
  SystemClassWithMembersAndTypes = 4,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberPrimitiveTyped = 8,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ObjectNullMultiple256 = 13,
  ObjectNullMultiple = 14,
  ArraySinglePrimitive = 15,
  ArraySingleObject = 16,
  ArraySingleString = 17,
  MethodCall = 21,
  MethodReturn = 22,
};

/// How a member or an array element is stored, and which additional type information follows.
enum class EBinaryType : uint8_t {
  Primitive = 0,       ///< bare value; followed by a primitive type byte
  String = 1,          ///< one record
  Object = 2,          ///< one record
  SystemClass = 3,     ///< one record; followed by the class name
  Class = 4,           ///< one record; followed by the class name and a library id
  ObjectArray = 5,     ///< one record
  StringArray = 6,     ///< one record
  PrimitiveArray = 7,  ///< one record; followed by a primitive type byte
};

/// Primitive value types.
enum class EPrimitiveType : uint8_t {
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
  Null = 17,
  String = 18,
};

/// Kind of a BinaryArray record.
enum class EBinaryArrayType : uint8_t {
  Single = 0,
  Jagged = 1,
  Rectangular = 2,
  SingleOffset = 3,
  JaggedOffset = 4,
  RectangularOffset = 5,
};

/// Name of a primitive type for messages ("Int32"), or "unknown".
const char* PrimitiveTypeName(EPrimitiveType type);

/// Name of a record kind for messages ("BinaryArray"), or "unknown".
const char* RecordTypeName(ERecordType type);

}  // namespace hf::nrbf
