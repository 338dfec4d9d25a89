#pragma once
// Shorthands for the member tables of the event classes (source files of
// the event families only).  Between EGL_EVENT_TABLE and EGL_EVENT_TABLE_END
// the entries follow the base-class entry in stored order; every entry
// names the member as it is stored.

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Events/EventClass.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

// Opens the member-table definition of Class over its base.
#define EGL_EVENT_TABLE(Class, Base)                                                                   \
    Tw::CMemberTable& Class::MemberTable() {                                                           \
        using TClass = Class;                                                                          \
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {                              \
            Tw::InitMemberDescBaseClass<TClass, Base>(b.Next(), nullptr, Tw::SerializationFlagOptional);
#define EGL_EVENT_TABLE_END \
        });                 \
        return table;       \
    }

// Serialize of a class whose table says everything.
#define EGL_EVENT_SERIALIZE(Class)                                \
    void Class::Serialize(Tw::ISerializer* serializer, uint32_t) { \
        EGL::SerializeEventMembers(serializer, MemberTable(), this); \
    }

#define EGL_EVENT_I32(member, name, flags) \
    Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(TClass, member), name, flags)
#define EGL_EVENT_U32(member, name, flags) \
    Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(TClass, member), name, flags)
#define EGL_EVENT_F32(member, name, flags) \
    Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(TClass, member), name, flags)
#define EGL_EVENT_BOOL(member, name, flags) \
    Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(TClass, member), name, flags)
#define EGL_EVENT_STR(member, name, flags) \
    Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(TClass, member), name, flags)
#define EGL_EVENT_ID(member, key, name, flags) \
    Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(TClass, member), key, name, flags)
#define EGL_EVENT_POS(member, name, flags) \
    Tw::InitMemberDescMemberObject<EGL::C2DVector>(b.Next(), TW_MEMBER_OFFSET(TClass, member), name, flags)
#define EGL_EVENT_GOODS(member, name, flags) \
    Tw::InitMemberDescMemberObject<EGL::CGoodAmount>(b.Next(), TW_MEMBER_OFFSET(TClass, member), name, flags)
