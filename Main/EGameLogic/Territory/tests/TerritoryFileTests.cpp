/*
 * Checks how a territory manager is read from and written to streams: the layouts of versions 1 to
 * 3, refused input, and round trips through the gzipped map file and the binary form. The
 * fixture's string helpers assemble XML bodies piece by piece, and ReadVersion hands them to the
 * manager under a chosen version. The grids that come out are mostly compared through Rows, as one
 * string of digits per grid row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Territory/TerritoryFile.h"
#include "EGameLogic/Territory/tests/TerritoryTestSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using EGL::CTerritoryManager;
using TerritoryTest::CTerritoryTest;
using TRows = std::vector<std::string>;

class TerritoryFileTest : public CTerritoryTest {
protected:
    // Reads an XML document whose root block "Territories" holds a manager of
    // the given version.
    void ReadVersion(CTerritoryManager& manager, const std::string& body, uint32_t version) {
        // The version goes straight to Serialize and is not taken from the document, so the body
        // must already have the layout of that version.
        PlayersTest::ReadXml("<?xml version=\"1.0\"?><Territories>" + body + "</Territories>", "Territories",
                             [&](Tw::ISerializer* s) { manager.Serialize(s, version); });
    }
    // The elements keep the order of the record's member table, followed by the pins and the 36
    // claim bytes. Box and size are placeholders: Dirty is true, so a rebuild has to work them out
    // again.
    static std::string Record(uint32_t id, int32_t player, const char* name, uint32_t size = 0) {
        return "<PlayerID>" + std::to_string(player) + "</PlayerID><AcquiringBuildingID>0</AcquiringBuildingID>"
               "<Name>" + name + "</Name><SizeInGridPoints>" + std::to_string(size) +
               "</SizeInGridPoints><MinX>0</MinX><MinY>0</MinY><MaxX>0</MaxX><MaxY>0</MaxY><Dirty>true</Dirty>"
               "<IsTerrainBlocking>false</IsTerrainBlocking><IsClaimable>true</IsClaimable><Price>1</Price>"
               "<Color><Blue>1</Blue><Green>2</Green><Red>3</Red><Alpha>255</Alpha></Color><m_ID>" +
               std::to_string(id) + "</m_ID><BorderPins/>"
               "<TerritoryAccquiringBuildingsInConstruction>" + Hex(std::vector<uint8_t>(36, 0)) +
               "</TerritoryAccquiringBuildingsInConstruction>";
    }
    // GridX and GridY agree with none of the sizes used here. The scaling test expects a GridX of
    // 4 all the same, so the stored 9999 must not survive the read.
    static std::string Header(uint32_t x, uint32_t y, uint32_t nextId, const std::string& resolution = "") {
        return "<X>" + std::to_string(x) + "</X><Y>" + std::to_string(y) + "</Y><GridX>9999</GridX>"
               "<GridY>7</GridY><NextID>" + std::to_string(nextId) + "</NextID>" + resolution;
    }
    // These lists come after the grid in all three versions.
    static std::string Tail(const std::string& freeIDs = "") {
        return "<FreeIDs>" + freeIDs + "</FreeIDs><HerbivoreTerritories/><CarnivoreTerritories/>";
    }
    // Raw bytes in the XML form: two digits each, separated by blanks.
    static std::string Hex(const std::vector<uint8_t>& bytes) {
        std::string text;
        for (uint8_t byte : bytes) {
            // Two digits and the terminating zero need three of the four characters.
            char digits[4];
            snprintf(digits, sizeof digits, "%02x", byte);
            text += (text.empty() ? "" : " ") + std::string(digits);
        }
        return text;
    }
    // TerritoryIDsSize is the number of bytes actually passed, not X times Y, so a test can store
    // a grid that is shorter or longer than its map.
    static std::string Version3(const std::string& header, const std::string& records,
                                const std::vector<uint8_t>& grid, const std::string& freeIDs = "") {
        return header + "<Territories>" + records + "</Territories><TerritoryIDsSize>" +
               std::to_string(grid.size()) + "</TerritoryIDsSize><ID>" + Hex(grid) + "</ID>" + Tail(freeIDs);
    }
};

TEST_F(TerritoryFileTest, ACoarserGridIsScaledUpByItsResolution) {
    CTerritoryManager manager;
    const std::string records = "<Territory>" + Record(0, 0, "Land") + "</Territory><Territory>" +
                                Record(1, 2, "Hill") + "</Territory><Territory>" + Record(2, 3, "Lake") +
                                "</Territory>";
    // Each stored byte covers 2 x 2 squares after scaling: the stored row 0 1 becomes two rows of
    // "0011", and 2 0 two rows of "2200".
    ReadVersion(manager, Version3(Header(2, 2, 3, "<Resolution>2</Resolution>"), records, {0, 1, 2, 0}), 3);
    EXPECT_EQ(manager.GetX(), 4u);
    EXPECT_EQ(manager.GetY(), 4u);
    EXPECT_EQ(manager.GetGridX(), 4u);
    EXPECT_EQ(Rows(manager), (TRows{"0011", "0011", "2200", "2200"}));
    // Rebuilt after scaling.
    EXPECT_EQ(manager.GetTerritorySize(1), 4u);
    // The record was stored as dirty, so a cleared flag shows that the rebuild ran.
    EXPECT_FALSE(manager.GetTerritory(2).Dirty);
    EXPECT_STREQ(manager.GetTerritory(1).Name.c_str(), "Hill");
    EXPECT_EQ(manager.GetTerritoryColor(1), 0xFF030201u);
}

TEST_F(TerritoryFileTest, VersionsOneAndTwoStoreIDsBesideTheirRecords) {
    // Version 1: the grid as a collection of values.
    CTerritoryManager one;
    // The ID inside each record (99, 77) differs from the one beside it (4, 0). The expectations
    // below look for 4 and 0, so the outer ID has to win. The records also stand in falling order,
    // which the reader must sort.
    const std::string records = "<Territory><ID>4</ID><Description>" + Record(99, 1, "Four") +
                                "</Description></Territory><Territory><ID>0</ID><Description>" +
                                Record(77, 0, "Zero") + "</Description></Territory>";
    ReadVersion(one, Header(2, 1, 5) + "<Territories>" + records +
                         "</Territories><TerritoryIDs><ID>4</ID><ID>0</ID></TerritoryIDs>" + Tail("<ID>2</ID>"),
                1);
    EXPECT_EQ(Rows(one), TRows{"40"});
    EXPECT_EQ(one.GetFirstTerritoryID(), 0u);  // put in ID order
    EXPECT_EQ(one.GetNextTerritoryID(0), 4u);
    EXPECT_STREQ(one.GetTerritory(4).Name.c_str(), "Four");
    EXPECT_EQ(one.GetFreeIDs(), std::vector<uint32_t>{2});
    // The free ID 2 is handed out before the next ID 5.
    EXPECT_EQ(one.CreateTerritory(1, "", 0), 2u);
    // Version 2: the grid as raw bytes.
    CTerritoryManager two;
    ReadVersion(two, Header(2, 1, 5) + "<Territories>" + records +
                         "</Territories><TerritoryIDsSize>2</TerritoryIDsSize><ID>00 04</ID>" + Tail(),
                2);
    EXPECT_EQ(Rows(two), TRows{"04"});
    // With an empty free list, the new territory gets the stored next ID.
    EXPECT_EQ(two.CreateTerritory(1, "", 0), 5u);
}

TEST_F(TerritoryFileTest, TheGridIsCutOrFilledToItsSize) {
    CTerritoryManager manager;
    const std::string zero = "<Territory>" + Record(0, 0, "Land") + "</Territory>";
    // One stored byte for a map of three squares: the other two are filled with territory 0.
    ReadVersion(manager, Version3(Header(3, 1, 1), zero, {0}), 3);
    EXPECT_EQ(Rows(manager), TRows{"000"});
    // Three bytes for a map of one square: the surplus is dropped. The same manager is read into
    // again, so the new size must replace the old one.
    ReadVersion(manager, Version3(Header(1, 1, 1), zero, {0, 0, 0}), 3);
    EXPECT_EQ(manager.GetGrid().size(), 1u);
}

TEST_F(TerritoryFileTest, ANextIDOf256IsReadButHandsOutNothing) {
    // The largest next ID a file may hold; with no free IDs left, the 8-bit
    // grid has no number for another territory.
    CTerritoryManager manager;
    ReadVersion(manager, Version3(Header(1, 1, 256), "<Territory>" + Record(0, 0, "Land") + "</Territory>", {0}), 3);
    EXPECT_EQ(manager.GetNextID(), 256u);
    EXPECT_EQ(manager.GetNumberOfTerritories(), 1u);
    // The refused creation answers the "no territory" number and must not leave a record behind.
    EXPECT_EQ(manager.CreateTerritory(1, "", 0), EGL::kNoTerritory);
    EXPECT_EQ(manager.GetNumberOfTerritories(), 1u);
}

// Each case spoils one body and names a fragment of the message it must raise, so a body refused
// for some other reason still fails the test.
TEST_F(TerritoryFileTest, BadFilesAreRefusedAndChangeNothing) {
    const std::string zero = "<Territory>" + Record(0, 0, "Land") + "</Territory>";
    const std::string one = "<Territory>" + Record(1, 2, "Hill") + "</Territory>";
    std::string many;
    // The last of the 257 records wraps round to ID 0 and is a duplicate as well. The expected
    // message speaks of 257 territories, so the count has to be refused before the repeated ID is
    // noticed.
    for (uint32_t id = 0; id < 257; ++id) many += "<Territory>" + Record(id % 256, 0, "") + "</Territory>";
    struct SCase {
        const char* Name;
        std::string Body;
        const char* Message;
    };
    // The scaled sizes are chosen around the limit and around overflow: 1024 squares at resolution
    // 4 make 4096, the width refused unscaled in the case before, and 2 times 2147483648 is 2^32,
    // which wraps to 0 in 32 bits and would look like a tiny grid if multiplied there. In the last
    // case, 23 is the length of the empty element that gets replaced.
    const SCase cases[] = {
        {"resolution 0", Version3(Header(2, 2, 1, "<Resolution>0</Resolution>"), zero, {0, 0, 0, 0}), "Resolution of 0"},
        {"a grid too wide", Version3(Header(4096, 1, 1), zero, {0}), "exceeds"},
        {"a grid too large when scaled", Version3(Header(1024, 1024, 1, "<Resolution>4</Resolution>"), zero, {0}),
         "exceeds"},
        {"a resolution that wraps",
         Version3(Header(2, 2, 1, "<Resolution>2147483648</Resolution>"), zero, {0, 0, 0, 0}), "exceeds"},
        {"a grid size beyond every grid",
         Header(2, 2, 1) + "<Territories>" + zero + "</Territories><TerritoryIDsSize>4294967295</TerritoryIDsSize>"
                           "<ID>00</ID>" + Tail(),
         "exceed"},
        {"a territory ID of 256", Version3(Header(1, 1, 2), zero + "<Territory>" + Record(256, 0, "") + "</Territory>", {0}),
         "256"},
        {"a next ID beyond 256", Version3(Header(1, 1, 300), zero, {0}), "300"},
        {"a next ID of 257", Version3(Header(1, 1, 257), zero, {0}), "257"},
        {"a next ID of 0", Version3(Header(1, 1, 0), zero, {0}), "next ID 0"},
        {"no territory 0 at all", Version3(Header(1, 1, 2), one, {0}), "first territory"},
        {"no territories", Version3(Header(1, 1, 1), "", {0}), "no territory 0"},
        {"a free ID of 256", Version3(Header(1, 1, 256), zero, {0}, "<ID>256</ID>"), "256"},
        {"a free ID in use", Version3(Header(1, 1, 2), zero + one, {0}, "<ID>1</ID>"), "free ID"},
        {"an ID never handed out", Version3(Header(1, 1, 1), zero + one, {0}), "never handed out"},
        {"an ID used twice", Version3(Header(1, 1, 2), zero + one + one, {0}), "twice"},
        {"an owner that cannot exist",
         Version3(Header(1, 1, 2), zero + "<Territory>" + Record(1, 9, "") + "</Territory>", {0}), "player 9"},
        {"no territory 0 first", Version3(Header(1, 1, 2), one + zero, {0}), "first territory"},
        {"257 territories", Version3(Header(1, 1, 256), many, {0}), "257 territories"},
        {"an animal territory at no number",
         Version3(Header(1, 1, 1), zero, {0}).replace(
             Version3(Header(1, 1, 1), zero, {0}).find("<HerbivoreTerritories/>"), 23,
             "<HerbivoreTerritories><HerbivoreTerritory><Center><X>nan</X><Y>0</Y></Center><Radius>5</Radius>"
             "</HerbivoreTerritory></HerbivoreTerritories>"),
         "no finite number"},
    };
    CTerritoryManager manager;
    // This state must outlast every failed read. One manager serves all cases, so a read that
    // changed it halfway would show up at once.
    manager.Reset(3, 3);
    manager.CreateTerritory(1, "Kept", 0);
    for (const SCase& c : cases) {
        try {
            ReadVersion(manager, c.Body, 3);
            // ADD_FAILURE throws nothing, so a body that is wrongly accepted is reported and the
            // remaining cases still run.
            ADD_FAILURE() << c.Name << " was read";
        } catch (const Tw::CException& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
        }
        EXPECT_EQ(manager.GetX(), 3u) << c.Name;
        EXPECT_STREQ(manager.GetTerritory(1).Name.c_str(), "Kept") << c.Name;
    }
    // The body has the valid version 3 layout; the version number 4 alone must cause the refusal.
    EXPECT_THROW(ReadVersion(manager, Version3(Header(1, 1, 1), zero, {0}), 4), Tw::CException);
}

TEST_F(TerritoryFileTest, TheMapFileIsGzippedXmlAndReadsBackEqual) {
    // Border pins stand only on land, so the fake landscape has to cover the 16 x 12 map;
    // otherwise the check for pins below would fail.
    m_World.Side = 16;
    CTerritoryManager manager;
    manager.Reset(16, 12);
    // The name holds characters that XML has to escape, and the colour's alpha is not 255, so a
    // lost channel would be noticed.
    const uint32_t hill = manager.CreateTerritory(3, "Hill & Dale <north>", 0x80FF0010u);
    const uint32_t lake = manager.CreateTerritory(0, "Lake", 0xFF0000FFu);
    Paint(manager, hill, 8, 0, 15, 11);
    Paint(manager, lake, 0, 9, 3, 11);
    manager.DeleteTerritory(lake);
    manager.CreateTerritory(5, "Wood", 0);
    // Player 8 is the last slot of the claims, and a negative value shows whether the sign
    // survives the trip through unsigned bytes.
    manager.SetPlayerBuildingInTerritory(hill, 8, -77);
    manager.SetTerritoryPriceCategory(hill, 4);
    manager.GetHerbivoreTerritories().push_back({EGL::C2DVector(150, 250), 300.0f});
    manager.SetRebuildBeforeWriting(true);
    Tw::CMemoryStream file;
    EGL::WriteTerritoryFile(manager, file);
    ASSERT_GE(file.GetSize(), 2u);
    EXPECT_EQ(file.GetData()[0], 0x1F);  // gzip
    EXPECT_EQ(file.GetData()[1], 0x8B);
    EXPECT_FALSE(manager.GetBorderPins(hill).empty());  // rebuilt before writing

    // One stream serves for writing and reading, so it must be rewound in between.
    file.SetPosition(0);
    CTerritoryManager read;
    EGL::ReadTerritoryFile(read, file);
    EXPECT_EQ(Rows(read), Rows(manager));
    // Number 0, the hill and the wood; the deleted lake must not come back.
    EXPECT_EQ(read.GetNumberOfTerritories(), 3u);
    EXPECT_STREQ(read.GetTerritory(hill).Name.c_str(), "Hill & Dale <north>");
    EXPECT_EQ(read.GetTerritoryColor(hill), 0x80FF0010u);
    EXPECT_EQ(read.GetPlayerBuildingInTerritory(hill, 8), -77);
    EXPECT_EQ(read.GetTerritoryPriceCategory(hill), 4);
    EXPECT_EQ(read.GetBorderPins(hill), manager.GetBorderPins(hill));
    EXPECT_EQ(read.GetFreeIDs(), manager.GetFreeIDs());
    EXPECT_EQ(read.GetNextID(), manager.GetNextID());
    ASSERT_EQ(read.GetHerbivoreTerritories().size(), 1u);
    EXPECT_EQ(read.GetHerbivoreTerritories()[0].Radius, 300.0f);
    Tw::CMemoryStream again;
    EGL::WriteTerritoryFile(read, again);
    // Comparing whole files also covers fields without an expectation of their own. It works only
    // as long as the gzip output holds nothing that changes from one write to the next, such as a
    // time.
    EXPECT_EQ(std::string(again.GetData(), again.GetData() + again.GetSize()),
              std::string(file.GetData(), file.GetData() + file.GetSize()));

    // A file without the block is refused.
    Tw::CMemoryStream other;
    {
        // The inner scope destroys the writer before the stream is rewound and read. The file is
        // well formed and lacks only the expected block.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateGzipSerializationWriter(false, &other, false));
        writer->BeginOfBlock("Quests", 1, 1, 0);
        writer->EndOfBlock();
        writer->Finish();
    }
    other.SetPosition(0);
    EXPECT_THROW(EGL::ReadTerritoryFile(read, other), Tw::CException);
    // The refused file must leave the territories read earlier in place.
    EXPECT_EQ(read.GetNumberOfTerritories(), 3u);
}

TEST_F(TerritoryFileTest, TheBinaryFormReadsBackToo) {
    CTerritoryManager manager;
    manager.Reset(5, 5);
    const uint32_t id = manager.CreateTerritory(2, "Field", 0xFF00FF00u);
    Paint(manager, id, 1, 1, 3, 3);
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &stream, false));
        // The version is stored with the block. On the way back BeginOfBlock answers the stored
        // number, and that is what Serialize receives.
        writer->BeginOfBlock("TerritoryManager", 1, CTerritoryManager::kSerializationVersion, 0);
        manager.Serialize(writer.get(), CTerritoryManager::kSerializationVersion);
        writer->EndOfBlock();
        writer->Finish();
    }
    stream.SetPosition(0);
    CTerritoryManager read;
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(&stream, false, false));
    const uint32_t version = reader->BeginOfBlock("TerritoryManager", 1, CTerritoryManager::kSerializationVersion, 0);
    read.Serialize(reader.get(), version);
    reader->EndOfBlock();
    // The painted square from (1, 1) to (3, 3) leaves a rim of territory 0 on the 5 x 5 map, so
    // swapped or shifted rows would be visible at the edges.
    EXPECT_EQ(Rows(read), Rows(manager));
    EXPECT_EQ(read.GetTerritoryPlayerID(id), 2);
}

}  // namespace
