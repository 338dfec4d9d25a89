#pragma once
// Tw::CBinarySerializationWriter: the "bin1" form.  Values are raw
// little-endian bytes; structure is tagged chunks (tag, size, payload):
// "Bloc" blocks, "Coll" collections ending in "coll", "CID_" class-factory
// blocks and "Str_" strings.  With member descriptions every member loop
// starts with its table index and a footer at the end records the tables.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Streams/MemoryStream.h"

namespace Tw {


constexpr uint32_t kBinaryFooterMagic = 0x05CA7E85;
constexpr uint32_t kBinaryMaxChunkDepth = 128;

class CBinarySerializationWriter : public ISerializationWriter {
public:
    // The stream holds the 12-byte header already.
    CBinarySerializationWriter(IStream* stream, bool writeMemberDescriptions);
    ~CBinarySerializationWriter() override;

    TW_SERIALIZER_OPERATIONS_OVERRIDE
    void SerializeMembers(void* object, SMemberDescriptor* table, int32_t tableIndex) override;
    int32_t RegisterMemberTable(SMemberDescriptor* table) override;

    void CloseBlockOnState(IStream& stream, CState* state) override;
    void CloseCollectionOnState(IStream& stream, CState* state) override;
    CState* SaveState() override;
    void FreeState(CState* state) override;

    virtual void BeginChunk(const char* tag);
    virtual void EndChunk();

    // Writes the member-description footer once (when descriptions are on).
    void Finish() override;

protected:
    // Lean bodies drop block and class-factory chunk headers; the footer is
    // always in the full form.
    bool IsLeanNow() const { return m_LeanBody && !m_WritingFooter; }
    [[gnu::always_inline]] void WriteRaw(const void* data, uint32_t size) {
        if (m_Memory != nullptr && size != 0 && m_Memory->HasRoomFor(size)) {
            m_Memory->WriteInPlace(data, size);
        } else if (size != 0) {
            m_Stream->Write(data, size);
        }
    }
    // A value of one to eight bytes (copied with a size known here).
    [[gnu::always_inline]] void WriteValue(const void* data, uint32_t size) {
        switch (size) {
            case 1: WriteRaw(data, 1); break;
            case 2: WriteRaw(data, 2); break;
            case 4: WriteRaw(data, 4); break;
            case 8: WriteRaw(data, 8); break;
            default: WriteRaw(data, size); break;
        }
    }
    void WriteUInt32(uint32_t value) { WriteRaw(&value, 4); }
    void WriteString(const char* text, uint32_t length);
    void WriteFooter();
    uint32_t Position() const;
    void PatchSize(uint32_t start);

    IStream* m_Stream;
    CMemoryStream* m_Memory;  // the stream when it is a plain memory stream: written without virtual calls
    bool m_LeanBody = false;
    bool m_WritingFooter = false;
    bool m_FooterWritten = false;
    uint32_t m_OpenChunks = 0;
    uint32_t m_ChunkStarts[kBinaryMaxChunkDepth] = {};
    bool m_WriteDescriptions;
    uint32_t m_FooterSlot = 0;
    // The tables in footer order, and each one's index there.
    std::vector<SMemberDescriptor*> m_Tables;
    std::unordered_map<const SMemberDescriptor*, int32_t> m_TableIndexes;
    const SMemberDescriptor* m_LastTable = nullptr;
    int32_t m_LastTableIndex = 0;
    int m_UncaughtAtStart;
};

// Writes the whole output gzip-compressed to the target when it finishes.
class CBinarySerializationWriterGZip final : public CBinarySerializationWriter {
public:
    // buffer holds the 12-byte header already.
    CBinarySerializationWriterGZip(IStream* target, std::unique_ptr<CMemoryStream> buffer,
                                   bool writeMemberDescriptions);
    ~CBinarySerializationWriterGZip() override;

    void Finish() override;

private:
    std::unique_ptr<CMemoryStream> m_Buffer;
    IStream* m_Target;
    bool m_Compressed = false;
};

}  // namespace Tw
