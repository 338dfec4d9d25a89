/*
 * Builds the descriptor tables that serializers walk and prepares a table once per serialization
 * epoch. CMemberTable adds the header, lets a build function fill entries through CBuilder::Next,
 * then adds the end entry. Its Serialize first runs RegisterMemberTableStep, which registers the
 * table for writing or sets its header bytes for reading, and then hands object and table to the
 * serializer. The epoch counter is shared by all tables, so starting a new epoch makes a table go
 * through the step again at its next use.
 */
#include "TwLib/Reflection/MemberTable.h"

#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace Tw {
namespace {

// Starts at 0 like a CMemberTable's stamp, so the registration step does nothing for a new table
// until StartSerializationEpoch has run.
int32_t g_SerializationEpoch = 0;

}  // namespace

void BeginMemberTable(SMemberDescriptor* entry) {
    *entry = SMemberDescriptor{nullptr, MemberKindHeader, 0, 0, 0, 0, 0, nullptr};
}

void InitMemberDescriptor(SMemberDescriptor* entry, int32_t kind, const char* name, uint32_t offset, uint32_t size,
                          uint32_t flags, uint32_t idManagerKey, ISerializationSerialize* helper) {
    *entry = SMemberDescriptor{name, kind, offset, size, flags, idManagerKey, 0, helper};
}

void InitIDMemberDescriptor(SMemberDescriptor* entry, uint32_t offset, uint32_t idManagerKey, const char* name,
                            uint32_t flags) {
    InitMemberDescriptor(entry, MemberKindID, name, offset, 4, flags, idManagerKey, nullptr);
}

void InitMemberDescBool(SMemberDescriptor* entry, uint32_t offset, const char* name, uint32_t flags) {
    InitMemberDescriptor(entry, MemberKindBool, name, offset, 1, flags, 0, nullptr);
}

void InitMemberDescFloat(SMemberDescriptor* entry, uint32_t offset, const char* name, uint32_t flags) {
    InitMemberDescriptor(entry, MemberKindFloat, name, offset, 4, flags, 0, nullptr);
}

void InitMemberDescInt32(SMemberDescriptor* entry, uint32_t offset, const char* name, uint32_t flags) {
    InitMemberDescriptor(entry, MemberKindInt32, name, offset, 4, flags, 0, nullptr);
}

void InitMemberDescUInt32(SMemberDescriptor* entry, uint32_t offset, const char* name, uint32_t flags) {
    InitMemberDescriptor(entry, MemberKindUInt32, name, offset, 4, flags, 0, nullptr);
}

void InitStrMemberDescriptor(SMemberDescriptor* entry, uint32_t offset, const char* name, uint32_t flags) {
    InitMemberDescriptor(entry, MemberKindStr, name, offset, kStrMemberSize, flags, 0, nullptr);
}

void InitMemberDescTerminator(SMemberDescriptor* entry) {
    *entry = SMemberDescriptor{nullptr, MemberKindEnd, 0, 0, 0, 0, 0, nullptr};
}

void FreeMemberDescriptorHelper(SMemberDescriptor* entry) {
    delete entry->helper;
    // Cleared so that a second call on the same entry deletes nothing.
    entry->helper = nullptr;
}

void SetMemberTableChecked(SMemberDescriptor* table, bool checked) {
    // Replaces byte 0 only: 0x100 with checked set becomes 0x101, keeping the needs-mapping byte.
    table->cache = (table->cache & ~0xFFu) | (checked ? 1u : 0u);
}

void SetMemberTableNeedsMapping(SMemberDescriptor* table, bool needsMapping) {
    table->cache = (table->cache & ~0xFF00u) | (needsMapping ? 0x100u : 0u);
}

uint32_t CountMemberEntries(const SMemberDescriptor* table) {
    uint32_t n = 0;
    if (table == nullptr) return 0;
    // Starts past the header and relies on the end entry to stop.
    for (const SMemberDescriptor* e = table + 1; e->kind != MemberKindEnd; ++e) ++n;
    return n;
}

CIDManager* GetMemberIDManager(SMemberDescriptor* entry) {
    // Index 0 means not found, so a failed lookup is not remembered and is tried again on the next
    // call.
    if (entry->cache == 0) entry->cache = FindIDManagerIndex(entry->idManagerKey);
    if (entry->cache == 0) return nullptr;
    return GetIDManagerByIndex(entry->cache);
}

int32_t GetSerializationEpoch() { return g_SerializationEpoch; }

int32_t StartSerializationEpoch() { return ++g_SerializationEpoch; }

void RegisterMemberTableStep(ISerializer* serializer, SMemberDescriptor* table, int32_t& epochStamp,
                             int32_t& tableIndex) {
    if (epochStamp == g_SerializationEpoch) return;
    epochStamp = g_SerializationEpoch;
    if (!serializer->IsReading()) {
        tableIndex = serializer->RegisterMemberTable(table);
    } else if (serializer->NeedsMemberMapping()) {
        // Only the checked byte is cleared here; the needs-mapping byte keeps its value.
        SetMemberTableChecked(table, false);
    } else {
        SetMemberTableChecked(table, true);
        SetMemberTableNeedsMapping(table, false);
    }
}

SMemberDescriptor* CMemberTable::CBuilder::Next() {
    // Zeroed, so helper is null and FreeHelpers can pass over an entry the build function did not
    // fill.
    m_Entries.push_back(SMemberDescriptor{});
    // The pointer dies when a later push_back grows the vector, so an entry must be filled before
    // the next one is requested.
    return &m_Entries.back();
}

void CMemberTable::Begin() {
    m_Entries.reserve(8);
    m_Entries.push_back(SMemberDescriptor{});
    BeginMemberTable(&m_Entries.back());
}

void CMemberTable::Finish() {
    m_Entries.push_back(SMemberDescriptor{});
    InitMemberDescTerminator(&m_Entries.back());
    // This may move the entries, so pointers obtained from Next must not be kept past the build.
    m_Entries.shrink_to_fit();
}

void CMemberTable::FreeHelpers() {
    for (auto it = m_Entries.rbegin(); it != m_Entries.rend(); ++it) FreeMemberDescriptorHelper(&*it);
}

void CMemberTable::Serialize(ISerializer* serializer, void* object) {
    RegisterMemberTableStep(serializer, GetTable(), m_EpochStamp, m_TableIndex);
    serializer->SerializeMembers(object, GetTable(), m_TableIndex);
}

}  // namespace Tw
