/*
 * Drives a reader through one fixed sequence of calls and drops the results: nothing is returned
 * or compared, so only the reader's own behaviour on the way counts. The root's attributes come
 * first, then the single values, the collection and the class-factory block. Each Begin call is
 * paired with its End call, innermost first.
 */
#pragma once
// A reading schema that touches every operation of a serialization reader,
// everything optional: a "root" block with attributes, one value of each
// kind, a collection of "item" blocks and a class-factory block.  The names
// it asks for are kReadEverythingNames.

#include <cstdint>

#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace TwFuzz {

// Holds each name once, even where two calls share it, such as "id" for the root's attribute and
// for the first SerializeID. A name added or changed in ReadEverything has to be changed here too,
// as nothing ties the two together.
constexpr const char* kReadEverythingNames[] = {"root", "id",  "value", "b", "f",     "d",     "i8",    "i16",
                                                "i32",  "i64", "u8",    "u16", "u32", "u64",   "c",     "s",
                                                "w",    "bytes", "known", "class", "list", "item", "ref", "object"};

inline void ReadEverything(Tw::ISerializer& r, Tw::CIDManager& ids) {
    using namespace Tw;
    const uint32_t optional = SerializationFlagOptional;
    r.BeginOfBlock("root", 1, 1, optional);
    CStr s;
    uint32_t u32 = 0;
    r.SerializeAttributeStr(s, "id", optional);
    r.SerializeAttributeUInt32(u32, "value", optional);
    bool b = false;
    float f = 0;
    double d = 0;
    int8_t i8 = 0;
    int16_t i16 = 0;
    int32_t i32 = 0;
    int64_t i64 = 0;
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint64_t u64 = 0;
    char c = 0;
    CWStr w;
    uint8_t bytes[8];
    r.SerializeBool(b, "b", optional);
    r.SerializeFloat(f, "f", optional);
    r.SerializeDouble(d, "d", optional);
    r.SerializeInt8(i8, "i8", optional);
    r.SerializeInt16(i16, "i16", optional);
    r.SerializeInt32(i32, "i32", optional);
    r.SerializeInt64(i64, "i64", optional);
    r.SerializeUInt8(u8, "u8", optional);
    r.SerializeUInt16(u16, "u16", optional);
    r.SerializeUInt32(u32, "u32", optional);
    r.SerializeUInt64(u64, "u64", optional);
    r.SerializeChar(c, "c", optional);
    r.SerializeStr(s, "s", optional);
    r.SerializeWStr(w, "w", optional);
    r.SerializeBytes(bytes, sizeof bytes, "bytes", optional);
    uint32_t id = 0;
    r.SerializeID(id, &ids, "id", optional);
    r.SerializeID(id, &ids, "known", optional | SerializationFlagIDMustExist);
    r.SerializeClassID(u32, "class", optional);
    // The count comes from the reader and alone bounds the loop; 0 skips the items and goes
    // straight to EndOfCollection.
    const uint32_t count = r.BeginOfCollection("list", 0, optional);
    for (uint32_t i = 0; i < count; ++i) {
        r.BeginOfBlock("item", 1, 1, optional | SerializationFlagUseOwnElement);
        // The variables id and s are reused from above, so each item overwrites the values of the
        // one before.
        r.SerializeAttributeID(id, &ids, "ref", optional);
        r.SerializeText(s);
        r.EndOfBlock();
    }
    r.EndOfCollection();
    uint32_t classId = 0;
    r.BeginOfClassFactoryBlock("object", classId, 1, optional);
    r.EndOfClassFactoryBlock();
    r.EndOfBlock();
}

}  // namespace TwFuzz
