/*
 * Two templates derive from Tw::CEvent and add one bool, float, int32_t or uint32_t to it.
 * Serialize passes the object to a static member table that belongs to the template instance, so
 * all objects of one class share it. The table lists the base class first and the member second,
 * under the stored name "Value" in both templates. The stored members therefore look alike, and
 * the class identifier tells one class from another.
 */
#pragma once
// Value events: one value carried to an entity (EGL::CEventValue) or asked
// of it (EGL::CEventGetValue, whose receiver writes the result that the
// sender reads once HandleEvent returns).  Each instance is a class of its
// own; the template's second argument is its class identifier.

#include <cstdint>
#include <type_traits>

#include "TwLib/Events/Event.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

// The "Value" entry of a value event's table for the value's type.
template <class T>
void InitValueEventMember(Tw::SMemberDescriptor* entry, uint32_t offset) {
    // The branch is picked at compile time from T, and the others are discarded. A type such as
    // double falls through to the last branch and stops the build there.
    if constexpr (std::is_same_v<T, bool>) {
        Tw::InitMemberDescBool(entry, offset, "Value", 0);
    } else if constexpr (std::is_same_v<T, float>) {
        Tw::InitMemberDescFloat(entry, offset, "Value", 0);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        Tw::InitMemberDescInt32(entry, offset, "Value", 0);
    } else {
        static_assert(std::is_same_v<T, uint32_t>, "value events carry bool, float, int32_t or uint32_t");
        Tw::InitMemberDescUInt32(entry, offset, "Value", 0);
    }
}

template <class T, uint32_t ClassIdValue>
class CEventValue : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = ClassIdValue;
    // Without arguments the event has id 0 and a value of false or zero. An event id alone also
    // converts implicitly, which the explicit constructor of CEventGetValue rules out.
    CEventValue(uint32_t eventId = 0, T value = T()) : Tw::CEvent(eventId), Value(value) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetSerializationVersion() const override { return 1; }
    void Serialize(Tw::ISerializer* serializer, uint32_t) override { MemberTable().Serialize(serializer, this); }
    static Tw::CMemberTable& MemberTable() {
        // The lambda runs once, on the first call. The order of the b.Next() calls is the stored
        // order, so EventType from the base comes before Value.
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
            Tw::InitMemberDescBaseClass<CEventValue, Tw::CEvent>(b.Next(), nullptr, Tw::SerializationFlagOptional);
            InitValueEventMember<T>(b.Next(), TW_MEMBER_OFFSET(CEventValue, Value));
        });
        return table;
    }

    T Value;
};

template <class T, uint32_t ClassIdValue>
class CEventGetValue : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = ClassIdValue;
    explicit CEventGetValue(uint32_t eventId = 0) : Tw::CEvent(eventId) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetSerializationVersion() const override { return 1; }
    void Serialize(Tw::ISerializer* serializer, uint32_t) override { MemberTable().Serialize(serializer, this); }
    static Tw::CMemberTable& MemberTable() {
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
            Tw::InitMemberDescBaseClass<CEventGetValue, Tw::CEvent>(b.Next(), nullptr, Tw::SerializationFlagOptional);
            // The field is called Result in the code but is stored as "Value".
            InitValueEventMember<T>(b.Next(), TW_MEMBER_OFFSET(CEventGetValue, Result));
        });
        return table;
    }

    // Starts as false or zero, which is what the sender reads if no receiver writes it.
    T Result = T();  // written by the receiver
};

using CEventValueBool = CEventValue<bool, 0x29EC0467u>;
using CEventValueFloat = CEventValue<float, 0x4C324467u>;
using CEventValueUnsigned = CEventValue<uint32_t, 0x45A2F0F4u>;
using CEventValueInt = CEventValue<int32_t, 0xFE5B4097u>;
using CEventValueUnsignedB = CEventValue<uint32_t, 0xFD5D7A05u>;

using CEventGetValueBool = CEventGetValue<bool, 0x65DE8317u>;
using CEventGetValueInt = CEventGetValue<int32_t, 0x483040E7u>;
using CEventGetValueFloat = CEventGetValue<float, 0x578EE8F7u>;
using CEventGetValueUnsigned = CEventGetValue<uint32_t, 0x12B81853u>;

}  // namespace EGL
