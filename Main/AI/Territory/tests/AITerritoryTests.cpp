// The AI's territory nodes, the neighbour scan with its carry-over from one
// row (column) to the next, and their stored form.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AI/Territory/AITerritory.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using EAI::CTerritory;
using EAI::CTerritoryManager;

// Three territories on a 3 x 2 grid:
//   1 1 2
//   3 1 1
const uint32_t kGrid[2][3] = {{1, 1, 2}, {3, 1, 1}};

// Compares the whole matrix with a hand-made set of pairs, then checks how GetNeighbors filters by
// existing nodes and what an empty rectangle leaves behind.
TEST(AITerritoryNeighbors, ScanLinksTouchingTerritoriesAndTheEndsOfConsecutiveRows) {
    // The manager holds its 65536-byte matrix inside the object, so the tests create it on the
    // heap instead of the stack.
    auto manager = std::make_unique<CTerritoryManager>();
    manager->SetNeighbor(7, 8, 1);  // the scan starts from a cleared matrix
    // The row pass reads 1 1 2 3 1 1 and links 0-1, 1-2, 2-3 and 3-1. The column pass then starts
    // from 1 and reads 1 3 1 1 2 1, which adds no new pair.
    manager->UpdateNeighbors(0, 0, 3, 2, [](int32_t x, int32_t y) { return kGrid[y][x]; });
    // Worked out by hand: the row pass starts from territory 0 and meets 1,
    // 2 and then, carried over to the next row, 3 after 2; the column pass
    // starts from the row pass's last cell.
    const std::set<std::pair<int32_t, int32_t>> expected = {{0, 1}, {1, 0}, {1, 2}, {2, 1},
                                                            {2, 3}, {3, 2}, {1, 3}, {3, 1}};
    // All 65536 pairs are collected, so a link too many fails the test just as a missing one does.
    std::set<std::pair<int32_t, int32_t>> found;
    for (int32_t a = 0; a < 256; ++a) {
        for (int32_t b = 0; b < 256; ++b) {
            if (manager->IsNeighbor(a, b)) found.insert({a, b});
        }
    }
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(manager->IsNeighbor(2, 3)) << "2 and 3 do not touch: the row ends are linked on purpose";

    // Territory 3 is linked to 1 and 2. Node 4 exists without a link to 3, so it must stay out of
    // the result.
    manager->GetOrCreateTerritory(1);
    manager->GetOrCreateTerritory(2);
    manager->GetOrCreateTerritory(4);
    // The 99 shows that GetNeighbors replaces what the vector held instead of appending to it.
    std::vector<int32_t> neighbours{99};
    manager->GetNeighbors(3, neighbours);
    EXPECT_EQ(neighbours, (std::vector<int32_t>{1, 2}));

    // With an empty rectangle neither pass visits a cell, so clearing the matrix is the scan's
    // whole effect and the earlier link 1-2 is gone.
    manager->UpdateNeighbors(0, 0, 0, 0, [](int32_t, int32_t) { return 0u; });
    EXPECT_FALSE(manager->IsNeighbor(1, 2)) << "no territories: a matrix of zeros";
}

// The logic's territories: a hill in the first ten columns, a wood in the
// last three, no territory between.
TEST(AITerritoryNeighbors, TheMapIsBuiltFromTheLogicsTerritories) {
    // This is the logic's manager from EGL. The unqualified CTerritoryManager further down is the
    // AI's class of the same name, brought in by the using declaration.
    EGL::CTerritoryManager territories;
    territories.Reset(24, 20);
    const uint32_t hill = territories.CreateTerritory(2, "Hill", 0xFF804020u);
    const uint32_t wood = territories.CreateTerritory(5, "Wood", 0xFF00FF00u);
    for (int32_t row = 0; row < 20; ++row) {
        for (int32_t column = 0; column < 24; ++column) {
            // Columns 0 to 9 become hill, 10 to 20 stay 0 and 21 to 23 become wood, so hill and
            // wood never share a border.
            territories.SetTerritoryIDAt(column < 10 ? hill : column > 20 ? wood : 0, column, row);
        }
    }
    // Called once all squares are assigned and before the AI reads the territories.
    territories.Rebuild();
    auto manager = std::make_unique<CTerritoryManager>();
    // A leftover node whose number the logic does not know; the build has to drop it.
    manager->GetOrCreateTerritory(77);
    manager->BuildTerritoryMap(territories);
    std::vector<int32_t> nodes;
    for (const auto& [id, node] : manager->GetNodes()) nodes.push_back(id);
    // The land without a territory gets node 0, and the map's key order puts it first.
    EXPECT_EQ(nodes, (std::vector<int32_t>{0, static_cast<int32_t>(hill), static_cast<int32_t>(wood)}));
    EXPECT_TRUE(manager->IsNeighbor(0, static_cast<int32_t>(hill)));
    EXPECT_TRUE(manager->IsNeighbor(static_cast<int32_t>(wood), 0));
    EXPECT_TRUE(manager->IsNeighbor(static_cast<int32_t>(wood), static_cast<int32_t>(hill)))
        << "the wood ends a row and the hill starts the next";
}

// The scan itself meets number 256 here, next to 255. The matrix has 256 entries a side, so 255 is
// the last usable number, and a pair containing 256 must be neither stored nor found.
TEST(AITerritoryNeighbors, NumbersOutsideTheMatrixAreNoNeighbours) {
    auto manager = std::make_unique<CTerritoryManager>();
    manager->UpdateNeighbors(0, 0, 2, 1, [](int32_t x, int32_t) { return x == 0 ? 255u : 256u; });
    // The carry-over starts at 0, so the first cell, 255, is linked to 0.
    EXPECT_TRUE(manager->IsNeighbor(0, 255));
    for (auto [a, b] : std::vector<std::pair<int32_t, int32_t>>{{255, 256}, {256, 255}, {-1, 0}, {0, -1}, {1000, 1000}}) {
        EXPECT_FALSE(manager->IsNeighbor(a, b)) << a << " " << b;
    }
}

// HasFoundValidOutpost decides first: without it even a player's own entry is not handed out. Once
// it is set, the player's entry wins over the default.
TEST(AITerritoryNodes, AnOutpostPlacementNeedsAFoundOutpost) {
    CTerritory node;
    node.PlayerOutpostPos[2] = {EGL::C2DVector(5.0f, 6.0f), 1.5f, 2};
    EGL::C2DVector position(-1.0f, -1.0f);
    float orientation = -1.0f;
    EXPECT_FALSE(node.GetOutpostPlacement(2, position, orientation));
    // A failed call leaves the caller's position as it was.
    EXPECT_EQ(position, EGL::C2DVector(-1.0f, -1.0f));
    node.HasFoundValidOutpost = true;
    node.DefaultOutpostCreator = {EGL::C2DVector(1.0f, 2.0f), 0.5f, 1};
    ASSERT_TRUE(node.GetOutpostPlacement(2, position, orientation));
    EXPECT_EQ(position, EGL::C2DVector(5.0f, 6.0f));
    EXPECT_FLOAT_EQ(orientation, 1.5f);
    ASSERT_TRUE(node.GetOutpostPlacement(3, position, orientation));
    EXPECT_EQ(position, EGL::C2DVector(1.0f, 2.0f)) << "a player without an entry gets the default";
}

// Provides the two goods that the stored nodes refer to, along with helpers that write a manager
// to bytes and read it back.
class AITerritoryFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A goods manager may already be registered in this process. The fixture makes and owns
        // one only when there is none, and m_Goods then keeps it alive until after TearDown.
        if (Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey) == nullptr) {
            m_Goods = std::make_unique<Tw::CIDManager>(EGL::kGoodsIDManagerKey);
        }
        Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
        // Registers a name only if it is missing, as an existing manager may already know it.
        if (goods->GetIDByName("G_Stone") == 0) goods->RegisterID("G_Stone");
        if (goods->GetIDByName("G_Iron") == 0) goods->RegisterID("G_Iron");
        m_Stone = goods->GetIDByName("G_Stone");
        m_Iron = goods->GetIDByName("G_Iron");
        // Stored goods keep their numbers, as after the host read the
        // saved ID managers.
        std::vector<uint32_t>& remap = goods->GetRemapTable();
        // The table is indexed by good number, so it needs one entry more than the larger of the
        // two. With numbers 1 and 2 it holds 0, 1, 2, each mapped to itself.
        remap.resize(std::max(m_Stone, m_Iron) + 1);
        for (uint32_t id = 0; id < remap.size(); ++id) remap[id] = id;
    }
    // The goods manager can outlive the fixture, so the table is emptied to keep this mapping out
    // of later tests.
    void TearDown() override { Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)->GetRemapTable().clear(); }

    // Wraps the manager in a block named Core, which Read must open with the same name and
    // numbers. The inner scope destroys the writer before the bytes are taken from the stream.
    static std::string Write(CTerritoryManager& manager, uint32_t mode) {
        Tw::CMemoryStream stream;
        {
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, true));
            writer->BeginOfBlock("Core", 1, 1, 0);
            manager.Serialize(writer.get());
            writer->EndOfBlock();
            writer->Finish();
        }
        // The size is passed along because binary output can contain zero bytes, which would
        // otherwise end the string early.
        return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    }
    // Throws when the bytes do not hold a complete manager, which the test of the wrong size
    // relies on.
    static void Read(const std::string& bytes, CTerritoryManager& manager) {
        auto* stream = new Tw::CMemoryStream();
        stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Writing leaves the stream at its end, so it is set back to the start for the reader.
        stream->SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, true));
        reader->BeginOfBlock("Core", 1, 1, 0);
        manager.Serialize(reader.get());
        reader->EndOfBlock();
    }

    std::unique_ptr<Tw::CIDManager> m_Goods;
    uint32_t m_Stone = 0;
    uint32_t m_Iron = 0;
};

// Node 3 fills all the fields and node 7 keeps its defaults, so full and empty nodes are both
// stored and compared in each of the two modes.
TEST_F(AITerritoryFormTest, NodesAndMatrixRoundTripInXmlAndBinary) {
    auto manager = std::make_unique<CTerritoryManager>();
    CTerritory& first = manager->GetOrCreateTerritory(3);
    first.GoodsMap[m_Stone] = 400;
    first.GoodsMap[m_Iron] = 25;
    first.HasFoundValidOutpost = true;
    first.DefaultOutpostCreator = {EGL::C2DVector(1200.0f, 800.0f), 1.25f, 2};
    first.PlayerOutpostPos[2] = first.DefaultOutpostCreator;
    first.PlayerOutpostPos[5] = {EGL::C2DVector(300.0f, 100.0f), 0.0f, 5};
    manager->GetOrCreateTerritory(7);
    manager->UpdateNeighbors(0, 0, 3, 2, [](int32_t x, int32_t y) { return kGrid[y][x]; });

    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        SCOPED_TRACE(mode);
        const std::string written = Write(*manager, mode);
        auto again = std::make_unique<CTerritoryManager>();
        // Node 99 is not in the written data and must be gone after reading.
        again->GetOrCreateTerritory(99);
        Read(written, *again);
        EXPECT_EQ(again->GetNodes(), manager->GetNodes());
        EXPECT_EQ(again->GetMatrix(), manager->GetMatrix());
        EXPECT_EQ(again->GetTerritory(99), nullptr) << "reading replaces the nodes";
        EXPECT_EQ(again->GetTerritory(3)->GetGoodAmount(m_Iron), 25u);
    }
    // The element name is part of the stored form, so its spelling has to stay exactly like this.
    EXPECT_NE(Write(*manager, Tw::SerializationModeXml).find("TerrityNeighborMatrix"), std::string::npos);
}

// Shortens the stored matrix in both forms and expects an exception from the read instead of a
// partly filled matrix.
TEST_F(AITerritoryFormTest, AMatrixOfTheWrongSizeFailsTheRead) {
    auto manager = std::make_unique<CTerritoryManager>();
    manager->GetOrCreateTerritory(1);
    const std::string xml = Write(*manager, Tw::SerializationModeXml);
    const std::string binary = Write(*manager, Tw::SerializationModeBinary);
    // The XML's matrix text loses its last bytes; the binary form ends
    // before the matrix does.
    std::string shortXml = xml;
    const size_t matrixEnd = shortXml.find("</TerrityNeighborMatrix>");
    ASSERT_NE(matrixEnd, std::string::npos);
    // Cuts the 30 characters in front of the closing tag. The tag itself stays, so the XML is
    // still well formed and just the matrix is too short.
    shortXml.erase(matrixEnd - 30, 30);
    for (const std::string& bad : {shortXml, binary.substr(0, binary.size() - 1000)}) {
        auto again = std::make_unique<CTerritoryManager>();
        EXPECT_THROW(Read(bad, *again), Tw::CException);
    }
}

}  // namespace
