/*
 * Describes the fields of the queued order classes for serialization and registers each class
 * under its class identifier. Every class has a member table whose first entry is its base class,
 * so the tables form a chain that follows the inheritance. Serialize hands the serializer, that
 * table and the object to SerializeEventMembers, and so holds no field list of its own.
 */
#include "EGameLogic/Events/QueuedEvents.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {
// Shared by every entry below, base class entries included, so a change here affects all five
// classes at once.
constexpr uint32_t kQueuedEventOptional = Tw::SerializationFlagOptional;
}  // namespace

Tw::CMemberTable& CQueuedEvent::MemberTable() {
    // A function-local static: the lambda fills the table on the first call, and later calls
    // return the same object.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CQueuedEvent, Tw::CEvent>(b.Next(), nullptr, kQueuedEventOptional);
        // The value is described as a full int32 because only the position orders reduce it to 0
        // or 1: a flag of 5 stays 5 in a CQueuedEventAttack but becomes 1 in a
        // CQueuedEventPosition.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CQueuedEvent, ProcessingFlag), "ProcessingFlag",
                                kQueuedEventOptional);
    });
    return table;
}
void CQueuedEvent::Serialize(Tw::ISerializer* serializer, uint32_t) {
    SerializeEventMembers(serializer, MemberTable(), this);
}

Tw::CMemberTable& CQueuedEventAttack::MemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CQueuedEventAttack, CQueuedEvent>(b.Next(), nullptr, kQueuedEventOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CQueuedEventAttack, TargetID), "TargetID",
                                kQueuedEventOptional);
        // CQueuedEventMove declares its own field of this name; the two share no storage, so each
        // table needs its own entry.
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CQueuedEventAttack, RemoveFromMetaFormationRequested),
                               "RemoveFromMetaFormationRequested", kQueuedEventOptional);
    });
    return table;
}
void CQueuedEventAttack::Serialize(Tw::ISerializer* serializer, uint32_t) {
    SerializeEventMembers(serializer, MemberTable(), this);
}

Tw::CMemberTable& CQueuedEventPosition::MemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CQueuedEventPosition, CQueuedEvent>(b.Next(), nullptr, kQueuedEventOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CQueuedEventPosition, Position),
                                                  "Position", kQueuedEventOptional);
    });
    return table;
}
void CQueuedEventPosition::Serialize(Tw::ISerializer* serializer, uint32_t) {
    SerializeEventMembers(serializer, MemberTable(), this);
}

Tw::CMemberTable& CQueuedEventMove::MemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // Position and ProcessingFlag come in through this entry, which is why they are not listed
        // again here.
        Tw::InitMemberDescBaseClass<CQueuedEventMove, CQueuedEventPosition>(b.Next(), nullptr, kQueuedEventOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CQueuedEventMove, Orientation), "Orientation",
                                kQueuedEventOptional);
        // Orientation defaults to 0.0 with this flag true, so a zero orientation does not mean
        // that none was given.
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CQueuedEventMove, IsOrientationUsed), "IsOrientationUsed",
                               kQueuedEventOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CQueuedEventMove, RemoveFromMetaFormationRequested),
                               "RemoveFromMetaFormationRequested", kQueuedEventOptional);
    });
    return table;
}
void CQueuedEventMove::Serialize(Tw::ISerializer* serializer, uint32_t) {
    SerializeEventMembers(serializer, MemberTable(), this);
}

Tw::CMemberTable& CQueuedEventEntityID::MemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CQueuedEventEntityID, CQueuedEvent>(b.Next(), nullptr, kQueuedEventOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CQueuedEventEntityID, EntityID), "EntityID",
                                kQueuedEventOptional);
    });
    return table;
}
void CQueuedEventEntityID::Serialize(Tw::ISerializer* serializer, uint32_t) {
    SerializeEventMembers(serializer, MemberTable(), this);
}

// The key is the class identifier, not the event id: the event id is a constructor argument, so
// one class can carry different orders.
TW_REGISTER_CLASS(CQueuedEvent, CQueuedEvent::kClassId);
TW_REGISTER_CLASS(CQueuedEventAttack, CQueuedEventAttack::kClassId);
TW_REGISTER_CLASS(CQueuedEventPosition, CQueuedEventPosition::kClassId);
TW_REGISTER_CLASS(CQueuedEventMove, CQueuedEventMove::kClassId);
TW_REGISTER_CLASS(CQueuedEventEntityID, CQueuedEventEntityID::kClassId);

}  // namespace EGL
