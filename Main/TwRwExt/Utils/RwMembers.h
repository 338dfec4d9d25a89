#pragma once
// The kit's two value types as they appear in the display's configuration
// files: TwRw::CRwRGBA (members "R", "G", "B", "A") and TwRw::CRwV3d, whose
// first component is stored as "Y" and second as "X" (then "Z"), the naming
// the files use.  Header-only, so the display's props can use them without
// linking the render extension.

#include <cstdint>

#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace TwRw {

struct CRwRGBA {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    uint8_t A = 0;

    void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
            Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindUInt8, "R", TW_MEMBER_OFFSET(CRwRGBA, R), 1, 0, 0, nullptr);
            Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindUInt8, "G", TW_MEMBER_OFFSET(CRwRGBA, G), 1, 0, 0, nullptr);
            Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindUInt8, "B", TW_MEMBER_OFFSET(CRwRGBA, B), 1, 0, 0, nullptr);
            Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindUInt8, "A", TW_MEMBER_OFFSET(CRwRGBA, A), 1, 0, 0, nullptr);
        });
        table.Serialize(serializer, this);
    }
};

struct CRwV3d {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
            Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindFloat, "Y", TW_MEMBER_OFFSET(CRwV3d, x), 1, 0, 0, nullptr);
            Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindFloat, "X", TW_MEMBER_OFFSET(CRwV3d, y), 1, 0, 0, nullptr);
            Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindFloat, "Z", TW_MEMBER_OFFSET(CRwV3d, z), 1, 0, 0, nullptr);
        });
        table.Serialize(serializer, this);
    }
};

}  // namespace TwRw
