/*
 * Gives the input events and one integer event their serialized form. Each class has a static
 * member table, created on first use, that names its parent class first and then its own fields.
 * Serialize hands the object to that table and ignores the version, so a field without an entry is
 * not serialized. The registrations tie each class to its class id for the class factory.
 */
#include "TwLib/Events/InputEvents.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace Tw {

// There are no fields of its own to list, but the base-class entry is still needed: it links to
// CEvent, which holds the event id.
CMemberTable& CInputEvent::MemberTable() {
    static CMemberTable table(
        [](CMemberTable::CBuilder& b) { InitMemberDescBaseClass<CInputEvent, CEvent>(b.Next(), nullptr, 0); });
    return table;
}
void CInputEvent::Serialize(ISerializer* serializer, uint32_t) { MemberTable().Serialize(serializer, this); }

CMemberTable& CKeyEvent::MemberTable() {
    static CMemberTable table([](CMemberTable::CBuilder& b) {
        // The template arguments must name the direct parent. The event id is reached in two
        // steps, through CInputEvent and then CEvent.
        InitMemberDescBaseClass<CKeyEvent, CInputEvent>(b.Next(), nullptr, 0);
        InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CKeyEvent, m_KeyData), "KeyData", 0);
    });
    return table;
}
void CKeyEvent::Serialize(ISerializer* serializer, uint32_t) { MemberTable().Serialize(serializer, this); }

CMemberTable& CKeyPressEvent::MemberTable() {
    static CMemberTable table([](CMemberTable::CBuilder& b) {
        InitMemberDescBaseClass<CKeyPressEvent, CInputEvent>(b.Next(), nullptr, 0);
        InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CKeyPressEvent, m_KeyChar), "KeyChar", 0);
        InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CKeyPressEvent, m_KeyModifier), "KeyModifier", 0);
    });
    return table;
}
void CKeyPressEvent::Serialize(ISerializer* serializer, uint32_t) { MemberTable().Serialize(serializer, this); }

CMemberTable& CMouseEvent::MemberTable() {
    static CMemberTable table([](CMemberTable::CBuilder& b) {
        InitMemberDescBaseClass<CMouseEvent, CInputEvent>(b.Next(), nullptr, 0);
        InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CMouseEvent, m_KeyData), "KeyData", 0);
        InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CMouseEvent, m_Clicks), "Clicks", 0);
        InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CMouseEvent, m_X), "X", 0);
        InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CMouseEvent, m_Y), "Y", 0);
        // The serialized name carries the "m_" prefix, unlike its neighbours. It is a plain
        // string, not derived from the field, so changing it changes the serialized form.
        InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CMouseEvent, m_Delta), "m_Delta", 0);
    });
    return table;
}
void CMouseEvent::Serialize(ISerializer* serializer, uint32_t) { MemberTable().Serialize(serializer, this); }

CMemberTable& CFocusEvent::MemberTable() {
    static CMemberTable table([](CMemberTable::CBuilder& b) {
        InitMemberDescBaseClass<CFocusEvent, CInputEvent>(b.Next(), nullptr, 0);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CFocusEvent, m_Focus), "Focus", 0);
    });
    return table;
}
void CFocusEvent::Serialize(ISerializer* serializer, uint32_t) { MemberTable().Serialize(serializer, this); }

TW_REGISTER_CLASS(CInputEvent, CInputEvent::kClassId);
TW_REGISTER_CLASS(CKeyEvent, CKeyEvent::kClassId);
TW_REGISTER_CLASS(CKeyPressEvent, CKeyPressEvent::kClassId);
TW_REGISTER_CLASS(CMouseEvent, CMouseEvent::kClassId);
TW_REGISTER_CLASS(CFocusEvent, CFocusEvent::kClassId);

}  // namespace Tw

namespace ECore {

// Derives from CEvent directly, so the table has no CInputEvent step between the event id and
// "Value".
Tw::CMemberTable& CECoreEventInteger::MemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CECoreEventInteger, Tw::CEvent>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CECoreEventInteger, m_Value), "Value", 0);
    });
    return table;
}
void CECoreEventInteger::Serialize(Tw::ISerializer* serializer, uint32_t) { MemberTable().Serialize(serializer, this); }

TW_REGISTER_CLASS(CECoreEventInteger, CECoreEventInteger::kClassId);

}  // namespace ECore
