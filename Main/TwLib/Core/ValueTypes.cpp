/*
 * Gives the value types their serialized form. Three of them describe their fields by name and
 * offset in a member table, a function-local static built on first use, and Serialize hands it the
 * object whose fields it should visit. The vector has no table and passes its floats straight to
 * the serializer.
 */
#include "TwLib/Core/ValueTypes.h"

#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace Tw {

CMemberTable& CARGB::MemberTable() {
    static CMemberTable table([](CMemberTable::CBuilder& b) {
        // The order of the descriptors is the order in which the colour's fields are written.
        InitMemberDescriptor(b.Next(), MemberKindUInt8, "Blue", TW_MEMBER_OFFSET(CARGB, Blue), 1, 0, 0, nullptr);
        InitMemberDescriptor(b.Next(), MemberKindUInt8, "Green", TW_MEMBER_OFFSET(CARGB, Green), 1, 0, 0, nullptr);
        InitMemberDescriptor(b.Next(), MemberKindUInt8, "Red", TW_MEMBER_OFFSET(CARGB, Red), 1, 0, 0, nullptr);
        InitMemberDescriptor(b.Next(), MemberKindUInt8, "Alpha", TW_MEMBER_OFFSET(CARGB, Alpha), 1, 0, 0, nullptr);
    });
    return table;
}

void CARGB::Serialize(ISerializer* serializer, uint32_t) { MemberTable().Serialize(serializer, this); }

// Reading and writing both run these calls, so their order and names define the stored form.
void CVector3F::Serialize(ISerializer* serializer, uint32_t) {
    serializer->SerializeFloat(X, "X", 0);
    serializer->SerializeFloat(Y, "Y", 0);
    serializer->SerializeFloat(Z, "Z", 0);
}

CMemberTable& CGUID::MemberTable() {
    static CMemberTable table(
        [](CMemberTable::CBuilder& b) { InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CGUID, GUID), "GUID", 0); });
    return table;
}

void CGUID::Serialize(ISerializer* serializer, uint32_t) { MemberTable().Serialize(serializer, this); }

CMemberTable& CUniqueID::MemberTable() {
    static CMemberTable table([](CMemberTable::CBuilder& b) {
        InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CUniqueID, UniqueID), "UniqueID", 0);
    });
    return table;
}

void CUniqueID::Serialize(ISerializer* serializer, uint32_t) { MemberTable().Serialize(serializer, this); }

}  // namespace Tw
