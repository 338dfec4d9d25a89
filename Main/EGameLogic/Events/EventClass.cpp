/*
 * Runs an event through its member table and, unless the serializer is reading, first looks up its
 * ID numbers in their ID managers. Numbers found while reading are not checked here.
 */
#include "EGameLogic/Events/EventClass.h"

#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

[[noreturn]] void ThrowUnknownEventID(const char* name, uint32_t id) {
    Tw::ThrowFormattedError("You are attempting to serialize an ID which doesn't exist in the ID manager! (%s = %u)",
                            name, id);
}

}  // namespace

void CheckEventIDMembersForWriting(Tw::CMemberTable& table, const void* object) {
    // Entry 0 describes the base class, so the walk starts at 1; it relies on the MemberKindEnd
    // entry to stop.
    for (Tw::SMemberDescriptor* entry = table.GetTable() + 1; entry->kind != Tw::MemberKindEnd; ++entry) {
        if (entry->kind != Tw::MemberKindID) continue;
        const uint32_t id = *reinterpret_cast<const uint32_t*>(static_cast<const char*>(object) + entry->offset);
        if (id == 0) continue;
        // An ID whose manager cannot be found is refused like an unknown number.
        const Tw::CIDManager* manager = Tw::GetMemberIDManager(entry);
        if (manager == nullptr || !manager->IsValidID(id)) ThrowUnknownEventID(entry->name, id);
    }
}

void CheckEventIDForWriting(uint32_t idManagerKey, uint32_t id, const char* name) {
    if (id == 0) return;
    const Tw::CIDManager* manager = Tw::GetIDManagerByKey(idManagerKey);
    if (manager == nullptr || !manager->IsValidID(id)) ThrowUnknownEventID(name, id);
}

void SerializeEventMembers(Tw::ISerializer* serializer, Tw::CMemberTable& table, void* object) {
    // Checking first means a refused event throws before any of its members is written.
    if (!serializer->IsReading()) CheckEventIDMembersForWriting(table, object);
    table.Serialize(serializer, object);
}

}  // namespace EGL
