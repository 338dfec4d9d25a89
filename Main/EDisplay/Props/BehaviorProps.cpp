/*
 * Serializes the members common to all display behavior props and supplies the error for display
 * objects that must not be saved. Derived props include this base through their own member tables.
 */
#include "EDisplay/Props/BehaviorProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"

namespace ED {

namespace {

// BehaviorIndex and Priority are absent because the loader sets them; they are neither read nor
// written here.
Tw::CMemberTable& BehaviorPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindClassID, "Class", TW_MEMBER_OFFSET(CBehaviorProps, Class), 4,
                                 Tw::SerializationFlagOptional, 0, nullptr);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CBehaviorProps, Debug), "Debug",
                               Tw::SerializationFlagOptional);
    });
    return table;
}

}  // namespace

// The ID is printed as a signed number, so one with the top bit set appears negative: 0x9B1EEC04
// shows as -1692472316.
void RaiseNotSerializable(uint32_t classId) {
    Tw::ThrowFormattedError("The class with ID (%d) is not serializable!", static_cast<int32_t>(classId));
}

void CBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    BehaviorPropsTable().Serialize(serializer, this);
}

TW_REGISTER_CLASS(ED::CBehaviorProps, CBehaviorProps::kClassId);

}  // namespace ED
