/*
 * Describes CEvent's single serialized field, named "EventType", in a table created on first use,
 * and registers the class under its id.
 */
#include "TwLib/Events/Event.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace Tw {

CMemberTable& CEvent::MemberTable() {
    static CMemberTable table([](CMemberTable::CBuilder& b) {
        InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEvent, m_EventId), "EventType", 0);
    });
    return table;
}

void CEvent::Serialize(ISerializer* serializer, uint32_t /*version*/) { MemberTable().Serialize(serializer, this); }

TW_REGISTER_CLASS(CEvent, CEvent::kClassId);

}  // namespace Tw
