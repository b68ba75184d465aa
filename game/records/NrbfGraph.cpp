/*
 * Decodes a serialized object graph in one forward pass over the bytes, then resolves its
 * references. ParseNrbf runs a Parser whose read position moves through the header and the
 * top-level records; class and array records recurse for the records written inside them. Values
 * of unfinished records wait on a shared scratch stack until their owner is complete, while texts
 * stay views into the input. The id tables are built after the end record, and references and
 * library ids are checked last, because a record may name one that comes later. A failed check
 * throws ParseFailure, which ParseNrbf turns into an error.
 */
#include "game/records/NrbfGraph.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>
#include <unordered_map>

#include "platform/core/Log.h"

namespace hf::nrbf {
namespace {

/// Thrown inside the parser only; ParseNrbf turns it into an error result.
struct ParseFailure {
  std::string message;
};


// Accepts 1 to 3 and 5 to 16. The parser's primitive types pass this test before use, so in
// ReadPrimitive a type that has no fixed size and is not Char can only be Decimal.
bool IsValidPrimitive(uint8_t code) { return code >= 1 && code <= 16 && code != 4; }

/// Size of a fixed-size primitive [bytes], or 0 for the variable-size ones (Char, Decimal).
size_t FixedSize(EPrimitiveType type) {
  switch (type) {
    case EPrimitiveType::Boolean:
    case EPrimitiveType::Byte:
    case EPrimitiveType::SByte:
      return 1;
    case EPrimitiveType::Int16:
    case EPrimitiveType::UInt16:
      return 2;
    case EPrimitiveType::Int32:
    case EPrimitiveType::UInt32:
    case EPrimitiveType::Single:
      return 4;
    case EPrimitiveType::Double:
    case EPrimitiveType::Int64:
    case EPrimitiveType::UInt64:
    case EPrimitiveType::TimeSpan:
    case EPrimitiveType::DateTime:
      return 8;
    default:
      return 0;
  }
}

// Good for one parse: the position and the tables are not reset. After a throw the graph is left
// partly filled, so the caller must drop it.
class Parser {
 public:
  Parser(std::span<const uint8_t> bytes, NrbfGraph& graph) : mBytes(bytes), mGraph(graph) {}

  void Run() {
    if (mBytes.empty()) Fail(0, "the file is empty");
    // The size limit also keeps every offset small enough for the 32-bit Value::offset.
    if (mBytes.size() > kMaxFileBytes)
      Fail(0, Log::Format("the file has ", mBytes.size(), " bytes, more than a save file can hold (", kMaxFileBytes, ")"));
    ReadHeader();
    // Room for what a typical file holds, so that the tables rarely grow while reading.
    mGraph.values.reserve(mBytes.size() / 8);
    mGraph.objects.reserve(mBytes.size() / 24);
    for (;;) {
      // Tested before each record code is taken, so the plain index below stays inside the bytes.
      // The end record is the only way out of the loop without an error.
      if (Left() == 0) Fail(mPos, "the file ends before the end record");
      const size_t at = mPos;
      const auto code = ERecordType(mBytes[mPos++]);
      switch (code) {
        case ERecordType::MessageEnd:
          mGraph.endOffset = mPos;
          // Must come before CheckReferences, which looks ids up through the tables built here.
          IndexObjects();
          CheckReferences();
          return;
        case ERecordType::BinaryLibrary:
          ReadLibrary(at);
          break;
        case ERecordType::ClassWithId:
        case ERecordType::SystemClassWithMembers:
        case ERecordType::ClassWithMembers:
        case ERecordType::SystemClassWithMembersAndTypes:
        case ERecordType::ClassWithMembersAndTypes:
        case ERecordType::BinaryObjectString:
        case ERecordType::BinaryArray:
        case ERecordType::ArraySinglePrimitive:
        case ERecordType::ArraySingleObject:
        case ERecordType::ArraySingleString:
          // Depth 0 marks a record that stands on its own. The returned id is not needed, since
          // the object is already in the graph.
          ReadObjectRecord(code, at, 0);
          break;
        default:
          FailRecordKind(code, at, "between objects");
      }
    }
  }

 private:
  [[noreturn]] void Fail(size_t offset, const std::string& what) {
    throw ParseFailure{Log::Format("at byte ", offset, ": ", what)};
  }

  [[noreturn]] void FailRecordKind(ERecordType code, size_t at, const char* where) {
    const char* name = RecordTypeName(code);
    // Compared as a string_view so that the text counts and not the pointer. A code without a name
    // is reported by its number.
    if (std::string_view(name) == "unknown") Fail(at, Log::Format("unknown record kind ", int(code)));
    if (code == ERecordType::MethodCall || code == ERecordType::MethodReturn)
      Fail(at, Log::Format("a ", name, " record (a remote call, not stored data)"));
    Fail(at, Log::Format("a ", name, " record cannot stand ", where));
  }

  // The unsigned subtraction cannot wrap, because mPos is moved only after the bytes it passes
  // were checked to be there.
  size_t Left() const { return mBytes.size() - mPos; }

  void Need(size_t n, const char* what) {
    if (Left() < n) Fail(mPos, Log::Format("the file ends inside ", what, " (", n, " bytes needed, ", Left(), " left)"));
  }

  uint8_t U8(const char* what) {
    Need(1, what);
    return mBytes[mPos++];
  }

  uint64_t Bits(size_t size, const char* what) {
    Need(size, what);
    uint64_t v = 0;
    // Puts the value together lowest byte first, whatever the byte order of the machine: 2C 01 00
    // 00 gives 0x2C + (0x01 << 8) = 300.
    for (size_t i = 0; i < size; ++i) v |= uint64_t(mBytes[mPos + i]) << (8 * i);
    mPos += size;
    return v;
  }

  // Keeps all 32 bits and reads them as signed, so FF FF FF FF becomes -1 and callers can test for
  // negative counts.
  int32_t I32(const char* what) { return int32_t(uint32_t(Bits(4, what))); }

  /// A count that the following bytes must be able to hold at `bytesEach` each.
  int32_t Count(const char* what, size_t bytesEach) {
    const size_t at = mPos;
    const int32_t n = I32(what);
    if (n < 0) Fail(at, Log::Format(what, " is negative (", n, ")"));
    // The product is taken in 64 bits so that it cannot wrap. With bytesEach 0 this test always
    // passes and only the sign is checked.
    if (uint64_t(n) * bytesEach > Left()) Fail(at, Log::Format(what, " ", n, " needs more bytes than the ", Left(), " left"));
    return n;
  }

  std::string_view LengthPrefixed(const char* what) {
    const size_t at = mPos;
    uint64_t length = 0;
    // The length comes in groups of 7 bits, lowest first, and a set top bit means another byte
    // follows: 96 01 gives 0x16 + (1 << 7) = 150.
    for (int i = 0;; ++i) {
      const uint8_t b = U8(what);
      length |= uint64_t(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) break;
      // A fifth byte (i = 4) may end the length but not continue it. Five groups can carry 35
      // bits, hence the range test after the loop.
      if (i == 4) Fail(at, Log::Format("the length of ", what, " takes more than 5 bytes"));
    }
    if (length > uint64_t(std::numeric_limits<int32_t>::max()))
      Fail(at, Log::Format("the length of ", what, " is out of range (", length, ")"));
    if (length > Left())
      Fail(at, Log::Format(what, " of ", length, " bytes runs past the end of the file (", Left(), " left)"));
    // A view, not a copy: it is valid only as long as the input bytes are.
    const std::string_view text(reinterpret_cast<const char*>(mBytes.data() + mPos), size_t(length));
    mPos += size_t(length);
    return text;
  }

  EPrimitiveType PrimitiveCode(const char* what) {
    const size_t at = mPos;
    const uint8_t code = U8(what);
    if (!IsValidPrimitive(code)) Fail(at, Log::Format("unknown primitive type ", int(code), " in ", what));
    return EPrimitiveType(code);
  }

  void ReadHeader() {
    // Reading byte 0 needs no length check here, because Run has already refused empty input.
    if (mBytes[0] != uint8_t(ERecordType::SerializedStreamHeader))
      Fail(0, Log::Format("not a save file: it starts with byte ", int(mBytes[0]), " instead of the header record"));
    mPos = 1;
    mGraph.rootId = I32("the header");
    mGraph.headerId = I32("the header");
    const size_t versionAt = mPos;
    const int32_t major = I32("the header");
    const int32_t minor = I32("the header");
    if (major != 1 || minor != 0) Fail(versionAt, Log::Format("format version ", major, ".", minor, ", expected 1.0"));
  }

  void ReadLibrary(size_t at) {
    const int32_t id = I32("a library record");
    (void)LengthPrefixed("a library name");
    // emplace leaves an existing entry alone and returns false, which is how a repeated id is
    // noticed.
    if (!mLibraries.emplace(id, at).second) Fail(at, Log::Format("library id ", id, " is defined twice"));
  }

  // The offset is kept so that a failure found only at the end, in CheckReferences, can still name
  // the place of use.
  void UseLibrary(int32_t id, size_t at) { mLibraryUses.push_back({id, at}); }

  /// Adds an object with `id` and returns its index.
  uint32_t AddObject(GraphObject::EKind kind, int32_t id, size_t at) {
    if (mGraph.objects.size() >= kMaxObjects) Fail(at, Log::Format("more than ", kMaxObjects, " objects"));
    const auto index = uint32_t(mGraph.objects.size());
    GraphObject& o = mGraph.objects.emplace_back();
    o.kind = kind;
    o.id = id;
    o.offset = at;
    // Callers hold the index and not a reference, because reading a nested record can grow the
    // vector and move its elements.
    return index;
  }

  /// Moves the values gathered since `base` into the graph and hands them to object `index`.
  void CommitValues(uint32_t index, size_t base) {
    GraphObject& o = mGraph.objects[index];
    // Nested records commit before the one around them, so each object's values form one unbroken
    // block. Take a class of 3 members whose second is an inline class of 2: the inner base is 1,
    // its 2 values are moved out and the scratch is cut back to 1, then the outer class goes on
    // and commits its own 3.
    o.firstValue = uint32_t(mGraph.values.size());
    o.valueCount = uint32_t(mScratch.size() - base);
    mGraph.values.insert(mGraph.values.end(), mScratch.begin() + std::ptrdiff_t(base), mScratch.end());
    mScratch.resize(base);
  }

  MemberType TypeInfo(EBinaryType type) {
    MemberType t;
    t.binaryType = type;
    // Only these four kinds are followed by extra data. Reading too much or too little here would
    // shift everything after it.
    switch (type) {
      case EBinaryType::Primitive:
      case EBinaryType::PrimitiveArray:
        t.primitive = PrimitiveCode("a member's type information");
        break;
      case EBinaryType::SystemClass:
        t.className = LengthPrefixed("a class name");
        break;
      case EBinaryType::Class: {
        t.className = LengthPrefixed("a class name");
        const size_t at = mPos;
        t.libraryId = I32("a library id");
        UseLibrary(t.libraryId, at);
        break;
      }
      default:
        break;
    }
    return t;
  }

  EBinaryType BinaryTypeCode(const char* what) {
    const size_t at = mPos;
    const uint8_t code = U8(what);
    if (code > uint8_t(EBinaryType::PrimitiveArray)) Fail(at, Log::Format("unknown binary type ", int(code), " in ", what));
    return EBinaryType(code);
  }

  /// Reads a bare primitive into `v`.
  void ReadPrimitive(EPrimitiveType type, Value& v) {
    v.kind = Value::EKind::Primitive;
    v.primitive = type;
    if (const size_t size = FixedSize(type)) {
      v.bits = Bits(size, "a primitive value");
    } else if (type == EPrimitiveType::Char) {
      const size_t at = mPos;
      const uint8_t lead = U8("a character");
      // The top bits of the first byte give the length: 0xE2 & 0xF0 is 0xE0, so the character
      // takes 3 bytes. A byte such as 0x80 fits no pattern and fails.
      const size_t size = lead < 0x80             ? 1
                          : (lead & 0xE0) == 0xC0 ? 2
                          : (lead & 0xF0) == 0xE0 ? 3
                          : (lead & 0xF8) == 0xF0 ? 4
                                                  : 0;
      if (size == 0) Fail(at, "a character that is not UTF-8");
      Need(size - 1, "a character");
      mPos = at + size;
    } else {
      (void)LengthPrefixed("a decimal value");
    }
  }

  void SkipPrimitives(EPrimitiveType type, int32_t count, size_t at) {
    // Fixed-size elements are passed in one jump after a single check. The others have to be
    // walked one by one, which ends soon on a false count because each takes at least one byte.
    if (const size_t size = FixedSize(type)) {
      if (uint64_t(count) * size > Left())
        Fail(at, Log::Format("an array of ", count, " ", PrimitiveTypeName(type), " values runs past the end of the file"));
      mPos += size_t(count) * size;
      return;
    }
    Value scratch;
    for (int32_t i = 0; i < count; ++i) ReadPrimitive(type, scratch);
  }

  /// One member value of declared type `type`.
  Value ReadMember(const MemberType& type, int depth) {
    // Only members declared Primitive are stored bare. The others start with a record code, and
    // that code decides how they are read.
    if (type.binaryType == EBinaryType::Primitive) {
      Value v;
      v.offset = uint32_t(mPos);
      ReadPrimitive(type.primitive, v);
      return v;
    }
    return ReadValueRecord(depth, nullptr);
  }

  /// One value stored as a record. In arrays (`nullRun` set) a run of absent elements sets its
  /// count there; elsewhere such a run is an error.
  Value ReadValueRecord(int depth, int64_t* nullRun) {
    for (;;) {
      const size_t at = mPos;
      const auto code = ERecordType(U8("a value record"));
      Value v;
      v.offset = uint32_t(at);
      switch (code) {
        case ERecordType::BinaryLibrary:
          ReadLibrary(at);
          // A library record may stand in front of a value without being one, so the loop goes on
          // to the next record.
          continue;
        case ERecordType::ObjectNull:
          return v;
        case ERecordType::ObjectNullMultiple256:
        case ERecordType::ObjectNullMultiple: {
          // A run stands for several elements, which makes no sense for a single class member;
          // ReadMember therefore passes null.
          if (!nullRun) FailRecordKind(code, at, "outside an array");
          if (code == ERecordType::ObjectNullMultiple256) {
            *nullRun = U8("a run of absent elements");
          } else {
            const int32_t n = I32("a run of absent elements");
            if (n < 0) Fail(at, Log::Format("a run of ", n, " absent elements"));
            *nullRun = n;
          }
          // The value is still Absent here, so the caller must look at the run count before it
          // looks at the value.
          return v;
        }
        case ERecordType::MemberReference:
          v.kind = Value::EKind::Reference;
          // Only the id is known at this point; CheckReferences later fills bits with the object's
          // index.
          v.objectId = I32("a reference");
          return v;
        case ERecordType::MemberPrimitiveTyped:
          ReadPrimitive(PrimitiveCode("a typed primitive"), v);
          return v;
        case ERecordType::ClassWithId:
        case ERecordType::SystemClassWithMembers:
        case ERecordType::ClassWithMembers:
        case ERecordType::SystemClassWithMembersAndTypes:
        case ERecordType::ClassWithMembersAndTypes:
        case ERecordType::BinaryObjectString:
        case ERecordType::BinaryArray:
        case ERecordType::ArraySinglePrimitive:
        case ERecordType::ArraySingleObject:
        case ERecordType::ArraySingleString:
          // An object written in place becomes a reference to its own id, so users of the graph
          // see no difference between it and a MemberReference.
          v.kind = Value::EKind::Reference;
          v.objectId = ReadObjectRecord(code, at, depth + 1);
          return v;
        default:
          FailRecordKind(code, at, "in place of a value");
      }
    }
  }

  /// Reads a string, class or array record whose code was just read; returns its id.
  int32_t ReadObjectRecord(ERecordType code, size_t at, int depth) {
    // Bounds the recursion and with it the stack use: depth 64 is still read, depth 65 fails.
    if (depth > kMaxNesting) Fail(at, Log::Format("records nested more than ", kMaxNesting, " deep"));
    switch (code) {
      case ERecordType::BinaryObjectString: {
        const int32_t id = I32("a string record");
        const std::string_view text = LengthPrefixed("a text");
        mGraph.objects[AddObject(GraphObject::EKind::String, id, at)].text = text;
        return id;
      }
      case ERecordType::BinaryArray:
        return ReadBinaryArray(at, depth);
      case ERecordType::ArraySinglePrimitive:
      case ERecordType::ArraySingleObject:
      case ERecordType::ArraySingleString:
        return ReadSingleArray(code, at, depth);
      default:
        return ReadClass(code, at, depth);
    }
  }

  int32_t ReadClass(ERecordType code, size_t at, int depth) {
    const int32_t id = I32("a class record");
    int32_t layoutIndex = -1;
    // This record kind carries no names or types of its own, just the id of an earlier record
    // whose layout it shares.
    if (code == ERecordType::ClassWithId) {
      const size_t metaAt = mPos;
      const int32_t metadataId = I32("a class record");
      const auto it = mLayoutById.find(metadataId);
      if (it == mLayoutById.end())
        Fail(metaAt, Log::Format("class layout ", metadataId, " is not described by an earlier record"));
      layoutIndex = it->second;
    } else {
      ClassLayout layout;
      layout.offset = at;
      layout.name = LengthPrefixed("a class name");
      // Each name takes at least its one length byte, so a count larger than the bytes left is
      // refused before memory is reserved for it.
      const int32_t count = Count("the member count", 1);
      layout.memberNames.reserve(size_t(count));
      for (int32_t i = 0; i < count; ++i) layout.memberNames.push_back(LengthPrefixed("a member name"));
      layout.hasTypes =
          code == ERecordType::ClassWithMembersAndTypes || code == ERecordType::SystemClassWithMembersAndTypes;
      if (layout.hasTypes) {
        Need(size_t(count), "the member types");
        // All the type codes come first and the extra data of all members follows, so two passes
        // are needed; calling TypeInfo right after each code would misread the next code as data.
        std::vector<EBinaryType> kinds(static_cast<size_t>(count));
        for (auto& k : kinds) k = BinaryTypeCode("the member types");
        layout.memberTypes.reserve(size_t(count));
        for (const EBinaryType k : kinds) layout.memberTypes.push_back(TypeInfo(k));
      }
      if (code == ERecordType::ClassWithMembersAndTypes || code == ERecordType::ClassWithMembers) {
        const size_t libAt = mPos;
        layout.libraryId = I32("a library id");
        UseLibrary(layout.libraryId, libAt);
      }
      layoutIndex = int32_t(mGraph.layouts.size());
      mGraph.layouts.push_back(std::move(layout));
      // Registered before the members are read, so that an object nested in this one can already
      // share the layout.
      mLayoutById.emplace(id, layoutIndex);
    }
    const uint32_t index = AddObject(GraphObject::EKind::Class, id, at);
    mGraph.objects[index].layout = layoutIndex;
    const size_t memberCount = mGraph.layouts[size_t(layoutIndex)].memberNames.size();
    const size_t base = mScratch.size();
    for (size_t i = 0; i < memberCount; ++i) {
      // Fetched again on each turn, and the type is copied, because ReadMember may read a class
      // record that grows the layouts and moves them.
      const ClassLayout& layout = mGraph.layouts[size_t(layoutIndex)];
      // Without type information the default, Object, applies, so the member is read as a record.
      const MemberType type = layout.hasTypes ? layout.memberTypes[i] : MemberType{};
      const Value v = ReadMember(type, depth);
      mScratch.push_back(v);
    }
    CommitValues(index, base);
    return id;
  }

  int32_t ReadBinaryArray(size_t at, int depth) {
    const int32_t id = I32("an array record");
    const size_t kindAt = mPos;
    const uint8_t kind = U8("an array record");
    if (kind > uint8_t(EBinaryArrayType::RectangularOffset)) Fail(kindAt, Log::Format("unknown array kind ", int(kind)));
    const size_t rankAt = mPos;
    const int32_t rank = I32("an array record");
    if (rank < 1 || rank > kMaxArrayRank) Fail(rankAt, Log::Format("array rank ", rank, " is out of range"));
    int64_t total = 1;
    for (int32_t i = 0; i < rank; ++i) {
      const size_t lengthAt = mPos;
      const int32_t length = I32("an array's lengths");
      if (length < 0) Fail(lengthAt, Log::Format("negative array length ", length));
      // Checked after each factor, so both operands stay below 2^31 and the 64-bit product cannot
      // overflow. Lengths 3 and 4 give 12; a length of 0 makes the whole array empty.
      total *= length;
      if (total > std::numeric_limits<int32_t>::max()) Fail(lengthAt, "the array has more than 2^31 elements");
    }
    const auto arrayKind = EBinaryArrayType(kind);
    if (arrayKind == EBinaryArrayType::SingleOffset || arrayKind == EBinaryArrayType::JaggedOffset ||
        arrayKind == EBinaryArrayType::RectangularOffset) {
      // The bounds are not kept but must be read past, since the element type comes after them.
      for (int32_t i = 0; i < rank; ++i) (void)I32("an array's lower bounds");
    }
    const MemberType elementType = TypeInfo(BinaryTypeCode("an array's element type"));
    return ReadElements(id, at, rank, int32_t(total), elementType, depth);
  }

  int32_t ReadSingleArray(ERecordType code, size_t at, int depth) {
    const int32_t id = I32("an array record");
    // Passes 0 bytes per element because a run of absent elements covers many of them in a few
    // bytes, so the length cannot be held against the bytes left.
    const int32_t length = Count("an array length", 0);
    MemberType elementType;
    if (code == ERecordType::ArraySinglePrimitive) {
      elementType.binaryType = EBinaryType::Primitive;
      elementType.primitive = PrimitiveCode("an array's element type");
    } else {
      elementType.binaryType = code == ERecordType::ArraySingleString ? EBinaryType::String : EBinaryType::Object;
    }
    return ReadElements(id, at, 1, length, elementType, depth);
  }

  /// Elements of an array record. Primitive elements are skipped (nothing the game reads is a
  /// primitive array); record elements are kept when present, with their index.
  int32_t ReadElements(int32_t id, size_t at, int32_t rank, int32_t length, const MemberType& elementType, int depth) {
    const uint32_t index = AddObject(GraphObject::EKind::Array, id, at);
    {
      // The reference lives only in this block, before nested records can move the objects.
      GraphObject& o = mGraph.objects[index];
      o.rank = rank;
      o.length = length;
      o.elementType = elementType.binaryType;
      o.elementPrimitive = elementType.primitive;
    }
    if (elementType.binaryType == EBinaryType::Primitive) {
      // Such an array keeps its length but has no values in the graph.
      SkipPrimitives(elementType.primitive, length, at);
      return id;
    }
    const size_t base = mScratch.size();
    // Position of the next element. With length 5, a string, a run of 3 and another string store
    // two values with index 0 and 4; the run only moves next from 1 to 4.
    int64_t next = 0;
    while (next < length) {
      // Stays -1 unless a run was read, which tells a run, even one of 0, from a single element.
      int64_t run = -1;
      Value v = ReadValueRecord(depth, &run);
      if (run >= 0) {
        if (run > length - next)
          Fail(v.offset,
               Log::Format("a run of ", run, " absent elements passes the end of the array (", length - next, " left)"));
        next += run;
        continue;
      }
      if (v.kind != Value::EKind::Absent) {
        v.index = int32_t(next);
        mScratch.push_back(v);
      }
      ++next;
    }
    CommitValues(index, base);
    return id;
  }

  /// Builds the lookup by id; an id used twice is an error at its later use.
  void IndexObjects() {
    const auto& objects = mGraph.objects;
    if (objects.empty()) return;
    // Held in 64 bits because the distance between two 32-bit ids can exceed the 32-bit range.
    int64_t lo = objects[0].id, hi = objects[0].id;
    for (const GraphObject& o : objects) {
      lo = std::min<int64_t>(lo, o.id);
      hi = std::max<int64_t>(hi, o.id);
    }
    // The table is used only while its size stays in proportion to the object count. Ten objects
    // allow a spread below 104, so ids 1 to 10 fit; two objects with ids 1 and 1000 exceed their
    // limit of 72 and go to the sorted list.
    if (hi - lo < int64_t(objects.size()) * 4 + 64) {
      mGraph.denseMin = lo;
      mGraph.dense.assign(size_t(hi - lo + 1), UINT32_MAX);
      for (uint32_t i = 0; i < objects.size(); ++i) {
        uint32_t& slot = mGraph.dense[size_t(objects[i].id - lo)];
        // Objects stand in reading order, so the second one to claim a slot is the later one in
        // the file.
        if (slot != UINT32_MAX) Fail(objects[i].offset, Log::Format("object id ", objects[i].id, " is used twice"));
        slot = i;
      }
      return;
    }
    auto& index = mGraph.sorted;
    index.reserve(objects.size());
    for (uint32_t i = 0; i < objects.size(); ++i) index.emplace_back(objects[i].id, i);
    // Pairs order by id first, which brings equal ids next to each other for the check below.
    std::sort(index.begin(), index.end());
    for (size_t i = 1; i < index.size(); ++i)
      if (index[i].first == index[i - 1].first) {
        // Report the later of the two uses.
        const size_t at = std::max(objects[index[i].second].offset, objects[index[i - 1].second].offset);
        Fail(at, Log::Format("object id ", index[i].first, " is used twice"));
      }
  }

  /// Points every reference at its object; a reference to no object is an error.
  void CheckReferences() {
    for (Value& v : mGraph.values) {
      if (v.kind != Value::EKind::Reference) continue;
      const GraphObject* target = mGraph.Find(v.objectId);
      if (!target) Fail(v.offset, Log::Format("reference to object ", v.objectId, ", which the file does not hold"));
      // The objects no longer grow, so the index stays right and NrbfGraph::Target needs no lookup
      // by id.
      v.bits = uint64_t(target - mGraph.objects.data());
    }
    for (const LibraryUse& use : mLibraryUses)
      if (!mLibraries.count(use.id)) Fail(use.offset, Log::Format("library ", use.id, " has no library record"));
  }

  struct LibraryUse {
    int32_t id;
    size_t offset;
  };

  std::span<const uint8_t> mBytes;
  NrbfGraph& mGraph;
  size_t mPos = 0;
  std::vector<Value> mScratch;                       ///< values of the records being read
  std::unordered_map<int32_t, int32_t> mLayoutById;  ///< describing record id -> layout index
  std::unordered_map<int32_t, size_t> mLibraries;    ///< library id -> offset
  std::vector<LibraryUse> mLibraryUses;
};

}  // namespace

const GraphObject* NrbfGraph::Find(int32_t id) const {
  if (!dense.empty()) {
    // Computed in 64 bits so that an id far from denseMin cannot overflow; ids outside the table
    // and unused slots both give null.
    const int64_t slot = int64_t(id) - denseMin;
    if (slot < 0 || slot >= int64_t(dense.size()) || dense[size_t(slot)] == UINT32_MAX) return nullptr;
    return &objects[dense[size_t(slot)]];
  }
  // Index 0 is the smallest possible second part, so the search stops at the first pair with this
  // id, or at the next larger id if there is none.
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), std::pair<int32_t, uint32_t>(id, 0));
  return it == sorted.end() || it->first != id ? nullptr : &objects[it->second];
}

Result<NrbfGraph> ParseNrbf(std::span<const uint8_t> bytes) {
  NrbfGraph graph;
  try {
    // Only ParseFailure is caught; other exceptions, such as a failed allocation, pass on to the
    // caller.
    Parser(bytes, graph).Run();
  } catch (const ParseFailure& failure) {
    return Error{failure.message};
  }
  return graph;
}

}  // namespace hf::nrbf
