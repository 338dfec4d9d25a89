/*
 * Serializes the stored part of the behavior props base through a table built on first use. Class
 * is the only member in it; when the data lacks it, the field keeps its value, 0 in a fresh
 * object.
 */
#include "EGameLogic/Props/BehaviorProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

namespace {

Tw::CMemberTable& BehaviorPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindClassID, "Class", TW_MEMBER_OFFSET(CBehaviorProps, Class), 4,
                                 Tw::SerializationFlagOptional, 0, nullptr);
    });
    return table;
}

}  // namespace

void CBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    BehaviorPropsTable().Serialize(serializer, this);
}

TW_REGISTER_CLASS(EGL::CBehaviorProps, CBehaviorProps::kClassId);

}  // namespace EGL
