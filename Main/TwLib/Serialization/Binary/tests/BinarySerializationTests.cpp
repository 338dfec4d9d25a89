/*
 * Checks the binary forms from both ends: exact bytes from the writers, and what the readers
 * accept, refuse or map onto a changed layout. Most tests write into a CMemoryStream through
 * Write, rewind it through Read and compare members, raw words or error messages. SOld and SNew
 * stand for two layouts of one class, and SOldFlat for a layout without a member object. The Tools
 * manager is shared by the whole process, so a test that fills its remap table clears it again at
 * the end. Later tests cover several writers open at once and compare in-place filling with
 * ordinary stream writes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/IDManager/IDManagerFiles.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Binary/BinaryLeanSerialization.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using Tw::Testing::MessageOf;

using namespace Tw;

// Copies the stream from its beginning up to its size, whatever the current position is.
std::vector<uint8_t> Bytes(const CMemoryStream& stream) {
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Lays each word out lowest byte first, whatever the host's byte order: 0x11223344 becomes 44 33
// 22 11.
std::vector<uint8_t> Le(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    return out;
}

// Reads four characters as one native word, so on a little-endian host Le puts them back in their
// written order.
uint32_t Tag(const char* tag) {
    uint32_t value;
    memcpy(&value, tag, 4);
    return value;
}

// Copied with memcpy because the offset need not be aligned; the caller makes sure that four bytes
// exist there.
uint32_t WordAt(const CMemoryStream& stream, uint32_t offset) {
    uint32_t value;
    memcpy(&value, stream.GetData() + offset, 4);
    return value;
}

// Writes with a factory writer and completes the output.
void Write(CMemoryStream& out, uint32_t mode, bool descriptions, const std::function<void(ISerializer&)>& body) {
    std::unique_ptr<ISerializationWriter> writer(CreateSerializationWriter(mode, &out, descriptions));
    body(*writer);
    // Finish writes the footer and fills in its offset, so the stream is complete when the caller
    // looks at it.
    writer->Finish();
}

// Rewinds first, so one file can be read many times. The reader works on the caller's stream
// without owning it, so the stream must outlive the reader.
std::unique_ptr<ISerializationReader> Read(CMemoryStream& in, bool mapping) {
    in.SetPosition(0);
    return std::unique_ptr<ISerializationReader>(CreateSerializationReader(&in, false, mapping));
}

// The ID members of SOld and SNew and the Tools manager share this key, which is how a stored tool
// number is matched with its manager.
constexpr uint32_t kToolKey = 0x7E5D0001;

// --- Two layouts of one class: "old" writes, "new" reads. ---------------

struct SPart {
    uint32_t m_V = 0;
    void Serialize(ISerializer* s, uint32_t) {
        // The table is static, so all objects of the struct share one descriptor table; the writer
        // tells tables apart by address and gives them one index.
        static CMemberTable table(
            [](CMemberTable::CBuilder& b) { InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SPart, m_V), "V", 0); });
        table.Serialize(s, this);
    }
};

// The layout that gets written. The order of the eight entries matters to the footer test, which
// expects RemovedText at 2, RemovedPart at 3 and Tool at 7.
struct SOld {
    uint32_t m_Keep = 0;
    float m_Removed = 0;
    CStr m_RemovedText;
    SPart m_RemovedPart;
    int32_t m_OldName = 0;
    uint16_t m_Changed = 0;
    uint32_t m_Second = 0;
    uint32_t m_Tool = 0;

    void Serialize(ISerializer* s, uint32_t) {
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SOld, m_Keep), "Keep", 0);
            InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SOld, m_Removed), "Removed", 0);
            InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SOld, m_RemovedText), "RemovedText", 0);
            InitMemberDescMemberObject<SPart>(b.Next(), TW_MEMBER_OFFSET(SOld, m_RemovedPart), "RemovedPart", 0);
            InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SOld, m_OldName), "OldName", 0);
            // Two bytes here but a 32-bit value in SNew: the name matches and the kind does not.
            InitMemberDescriptor(b.Next(), MemberKindUInt16, "Changed", TW_MEMBER_OFFSET(SOld, m_Changed), 2, 0, 0,
                                 nullptr);
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SOld, m_Second), "Second", 0);
            InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SOld, m_Tool), kToolKey, "Tool", 0);
        });
        table.Serialize(s, this);
    }
};

// The layout that reads. The members that should stay untouched start at -1, 99 and 555, so a
// value read by mistake would show. Tool, Second and Keep stand in a different order than in SOld.
struct SNew {
    uint32_t m_Tool = 0;
    uint32_t m_Second = 0;
    uint32_t m_Keep = 0;
    int32_t m_NewName = -1;
    uint32_t m_Changed = 99;
    uint32_t m_Added = 555;

    void Serialize(ISerializer* s, uint32_t) {
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SNew, m_Tool), kToolKey, "Tool", 0);
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SNew, m_Second), "Second", 0);
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SNew, m_Keep), "Keep", 0);
            InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SNew, m_NewName), "NewName", 0);
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SNew, m_Changed), "Changed", 0);
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SNew, m_Added), "Added", 0);
        });
        table.Serialize(s, this);
    }
};

// The old layout without the member object, for lean files.
struct SOldFlat {
    uint32_t m_Keep = 0;
    CStr m_RemovedText;
    uint32_t m_Second = 0;
    void Serialize(ISerializer* s, uint32_t) {
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SOldFlat, m_Keep), "Keep", 0);
            // A string keeps its tag and size even in a lean body, so a reader can skip this
            // member when the current layout lacks it.
            InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SOldFlat, m_RemovedText), "RemovedText", 0);
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SOldFlat, m_Second), "Second", 0);
        });
        table.Serialize(s, this);
    }
};

// Created on the first call and kept until the process ends. A test that reads tool IDs needs it
// to exist by then, which MakeOld also brings about.
CIDManager& Tools() {
    static CIDManager manager(kToolKey, "Tools");
    return manager;
}

// Every member gets a different value, so a mix-up between two members can't go unnoticed.
SOld MakeOld() {
    SOld old;
    old.m_Keep = 11;
    old.m_Removed = 2.5f;
    old.m_RemovedText = "gone";
    old.m_RemovedPart.m_V = 7;
    old.m_OldName = 33;
    old.m_Changed = 44;
    old.m_Second = 22;
    old.m_Tool = Tools().RegisterID("Hammer");
    return old;
}

// --- Layout ----------------------------------------------------------------

TEST(BinaryWriter, TheTwentyEightByteExample) {
    CMemoryStream out;
    Write(out, SerializationModeBinary, false, [](ISerializer& w) {
        uint32_t five = 5;
        w.BeginOfBlock("B", 1, 1, 0);
        w.SerializeUInt32(five, "V", 0);
        w.EndOfBlock();
    });
    // Seven words: three of header, then tag, size, version and value. The size 8 covers the
    // version and the value, 4 bytes each.
    EXPECT_EQ(Bytes(out), Le({Tag("bin1"), 1, 0, Tag("Bloc"), 8, 1, 5}));
}

TEST(BinaryWriter, StringsCollectionsAndClassFactoryChunks) {
    CMemoryStream out;
    Write(out, SerializationModeBinary, false, [](ISerializer& w) {
        CStr empty;
        CStr one = "a";
        w.SerializeStr(empty, "E", 0);
        w.SerializeStr(one, "O", 0);
        uint32_t classId = 0x11223344;
        w.BeginOfClassFactoryBlock("C", classId, 2, 0);
        w.BeginOfCollection("L", 0, 0);
        w.EndOfCollection();
        w.EndOfClassFactoryBlock();
        uint32_t id = 9;
        w.SerializeIDOrRegister(id, nullptr, "R", 0);  // nothing in binary forms
    });
    std::vector<uint8_t> expected = Le({Tag("bin1"), 1, 0, Tag("Str_"), 0, Tag("Str_"), 2});
    expected.push_back('a');
    expected.push_back(0);
    // The sizes build up from the inside. The empty collection has 4 + 4 = 8 bytes of payload and
    // takes 16 in all; the block holds the version and those 16, so 20; the outer chunk holds the
    // class ID and the block's 28, so 32.
    const std::vector<uint8_t> rest = Le({Tag("CID_"), 32, 0x11223344, Tag("Bloc"), 20, 2, Tag("Coll"), 8, 0, Tag("coll")});
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(Bytes(out), expected);  // empty string 8 bytes, one character 10
}

TEST(BinaryWriter, LeanBlocksCarryOnlyTheirVersion) {
    CMemoryStream block;
    Write(block, SerializationModeLeanBinary, false, [](ISerializer& w) {
        uint32_t five = 5;
        w.BeginOfBlock("B", 1, 3, 0);
        w.SerializeUInt32(five, "V", 0);
        w.EndOfBlock();
    });
    // The third header word is 1 for a lean body. The block shrinks to its version 3, directly
    // followed by the value 5.
    EXPECT_EQ(Bytes(block), Le({Tag("bin1"), 1, 1, 3, 5}));

    CMemoryStream collection;
    Write(collection, SerializationModeLeanBinary, false, [](ISerializer& w) {
        w.BeginOfCollection("L", 0, 0);
        w.EndOfCollection();
        uint32_t classId = 0x55;
        w.BeginOfClassFactoryBlock("C", classId, 1, 0);
        w.EndOfClassFactoryBlock();
    });
    // The collection keeps tag, size and count, but its size stays 0 because nothing patches it.
    // The class-factory block leaves only its class ID and version.
    EXPECT_EQ(Bytes(collection), Le({Tag("bin1"), 1, 1, Tag("Coll"), 0, 0, Tag("coll"), 0x55, 1}));
}

TEST(BinaryWriter, ChunkNestingIsLimited) {
    CMemoryStream out;
    std::unique_ptr<ISerializationWriter> w(CreateSerializationWriter(SerializationModeBinary, &out, false));
    // Fills the stack of open chunks exactly; the next block is refused before anything is written
    // for it.
    for (uint32_t i = 0; i < kBinaryMaxChunkDepth; ++i) w->BeginOfBlock("B", 1, 1, 0);
    EXPECT_EQ(MessageOf([&] { w->BeginOfBlock("B", 1, 1, 0); }), "Too many levels!");
    CMemoryStream other;
    std::unique_ptr<ISerializationWriter> empty(CreateSerializationWriter(SerializationModeLeanBinary, &other, false));
    // A lean writer is used here: it has no sizes to patch, yet it still counts open chunks and
    // refuses an end without a begin.
    EXPECT_EQ(MessageOf([&] { empty->EndOfBlock(); }),
              "End of block or collection without begin of block or collection!");
}

// --- Reading ---------------------------------------------------------------

TEST(BinaryReader, VersionRangeAndChunkChecks) {
    CMemoryStream file;
    Write(file, SerializationModeBinary, false, [](ISerializer& w) {
        w.BeginOfBlock("B", 1, 5, 0);
        w.EndOfBlock();
    });
    file.SetName("v.bin");
    // The numbers after the name are the lowest and the highest accepted version; the file holds
    // version 5.
    EXPECT_EQ(Read(file, false)->BeginOfBlock("B", 1, 0, 0), 5u);  // maximum 0 accepts any
    EXPECT_EQ(Read(file, false)->BeginOfBlock("B", 5, 5, 0), 5u);
    EXPECT_EQ(MessageOf([&] { Read(file, false)->BeginOfBlock("B", 1, 4, 0); }),
              "CBinarySerializationReader::ReadBeginOfBlock(): Unsupported version!");
    // A maximum of 0 lifts only the upper limit: the minimum of 6 still refuses version 5.
    EXPECT_EQ(MessageOf([&] { Read(file, false)->BeginOfBlock("B", 6, 0, 0); }),
              "CBinarySerializationReader::ReadBeginOfBlock(): Unsupported version!");
    // The file starts with a "Bloc" chunk, so asking for a collection fails at the tag.
    EXPECT_EQ(MessageOf([&] { Read(file, false)->BeginOfCollection("L", 0, 0); }), "Invalid chunk ID! (Filename v.bin)");
}

TEST(BinaryReader, SizesAndCountsFromTheFileAreChecked) {
    struct SCase {
        std::vector<uint8_t> body;
        std::function<void(ISerializer&)> read;
        std::string expected;
    };
    // In order: a string size far beyond the remaining bytes, a count of a million with no element
    // data behind it, a closing tag in the wrong case, and a block that ends before its version.
    const SCase cases[] = {
        {Le({Tag("Str_"), 0xFFFFFFFFu}), [](ISerializer& r) { CStr s; r.SerializeStr(s, "S", 0); },
         "Invalid string size! (Filename x.bin)"},
        {Le({Tag("Coll"), 0, 1000000}), [](ISerializer& r) { r.BeginOfCollection("L", 0, 0); },
         "Invalid collection size! (Filename x.bin)"},
        {Le({Tag("Coll"), 0, 0, Tag("COLL")}),
         [](ISerializer& r) {
             r.BeginOfCollection("L", 0, 0);
             r.EndOfCollection();
         },
         "Invalid signature! (Filename x.bin)"},
        {Le({Tag("Bloc"), 0}), [](ISerializer& r) { r.BeginOfBlock("B", 1, 1, 0); }, "End of file"},
    };
    for (const SCase& c : cases) {
        CMemoryStream file;
        // The header is built by hand because no writer would produce these bodies; the third word
        // 0 selects the full form.
        const std::vector<uint8_t> header = Le({Tag("bin1"), 1, 0});
        file.Write(header.data(), 12);
        file.Write(c.body.data(), static_cast<uint32_t>(c.body.size()));
        file.SetName("x.bin");
        const std::string message = MessageOf([&] { c.read(*Read(file, false)); });
        // Only a part of the message is compared, since a case may give just a fragment of the
        // text.
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
}

TEST(BinaryReader, FooterRoundTripsAndItsOffsetIsPatched) {
    Tools();
    SOld old = MakeOld();
    CMemoryStream file;
    Write(file, SerializationModeBinary, true, [&](ISerializer& w) {
        w.BeginOfBlock("Obj", 1, 1, 0);
        old.Serialize(&w, 1);
        w.EndOfBlock();
    });
    EXPECT_EQ(WordAt(file, 12), kBinaryFooterMagic);
    // The word behind the magic is the footer's position, 0 while writing and filled in by Finish.
    // It must lead to the footer's outer "Bloc" chunk.
    const uint32_t footer = WordAt(file, 16);
    ASSERT_LT(footer, file.GetSize());
    EXPECT_EQ(WordAt(file, footer), Tag("Bloc"));
    EXPECT_EQ(WordAt(file, 20), Tag("Bloc"));  // the body starts behind the footer slot

    file.SetPosition(0);
    std::unique_ptr<ISerializationReader> reader(CreateSerializationReader(&file, false, true));
    auto* mapping = dynamic_cast<CBinarySerializationReaderWithMapping*>(reader.get());
    ASSERT_NE(mapping, nullptr);
    // SOld comes first because SerializeMembers registers a table before it writes the members;
    // SPart follows when the member object is reached.
    ASSERT_EQ(mapping->GetStoredTables().size(), 2u);  // SOld and its member object
    const auto& stored = mapping->GetStoredTables()[0];
    ASSERT_EQ(stored.size(), 8u);
    EXPECT_STREQ(stored[2].name.c_str(), "RemovedText");
    EXPECT_EQ(stored[2].kind, MemberKindStr);
    EXPECT_EQ(stored[2].size, kStrMemberSize);
    // The footer keeps the manager's key with the entry, so a reader knows which manager
    // translates this number.
    EXPECT_EQ(stored[7].idManagerKey, kToolKey);
    EXPECT_EQ(stored[3].kind, MemberKindMemberObject);

    // The same layout reads straight back (the ID through the remap table).
    Tools().GetRemapTable() = {0, old.m_Tool};
    SOld copy;
    reader->BeginOfBlock("Obj", 1, 1, 0);
    copy.Serialize(reader.get(), 1);
    EXPECT_EQ(copy.m_Keep, 11u);
    EXPECT_EQ(copy.m_Removed, 2.5f);
    EXPECT_STREQ(copy.m_RemovedText.c_str(), "gone");
    EXPECT_EQ(copy.m_RemovedPart.m_V, 7u);
    EXPECT_EQ(copy.m_Second, 22u);
    EXPECT_EQ(copy.m_Tool, old.m_Tool);
    // The manager outlives the test, and a later test relies on an empty remap table being
    // refused.
    Tools().GetRemapTable().clear();
}

TEST(BinaryReader, MappingReadsChangedLayoutsByName) {
    SOld old = MakeOld();
    // The same steps run on a plain and on a gzip-compressed file, so mapping must work behind
    // decompression too.
    for (const bool gzip : {false, true}) {
        CMemoryStream file;
        // Written right behind the object. It can only be read back correctly if each removed or
        // changed member was skipped by its exact stored length, as one byte too many or too few
        // would shift it.
        uint32_t sentinel = 0xC0FFEE;
        std::unique_ptr<ISerializationWriter> w(
            gzip ? CreateGzipSerializationWriter(true, &file, true)
                 : CreateSerializationWriter(SerializationModeBinary, &file, true));
        w->BeginOfBlock("Obj", 1, 1, 0);
        old.Serialize(w.get(), 1);
        w->SerializeUInt32(sentinel, "After", 0);
        w->EndOfBlock();
        w->Finish();

        Tools().GetRemapTable() = {0, 0, 0, 0, 0, 0, 0, 0};
        // Only the entry for the stored tool number leads anywhere, so the 4 expected below must
        // come from this table and not from the file.
        Tools().GetRemapTable()[old.m_Tool] = 4;
        std::unique_ptr<ISerializationReader> reader(Read(file, true));
        SNew now;
        uint32_t after = 0;
        reader->BeginOfBlock("Obj", 1, 1, 0);
        now.Serialize(reader.get(), 1);
        reader->SerializeUInt32(after, "After", 0);
        EXPECT_EQ(now.m_Keep, 11u);
        EXPECT_EQ(now.m_Second, 22u);  // reordered: found by name
        EXPECT_EQ(now.m_Tool, 4u);     // stored number translated
        EXPECT_EQ(now.m_NewName, -1);  // renamed: removed plus added
        EXPECT_EQ(now.m_Changed, 99u); // another kind: the stored bytes are skipped
        EXPECT_EQ(now.m_Added, 555u);  // gained: keeps its default
        EXPECT_EQ(after, 0xC0FFEEu);   // removed string and member object skipped exactly
        Tools().GetRemapTable().clear();
    }
}

// Without mapping, a stored ID is checked as it stands; with mapping it goes through the remap
// table. Neither file has descriptions, so the ID handling depends on the chosen reader and not on
// a footer.
TEST(BinaryReader, IDsArePlainNumbersCheckedOrTranslated) {
    SOld old = MakeOld();
    CMemoryStream file;
    Write(file, SerializationModeBinary, false, [&](ISerializer& w) { old.Serialize(&w, 1); });
    file.SetName("ids.bin");
    {
        SOld copy;
        copy.Serialize(Read(file, false).get(), 1);  // a valid number passes the plain reader
        EXPECT_EQ(copy.m_Tool, old.m_Tool);
    }
    // No tool was registered under 1000, so the plain reader has to refuse it.
    old.m_Tool = 1000;
    CMemoryStream bad;
    Write(bad, SerializationModeBinary, false, [&](ISerializer& w) { old.Serialize(&w, 1); });
    bad.SetName("ids.bin");
    SOld copy;
    EXPECT_EQ(MessageOf([&] { copy.Serialize(Read(bad, false).get(), 1); }), "Invalid ID! (Filename ids.bin)");
    // With mapping, a manager without a remap table translates to 0: refused.
    Tools().GetRemapTable().clear();
    EXPECT_EQ(MessageOf([&] { copy.Serialize(Read(file, true).get(), 1); }), "Invalid ID! (Filename ids.bin)");
}

TEST(BinaryReader, FileWithoutDescriptionsReadsPlainlyWithMapping) {
    SOldFlat flat;
    flat.m_Keep = 1;
    flat.m_RemovedText = "t";
    flat.m_Second = 2;
    CMemoryStream file;
    Write(file, SerializationModeBinary, false, [&](ISerializer& w) { flat.Serialize(&w, 1); });
    // No block is opened here, so the first word behind the header is m_Keep, which is 1. The
    // footer magic would stand at this place in a file with descriptions.
    EXPECT_EQ(WordAt(file, 12), 1u);  // the body starts at offset 12
    std::unique_ptr<ISerializationReader> reader(Read(file, true));
    // The mapping reader found no footer, so its stored tables are empty and members are read in
    // the order of the current table.
    EXPECT_FALSE(reader->NeedsMemberMapping());
    SOldFlat copy;
    copy.Serialize(reader.get(), 1);
    EXPECT_EQ(copy.m_Second, 2u);
    EXPECT_STREQ(copy.m_RemovedText.c_str(), "t");
}

TEST(BinaryReader, InvalidFootersAndTableIndexesAreRefused) {
    SOldFlat flat;
    CMemoryStream file;
    Write(file, SerializationModeBinary, true, [&](ISerializer& w) { flat.Serialize(&w, 1); });
    file.SetName("f.bin");
    CMemoryStream badOffset;
    badOffset.Write(file.GetData(), file.GetSize());
    // The word at 16 holds the footer's position; one past the file size can't be a valid one.
    const uint32_t beyond = file.GetSize() + 1;
    badOffset.SetPosition(16);
    badOffset.Write(&beyond, 4);
    badOffset.SetName("f.bin");
    // Creating the reader is enough to fail, because the footer is read before the body.
    EXPECT_EQ(MessageOf([&] { Read(badOffset, true); }), "Invalid member description offset! (Filename f.bin)");

    CMemoryStream badIndex;
    badIndex.Write(file.GetData(), file.GetSize());
    // Without a block around the object, its table index is the first word of the body, at 20. The
    // file describes one table, so 0 is the only valid index and 3 is refused.
    const uint32_t index = 3;
    badIndex.SetPosition(20);
    badIndex.Write(&index, 4);
    badIndex.SetName("f.bin");
    SOldFlat copy;
    // The footer itself is intact here, so the reader is created and the error appears only when
    // the object is read.
    EXPECT_EQ(MessageOf([&] { copy.Serialize(Read(badIndex, true).get(), 1); }),
              "Invalid member table index! (Filename f.bin)");
}

TEST(BinaryLean, BodyWithFooterReadsWithMapping) {
    SOldFlat flat;
    flat.m_Keep = 5;
    flat.m_RemovedText = "x";
    flat.m_Second = 6;
    CMemoryStream file;
    Write(file, SerializationModeLeanBinary, true, [&](ISerializer& w) {
        uint32_t sentinel = 77;
        w.BeginOfBlock("Obj", 1, 1, 0);
        flat.Serialize(&w, 1);
        w.SerializeUInt32(sentinel, "After", 0);
        w.EndOfBlock();
    });
    std::unique_ptr<ISerializationReader> reader(Read(file, true));
    ASSERT_NE(dynamic_cast<CBinaryLeanSerializationReaderWithMapping*>(reader.get()), nullptr);
    SNew now;
    uint32_t after = 0;
    // The lean block gives only its version. SNew then finds Keep and Second by name, and the
    // stored text is skipped by its own size.
    reader->BeginOfBlock("Obj", 1, 1, 0);
    now.Serialize(reader.get(), 1);
    reader->SerializeUInt32(after, "After", 0);
    EXPECT_EQ(now.m_Keep, 5u);
    EXPECT_EQ(now.m_Second, 6u);
    // Shows that the skipped text left the reader exactly behind the object.
    EXPECT_EQ(after, 77u);

    // Without mapping the lean reader reads the same layout back.
    CMemoryStream plain;
    Write(plain, SerializationModeLeanBinary, false, [&](ISerializer& w) { flat.Serialize(&w, 1); });
    std::unique_ptr<ISerializationReader> leanReader(Read(plain, false));
    ASSERT_NE(dynamic_cast<CBinaryLeanSerializationReader*>(leanReader.get()), nullptr);
    SOldFlat copy;
    copy.Serialize(leanReader.get(), 1);
    EXPECT_EQ(copy.m_Second, 6u);
}

// Blocks in a lean body carry no size, so the reader can't tell how far a member object reaches
// once the current layout no longer has it. It has to stop with an error instead of reading on
// from a wrong place.
TEST(BinaryLean, RemovedMemberObjectIsRefused) {
    SOld old = MakeOld();
    CMemoryStream file;
    Write(file, SerializationModeLeanBinary, true, [&](ISerializer& w) { old.Serialize(&w, 1); });
    file.SetName("lean.bin");
    // Gives the stored tool number a translation, so that an invalid ID can't be the reason for
    // the failure.
    Tools().GetRemapTable() = {0, 1, 2, 3, 4};
    SNew now;
    EXPECT_EQ(MessageOf([&] { now.Serialize(Read(file, true).get(), 1); }),
              "A removed member object can't be skipped in a lean file! (Filename lean.bin)");
    Tools().GetRemapTable().clear();
}

TEST(BinaryFactory, GzipBinaryAndLeanHeadersChooseTheirReaders) {
    CMemoryStream gz;
    {
        std::unique_ptr<ISerializationWriter> w(CreateGzipSerializationWriter(true, &gz, false));
        uint32_t v = 42;
        w->SerializeUInt32(v, "V", 0);
        w->Finish();
    }
    // A gzip stream starts with the byte 0x1F, so this shows that the target holds compressed data
    // and not the bare "bin1" form.
    ASSERT_EQ(gz.GetData()[0], 0x1F);
    std::unique_ptr<ISerializationReader> reader(Read(gz, false));
    EXPECT_NE(dynamic_cast<CBinarySerializationReader*>(reader.get()), nullptr);
    uint32_t v = 0;
    reader->SerializeUInt32(v, "V", 0);
    EXPECT_EQ(v, 42u);

    CMemoryStream lean;
    // The body is empty, so the header alone has to decide which reader is created.
    Write(lean, SerializationModeLeanBinary, false, [](ISerializer&) {});
    EXPECT_NE(dynamic_cast<CBinaryLeanSerializationReaderWithMapping*>(Read(lean, true).get()), nullptr);
    EXPECT_NE(dynamic_cast<CBinaryLeanSerializationReader*>(Read(lean, false).get()), nullptr);
    // The two lean readers must be told apart: without mapping requested, the plain one is
    // created.
    EXPECT_EQ(dynamic_cast<CBinaryLeanSerializationReaderWithMapping*>(Read(lean, false).get()), nullptr);
}

// Plays two sessions. The first saves Archer as 5, Gone as 6 and Wood as 1; the second registers
// its own numbers and then loads the file, which builds the translation by name.
TEST(BinaryFactory, IDManagerFileWithTwoManagersRemapsStoredNumbers) {
    constexpr uint32_t kUnitsKey = 0x7E5D0101;
    constexpr uint32_t kGoodsKey = 0x7E5D0102;
    CMemoryStream saved;
    SOld old;
    {
        CIDManager units(kUnitsKey, "Units");
        CIDManager goods(kGoodsKey, "Goods");
        units.RegisterID("Archer", 5);
        units.RegisterID("Gone", 6);
        goods.RegisterID("Wood");
        // The managers of the first session end with this scope, before others are created with
        // the same keys.
        SaveAllIDManagers(saved, true);
    }
    EXPECT_EQ(WordAt(saved, 0), Tag("bin1"));
    CIDManager units(kUnitsKey, "Units");
    CIDManager goods(kGoodsKey, "Goods");
    units.RegisterID("Archer", 9);
    goods.RegisterID("Stone");
    goods.RegisterID("Wood");
    saved.SetPosition(0);
    LoadAllIDManagers(saved);
    EXPECT_EQ(units.TranslateStoredID(5), 9u);
    // Gone has no counterpart in the second session, so its stored number translates to 0.
    EXPECT_EQ(units.TranslateStoredID(6), 0u);
    // Stone took number 1 in the second session, so the stored 1 of Wood has to become 2.
    EXPECT_EQ(goods.TranslateStoredID(1), 2u);
}

TEST(BinaryWriter, EachWriterWithDescriptionsStartsItsOwnTableIndexes) {
    // The member tables are static and were already used in the first round; the second round
    // shows that a new writer still counts from 0.
    for (int round = 0; round < 2; ++round) {
        SOldFlat flat;
        SPart part;
        CMemoryStream file;
        Write(file, SerializationModeBinary, true, [&](ISerializer& w) {
            part.Serialize(&w, 1);
            flat.Serialize(&w, 1);
            flat.Serialize(&w, 1);
        });
        // The object starts at 20 with its table index, its one value follows at 24, and the next
        // object's index is therefore at 28.
        EXPECT_EQ(WordAt(file, 20), 0u);  // SPart registered first in this file
        EXPECT_EQ(WordAt(file, 28), 1u);  // then SOldFlat
        std::unique_ptr<ISerializationReader> reader(Read(file, true));
        auto* mapping = dynamic_cast<CBinarySerializationReader*>(reader.get());
        // Three objects were written, but the two of SOldFlat share one table.
        EXPECT_EQ(mapping->GetStoredTables().size(), 2u);
    }
}

// A table's index belongs to one file. SPart is 0 and SOldFlat 1 in the first writer, and the
// other way round in the second, so an index taken over from another writer would make the reader
// pick the wrong table.
TEST(BinaryWriter, WritersOpenSideBySideResolveTheirOwnTableIndexes) {
    SPart part;
    part.m_V = 7;
    SOldFlat flat;
    flat.m_Keep = 11;
    flat.m_RemovedText = "text";
    flat.m_Second = 22;
    CMemoryStream fileA;
    CMemoryStream fileB;
    CMemoryStream xml;
    std::unique_ptr<ISerializationWriter> a(CreateSerializationWriter(SerializationModeBinary, &fileA, true));
    part.Serialize(a.get(), 1);
    {
        // An XML writer runs the registration step of SOldFlat in a's epoch.
        std::unique_ptr<ISerializationWriter> x(CreateSerializationWriter(SerializationModeXml, &xml, false));
        x->BeginOfBlock("root", 1, 1, 0);
        flat.Serialize(x.get(), 1);
        x->EndOfBlock();
        x->Finish();
    }
    // This is SOldFlat's first use in this writer although the XML writer has already handled the
    // class; it must still be entered in this file's own tables.
    flat.Serialize(a.get(), 1);
    // A second binary writer starts a new epoch while a is still open.
    std::unique_ptr<ISerializationWriter> b(CreateSerializationWriter(SerializationModeBinary, &fileB, true));
    flat.Serialize(b.get(), 1);
    // From here the calls alternate between the two open writers, each of which has to stay with
    // its own numbering.
    part.Serialize(a.get(), 1);
    part.Serialize(b.get(), 1);
    flat.Serialize(a.get(), 1);
    a->Finish();
    b->Finish();

    struct SCase {
        const char* Name;
        CMemoryStream* File;
        std::vector<char> Order;  // 'p' SPart, 'f' SOldFlat
    };
    // The letters repeat the order of the writes above, since objects without a block around them
    // can only be read back in that order.
    const SCase cases[] = {{"first writer", &fileA, {'p', 'f', 'p', 'f'}}, {"second writer", &fileB, {'f', 'p'}}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<ISerializationReader> reader(Read(*c.File, true));
        auto* mapping = dynamic_cast<CBinarySerializationReader*>(reader.get());
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(mapping->GetStoredTables().size(), 2u);
        for (char kind : c.Order) {
            if (kind == 'p') {
                SPart read;
                read.Serialize(reader.get(), 1);
                EXPECT_EQ(read.m_V, 7u);
            } else {
                SOldFlat read;
                read.Serialize(reader.get(), 1);
                EXPECT_EQ(read.m_Keep, 11u);
                EXPECT_EQ(read.m_RemovedText, "text");
                EXPECT_EQ(read.m_Second, 22u);
            }
        }
    }
}

}  // namespace

namespace {

// Members of every plain size, a flag and a text between them.
struct SMixed {
    bool m_Flag = false;
    uint8_t m_Byte = 0;
    int16_t m_Short = 0;
    double m_Double = 0;
    // Stands between plain values on purpose of the test: the writer has to leave its direct
    // copying for the string and take it up again behind it.
    CStr m_Text;
    uint64_t m_Wide = 0;
    uint32_t m_Last = 0;

    void Serialize(ISerializer* s, uint32_t) {
        static CMemberTable table([](CMemberTable::CBuilder& b) {
            InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(SMixed, m_Flag), "Flag", 0);
            InitMemberDescriptor(b.Next(), MemberKindUInt8, "Byte", TW_MEMBER_OFFSET(SMixed, m_Byte), 1, 0, 0, nullptr);
            InitMemberDescriptor(b.Next(), MemberKindInt16, "Short", TW_MEMBER_OFFSET(SMixed, m_Short), 2, 0, 0, nullptr);
            InitMemberDescriptor(b.Next(), MemberKindDouble, "Double", TW_MEMBER_OFFSET(SMixed, m_Double), 8, 0, 0,
                                 nullptr);
            InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SMixed, m_Text), "Text", 0);
            InitMemberDescriptor(b.Next(), MemberKindUInt64, "Wide", TW_MEMBER_OFFSET(SMixed, m_Wide), 8, 0, 0, nullptr);
            InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SMixed, m_Last), "Last", 0);
        });
        table.Serialize(s, this);
    }
};

// A memory stream whose writes pass through its own override.
class CCountingStream final : public CMemoryStream {
public:
    // Counts the calls that reach the override, which shows whether the writer really went through
    // Write.
    uint32_t m_Writes = 0;
    void Write(const void* buffer, uint32_t count) override {
        ++m_Writes;
        CMemoryStream::Write(buffer, count);
    }
};

}  // namespace

// A plain memory stream is filled in place, other streams through their
// Write: the bytes are the same either way, across every growth of the
// buffer, and read back to the same values.
TEST(BinaryWriter, PlainMemoryStreamsAndOtherStreamsGetTheSameBytes) {
    // With this many objects the buffer has to grow repeatedly, so values of each size get the
    // chance to meet its end.
    std::vector<SMixed> objects(3000);
    for (uint32_t i = 0; i < objects.size(); ++i) {
        SMixed& o = objects[i];
        o.m_Flag = (i % 3) == 0;
        // The product is cut to its low byte: for i = 37, 259 is stored as 3.
        o.m_Byte = static_cast<uint8_t>(i * 7);
        // Runs from 0 down to -2999, which fits into 16 bits and brings in negative values.
        o.m_Short = static_cast<int16_t>(-static_cast<int32_t>(i));
        o.m_Double = i * 0.125;
        // Every fifth text is empty, so both string forms occur, the one with a terminator and the
        // one that is only tag and size.
        o.m_Text = (i % 5) == 0 ? CStr() : CStr(std::to_string(i).c_str());
        // Fills all eight bytes, so a wrong byte order or a cut value would show. Large i
        // overflow, which is well defined for unsigned numbers and simply wraps.
        o.m_Wide = 0x0102030405060708ull * i;
        o.m_Last = 0xA5A50000u + i;
    }
    // Four runs in all: full and lean form, each with and without descriptions.
    for (const uint32_t mode : {SerializationModeBinary, SerializationModeLeanBinary}) {
        for (const bool descriptions : {false, true}) {
            const auto body = [&](ISerializer& w) {
                w.BeginOfCollection("Objects", static_cast<uint32_t>(objects.size()), 0);
                for (SMixed& o : objects) {
                    w.BeginOfBlock("Object", 1, 1, 0);
                    o.Serialize(&w, 1);
                    w.EndOfBlock();
                }
                w.EndOfCollection();
            };
            CMemoryStream plain;
            CCountingStream counted;
            Write(plain, mode, descriptions, body);
            // The derived type fails the writer's exact type test, so this file takes the path
            // without direct copying.
            Write(counted, mode, descriptions, body);
            // Each object needs several writes, so a lower count would mean that the override was
            // bypassed and both files came from the same path.
            EXPECT_GT(counted.m_Writes, objects.size());
            ASSERT_EQ(Bytes(plain), Bytes(counted)) << mode << " " << descriptions;

            std::unique_ptr<ISerializationReader> reader = Read(plain, descriptions);
            // The count passed in plays no part in the result: the reader answers the number
            // stored in the file.
            ASSERT_EQ(reader->BeginOfCollection("Objects", 0, 0), objects.size());
            for (const SMixed& expected : objects) {
                SMixed read;
                reader->BeginOfBlock("Object", 1, 1, 0);
                read.Serialize(reader.get(), 1);
                reader->EndOfBlock();
                ASSERT_EQ(read.m_Flag, expected.m_Flag);
                ASSERT_EQ(read.m_Byte, expected.m_Byte);
                ASSERT_EQ(read.m_Short, expected.m_Short);
                ASSERT_EQ(read.m_Double, expected.m_Double);
                ASSERT_STREQ(read.m_Text.c_str(), expected.m_Text.c_str());
                ASSERT_EQ(read.m_Wide, expected.m_Wide);
                ASSERT_EQ(read.m_Last, expected.m_Last);
            }
            reader->EndOfCollection();
        }
    }
}
