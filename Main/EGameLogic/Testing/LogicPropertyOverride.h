#pragma once
// Tests set a member of the logic properties by its member-table name, as
// Config\Logic.xml would.

#include <cstdint>
#include <cstring>

#include "EGameLogic/Props/LogicProperties.h"
#include "TwLib/Reflection/MemberTable.h"

namespace LogicTest {

// False when the properties have no such member.
inline bool SetLogicPropertyFloat(EGL::CLogicProperties& properties, const char* name, float value) {
    Tw::CMemberTable& table = EGL::CLogicProperties::GetMemberTable();
    Tw::SMemberDescriptor* entries = table.GetTable() + 1;
    const uint32_t count = Tw::CountMemberEntries(table.GetTable());
    for (uint32_t i = 0; i < count; ++i) {
        if (entries[i].name != nullptr && std::strcmp(entries[i].name, name) == 0 &&
            entries[i].kind == Tw::MemberKindFloat) {
            *reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(&properties) + entries[i].offset) = value;
            return true;
        }
    }
    return false;
}

// Any member of the size of T, by its name; false when there is none.
template <class T>
bool SetLogicProperty(EGL::CLogicProperties& properties, const char* name, T value) {
    Tw::CMemberTable& table = EGL::CLogicProperties::GetMemberTable();
    Tw::SMemberDescriptor* entries = table.GetTable() + 1;
    const uint32_t count = Tw::CountMemberEntries(table.GetTable());
    for (uint32_t i = 0; i < count; ++i) {
        if (entries[i].name != nullptr && std::strcmp(entries[i].name, name) == 0 && entries[i].size == sizeof(T)) {
            std::memcpy(reinterpret_cast<uint8_t*>(&properties) + entries[i].offset, &value, sizeof(T));
            return true;
        }
    }
    return false;
}

}  // namespace LogicTest
