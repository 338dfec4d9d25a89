/*
 * Runs typed-list files through a full round trip: XML is written to a temporary folder mounted as
 * the file system, read into an ID manager and a small table, then checked by name, number and
 * stored size. Within a test, files read later build on the names and numbers that earlier ones
 * registered, which is how extension files and number conflicts are provoked. The tests after the
 * fixture ones cover plain name lists and the writer, including what stays on disk when a save
 * fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "GGlue/Loading/IDListFile.h"
#include "GGlue/Loading/TypeFileWriter.h"
#include "GGlue/Loading/TypedListReader.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using namespace GGlue;
using GGlue::Testing::CDataFolder;
using GGlue::Testing::MessageOf;

const STypedListLayout kLayout{"root", "Things", "Thing"};

// Reads the parts of a thing (an optional Size value) into a map by number.
struct SThingTable {
    // Keyed by type number; a map keeps gaps visible, where a vector would fill them with default
    // entries.
    std::map<uint32_t, int32_t> sizes;
    // Carries one element's size from readParts to store, because the number is handed over only
    // in the second call.
    int32_t pending = 0;
    int32_t managerValue = 0;
    uint32_t discarded = 0;

    // The lambdas capture this, so the table must stay in place while the callbacks are in use.
    // Every set made from one table writes to the same members, which lets a second file merge
    // into the first.
    STypedListCallbacks Callbacks() {
        STypedListCallbacks callbacks;
        callbacks.managerMembers = [this](Tw::ISerializer& reader) {
            reader.SerializeInt32(managerValue, "ManagerValue", Tw::SerializationFlagOptional);
        };
        callbacks.readParts = [this](Tw::ISerializer& reader) {
            // Set anew for each element: Size is optional, and without the reset an element
            // lacking it would store the size of the element before.
            pending = -1;
            reader.SerializeInt32(pending, "Size", Tw::SerializationFlagOptional);
        };
        callbacks.store = [this](uint32_t id) { sizes[id] = pending; };
        callbacks.discard = [this]() { ++discarded; };
        return callbacks;
    }
};

class TypedListReaderTest : public ::testing::Test {
protected:
    CDataFolder m_Data;
    Tw::CIDManager m_Ids;
    SThingTable m_Table;
};

TEST_F(TypedListReaderTest, ExtensionMergesByNameAndNewNamesContinueTheNumbering) {
    m_Data.WriteXml("Config\\Things.xml",
                    "<root><ManagerValue>3</ManagerValue><Things>"
                    "<Thing id=\"A\"><Size>1</Size></Thing>"
                    "<Thing id=\"B\"><Size>2</Size></Thing>"
                    "</Things></root>");
    // C stands before the known A on purpose: numbering by position in the file would give C the
    // number 1.
    m_Data.WriteXml("Config\\ThingsEx.xml",
                    "<root><ManagerValue>7</ManagerValue><Things>"
                    "<Thing id=\"C\"><Size>30</Size></Thing>"
                    "<Thing id=\"A\"><Size>10</Size></Thing>"
                    "</Things></root>");
    ReadTypedListFile(*Tw::GetFileSystemMgr(), "Config\\Things.xml", m_Ids, kLayout, m_Table.Callbacks());
    // Differs from the written path in case and slash, so the lookup has to ignore both.
    EXPECT_TRUE(ReadTypedListFileIfExists(*Tw::GetFileSystemMgr(), "config/thingsex.XML", m_Ids, kLayout,
                                          m_Table.Callbacks()));
    EXPECT_FALSE(ReadTypedListFileIfExists(*Tw::GetFileSystemMgr(), "Config\\ThingsEx1.xml", m_Ids, kLayout,
                                           m_Table.Callbacks()));

    // The base file gives A 1 and B 2. In the extension C takes 3, the next free number, while A
    // keeps 1 and its size changes from 1 to 10; B's size is untouched.
    EXPECT_EQ(m_Ids.GetIDByName("A"), 1u);
    EXPECT_EQ(m_Ids.GetIDByName("B"), 2u);
    EXPECT_EQ(m_Ids.GetIDByName("C"), 3u);
    const std::map<uint32_t, int32_t> expected{{1, 10}, {2, 2}, {3, 30}};
    EXPECT_EQ(m_Table.sizes, expected);
    EXPECT_EQ(m_Table.managerValue, 7);  // the extension's manager block is read over the base's
}

// The nameless element's size 5 is read and then dropped through discard. A is second in the file
// but the first with a name, so it gets number 1, and its -1 shows that the 5 did not leak into
// it.
TEST_F(TypedListReaderTest, EmptyIdIsReadButTakesNoNumber) {
    m_Data.WriteXml("Config\\Things.xml",
                    "<root><Things><Thing id=\"\"><Size>5</Size></Thing><Thing id=\"A\"/></Things></root>");
    ReadTypedListFile(*Tw::GetFileSystemMgr(), "Config\\Things.xml", m_Ids, kLayout, m_Table.Callbacks());
    EXPECT_EQ(m_Table.discarded, 1u);
    EXPECT_EQ(m_Ids.GetIDByName("A"), 1u);
    const std::map<uint32_t, int32_t> expected{{1, -1}};
    EXPECT_EQ(m_Table.sizes, expected);
}

// A claims 5 and B, asking for none, gets 1: free numbers are handed out from the low end, not
// after the highest one in use.
TEST_F(TypedListReaderTest, RequestedNumbersAreHonouredWithinBoundsAndConflictsThrow) {
    m_Data.WriteXml("Config\\Things.xml",
                    "<root><Things><Thing id=\"A\" value=\"5\"/><Thing id=\"B\"/></Things></root>");
    ReadTypedListFile(*Tw::GetFileSystemMgr(), "Config\\Things.xml", m_Ids, kLayout, m_Table.Callbacks());
    EXPECT_EQ(m_Ids.GetIDByName("A"), 5u);
    EXPECT_EQ(m_Ids.GetIDByName("B"), 1u);

    struct SCase {
        const char* body;
        const char* message;
    };
    // These run against the IDs left by the first file, A = 5 and B = 1, so asking for 6 clashes
    // with A's number and asking for 1 clashes with B. 65536 is the first value above
    // kMaxTypeNumber (65535), and 4294967295 is the largest 32-bit value, for which a 32-bit id +
    // 1 would wrap to 0.
    const SCase cases[] = {
        // a known name asked for under another number
        {"<root><Things><Thing id=\"A\" value=\"6\"/></Things></root>", "already registered"},
        // a number that another name holds
        {"<root><Things><Thing id=\"Z\" value=\"1\"/></Things></root>", "already used"},
        // a number that would size the tables beyond reason
        {"<root><Things><Thing id=\"Huge\" value=\"65536\"/></Things></root>", "out of range"},
        {"<root><Things><Thing id=\"Huger\" value=\"4294967295\"/></Things></root>", "out of range"},
        // the id attribute is required
        {"<root><Things><Thing value=\"9\"/></Things></root>", "Attribute not found: id"},
        // the collection is required, even when empty
        {"<root><Other/></root>", "Element not found: Things"},
    };
    for (const SCase& c : cases) {
        m_Data.WriteXml("Config\\Bad.xml", c.body);
        const std::string message = MessageOf([&] {
            ReadTypedListFile(*Tw::GetFileSystemMgr(), "Config\\Bad.xml", m_Ids, kLayout, m_Table.Callbacks());
        });
        // A body that reads without an error fails here too, since the text then returned holds
        // none of the expected messages.
        EXPECT_NE(message.find(c.message), std::string::npos) << c.body << "\n" << message;
    }
    // 0 means the name is unknown: the range is checked before the name is registered.
    EXPECT_EQ(m_Ids.GetIDByName("Huge"), 0u);
    // Counts numbers 0 to 5, the highest in use being A's 5, and not the two names.
    EXPECT_EQ(m_Ids.GetNumberOfIDs(), 6u);  // no table grew beyond the numbers in use
}

TEST_F(TypedListReaderTest, MissingBaseFileThrowsAndDirectoriesAreNoFiles) {
    EXPECT_NE(MessageOf([&] {
                  ReadTypedListFile(*Tw::GetFileSystemMgr(), "Config\\Missing.xml", m_Ids, kLayout,
                                    m_Table.Callbacks());
              }),
              "<no exception>");
    // Writing a file below it makes Folder.xml a directory, so its file-like name alone must not
    // count as a file.
    m_Data.Write("Config\\Folder.xml\\inner.txt", "x");
    EXPECT_FALSE(TypeFileExists(*Tw::GetFileSystemMgr(), "Config\\Folder.xml"));
    EXPECT_FALSE(TypeFileExists(*Tw::GetFileSystemMgr(), ""));
    EXPECT_TRUE(TypeFileExists(*Tw::GetFileSystemMgr(), "Config\\Folder.xml\\Inner.txt"));
}

TEST_F(TypedListReaderTest, TableSlotGrowsWithDefaultsAndRefusesHugeNumbers) {
    std::vector<int> table;
    // Index 3 grows the empty table to four entries, 0 to 2 being defaults. The returned reference
    // holds only until the table grows again.
    TableSlot(table, 3) = 7;
    EXPECT_EQ(table, (std::vector<int>{0, 0, 0, 7}));
    // The number is checked before the resize, so the refused call leaves the size at 4.
    EXPECT_NE(MessageOf([&] { TableSlot(table, kMaxTypeNumber + 1); }).find("out of range"), std::string::npos);
    EXPECT_EQ(table.size(), 4u);
}

// First gets 1, Tenth its requested 10, and Second 2. The empty item uses up no number, as Third
// from the extension file still gets 3, and the repeated First keeps 1.
TEST(IDListFileTest, NamesAreNumberedInFileOrderWithBoundedRequests) {
    CDataFolder data;
    data.WriteXml("Config\\List.xml",
                  "<root><Item>First</Item><Item Value=\"10\">Tenth</Item><Item>Second</Item><Item></Item></root>");
    data.WriteXml("Config\\ListEx.xml", "<root><Item>Third</Item><Item>First</Item></root>");
    Tw::CIDManager ids;
    LoadIDListFile(&ids, *Tw::GetFileSystemMgr(), "Config\\List.xml", "Item");
    EXPECT_TRUE(LoadIDListFileIfExists(&ids, *Tw::GetFileSystemMgr(), "Config\\ListEx.xml", "Item"));
    EXPECT_FALSE(LoadIDListFileIfExists(&ids, *Tw::GetFileSystemMgr(), "Config\\ListEx1.xml", "Item"));
    EXPECT_EQ(ids.GetIDByName("First"), 1u);
    EXPECT_EQ(ids.GetIDByName("Tenth"), 10u);
    EXPECT_EQ(ids.GetIDByName("Second"), 2u);
    EXPECT_EQ(ids.GetIDByName("Third"), 3u);

    data.WriteXml("Config\\Huge.xml", "<root><Item Value=\"1000000\">Far</Item></root>");
    EXPECT_NE(MessageOf([&] { LoadIDListFile(&ids, *Tw::GetFileSystemMgr(), "Config\\Huge.xml", "Item"); })
                  .find("out of range"),
              std::string::npos);
    EXPECT_EQ(ids.GetIDByName("Far"), 0u);
    // The same file has just thrown with a real ID manager, so returning quietly shows that a null
    // one skips the registration.
    LoadIDListFile(nullptr, *Tw::GetFileSystemMgr(), "Config\\Huge.xml", "Item");  // nothing happens
}

TEST(TypeFileWriterTest, WrittenCollectionReadsBackWithItsNumbers) {
    CDataFolder data;
    Tw::CIDManager ids;
    ids.RegisterID("A", 2);
    ids.RegisterID("B", 4);
    const std::map<uint32_t, int32_t> sizes{{2, 20}, {4, 40}};
    SaveXmlFile(data.DiskPath("Things.xml").c_str(), [&](Tw::ISerializer& writer) {
        writer.BeginOfBlock("root", 1, 1, 0);
        // The numbers 2 and 4 leave gaps at 1 and 3, and 5 is one past the highest. sizes.at
        // throws for a number without an entry, so the test also fails if the callback is called
        // for a gap.
        WriteTypedListCollection(writer, ids, "Things", "Thing", 5, [&](Tw::ISerializer& out, uint32_t id) {
            int32_t size = sizes.at(id);
            out.SerializeInt32(size, "Size", 0);
        });
        writer.EndOfBlock();
    });

    // A fresh ID manager makes the file the only source of the numbers; without written values A
    // and B would come back as 1 and 2.
    Tw::CIDManager reread;
    SThingTable table;
    ReadTypedListFile(*Tw::GetFileSystemMgr(), "Things.xml", reread, kLayout, table.Callbacks());
    EXPECT_EQ(reread.GetIDByName("A"), 2u);
    EXPECT_EQ(reread.GetIDByName("B"), 4u);
    EXPECT_EQ(table.sizes, sizes);
}

TEST(TypeFileWriterTest, FailedSaveLeavesTheOldFile) {
    CDataFolder data;
    data.Write("Keep.xml", "old contents");
    const std::string path = data.DiskPath("Keep.xml");
    // The writer fails half-way: nothing reaches the disk.
    EXPECT_NE(MessageOf([&] {
                  SaveXmlFile(path.c_str(), [](Tw::ISerializer& writer) {
                      // The block is still open when the error is thrown, so a partial document
                      // exists at that moment.
                      writer.BeginOfBlock("root", 1, 1, 0);
                      Tw::ThrowFormattedError("writer failed");
                  });
              }),
              "<no exception>");
    EXPECT_EQ(data.Folder().Read("Keep.xml"), "old contents");

    // The target cannot be replaced (it is a folder): the temporary file goes.
    std::filesystem::create_directories(data.DiskPath("Folder.xml/inner"));
    Tw::CMemoryStream bytes;
    bytes.Write("new", 3);
    EXPECT_NE(MessageOf([&] { ReplaceDiskFile(data.DiskPath("Folder.xml").c_str(), bytes); }), "<no exception>");
    EXPECT_TRUE(std::filesystem::is_directory(data.DiskPath("Folder.xml")));
    // The temporary file is named after the target with .tmp added, and must be gone after a
    // failure as well as after the successful replacement below.
    EXPECT_FALSE(std::filesystem::exists(data.DiskPath("Folder.xml.tmp")));

    ReplaceDiskFile(path.c_str(), bytes);
    EXPECT_EQ(data.Folder().Read("Keep.xml"), "new");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

}  // namespace
