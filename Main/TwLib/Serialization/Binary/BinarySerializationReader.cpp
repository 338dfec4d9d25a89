/*
 * Reads the binary form from a memory stream, either with chunk headers around blocks or in the
 * lean form without them. Values carry no names, so they must be requested in exactly the order in
 * which they were written. With mapping on, the constructor first loads the member tables stored
 * in the footer. SerializeMembers then matches each stored table with the current one and reads in
 * plain order if they agree, or else member by member, skipping what no longer fits. Most damaged
 * or unsuitable input ends in an exception that names the stream.
 */
#include "TwLib/Serialization/Binary/BinarySerializationReader.h"

#include <cstring>

#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Binary/BinarySerializationWriter.h"
#include "TwLib/Streams/MemoryStream.h"

namespace Tw {

CBinarySerializationReader::CBinarySerializationReader(CMemoryStream* stream, bool ownsStream)
    : m_Stream(stream), m_OwnsStream(ownsStream) {}

CBinarySerializationReader::~CBinarySerializationReader() {
    // Also runs when the constructor of a derived class throws, for example on a bad footer,
    // because the base part is complete by then. An owned stream is thus deleted on that path too.
    if (m_OwnsStream) delete m_Stream;
}

CBinarySerializationReaderWithMapping::CBinarySerializationReaderWithMapping(CMemoryStream* stream, bool ownsStream)
    : CBinarySerializationReader(stream, ownsStream) {
    m_Mapping = true;
    // Has to come after the base constructor, which sets the stream, and before the first value is
    // read, because it moves the position past the footer's head.
    ReadFooter();
}

// The format must contain exactly one %s, which receives the stream name. Callers go on without a
// return after it and rely on the exception to stop them.
void CBinarySerializationReader::Fail(const char* format) const {
    ThrowFormattedError(format, m_Stream->GetName().c_str());
}

uint32_t CBinarySerializationReader::Remaining() const { return m_Stream->GetSize() - m_Stream->GetPosition(); }



void CBinarySerializationReader::Skip(uint32_t size) {
    // Compares with the bytes left instead of adding to the position, since the sum could wrap. At
    // position 100 a size of 0xFFFFFFF0 would give 84 and look valid.
    if (size > Remaining()) Fail("Invalid chunk size! (Filename %s)");
    m_Stream->SetPosition(m_Stream->GetPosition() + size);
}

// Consumes eight bytes, a four-character tag and the size of what follows, and returns the size. A
// wrong tag usually means that an earlier read took too few or too many bytes.
uint32_t CBinarySerializationReader::ReadFullChunkHeader(const char* tag) {
    char stored[4];
    ReadRaw(stored, 4);
    const uint32_t size = ReadUInt32();
    if (memcmp(stored, tag, 4) != 0) Fail("Invalid chunk ID! (Filename %s)");
    return size;
}

uint32_t CBinarySerializationReader::ReadChunkHeader(const char* tag) {
    // Lean bodies have no such header, so nothing is consumed and 0 stands for "no size known".
    // The footer has full headers even in a lean file, hence the second condition.
    if (m_Lean && !m_ReadingFooter) return 0;
    return ReadFullChunkHeader(tag);
}

void CBinarySerializationReader::ReadString(CStr& value) {
    // Strings keep their header in lean files as well, so this does not go through
    // ReadChunkHeader.
    const uint32_t size = ReadFullChunkHeader("Str_");
    if (size == 0) {
        value.Clear();
        return;
    }
    if (size > Remaining()) Fail("Invalid string size! (Filename %s)");
    const char* text = reinterpret_cast<const char*>(m_Stream->GetData()) + m_Stream->GetPosition();
    // The stored size counts one closing byte that is not part of the text. For "Axe" the size is
    // 4: three characters are assigned and the position moves on by four. An empty string may be
    // stored with size 0 and no bytes at all, which is handled above.
    value.Assign(text, size - 1);
    m_Stream->SetPosition(m_Stream->GetPosition() + size);
}

// ---------------------------------------------------------------------------
// Structure

uint32_t CBinarySerializationReader::BeginOfBlock(const char* /*name*/, uint32_t minVersion, uint32_t version,
                                                 uint32_t /*flags*/) {
    uint32_t stored = 0;
    if (m_Lean && !m_ReadingFooter) {
        stored = ReadUInt32();
    } else {
        // The chunk's header and the version at once.
        uint32_t header[3] = {};
        // Twelve bytes: tag, chunk size and version. The size is not needed for reading; only
        // SkipStoredMember uses it.
        ReadRaw(header, 12);
        if (memcmp(header, "Bloc", 4) != 0) Fail("Invalid chunk ID! (Filename %s)");
        stored = header[2];
    }
    // Accepts versions from minVersion up to version, where a version of 0 means no upper limit.
    // With 1 and 3 a stored 2 passes, while 0 and 4 fail. The stored version is returned so that
    // the caller can read older layouts.
    if (stored < minVersion || (version != 0 && stored > version)) {
        ThrowFormattedError("CBinarySerializationReader::ReadBeginOfBlock(): Unsupported version!");
    }
    return stored;
}

// Blocks have no end mark, so there is nothing to read. The position is not moved to the end of
// the chunk either: the members must have consumed exactly the block's contents, or everything
// after it is read from the wrong place.
void CBinarySerializationReader::EndOfBlock() {}

uint32_t CBinarySerializationReader::BeginOfCollection(const char* /*name*/, uint32_t /*count*/, uint32_t /*flags*/) {
    ReadFullChunkHeader("Coll");
    // The count comes from the stream; the one passed in matters only for writers.
    const uint32_t count = ReadUInt32();
    // Every item takes at least one byte: a larger count is no collection.
    if (count > Remaining()) Fail("Invalid collection size! (Filename %s)");
    return count;
}

void CBinarySerializationReader::EndOfCollection() {
    char signature[4];
    ReadRaw(signature, 4);
    // The end mark is the lower-case form of the opening tag. Checking it catches items that were
    // read with the wrong length.
    if (memcmp(signature, "coll", 4) != 0) Fail("Invalid signature! (Filename %s)");
}

uint32_t CBinarySerializationReader::BeginOfClassFactoryBlock(const char* name, uint32_t& classId, uint32_t version,
                                                             uint32_t flags) {
    // The returned size is not used. The class ID and then a whole block follow, so the start
    // takes 8 + 4 + 12 = 24 bytes in the full form and 4 + 4 = 8 in the lean one.
    ReadChunkHeader("CID_");
    classId = ReadUInt32();
    return BeginOfBlock(name, 1, version, flags);
}

void CBinarySerializationReader::EndOfClassFactoryBlock() {}

// ---------------------------------------------------------------------------
// Values

void CBinarySerializationReader::SerializeAttributeStr(CStr& value, const char*, uint32_t) { ReadString(value); }
void CBinarySerializationReader::SerializeAttributeUInt32(uint32_t& value, const char*, uint32_t) { ReadRaw(&value, 4); }
void CBinarySerializationReader::SerializeAttributeID(uint32_t& id, CIDManager*, const char*, uint32_t) {
    ReadRaw(&id, 4);
}
void CBinarySerializationReader::SerializeWStr(CWStr& value, const char*, uint32_t) {
    // Wide strings are stored as UTF-8 in the same chunk as narrow ones and are converted on
    // assignment.
    CStr utf8;
    ReadString(utf8);
    value = utf8;
}
void CBinarySerializationReader::SerializeStr(CStr& value, const char*, uint32_t) { ReadString(value); }
void CBinarySerializationReader::SerializeUInt64(uint64_t& value, const char*, uint32_t) { ReadRaw(&value, 8); }
void CBinarySerializationReader::SerializeUInt32(uint32_t& value, const char*, uint32_t) { ReadRaw(&value, 4); }
void CBinarySerializationReader::SerializeUInt16(uint16_t& value, const char*, uint32_t) { ReadRaw(&value, 2); }
void CBinarySerializationReader::SerializeUInt8(uint8_t& value, const char*, uint32_t) { ReadRaw(&value, 1); }
void CBinarySerializationReader::SerializeInt64(int64_t& value, const char*, uint32_t) { ReadRaw(&value, 8); }
void CBinarySerializationReader::SerializeInt32(int32_t& value, const char*, uint32_t) { ReadRaw(&value, 4); }
void CBinarySerializationReader::SerializeInt16(int16_t& value, const char*, uint32_t) { ReadRaw(&value, 2); }
void CBinarySerializationReader::SerializeInt8(int8_t& value, const char*, uint32_t) { ReadRaw(&value, 1); }
void CBinarySerializationReader::SerializeDouble(double& value, const char*, uint32_t) { ReadRaw(&value, 8); }
void CBinarySerializationReader::SerializeFloat(float& value, const char*, uint32_t) { ReadRaw(&value, 4); }
void CBinarySerializationReader::SerializeBool(bool& value, const char*, uint32_t) {
    // Goes through a byte because a bool may hold only 0 or 1; any other stored value, such as 2,
    // becomes true.
    uint8_t byte = 0;
    ReadRaw(&byte, 1);
    value = byte != 0;
}
void CBinarySerializationReader::SerializeChar(char& value, const char*, uint32_t) { ReadRaw(&value, 1); }

void CBinarySerializationReader::SerializeID(uint32_t& id, CIDManager* manager, const char*, uint32_t) {
    const uint32_t stored = ReadUInt32();
    // Zero means "no ID" and is valid even without a manager or mapping.
    if (stored == 0) {
        id = 0;
        return;
    }
    if (m_Mapping) {
        // With mapping, the stored number is one the manager has to translate into its current ID;
        // 0 means that it knows no counterpart. Without mapping, the number must already be a
        // valid ID and is taken as it is.
        const uint32_t current = manager != nullptr ? manager->TranslateStoredID(stored) : 0;
        if (current == 0) Fail("Invalid ID! (Filename %s)");
        id = current;
        return;
    }
    if (manager == nullptr || !manager->IsValidID(stored)) Fail("Invalid ID! (Filename %s)");
    id = stored;
}

void CBinarySerializationReader::SerializeIDOrRegister(uint32_t& id, CIDManager*, const char*, uint32_t) { id = 0; }
void CBinarySerializationReader::SerializeClassID(uint32_t& classId, const char*, uint32_t) { ReadRaw(&classId, 4); }
void CBinarySerializationReader::SerializeTextW(CWStr& text) {
    CStr utf8;
    ReadString(utf8);
    text = utf8;
}
void CBinarySerializationReader::SerializeText(CStr& text) { ReadString(text); }
void CBinarySerializationReader::SerializeBytes(void* buffer, uint32_t count, const char*, uint32_t) {
    ReadRaw(buffer, count);
}
void CBinarySerializationReader::SerializeFormatted(void* object, const SValueSerializer* valueSerializer, const char*,
                                                    uint32_t) {
    // Without a binary read function nothing is consumed and the object keeps its value.
    if (valueSerializer != nullptr && valueSerializer->readBinary != nullptr) {
        valueSerializer->readBinary(this, object, *m_Stream);
    }
}

// ---------------------------------------------------------------------------
// Member tables

void CBinarySerializationReader::ReadMemberPlain(void* object, SMemberDescriptor* e) {
    void* p = static_cast<uint8_t*>(object) + e->offset;
    switch (e->kind) {
        case MemberKindID: {
            CIDManager* manager = GetMemberIDManager(e);
            // Checked before anything is read, so a missing manager is an error here even if the
            // stored ID is 0.
            if (manager == nullptr) ThrowFormattedError("ID manager not registered!");
            SerializeID(*static_cast<uint32_t*>(p), manager, e->name, e->flags);
            break;
        }
        case MemberKindStr: ReadString(*static_cast<CStr*>(p)); break;
        case MemberKindWStr: {
            CStr utf8;
            ReadString(utf8);
            *static_cast<CWStr*>(p) = utf8;
            break;
        }
        case MemberKindClassID: ReadRaw(p, 4); break;
        case MemberKindBaseClass:
            // Passes the whole object and not p, and no name, since a base part is not identified
            // by name.
            if (e->helper != nullptr) e->helper->Serialize(this, object, nullptr, 0);
            break;
        case MemberKindMemberObject:
            if (e->helper != nullptr) e->helper->Serialize(this, p, e->name, e->flags);
            break;
        case MemberKindBool: {
            uint8_t byte = 0;
            ReadRaw(&byte, 1);
            *static_cast<bool*>(p) = byte != 0;
            break;
        }
        // The remaining kinds are plain numbers, copied with the size from the descriptor.
        default: ReadValue(p, e->size); break;
    }
}

// Compares a stored table with the current one and notes in each stored entry where its value
// goes. A match is the index into the current table, where index 0 is the header, so 0 can mean
// "none". If A, B, C were stored and the class now has A, C, the matches are 1, 0 and 2.
void CBinarySerializationReader::MatchTables(SMemberDescriptor* table, SStoredTable& stored) {
    std::vector<SMemberDescriptor*> current;
    for (SMemberDescriptor* e = table + 1; e->kind != MemberKindEnd; ++e) current.push_back(e);

    // A null name and an empty one count as the same, because the footer can only store an empty
    // string for both.
    const auto sameName = [](const SMemberDescriptor* e, const SStoredEntry& s) {
        const bool named = e->name != nullptr && e->name[0] != '\0';
        if (named != s.hasName) return false;
        return !named || strcmp(e->name, s.name.c_str()) == 0;
    };
    bool identical = current.size() == stored.size();
    for (size_t i = 0; identical && i < stored.size(); ++i) {
        const SMemberDescriptor* e = current[i];
        const SStoredEntry& s = stored[i];
        // Any difference, even in an offset alone, leads to the slower mapped path. That path may
        // still match every member, as it does after fields were only moved.
        identical = e->kind == s.kind && e->offset == s.offset && e->size == s.size && e->flags == s.flags &&
                    e->idManagerKey == s.idManagerKey && sameName(e, s);
    }
    SetMemberTableChecked(table, true);
    SetMemberTableNeedsMapping(table, !identical);
    if (identical) {
        for (size_t i = 0; i < stored.size(); ++i) stored[i].match = static_cast<uint32_t>(i + 1);
        return;
    }
    // Base parts have no names, so they are paired by order: the first stored one with the first
    // current one, and so on. If two were stored and one is left, the second gets no match.
    uint32_t storedBaseOrdinal = 0;
    for (SStoredEntry& s : stored) {
        s.match = 0;
        s.flags &= ~static_cast<uint32_t>(SerializationFlagUnmatched);
        if (s.kind == MemberKindBaseClass) {
            uint32_t ordinal = 0;
            for (size_t i = 0; i < current.size(); ++i) {
                if (current[i]->kind != MemberKindBaseClass) continue;
                if (ordinal++ == storedBaseOrdinal) {
                    s.match = static_cast<uint32_t>(i + 1);
                    break;
                }
            }
            ++storedBaseOrdinal;
        } else if (s.hasName) {
            for (size_t i = 0; i < current.size(); ++i) {
                if (current[i]->name != nullptr && strcmp(current[i]->name, s.name.c_str()) == 0) {
                    s.match = static_cast<uint32_t>(i + 1);
                    break;
                }
            }
        }
        // A member whose kind or size changed cannot be read from the old
        // bytes: its stored bytes are skipped and it keeps its value.
        if (s.match != 0) {
            const SMemberDescriptor* e = current[s.match - 1];
            // The size alone is not enough: a uint32 that became a float still has 4 bytes, but
            // the stored bits would give a meaningless number.
            if (e->kind != s.kind || e->size != s.size) s.match = 0;
        }
        if (s.match == 0) s.flags |= SerializationFlagUnmatched;
    }
}

// Moves the position past a value that has no place in the current class. It goes by the stored
// kind and size, since the current table may not describe the member at all.
void CBinarySerializationReader::SkipStoredMember(const SStoredEntry& stored) {
    switch (stored.kind) {
        case MemberKindStr:
        case MemberKindWStr: {
            // A string's length stands only in its own header, so it is read in full and then
            // dropped.
            CStr dropped;
            ReadString(dropped);
            break;
        }
        case MemberKindBaseClass:
        case MemberKindMemberObject:
            if (m_Lean) Fail("A removed member object can't be skipped in a lean file! (Filename %s)");
            // The jump starts right behind the 8-byte header, so the chunk size has to cover the
            // version word and all nested data.
            Skip(ReadFullChunkHeader("Bloc"));
            break;
        default: Skip(stored.size); break;
    }
}

void CBinarySerializationReader::ReadMembersInOrder(void* object, SMemberDescriptor* table) {
    // Plain numbers (float to char, the kinds between bool and IDs) are
    // copied here; the rest take the general path.
    for (SMemberDescriptor* e = table + 1; e->kind != MemberKindEnd; ++e) {
        // Relies on the order of the kind values: a new kind placed between bool and ID would be
        // copied as raw bytes. Bool itself is left out because its byte has to be turned into 0 or
        // 1.
        if (e->kind > MemberKindBool && e->kind < MemberKindID) {
            ReadValue(static_cast<uint8_t*>(object) + e->offset, e->size);
        } else {
            ReadMemberPlain(object, e);
        }
    }
}

void CBinarySerializationReader::SerializeMembers(void* object, SMemberDescriptor* table, int32_t /*tableIndex*/) {
    if (table == nullptr) return;
    // Empty if mapping is off or the file has no footer. The data then carries no table index, and
    // the stored layout has to be that of the current table.
    if (m_StoredTables.empty()) {
        ReadMembersInOrder(object, table);
        return;
    }
    // When the footer holds tables, each member list starts with the number of its table, counted
    // in footer order from 0.
    const uint32_t index = ReadUInt32();
    if (index >= m_StoredTables.size()) Fail("Invalid member table index! (Filename %s)");
    SStoredTable& stored = m_StoredTables[index];
    // The match is worked out once per reader and table.
    if (m_MatchedTables[index] != table || !IsMemberTableChecked(table)) {
        MatchTables(table, stored);
        m_MatchedTables[index] = table;
        // Copied per stored table because the table itself remembers only its latest match, which
        // may belong to a different index.
        m_MatchNeedsMapping[index] = MemberTableNeedsMapping(table);
    }
    if (!m_MatchNeedsMapping[index]) {
        ReadMembersInOrder(object, table);
        return;
    }
    // Follows the stored order, as that is how the bytes lie in the stream. Current members that
    // were not stored are never visited and keep their values.
    for (const SStoredEntry& s : stored) {
        if (s.match == 0) {
            SkipStoredMember(s);
        } else {
            ReadMemberPlain(object, table + s.match);
        }
    }
}

// ---------------------------------------------------------------------------
// Footer

void CBinarySerializationReader::ReadFooter() {
    // Comes before the early return, so that match results left in the static tables by an earlier
    // reader are dropped even if this stream has no footer.
    StartSerializationEpoch();
    uint32_t resume = m_Stream->GetPosition();
    if (resume >= m_Stream->GetSize()) return;
    uint32_t head[2] = {};
    // A short read is allowed because a body without a footer may have fewer than 8 bytes left.
    const uint32_t got = m_Stream->Read(head, 8, ReadAllowShort);
    if (got == 8 && head[0] == kBinaryFooterMagic) {
        resume = m_Stream->GetPosition();
        // The descriptions must start behind the 8-byte head and within the stream. With the head
        // at position 12 the body starts at 20, so in a stream of 500 bytes offsets from 20 to 500
        // pass.
        if (head[1] < resume || head[1] > m_Stream->GetSize()) Fail("Invalid member description offset! (Filename %s)");
        m_Stream->SetPosition(head[1]);
        // Makes block headers count as present while the descriptions are read, also for a lean
        // file.
        m_ReadingFooter = true;
        BeginOfBlock("MemberDescRoot", 1, 1, 0);
        const uint32_t tableCount = BeginOfCollection("MemberDescDesc", 0, 0);
        for (uint32_t t = 0; t < tableCount; ++t) {
            SStoredTable table;
            const uint32_t entryCount = BeginOfCollection("MemberDesc", 0, 0);
            for (uint32_t i = 0; i < entryCount; ++i) {
                SStoredEntry entry;
                BeginOfBlock("Entry", 1, 1, 0);
                BeginOfBlock("Name", 1, 1, 0);
                ReadString(entry.name);
                EndOfBlock();
                // An empty name marks an unnamed entry, such as a base part, which MatchTables
                // then pairs by order.
                entry.hasName = !entry.name.IsEmpty();
                entry.kind = static_cast<int32_t>(ReadUInt32());
                entry.offset = ReadUInt32();
                entry.size = ReadUInt32();
                entry.flags = ReadUInt32();
                entry.idManagerKey = ReadUInt32();
                EndOfBlock();
                table.push_back(std::move(entry));
            }
            EndOfCollection();
            m_StoredTables.push_back(std::move(table));
        }
        EndOfCollection();
        EndOfBlock();
        m_ReadingFooter = false;
        // One slot per stored table, under the same index. The null pointer equals no real table,
        // so the first use of each index always runs MatchTables.
        m_MatchedTables.assign(m_StoredTables.size(), nullptr);
        m_MatchNeedsMapping.assign(m_StoredTables.size(), false);
    }
    // Returns to the start of the body. Without the footer mark that is the original position, so
    // the 8 bytes tried above are read again as data.
    m_Stream->SetPosition(resume);
}

}  // namespace Tw
