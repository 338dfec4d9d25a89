/*
 * Turns a stream of serialize calls into tagged chunks and raw value bytes. Opening a block or
 * collection pushes its start position on m_ChunkStarts; closing pops it and goes back to fill in
 * the size, which isn't known until then, so begin and end calls must pair up. SerializeMembers
 * walks a class's descriptor table and copies plain values directly when the target is a plain
 * memory stream. With descriptions on, each table gets an index on first use, and Finish appends
 * the tables as a footer whose position goes into a slot reserved by the constructor. The gzip
 * variant runs the same path into a buffer and compresses that buffer when it finishes.
 */
#include "TwLib/Serialization/Binary/BinarySerializationWriter.h"

#include <cstring>
#include <exception>
#include <typeinfo>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/GzipSerializationWriters.h"
#include "TwLib/Streams/MemoryStream.h"

namespace Tw {
namespace {

// Snapshot of the start positions of the open chunks, innermost last. SaveState fills it and the
// two close-on-state methods pop from it, so the writer's own stack stays as it is.
class CChunkState final : public ISerializationWriter::CState {
public:
    std::vector<uint32_t> starts;
};

// The size leaves out the 8 bytes of tag and size field: a chunk that starts at 12 and ends at 28
// gets 28 - 12 - 8 = 8. The position returns to the end, or the next write would land inside the
// chunk.
void PatchChunkSize(IStream& stream, uint32_t start) {
    const uint32_t end = stream.GetPosition();
    const uint32_t size = end - start - 8;
    stream.SetPosition(start + 4);
    stream.Write(&size, 4);
    stream.SetPosition(end);
}

// The same in a memory stream, in place.
void PatchChunkSize(CMemoryStream& stream, uint32_t start) {
    // No seek is needed here, so the stream position stays put; the size field lies 4 bytes behind
    // the chunk's start.
    const uint32_t size = stream.CMemoryStream::GetPosition() - start - 8;
    memcpy(stream.GetData() + start + 4, &size, 4);
}

// The stream when it is a plain memory stream (not one whose writes do
// more), which the writer then fills without virtual calls.
CMemoryStream* PlainMemoryStream(IStream* stream) {
    // The exact type is compared because a dynamic_cast would also accept derived streams, and
    // filling those in place would bypass their own Write.
    if (stream == nullptr || typeid(*stream) != typeid(CMemoryStream)) return nullptr;
    return static_cast<CMemoryStream*>(stream);
}

}  // namespace

// With descriptions on, this already writes 8 bytes, the footer slot: after a 12-byte header the
// magic lies at 12, the offset at 16 and the body begins at 20. The offset stays 0 until
// WriteFooter fills it in.
CBinarySerializationWriter::CBinarySerializationWriter(IStream* stream, bool writeMemberDescriptions)
    : ISerializationWriter(),
      m_Stream(stream),
      m_Memory(PlainMemoryStream(stream)),
      m_WriteDescriptions(writeMemberDescriptions),
      m_UncaughtAtStart(std::uncaught_exceptions()) {
    if (m_WriteDescriptions) {
        StartSerializationEpoch();
        m_FooterSlot = m_Stream->GetPosition();
        WriteUInt32(kBinaryFooterMagic);
        WriteUInt32(0);
    }
}

// The gzip part of a derived object is already destroyed when this runs, so the callback names
// this class's Finish explicitly.
CBinarySerializationWriter::~CBinarySerializationWriter() {
    FinishOnDeletion("binary serialization writer", m_UncaughtAtStart, [](ISerializationWriter& writer) {
        static_cast<CBinarySerializationWriter&>(writer).CBinarySerializationWriter::Finish();
    }, *this);
}

void CBinarySerializationWriter::Finish() {
    if (m_FooterWritten) return;
    // Set before the footer is written, so a repeated call, including the one from the destructor,
    // can't append a second footer.
    m_FooterWritten = true;
    if (m_WriteDescriptions) WriteFooter();
    m_Tables.clear();
    m_TableIndexes.clear();
    // Cleared along with the maps, since RegisterMemberTable would otherwise still answer from
    // this cached pair.
    m_LastTable = nullptr;
}


uint32_t CBinarySerializationWriter::Position() const {
    return m_Memory != nullptr ? m_Memory->CMemoryStream::GetPosition() : m_Stream->GetPosition();
}

void CBinarySerializationWriter::PatchSize(uint32_t start) {
    if (m_Memory != nullptr) {
        PatchChunkSize(*m_Memory, start);
    } else {
        PatchChunkSize(*m_Stream, start);
    }
}

// The stored size counts the terminator: "a" is stored with size 2 and takes 10 bytes in all. An
// empty string is only the tag and a size of 0, without a terminator.
void CBinarySerializationWriter::WriteString(const char* text, uint32_t length) {
    WriteRaw("Str_", 4);
    if (length == 0) {
        WriteUInt32(0);
        return;
    }
    WriteUInt32(length + 1);
    WriteRaw(text, length);
    const char terminator = '\0';
    WriteRaw(&terminator, 1);
}

// The start is pushed in the lean form too, although no header follows, so that EndChunk still
// finds one entry per open chunk. The depth check comes first because m_ChunkStarts is a fixed
// array.
void CBinarySerializationWriter::BeginChunk(const char* tag) {
    if (m_OpenChunks >= kBinaryMaxChunkDepth) ThrowFormattedError("Too many levels!");
    m_ChunkStarts[m_OpenChunks++] = Position();
    if (IsLeanNow()) return;
    WriteRaw(tag, 4);
    WriteUInt32(0);
}

// An unmatched end is refused before the stack is popped, in the lean form as well; only the size
// patch depends on the form.
void CBinarySerializationWriter::EndChunk() {
    if (m_OpenChunks == 0) ThrowFormattedError("End of block or collection without begin of block or collection!");
    const uint32_t start = m_ChunkStarts[--m_OpenChunks];
    if (IsLeanNow()) return;
    PatchSize(start);
}

// ---------------------------------------------------------------------------
// Structure

uint32_t CBinarySerializationWriter::BeginOfBlock(const char* /*name*/, uint32_t /*minVersion*/, uint32_t version,
                                                 uint32_t /*flags*/) {
    if (m_OpenChunks >= kBinaryMaxChunkDepth) ThrowFormattedError("Too many levels!");
    m_ChunkStarts[m_OpenChunks++] = Position();
    if (IsLeanNow()) {
        WriteUInt32(version);
        return version;
    }
    // The chunk's header (its size patched at its end) and the version at once.
    uint32_t header[3] = {0, 0, version};
    // The tag goes over the first word, so tag, placeholder size and version leave in one 12-byte
    // write.
    memcpy(header, "Bloc", 4);
    WriteRaw(header, 12);
    return version;
}

void CBinarySerializationWriter::EndOfBlock() { EndChunk(); }

uint32_t CBinarySerializationWriter::BeginOfCollection(const char* /*name*/, uint32_t count, uint32_t /*flags*/) {
    // Collections keep their full header in the lean form too.
    if (m_OpenChunks >= kBinaryMaxChunkDepth) ThrowFormattedError("Too many levels!");
    // The start is taken before the tag, and the count belongs to the payload.
    m_ChunkStarts[m_OpenChunks++] = Position();
    WriteRaw("Coll", 4);
    WriteUInt32(0);
    WriteUInt32(count);
    return count;
}

// The closing tag is written before the size is patched and so counts as payload: an empty
// collection has size 8, 4 for the count and 4 for "coll".
void CBinarySerializationWriter::EndOfCollection() {
    if (m_OpenChunks == 0) ThrowFormattedError("End of block or collection without begin of block or collection!");
    WriteRaw("coll", 4);
    const uint32_t start = m_ChunkStarts[--m_OpenChunks];
    if (IsLeanNow()) return;  // the lean form leaves the size 0
    PatchSize(start);
}

// Opens two nested chunks, the outer for the class ID and the inner for the versioned block, and
// so uses up two nesting levels. In the lean form only the class ID and the version remain.
uint32_t CBinarySerializationWriter::BeginOfClassFactoryBlock(const char* /*name*/, uint32_t& classId,
                                                             uint32_t version, uint32_t /*flags*/) {
    BeginChunk("CID_");
    WriteUInt32(classId);
    BeginChunk("Bloc");
    WriteUInt32(version);
    return version;
}

void CBinarySerializationWriter::EndOfClassFactoryBlock() {
    EndChunk();
    EndChunk();
}

// ---------------------------------------------------------------------------
// Values

void CBinarySerializationWriter::SerializeAttributeStr(CStr& value, const char*, uint32_t) {
    WriteString(value.c_str(), value.GetLength());
}
// Neither names nor flags are stored with values, so a reader has to ask for the same types in the
// same order, unless member tables describe them.
void CBinarySerializationWriter::SerializeAttributeUInt32(uint32_t& value, const char*, uint32_t) { WriteRaw(&value, 4); }
void CBinarySerializationWriter::SerializeAttributeID(uint32_t& id, CIDManager*, const char*, uint32_t) {
    WriteRaw(&id, 4);
}
// Wide text is stored as UTF-8 in the same "Str_" chunk as narrow text; the length is that of the
// converted bytes.
void CBinarySerializationWriter::SerializeWStr(CWStr& value, const char*, uint32_t) {
    const CStr utf8 = value.ToUtf8();
    WriteString(utf8.c_str(), utf8.GetLength());
}
void CBinarySerializationWriter::SerializeStr(CStr& value, const char*, uint32_t) {
    WriteString(value.c_str(), value.GetLength());
}
void CBinarySerializationWriter::SerializeUInt64(uint64_t& value, const char*, uint32_t) { WriteRaw(&value, 8); }
void CBinarySerializationWriter::SerializeUInt32(uint32_t& value, const char*, uint32_t) { WriteRaw(&value, 4); }
void CBinarySerializationWriter::SerializeUInt16(uint16_t& value, const char*, uint32_t) { WriteRaw(&value, 2); }
void CBinarySerializationWriter::SerializeUInt8(uint8_t& value, const char*, uint32_t) { WriteRaw(&value, 1); }
void CBinarySerializationWriter::SerializeInt64(int64_t& value, const char*, uint32_t) { WriteRaw(&value, 8); }
void CBinarySerializationWriter::SerializeInt32(int32_t& value, const char*, uint32_t) { WriteRaw(&value, 4); }
void CBinarySerializationWriter::SerializeInt16(int16_t& value, const char*, uint32_t) { WriteRaw(&value, 2); }
void CBinarySerializationWriter::SerializeInt8(int8_t& value, const char*, uint32_t) { WriteRaw(&value, 1); }
void CBinarySerializationWriter::SerializeDouble(double& value, const char*, uint32_t) { WriteRaw(&value, 8); }
void CBinarySerializationWriter::SerializeFloat(float& value, const char*, uint32_t) { WriteRaw(&value, 4); }
void CBinarySerializationWriter::SerializeBool(bool& value, const char*, uint32_t) {
    const uint8_t byte = value ? 1 : 0;
    WriteRaw(&byte, 1);
}
void CBinarySerializationWriter::SerializeChar(char& value, const char*, uint32_t) { WriteRaw(&value, 1); }
void CBinarySerializationWriter::SerializeID(uint32_t& id, CIDManager*, const char*, uint32_t) { WriteRaw(&id, 4); }
void CBinarySerializationWriter::SerializeIDOrRegister(uint32_t&, CIDManager*, const char*, uint32_t) {}
void CBinarySerializationWriter::SerializeClassID(uint32_t& classId, const char*, uint32_t) { WriteRaw(&classId, 4); }
void CBinarySerializationWriter::SerializeTextW(CWStr& text) {
    const CStr utf8 = text.ToUtf8();
    WriteString(utf8.c_str(), utf8.GetLength());
}
void CBinarySerializationWriter::SerializeText(CStr& text) { WriteString(text.c_str(), text.GetLength()); }
// No count is stored, so the reading side must already know it.
void CBinarySerializationWriter::SerializeBytes(void* buffer, uint32_t count, const char*, uint32_t) {
    WriteRaw(buffer, count);
}
void CBinarySerializationWriter::SerializeFormatted(void* object, const SValueSerializer* valueSerializer, const char*,
                                                    uint32_t) {
    if (valueSerializer != nullptr && valueSerializer->writeBinary != nullptr) {
        valueSerializer->writeBinary(this, *m_Stream, object);
    }
}

// Writes the table index when descriptions are on, then the members in table order. Plain values
// go through the cursor and the rest through the ordinary methods, with identical bytes either
// way. A null table writes nothing, not even an index.
void CBinarySerializationWriter::SerializeMembers(void* object, SMemberDescriptor* table, int32_t /*tableIndex*/) {
    if (table == nullptr) return;
    // The index the class kept from its registration step belongs to the
    // serializer that ran the step in this epoch, which may be another one
    // (an XML writer, a second binary writer) while this one is open; the
    // index in this file is this writer's own.
    if (m_WriteDescriptions) {
        const int32_t index = RegisterMemberTable(table);
        WriteRaw(&index, 4);
    }
    auto* base = static_cast<uint8_t*>(object);
    // Values of up to eight bytes go straight into a plain memory stream's
    // buffer through a local cursor, while it has room; the stream's
    // position and size follow before any other member and at the end.
    uint8_t* cursor = nullptr;
    uint8_t* limit = nullptr;
    const auto open = [&] {
        // Without a usable buffer both pointers stay null, so limit - cursor is 0 and the members
        // take the ordinary path.
        if (m_Memory == nullptr || m_Memory->GetData() == nullptr) return;
        cursor = m_Memory->GetData() + m_Memory->CMemoryStream::GetPosition();
        limit = m_Memory->GetData() + m_Memory->GetCapacity();
    };
    const auto close = [&] {
        if (cursor == nullptr) return;
        const auto end = static_cast<uint32_t>(cursor - m_Memory->GetData());
        // The size only grows; when the cursor ends inside bytes already there, the stream keeps
        // its size and just the position moves.
        if (end > m_Memory->CMemoryStream::GetSize()) m_Memory->Resize(end, false);
        m_Memory->CMemoryStream::SetPosition(end);
        cursor = limit = nullptr;
    };
    open();
    // Entry 0 of a table holds no member, so the walk starts at 1 and runs to the end marker.
    for (SMemberDescriptor* e = table + 1; e->kind != MemberKindEnd; ++e) {
        void* p = base + e->offset;
        const int32_t kind = e->kind;
        const bool value = kind != MemberKindStr && kind != MemberKindWStr && kind != MemberKindBaseClass &&
                           kind != MemberKindMemberObject && e->size <= 8;
        // One test for 8 free bytes covers every size that gets here. Near the end of the buffer
        // even a 1-byte value takes the ordinary path, whose write can make the stream grow.
        if (value && limit - cursor >= 8) {
            // A bool is sent to case 0, so it is stored as exactly 0 or 1 instead of having its
            // memory copied.
            switch (kind == MemberKindBool ? 0 : e->size) {
                case 0: *cursor = *static_cast<bool*>(p) ? 1 : 0; ++cursor; break;
                case 1: memcpy(cursor, p, 1); ++cursor; break;
                case 2: memcpy(cursor, p, 2); cursor += 2; break;
                case 4: memcpy(cursor, p, 4); cursor += 4; break;
                case 8: memcpy(cursor, p, 8); cursor += 8; break;
                default: memcpy(cursor, p, e->size); cursor += e->size; break;
            }
            continue;
        }
        // The calls below write at the stream's own position, so the bytes put down through the
        // cursor must be accounted for first.
        close();
        switch (kind) {
            case MemberKindStr: SerializeStr(*static_cast<CStr*>(p), e->name, e->flags); break;
            case MemberKindWStr: SerializeWStr(*static_cast<CWStr*>(p), e->name, e->flags); break;
            case MemberKindBaseClass:
                if (e->helper != nullptr) e->helper->Serialize(this, object, nullptr, 0);
                break;
            case MemberKindMemberObject:
                if (e->helper != nullptr) e->helper->Serialize(this, p, e->name, e->flags);
                break;
            case MemberKindBool: {
                const uint8_t byte = *static_cast<bool*>(p) ? 1 : 0;
                WriteRaw(&byte, 1);
                break;
            }
            default: WriteValue(p, e->size); break;
        }
        // The buffer may have moved while growing, so both pointers are fetched again.
        open();
    }
    close();
}

int32_t CBinarySerializationWriter::RegisterMemberTable(SMemberDescriptor* table) {
    if (!m_WriteDescriptions) return 0;
    // Objects of one class come in runs: the last table answers most asks.
    if (table == m_LastTable) return m_LastTableIndex;
    // emplace leaves an existing entry alone, so a known table keeps its first index. Tables used
    // in the order A, B, B get 0, 1, 1, which is also their order in the footer.
    const auto [found, added] = m_TableIndexes.emplace(table, static_cast<int32_t>(m_Tables.size()));
    if (added) m_Tables.push_back(table);
    m_LastTable = table;
    m_LastTableIndex = found->second;
    return found->second;
}

void CBinarySerializationWriter::WriteFooter() {
    // The footer starts where the body ends. That position goes into the reserved slot, and the
    // stream must then return to it before the footer is written.
    const uint32_t end = m_Stream->GetPosition();
    m_Stream->SetPosition(m_FooterSlot);
    WriteUInt32(kBinaryFooterMagic);
    WriteUInt32(end);
    m_Stream->SetPosition(end);

    // Makes IsLeanNow answer false, so the footer gets full chunk headers even behind a lean body.
    m_WritingFooter = true;
    BeginOfBlock("MemberDescRoot", 1, 1, 0);
    BeginOfCollection("MemberDescDesc", static_cast<uint32_t>(m_Tables.size()), 0);
    for (SMemberDescriptor* table : m_Tables) {
        BeginOfCollection("MemberDesc", CountMemberEntries(table), 0);
        for (SMemberDescriptor* e = table + 1; e->kind != MemberKindEnd; ++e) {
            // The serialize methods take non-const references, hence the local copies; a null name
            // is stored as empty text.
            CStr name(e->name != nullptr ? e->name : "");
            int32_t kind = e->kind;
            auto offset = static_cast<int32_t>(e->offset);
            auto size = static_cast<int32_t>(e->size);
            auto flags = static_cast<int32_t>(e->flags);
            uint32_t key = e->idManagerKey;
            BeginOfBlock("Entry", 1, 1, 0);
            BeginOfBlock("Name", 1, 1, 0);
            SerializeText(name);
            EndOfBlock();
            SerializeInt32(kind, "Type", 0);
            SerializeInt32(offset, "Offset", 0);
            SerializeInt32(size, "Length", 0);
            SerializeInt32(flags, "Flags", 0);
            SerializeUInt32(key, "IDMgrUniqueID", 0);
            EndOfBlock();
        }
        EndOfCollection();
    }
    EndOfCollection();
    EndOfBlock();
    m_WritingFooter = false;
}

// ---------------------------------------------------------------------------
// Saved states

void CBinarySerializationWriter::CloseBlockOnState(IStream& stream, CState* state) {
    // A state of another kind, or one with no chunk left, is ignored. The patch goes to the stream
    // passed in, which need not be the writer's own.
    auto* saved = dynamic_cast<CChunkState*>(state);
    if (saved == nullptr || saved->starts.empty()) return;
    const uint32_t start = saved->starts.back();
    saved->starts.pop_back();
    if (!IsLeanNow()) PatchChunkSize(stream, start);
}

// As in EndOfCollection, the closing tag is written before the patch so that the size includes it.
void CBinarySerializationWriter::CloseCollectionOnState(IStream& stream, CState* state) {
    auto* saved = dynamic_cast<CChunkState*>(state);
    if (saved == nullptr || saved->starts.empty()) return;
    stream.Write("coll", 4);
    const uint32_t start = saved->starts.back();
    saved->starts.pop_back();
    if (!IsLeanNow()) PatchChunkSize(stream, start);
}

// The open starts are copied, so chunks opened or closed later don't change the state. The caller
// owns it and gives it back through FreeState.
ISerializationWriter::CState* CBinarySerializationWriter::SaveState() {
    auto* saved = new CChunkState();
    saved->starts.assign(m_ChunkStarts, m_ChunkStarts + m_OpenChunks);
    return saved;
}

void CBinarySerializationWriter::FreeState(CState* state) { delete state; }

// ---------------------------------------------------------------------------
// Gzip

CBinarySerializationWriterGZip::CBinarySerializationWriterGZip(IStream* target, std::unique_ptr<CMemoryStream> buffer,
                                                               bool writeMemberDescriptions)
    : CBinarySerializationWriter(buffer.get(), writeMemberDescriptions), m_Buffer(std::move(buffer)), m_Target(target) {}

// The buffer that the base class writes to is a member here and is gone by the time the base
// destructor runs. Once Finish has run here, the base's own call returns at m_FooterWritten.
CBinarySerializationWriterGZip::~CBinarySerializationWriterGZip() {
    FinishOnDeletion("gzip binary serialization writer", m_UncaughtAtStart, [](ISerializationWriter& writer) {
        static_cast<CBinarySerializationWriterGZip&>(writer).CBinarySerializationWriterGZip::Finish();
    }, *this);
}

void CBinarySerializationWriterGZip::Finish() {
    CBinarySerializationWriter::Finish();  // the footer first, once
    if (m_Compressed) return;
    // Set before compressing, so a second Finish, or the destructor after an explicit one, doesn't
    // write the output to the target twice.
    m_Compressed = true;
    WriteGzipCompressed(*m_Target, *m_Buffer);
}

}  // namespace Tw
