#pragma once
// Small serializable value types shared across the system.

#include <cstdint>

#include "TwLib/Strings/Str.h"

namespace Tw {

class ISerializer;
class CMemberTable;

// A colour as four bytes in the order blue, green, red, alpha.
struct CARGB {
    uint8_t Blue = 0;
    uint8_t Green = 0;
    uint8_t Red = 0;
    uint8_t Alpha = 0;

    void Serialize(ISerializer* serializer, uint32_t version);
    static CMemberTable& MemberTable();
};

// Three floats, written as three float values.
struct CVector3F {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;

    void Serialize(ISerializer* serializer, uint32_t version);
};

// The text form of a unique identifier.
struct CGUID {
    CStr GUID;

    void Serialize(ISerializer* serializer, uint32_t version);
    static CMemberTable& MemberTable();
};

struct CUniqueID {
    uint32_t UniqueID = 0;

    void Serialize(ISerializer* serializer, uint32_t version);
    static CMemberTable& MemberTable();
};

}  // namespace Tw
