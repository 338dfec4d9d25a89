/*
 * Checks the landscape's node grids and the smaller classes kept beside them: change flags, vertex
 * colours, water flow, the sector handler and the turn clock. A setter on a grid stores the value,
 * marks the regions around the node as changed and may tell a listener or signal; a write that is
 * ignored does none of this. The hi-res, low-res and colour grids have a border of one node on
 * each side, so a size of 64 gives 66 nodes across, numbered -1 .. 64. The stream tests cover
 * loading, where wrong sizes must be refused and leave no old contents behind.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Core/TurnClock.h"
#include "EGameLogic/Landscape/RegionChangeFlags.h"
#include "EGameLogic/Landscape/SectorUpdateHandler.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/Landscape/TerrainVertexColors.h"
#include "EGameLogic/Landscape/TerrainWaterFlow.h"
#include "EGameLogic/Landscape/tests/LandscapeTestSupport.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/ScriptedStateReader.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using EGL::CRegionChangeFlags;
using EGL::CTerrainCursorLowRes;
using EGL::CTerrainHiRes;
using EGL::CTerrainLowRes;

// Lists the marked regions by row and then by column. The expected lists must be in the same
// order, because the vectors are compared element by element.
std::vector<std::pair<int32_t, int32_t>> MarkedRegions(const CRegionChangeFlags& flags) {
    std::vector<std::pair<int32_t, int32_t>> marked;
    for (int32_t row = 0; row < CRegionChangeFlags::kSide; ++row) {
        for (int32_t column = 0; column < CRegionChangeFlags::kSide; ++column) {
            if (flags.IsRegionChanged(row, column)) marked.emplace_back(row, column);
        }
    }
    return marked;
}

// A region is 32 nodes wide and its number is shifted by 2, so node 5 is in column 2 and node -1
// in column 1. A node on a multiple of 32 belongs to both neighbours: x = 32 marks columns 2 and
// 3, and (32, 64) marks four regions. The lists hold (row, column), so y comes first there.
TEST(RegionChangeFlags, RegionEdgesMarkBothRegions) {
    struct SCase {
        int32_t x;
        int32_t y;
        std::vector<std::pair<int32_t, int32_t>> regions;  // (row, column)
    };
    const SCase cases[] = {
        {32, 10, {{2, 2}, {2, 3}}},
        {0, 0, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},
        {5, 40, {{3, 2}}},
        {-1, -1, {{1, 1}}},
        {1025, 1025, {{34, 34}}},
        {33, 40, {{3, 3}}},
        {32, 40, {{3, 2}, {3, 3}}},
        {32, 64, {{3, 2}, {3, 3}, {4, 2}, {4, 3}}},
    };
    for (const SCase& c : cases) {
        // A new object for each case, so that marks cannot carry over from the one before.
        CRegionChangeFlags flags;
        EXPECT_FALSE(flags.IsAnyChanged());
        flags.MarkNode(c.x, c.y);
        EXPECT_TRUE(flags.IsAnyChanged());
        EXPECT_EQ(MarkedRegions(flags), c.regions) << c.x << "," << c.y;
        flags.Clear();
        EXPECT_EQ(flags.CountChangedRegions(), 0);
        EXPECT_FALSE(flags.IsAnyChanged());
    }
}

// Keeps each notification as "x,y" in order of arrival, so a test can check both which regions
// were reported and how often.
class CRegionRecorder final : public EGL::ITerrainRegionListener {
public:
    void OnTerrainRegionChanged(int32_t x, int32_t y) override {
        changes.push_back(std::to_string(x) + "," + std::to_string(y));
    }
    std::vector<std::string> changes;
};

TEST(TerrainHiRes, NewGridsAndTheSetters) {
    CTerrainHiRes hiRes(64, 64);
    EXPECT_EQ(hiRes.GetTotalSizeX(), 66);
    EXPECT_EQ(hiRes.GetNodes().size(), 66u * 66u);
    EXPECT_EQ(hiRes.GetHeight(-1, -1), 2000);
    EXPECT_EQ(hiRes.GetHeight(64, 64), 2000);
    // The border row and the border node come first: 1 x 66 + 1 = 67.
    EXPECT_EQ(hiRes.GetIndex(0, 0), 67u);
    CRegionRecorder recorder;
    hiRes.SetRegionListener(&recorder);

    hiRes.SetHeight(40, 10, 2500);
    EXPECT_EQ(hiRes.GetHeight(40, 10), 2500);
    // The listener gets plain region numbers, 40 / 32 = 1 and 10 / 32 = 0, without the shift by 2
    // that the change flags use.
    EXPECT_EQ(recorder.changes, std::vector<std::string>{"1,0"});
    hiRes.SetFlags(40, 10, EGL::TerrainNodeFixedHeight);
    hiRes.GetChangeFlags().Clear();
    hiRes.SetHeight(40, 10, 100);  // a fixed node keeps its height and marks nothing
    EXPECT_EQ(hiRes.GetHeight(40, 10), 2500);
    EXPECT_FALSE(hiRes.GetChangeFlags().IsAnyChanged());
    // Only one more notification has come since the first height, although both a flag write and a
    // refused height followed.
    EXPECT_EQ(recorder.changes.size(), 2u);
    // The valid nodes are -1 .. 64, so 65 and -2 are the first positions outside on either side.
    hiRes.SetHeight(65, 3, 1);  // outside: ignored
    hiRes.SetFlags(-2, 3, 1);
    EXPECT_EQ(recorder.changes.size(), 2u);
}

TEST(TerrainLowRes, NewNodesAndCarriedBits) {
    CTerrainLowRes lowRes(17, 17);
    EXPECT_EQ(lowRes.GetTotalSizeX(), 19);
    for (uint32_t node : lowRes.GetNodes()) ASSERT_EQ(node, 0x01770101u);
    EXPECT_EQ(lowRes.GetTerrainType(-1, 17), 1u);
    EXPECT_EQ(lowRes.GetWaterHeight(3, 3), 1500u);

    // Bits 30 and 31 survive every setter (nodes that carry them come from a
    // state stream).
    const Tw::SStateSectionTag lowTag{Tw::ComputeStringHash("CTerrainLowResDisplay"), 1, "CTerrainLowResDisplay"};
    // 19 x 19 nodes, because the stream holds the border too: 17 + 2 = 19. The top two bits are
    // set on top of an otherwise new node.
    std::vector<uint32_t> nodes(19 * 19, 0xC0000000u | CTerrainLowRes::kNewNode);
    Tw::Testing::CScriptedStateReader state;
    state.Section(lowTag, 1).Int32(17).Int32(17).Int32(19).Int32(19).Bytes(nodes.data(), nodes.size() * 4).End();
    CTerrainLowRes carried;
    carried.ReadFromStream(state);
    const CTerrainCursorLowRes cell(2, 3);
    // Each value is too wide for its field on purpose. It is cut to 16, 6 and 8 bits, giving
    // 0x2345, 0x3F and 0xFF, and must not spill into a neighbouring field. The three fields use 30
    // bits, which leaves the top two alone.
    carried.SetWaterHeight(cell, 0x12345);
    carried.SetWaterType(cell, 0x7F);
    carried.SetTerrainType(cell, 0x1FF);
    const uint32_t node = carried.GetNode(2, 3);
    EXPECT_EQ(node & 0xC0000000u, 0xC0000000u);
    EXPECT_EQ(carried.GetWaterHeight(2, 3), 0x2345u);
    EXPECT_EQ(carried.GetWaterType(2, 3), 0x3Fu);
    EXPECT_EQ(carried.GetTerrainType(2, 3), 0xFFu);
    EXPECT_EQ(MarkedRegions(carried.GetWaterHeightChanges()), MarkedRegions(carried.GetWaterTypeChanges()));
    // A low-res cell covers four hi-res nodes each way, so cell (2, 3) starts at node (8, 12).
    // Both coordinates are below 32, which gives region (2, 2).
    EXPECT_TRUE(carried.GetTerrainTypeChanges().IsRegionChanged(2, 2));  // node (8, 12)
}

// Writes down the cell and its new state for each signal, so a test can tell both the order and
// the number of changes.
class CBlockedRecorder {
public:
    void OnChange(const CTerrainCursorLowRes& cell, bool blocked) {
        changes.push_back(std::to_string(cell.X) + "," + std::to_string(cell.Y) + (blocked ? " blocked" : " open"));
    }
    std::vector<std::string> changes;
};

// The signal follows the blocked property and not the type: a change between two types that are
// not blocked marks the region but sends nothing.
TEST(TerrainLowRes, TheSignalOnlyFollowsBlocked) {
    EGLTest::CFakeLandscapeHost host;
    CTerrainLowRes lowRes(17, 17);
    // Whether a type is blocked is looked up in these properties, so they are set before the first
    // type change.
    lowRes.SetTerrainProps(host.GetTerrainProps());
    CBlockedRecorder recorder;
    Tw::Connect(lowRes.GetChangeSignal(), &recorder, &CBlockedRecorder::OnChange);
    const CTerrainCursorLowRes cell(4, 5);

    lowRes.SetTerrainType(cell, EGLTest::kPlainType);  // the same: nothing
    EXPECT_FALSE(lowRes.GetTerrainTypeChanges().IsAnyChanged());
    lowRes.SetTerrainType(cell, EGLTest::kFertileType);  // not blocked either: marks only
    EXPECT_TRUE(lowRes.GetTerrainTypeChanges().IsAnyChanged());
    EXPECT_TRUE(recorder.changes.empty());
    lowRes.SetTerrainType(cell, EGLTest::kBlockedType);
    lowRes.SetTerrainType(cell, EGLTest::kLandBlockedType);  // "LandBlocked" is not "Blocked"
    EXPECT_EQ(recorder.changes, (std::vector<std::string>{"4,5 blocked", "4,5 open"}));
    // Cells run from -1 to 17 here, so 18 is outside: the write is dropped and no signal is sent.
    lowRes.SetTerrainType(CTerrainCursorLowRes(18, 0), EGLTest::kBlockedType);  // outside
    EXPECT_EQ(recorder.changes.size(), 2u);
}

TEST(TerrainVertexColors, NeutralCellsAverageAndBounds) {
    // Both sides come out as 64 + 2 = 66; the second argument, 99, does not show in the size.
    EGL::CTerrainVertexColors colors(64, 99);
    EXPECT_EQ(colors.GetWidth(), 66);
    EXPECT_EQ(colors.GetHeight(), 66);
    const EGL::CTerrainVertexColors::SCell neutral{{0x80, 0x80, 0x80, 0x80}};
    EXPECT_EQ(colors.GetTerrainColorCell(10, 10), neutral);
    // Reading outside the grid gives the neutral colour instead of failing.
    EXPECT_EQ(colors.GetTerrainColorCell(500, -7), neutral);

    colors.SetTerrainColorCell(10, 20, {{10, 20, 30, 99}});
    // The fourth value is not stored as given: it becomes the average of the other three, (10 + 20
    // + 30) / 3 = 20, and the 99 is dropped.
    EXPECT_EQ(colors.GetTerrainColorCell(10, 20), (EGL::CTerrainVertexColors::SCell{{10, 20, 30, 20}}));
    EXPECT_TRUE(colors.GetChangeFlags().IsRegionChanged(2, 2));

    colors.SetTerrainColorCell(-1, -1, {{1, 1, 2, 0}});  // the border cell at index 0
    // The average is rounded down: (1 + 1 + 2) / 3 = 1.
    EXPECT_EQ(colors.GetTerrainColorCell(-1, -1), (EGL::CTerrainVertexColors::SCell{{1, 1, 2, 1}}));
    // Vertex (x, y) is cell (y + 1) x 66 + (x + 1) of the 66 x 66 cells: the
    // border vertex (-1, -1) is the first and (64, 64) the last.
    const EGL::CTerrainVertexColors::SCell* first = &colors.GetTerrainColorCell(-1, -1);
    // Subtracting the addresses works because the getter returns a reference into one continuous
    // array. For (10, 20) the distance is 21 x 66 + 11 = 1397, and for (64, 64) it is 4355, the
    // last of 4356 cells.
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{0, -1}, {-1, 0}, {10, 20}, {64, 64}}) {
        EXPECT_EQ(&colors.GetTerrainColorCell(x, y) - first, (y + 1) * 66 + (x + 1)) << x << "," << y;
    }
    colors.GetChangeFlags().Clear();
    colors.SetTerrainColorCell(65, 3, {{0, 0, 0, 0}});  // x = width - 1: ignored
    colors.SetTerrainColorCell(-2, 0, {{0, 0, 0, 0}});
    EXPECT_FALSE(colors.GetChangeFlags().IsAnyChanged());
    EXPECT_EQ(colors.GetTerrainColorCell(65, 3), neutral);
    EXPECT_EQ(colors.GetTerrainColorCell(64, 64), neutral);
}

// Serializes the object into a named block of version 1 in a binary memory stream. The writer is
// finished before the stream is rewound, so the caller gets complete data, ready to be read from
// the start.
template <class T>
std::unique_ptr<Tw::CMemoryStream> WriteBlock(T& object, const char* block) {
    auto stream = std::make_unique<Tw::CMemoryStream>();
    std::unique_ptr<Tw::ISerializationWriter> writer(
        Tw::CreateSerializationWriter(Tw::SerializationModeBinary, stream.get(), false));
    writer->BeginOfBlock(block, 1, 1, 0);
    object.Serialize(writer.get(), 1);
    writer->EndOfBlock();
    writer->Finish();
    stream->SetPosition(0);
    return stream;
}

// Counterpart of WriteBlock. It rewinds the stream itself, so the same stream can be read more
// than once, and it hands the version found in the block to the object.
template <class T>
void ReadBlock(T& object, Tw::CMemoryStream& stream, const char* block) {
    stream.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    const uint32_t version = reader->BeginOfBlock(block, 1, 1, 0);
    object.Serialize(reader.get(), version);
    reader->EndOfBlock();
}

TEST(TerrainGrids, StateStreamsCheckTheirSizes) {
    const Tw::SStateSectionTag hiTag{Tw::ComputeStringHash("CTerrainHiResDisplay"), 2, "CTerrainHiResDisplay"};
    // 6 x 6 nodes for a size of 4 with its border: 72 bytes of 16-bit heights and 36 bytes of
    // flags.
    std::vector<uint16_t> heights(6 * 6, 777);
    std::vector<uint8_t> flags(6 * 6, 3);
    Tw::Testing::CScriptedStateReader good;
    good.Section(hiTag, 2).Int32(4).Int32(4).Int32(6).Int32(6).Bytes(heights.data(), 72).Bytes(flags.data(), 36).End();
    CTerrainHiRes hiRes(8, 8);
    hiRes.ReadFromStream(good);
    // The grid was made as 8 x 8; the stream's size replaces it.
    EXPECT_EQ(hiRes.GetSizeX(), 4);
    EXPECT_EQ(hiRes.GetHeight(3, 3), 777);
    EXPECT_EQ(hiRes.GetFlags(3, 3), 3);

    Tw::Testing::CScriptedStateReader old;  // version 1: no flags
    old.Section(hiTag, 1).Int32(4).Int32(4).Int32(6).Int32(6).Bytes(heights.data(), 72).End();
    hiRes.ReadFromStream(old);
    // The read before this one left 3 in the flags. A stream without flags must reset them to 0
    // and not keep the old ones.
    EXPECT_EQ(hiRes.GetFlags(0, 0), 0);

    Tw::Testing::CScriptedStateReader bad;
    // The total of 5 does not match 4 + 2. The script ends before the node data, so the sizes have
    // to be refused before any nodes are asked for.
    bad.Section(hiTag, 2).Int32(4).Int32(4).Int32(5).Int32(6);
    EXPECT_NE(Tw::Testing::MessageOf([&] { hiRes.ReadFromStream(bad); }).find("invalid size"), std::string::npos);
    // After the error the grid is empty instead of keeping its former nodes, so even (0, 0) is no
    // longer inside.
    EXPECT_EQ(hiRes.GetSizeX(), 0);
    EXPECT_FALSE(hiRes.IsNodeInside(0, 0));

    const Tw::SStateSectionTag lowTag{Tw::ComputeStringHash("CTerrainLowResDisplay"), 1, "CTerrainLowResDisplay"};
    std::vector<uint32_t> nodes(3 * 3, 0x42);
    Tw::Testing::CScriptedStateReader low;
    low.Section(lowTag, 1).Int32(1).Int32(1).Int32(3).Int32(3).Bytes(nodes.data(), 36).End();
    CTerrainLowRes lowRes(5, 5);
    lowRes.SetBridgeHeight(0, 0, 9);
    lowRes.ReadFromStream(low);
    EXPECT_EQ(lowRes.GetNode(0, 0), 0x42u);
    // Bridge heights are not in the stream, and loading sets them back to 0.
    EXPECT_EQ(lowRes.GetBridgeHeight(0, 0), 0);
    Tw::Testing::CScriptedStateReader lowBad;
    // The total of 1 does match -1 + 2, so the sum alone would let this pass; the negative size
    // has to be refused for itself.
    lowBad.Section(lowTag, 1).Int32(-1).Int32(1).Int32(1).Int32(3);
    EXPECT_NE(Tw::Testing::MessageOf([&] { lowRes.ReadFromStream(lowBad); }).find("invalid size"),
              std::string::npos);
}

TEST(TerrainGrids, ClassFactoryKnowsTheTerrainClasses) {
    for (uint32_t id : {CTerrainHiRes::kClassId, EGL::CTerrainHiResDisplay::kClassId, CTerrainLowRes::kClassId,
                        EGL::CTerrainLowResDisplay::kClassId, EGL::CSectorUpdateHandler::kClassId}) {
        // The caller owns the new object. Comparing its identifier with the one asked for catches
        // a class registered under another one's number.
        std::unique_ptr<Tw::IObject> object(Tw::GetClassFactory()->CreateObject(id));
        ASSERT_NE(object, nullptr) << std::hex << id;
        EXPECT_EQ(object->GetClassIdentifier(), id);
    }
}

// This grid has no border: 16 x 16 gives 256 records, and GetAt returns null outside 0 .. 15.
TEST(TerrainWaterFlow, RecordsAndSizeCheck) {
    EGL::CTerrainWaterFlow flow(16);
    EXPECT_EQ(flow.GetRecords().size(), 256u);
    ASSERT_NE(flow.GetAt(15, 15), nullptr);
    EXPECT_EQ(flow.GetAt(16, 0), nullptr);
    EXPECT_EQ(flow.GetAt(0, -1), nullptr);
    flow.GetAt(3, 4)->X = 0.5f;
    // GetAt points into the stored records, so the write shows up here. The index is x + y x 16,
    // so (3, 4) is record 67.
    EXPECT_EQ(flow.GetRecords()[3 + 4 * 16].X, 0.5f);
}

TEST(SectorUpdateHandler, RoundTripAndBadSizes) {
    EGL::CSectorUpdateHandler handler;
    handler.SetSize(5, 3);
    EXPECT_EQ(handler.GetSizeXEx(), 5);
    // 5 x 3 = 15 words become 16, at 4 bytes each 64 bytes.
    EXPECT_EQ(handler.GetBufferSize(), 64u);  // 15 words, rounded up to 16
    handler.TerrainHiResToSectorDivider = 16;
    auto stream = WriteBlock(handler, "Handler");
    EGL::CSectorUpdateHandler loaded;
    ReadBlock(loaded, *stream, "Handler");
    EXPECT_EQ(loaded.GetSizeX(), 5);
    EXPECT_EQ(loaded.GetBufferSize(), 64u);
    EXPECT_EQ(loaded.TerrainHiResToSectorDivider, 16);

    // A buffer of 2^31 bytes is refused before anything is allocated.
    std::string bytes = Tw::Testing::StreamText(*stream);
    const uint32_t size = 64;
    // The size field is found by its bytes, and the first match is the one patched. A stored value
    // of 64 ahead of it would be changed instead, so the sizes and divider used above must stay
    // different from 64.
    const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&size), 4));
    ASSERT_NE(at, std::string::npos);
    const uint32_t huge = 0x80000000u;
    bytes.replace(at, 4, reinterpret_cast<const char*>(&huge), 4);
    EXPECT_NE(Tw::Testing::MessageOf([&] { ReadBlock(loaded, *Tw::Testing::StreamWith(bytes), "Handler"); })
                  .find("invalid size"),
              std::string::npos);
    // The object held 64 bytes from the good read; the failed one leaves it empty.
    EXPECT_EQ(loaded.GetBufferSize(), 0u);
}

TEST(TurnClock, RoundTripKeeps100MillisecondsPerTurn) {
    EGL::CTurnClock clock;
    EXPECT_EQ(clock.CurrentTurn, 0u);
    EXPECT_EQ(clock.GlobalMoveSpeedModifier, 1.0f);
    clock.CurrentTurn = 12345;
    clock.GlobalMoveSpeedModifier = 1.5f;
    clock.MillisecondsPerTurn = 250;  // not stored
    Tw::CMemoryStream stream;
    clock.Save(stream);
    stream.SetPosition(0);
    EGL::CTurnClock loaded;
    loaded.Load(stream);
    EXPECT_EQ(loaded.CurrentTurn, 12345u);
    EXPECT_EQ(loaded.GlobalMoveSpeedModifier, 1.5f);
    // The loaded clock keeps its own default of 100; the 250 set on the saved clock is not carried
    // over.
    EXPECT_EQ(loaded.MillisecondsPerTurn, 100u);
}

}  // namespace
