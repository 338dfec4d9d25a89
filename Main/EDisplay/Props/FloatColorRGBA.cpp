/*
 * Reads and writes a colour as four optional floats. The struct's own Serialize and the exported
 * table pointer go through the same static table, so both routes agree on names and offsets.
 */
#include "EDisplay/Props/FloatColorRGBA.h"

#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

Tw::CMemberTable& FloatColorTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFloatColorRGBA, Red), "Red", Tw::SerializationFlagOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFloatColorRGBA, Green), "Green",
                                Tw::SerializationFlagOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFloatColorRGBA, Blue), "Blue", Tw::SerializationFlagOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFloatColorRGBA, Alpha), "Alpha",
                                Tw::SerializationFlagOptional);
    });
    return table;
}

}  // namespace

void CFloatColorRGBA::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    FloatColorTable().Serialize(serializer, this);
}

// May be called before any Serialize: the function-local static is constructed by whichever of the
// two callers comes first.
Tw::SMemberDescriptor* GetFloatColorMemberTable() { return FloatColorTable().GetTable(); }

}  // namespace ED
