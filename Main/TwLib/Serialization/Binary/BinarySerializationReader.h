#pragma once
// Tw::CBinarySerializationReader: reads the "bin1" form.  The reader with
// mapping reads the member-description footer first and maps members stored
// under an older layout onto the current tables by name; it also translates
// stored IDs through the ID managers' load-time remap tables.
//
// Every size and count read from the stream is checked against the bytes
// that remain before anything is allocated or skipped.

#include <cstdint>
#include <vector>

#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Streams/MemoryStream.h"

namespace Tw {

class CMemoryStream;

class CBinarySerializationReader : public ISerializationReader {
public:
    // The stream is positioned after the 12-byte header.
    CBinarySerializationReader(CMemoryStream* stream, bool ownsStream);
    ~CBinarySerializationReader() override;

    TW_SERIALIZER_OPERATIONS_OVERRIDE
    void SerializeMembers(void* object, SMemberDescriptor* table, int32_t tableIndex) override;
    bool NeedsMemberMapping() override { return !m_StoredTables.empty(); }
    uint64_t GetInputBytesLeft() const override { return Remaining(); }

    // Reads a chunk header, checks its tag and answers the payload size (the
    // lean body has no block headers: 0 without reading).
    virtual uint32_t ReadChunkHeader(const char* tag);

    CMemoryStream* GetStream() const { return m_Stream; }

    // One entry of a stored member table (from the footer).
    struct SStoredEntry {
        CStr name;
        bool hasName = false;
        int32_t kind = 0;
        uint32_t offset = 0;
        uint32_t size = 0;
        uint32_t flags = 0;
        uint32_t idManagerKey = 0;
        uint32_t match = 0;  // position of the matching current entry (from 1)
    };
    using SStoredTable = std::vector<SStoredEntry>;
    const std::vector<SStoredTable>& GetStoredTables() const { return m_StoredTables; }

protected:
    [[noreturn]] void Fail(const char* format) const;
    uint32_t Remaining() const;
    [[gnu::always_inline]] void ReadRaw(void* data, uint32_t size) {
        if (size != 0) m_Stream->ReadDirect(data, size, 0);
    }
    // A value of one to eight bytes (copied with a size known here).
    [[gnu::always_inline]] void ReadValue(void* data, uint32_t size) {
        switch (size) {
            case 1: ReadRaw(data, 1); break;
            case 2: ReadRaw(data, 2); break;
            case 4: ReadRaw(data, 4); break;
            case 8: ReadRaw(data, 8); break;
            default: ReadRaw(data, size); break;
        }
    }
    uint32_t ReadUInt32() {
        uint32_t value = 0;
        ReadRaw(&value, 4);
        return value;
    }
    void Skip(uint32_t size);
    // A "Str_" chunk (always with its header).
    void ReadString(CStr& value);
    uint32_t ReadFullChunkHeader(const char* tag);
    // The table's members one after another as the file holds them.
    void ReadMembersInOrder(void* object, SMemberDescriptor* table);
    void ReadMemberPlain(void* object, SMemberDescriptor* entry);
    // Reads the footer when there is one (reader with mapping).
    void ReadFooter();
    void MatchTables(SMemberDescriptor* table, SStoredTable& stored);
    void SkipStoredMember(const SStoredEntry& stored);

    CMemoryStream* m_Stream;
    bool m_OwnsStream;
    bool m_Lean = false;
    bool m_ReadingFooter = false;
    bool m_Mapping = false;
    std::vector<SStoredTable> m_StoredTables;
    // Per stored table: the current table it was matched against.
    std::vector<SMemberDescriptor*> m_MatchedTables;
    std::vector<bool> m_MatchNeedsMapping;
};

class CBinarySerializationReaderWithMapping : public CBinarySerializationReader {
public:
    CBinarySerializationReaderWithMapping(CMemoryStream* stream, bool ownsStream);
};

}  // namespace Tw
