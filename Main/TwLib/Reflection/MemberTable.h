#pragma once
// Member tables: the reflection record of a serializable class.  A table is a
// header entry (kind 1), one entry per serialized member in serialization
// order, and an end entry (kind 0).  Every serializer walks it in its
// SerializeMembers operation.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "TwLib/Serialization/SerializationFlags.h"

namespace Tw {

class ISerializer;
class CIDManager;

enum EMemberKind : int32_t {
    MemberKindEnd = 0,
    MemberKindHeader = 1,
    MemberKindBool = 2,
    MemberKindFloat = 3,
    MemberKindDouble = 4,
    MemberKindInt8 = 5,
    MemberKindInt16 = 6,
    MemberKindInt32 = 7,
    MemberKindInt64 = 8,
    MemberKindUInt8 = 9,
    MemberKindUInt16 = 10,
    MemberKindUInt32 = 11,
    MemberKindUInt64 = 12,
    MemberKindChar = 13,
    MemberKindID = 14,
    MemberKindStr = 15,
    MemberKindWStr = 16,
    MemberKindClassID = 17,
    MemberKindBaseClass = 18,
    MemberKindMemberObject = 19,
};

// The size recorded for a Tw::CStr member (the files' layout, whatever the
// string's size in memory is).
constexpr uint32_t kStrMemberSize = 16;

// Serializes a base-class part or a member object (kinds 18 and 19).
class ISerializationSerialize {
public:
    virtual ~ISerializationSerialize() = default;
    virtual void Serialize(ISerializer* serializer, void* pointer, const char* name, uint32_t flags) = 0;
};

struct SMemberDescriptor {
    const char* name;
    int32_t kind;
    uint32_t offset;
    uint32_t size;
    uint32_t flags;
    uint32_t idManagerKey;
    // ID members: the global index of their ID manager once looked up.
    // Header entry: byte 0 the checked byte, byte 1 the needs-mapping byte.
    uint32_t cache;
    ISerializationSerialize* helper;  // owned; kinds 18 and 19 only
};

// Filling descriptors.
void BeginMemberTable(SMemberDescriptor* entry);
void InitMemberDescriptor(SMemberDescriptor* entry, int32_t kind, const char* name, uint32_t offset, uint32_t size,
                          uint32_t flags, uint32_t idManagerKey, ISerializationSerialize* helper);
void InitIDMemberDescriptor(SMemberDescriptor* entry, uint32_t offset, uint32_t idManagerKey, const char* name,
                            uint32_t flags);
void InitMemberDescBool(SMemberDescriptor* entry, uint32_t offset, const char* name, uint32_t flags);
void InitMemberDescFloat(SMemberDescriptor* entry, uint32_t offset, const char* name, uint32_t flags);
void InitMemberDescInt32(SMemberDescriptor* entry, uint32_t offset, const char* name, uint32_t flags);
void InitMemberDescUInt32(SMemberDescriptor* entry, uint32_t offset, const char* name, uint32_t flags);
void InitStrMemberDescriptor(SMemberDescriptor* entry, uint32_t offset, const char* name, uint32_t flags);
void InitMemberDescTerminator(SMemberDescriptor* entry);
void FreeMemberDescriptorHelper(SMemberDescriptor* entry);

// Header bytes of a table (per serialization epoch).
inline bool IsMemberTableChecked(const SMemberDescriptor* table) { return (table->cache & 0xFFu) != 0; }
inline bool MemberTableNeedsMapping(const SMemberDescriptor* table) { return ((table->cache >> 8) & 0xFFu) != 0; }
void SetMemberTableChecked(SMemberDescriptor* table, bool checked);
void SetMemberTableNeedsMapping(SMemberDescriptor* table, bool needsMapping);

// Number of member entries (header and end not counted).
uint32_t CountMemberEntries(const SMemberDescriptor* table);

// The ID manager of an ID member, looked up by key on first use and cached by
// its global index; null when no manager is registered under the key.
CIDManager* GetMemberIDManager(SMemberDescriptor* entry);

// The process-wide serialization epoch.  Binary writers with member
// descriptions and mapping readers start a new one.
int32_t GetSerializationEpoch();
int32_t StartSerializationEpoch();

// The registration step every class runs before its member loop.
void RegisterMemberTableStep(ISerializer* serializer, SMemberDescriptor* table, int32_t& epochStamp,
                             int32_t& tableIndex);

// Member objects: a child block named after the member, version 1, holding
// what T's own Serialize writes.
template <class T>
class TSerializationSerializeMemberClass final : public ISerializationSerialize {
public:
    void Serialize(ISerializer* serializer, void* pointer, const char* name, uint32_t flags) override;
};

// Member objects that keep their own version: the block holds T's
// GetSerializationVersion and T reads with the version stored there.
template <class T>
class TSerializationSerializeVersionedMemberClass final : public ISerializationSerialize {
public:
    void Serialize(ISerializer* serializer, void* pointer, const char* name, uint32_t flags) override;
};

// Base-class parts: a block flagged SerializationFlagBaseClass with Base's
// version, holding what Base's own Serialize writes.
template <class Derived, class Base>
class TSerializationSerializeBaseClass final : public ISerializationSerialize {
public:
    void Serialize(ISerializer* serializer, void* pointer, const char* name, uint32_t flags) override;
};

template <class T>
void InitMemberDescMemberObject(SMemberDescriptor* entry, uint32_t offset, const char* name, uint32_t flags) {
    auto* helper = new TSerializationSerializeMemberClass<T>();
    InitMemberDescriptor(entry, MemberKindMemberObject, name, offset, 0, flags, 0, helper);
}

template <class T>
void InitMemberDescVersionedMemberObject(SMemberDescriptor* entry, uint32_t offset, const char* name,
                                        uint32_t flags) {
    auto* helper = new TSerializationSerializeVersionedMemberClass<T>();
    InitMemberDescriptor(entry, MemberKindMemberObject, name, offset, 0, flags, 0, helper);
}

template <class Derived, class Base>
void InitMemberDescBaseClass(SMemberDescriptor* entry, const char* name, uint32_t flags) {
    auto* helper = new TSerializationSerializeBaseClass<Derived, Base>();
    InitMemberDescriptor(entry, MemberKindBaseClass, name, 0, 0, flags, 0, helper);
}

// Owner of one class's static table with its epoch stamp and table index.
// The build function fills the entries between header and end through
// Next(); the helpers are freed in reverse order when the table dies.
class CMemberTable {
public:
    class CBuilder {
    public:
        explicit CBuilder(std::vector<SMemberDescriptor>& entries) : m_Entries(entries) {}
        SMemberDescriptor* Next();

    private:
        std::vector<SMemberDescriptor>& m_Entries;
    };

    template <class F>
    explicit CMemberTable(F build) {
        Begin();
        try {
            CBuilder builder(m_Entries);
            build(builder);
        } catch (...) {
            FreeHelpers();
            throw;
        }
        Finish();
    }
    CMemberTable(const CMemberTable&) = delete;
    CMemberTable& operator=(const CMemberTable&) = delete;
    ~CMemberTable() { FreeHelpers(); }

    SMemberDescriptor* GetTable() { return m_Entries.data(); }
    int32_t GetTableIndex() const { return m_TableIndex; }

    // The registration step, then the serializer's member loop over object.
    void Serialize(ISerializer* serializer, void* object);

private:
    void Begin();
    void Finish();
    void FreeHelpers();

    std::vector<SMemberDescriptor> m_Entries;
    int32_t m_EpochStamp = 0;
    int32_t m_TableIndex = 0;
};

// The serialization of a class that adds no saved members of its own: its
// table holds the base-class entry only, one table per class.
template <class Derived, class Base>
void SerializeBaseClassOnly(ISerializer* serializer, Derived* object) {
    static CMemberTable table(
        [](CMemberTable::CBuilder& b) { InitMemberDescBaseClass<Derived, Base>(b.Next(), nullptr, 0); });
    table.Serialize(serializer, object);
}

}  // namespace Tw

// Offset of a member in a class that may have a table of virtual functions
// (the compilers lay such classes out predictably without virtual bases).
#define TW_MEMBER_OFFSET(Type, member)                                                                        \
    ([]() -> uint32_t {                                                                                       \
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") return      \
            static_cast<uint32_t>(offsetof(Type, member));                                                    \
        _Pragma("GCC diagnostic pop")                                                                         \
    }())

#include "TwLib/Reflection/MemberTableHelpers.inl"
