/*
 * Tests how the pathfinding system keeps its grids, road marks and tilings consistent through
 * edits, batches, saving and reading, and how the grid position search orders its squares. Most
 * system tests go through SaveSystem and LoadSystem, which wrap the data in the same outer block
 * and pass it through a memory stream. With a CRecordingTilingScope the factory makes tilings that
 * count builds and record events; without it the tests use working tilings and compare sectors.
 * Calling a getter on a non-const system builds owed tilings, so tests that watch the debt read
 * through a const reference.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Search/GridPositionSearch.h"
#include "Pathfinding/System/System.h"
#include "Pathfinding/Testing/RecordingTiling.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/ScriptedStateReader.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using namespace EPath;
using EPathTest::CRecordingTilingScope;

std::unique_ptr<Tw::CMemoryStream> SaveSystem(CSystem& system,
                                              Tw::ESerializationMode mode = Tw::SerializationModeBinary) {
    auto stream = std::make_unique<Tw::CMemoryStream>();
    {
        // The writer lives in its own scope, so it is finished and destroyed before the stream is
        // rewound for the caller.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, stream.get(), false));
        writer->BeginOfBlock("Pathing", 1, 1, 0);
        system.Serialize(writer.get());
        writer->EndOfBlock();
        writer->Finish();
    }
    stream->SetPosition(0);
    return stream;
}

void LoadSystem(CSystem& system, Tw::CMemoryStream& stream) {
    // Rewinds by itself, so one saved stream can be loaded into several systems in turn.
    stream.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("Pathing", 1, 1, 0);
    system.Serialize(reader.get());
    reader->EndOfBlock();
}

TEST(PathfindingSystem, UpdatesRebuildSizesAndTilings) {
    CRecordingTilingScope scope;
    CSystem system;
    // 66 is rounded down to 64, the next lower multiple of 16.
    system.Create(66);
    EXPECT_EQ(system.GetGrid().GetSide(), 64);
    // Create neither makes tilings nor owes any, so asking for one does not build it.
    EXPECT_EQ(system.GetTiling(1), nullptr);
    system.BeginUpdate(true);
    EXPECT_TRUE(system.IsUpdating());
    EXPECT_TRUE(system.IsRebuildNeeded());
    system.MakeManipulator(CellBlocked).Set(20, 20);  // raw: no incremental work
    // Still the value from Create: a raw manipulator changes the cell but not the sizes, which
    // wait for EndUpdate.
    EXPECT_EQ(system.GetMaxUnitSizes().Get(20, 20), 4);
    system.EndUpdate();
    EXPECT_FALSE(system.IsUpdating());
    EXPECT_FALSE(system.IsRebuildNeeded());
    EXPECT_EQ(system.GetMaxUnitSizes().Get(20, 20), 0);
    // The diagonal neighbour of the blocked cell has room for unit size 1 only.
    EXPECT_EQ(system.GetMaxUnitSizes().Get(21, 21), 1);
    ASSERT_EQ(scope.Tilings().size(), 4u);
    for (int size = 1; size <= 4; ++size) {
        // The cast holds only because the scope's factory made these tilings; a CTiling here would
        // make it invalid.
        auto* tiling = static_cast<EPathTest::CRecordingTiling*>(system.GetTiling(size));
        ASSERT_NE(tiling, nullptr);
        EXPECT_EQ(tiling->m_UnitSize, size);
        // Recording tilings are not CTiling objects, so BuildTilings calls Build on each of them,
        // once per rebuild.
        EXPECT_EQ(tiling->m_Builds, 1);
        EXPECT_EQ(tiling->m_Grid, &system.GetGrid());
    }
    EXPECT_EQ(system.GetTiling(0), nullptr);
    EXPECT_EQ(system.GetTiling(5), nullptr);
    system.Rebuild();
    EXPECT_EQ(scope.Tilings().size(), 4u);  // kept, built again
    EXPECT_EQ(static_cast<EPathTest::CRecordingTiling*>(system.GetTiling(2))->m_Builds, 2);
    // Outside an update the manipulators tell the tilings.
    system.MakeManipulator(CellBlocked).Set(30, 30);
    EXPECT_FALSE(static_cast<EPathTest::CRecordingTiling*>(system.GetTiling(1))->m_Events.empty());
}

TEST(PathfindingSystem, RoadMarksShareAndCount) {
    // No tilings exist here and none are owed, so the marks touch only the cell word and the block
    // count.
    CSystem system;
    system.Create(32);
    system.MarkRoad(5, 5, CellRoad);
    EXPECT_EQ(system.GetGrid().GetCell(5, 5), CGrid::kNewCellValue | CellRoad);
    system.MarkRoad(5, 5, CellTrail);
    // The second mark finds the road already there, which adds the shared bit; both marks are
    // counted.
    EXPECT_EQ(system.GetGrid().GetCell(5, 5) & (CellRoad | CellTrail | CellSharedRoad),
              static_cast<uint32_t>(CellRoad | CellTrail | CellSharedRoad));
    EXPECT_EQ(system.GetRoadSquares().GetCount(5, 5), 2);
    EXPECT_TRUE(system.UnmarkRoad(5, 5, CellRoad));
    EXPECT_EQ(system.GetGrid().GetCell(5, 5) & (CellRoad | CellTrail | CellSharedRoad), CellTrail);
    EXPECT_EQ(system.GetRoadSquares().GetCount(5, 5), 1);
    // False although the trail was marked second: removing the road had already cleared the shared
    // bit.
    EXPECT_FALSE(system.UnmarkRoad(5, 5, CellTrail));
    system.MarkRoad(40, 5, CellRoad);  // outside: nothing
    // Cell (0, 0) lies in the same 16 x 16 block as (5, 5), so this also shows that two marks and
    // two unmarks cancel out.
    EXPECT_EQ(system.GetRoadSquares().GetCount(0, 0), 0);
}

// Unmarking a cell that carries no road leaves the block's count at zero,
// so the map saved afterwards still reads.
TEST(PathfindingSystem, UnmarkingACellWithoutARoadKeepsTheCountReadable) {
    CSystem system;
    system.Create(32);
    // The cell keeps its value and the count stays at 0; a stored -1 would be refused by
    // CheckLoadedValues.
    EXPECT_FALSE(system.UnmarkRoad(20, 3, CellRoad));
    EXPECT_EQ(system.GetRoadSquares().GetCount(20, 3), 0);
    EXPECT_EQ(system.GetGrid().GetCell(20, 3), CGrid::kNewCellValue);
    auto stream = SaveSystem(system);
    CSystem loaded;
    EXPECT_EQ(Tw::Testing::MessageOf([&] { LoadSystem(loaded, *stream); }), "<no exception>");
    EXPECT_EQ(loaded.GetRoadSquares().GetCount(20, 3), 0);
}

TEST(PathfindingSystem, SerializationRoundTripRecomputesUnitSizesAndBuildsTilings) {
    CRecordingTilingScope scope;
    CSystem system;
    system.Create(48);
    system.BeginUpdate(true);
    system.MakeManipulator(CellDeepWater).Set(7, 9);
    system.EndUpdate();
    system.MarkRoad(20, 30, CellRoad);
    // A changed file: the border cell (0, 0) claims room for the largest
    // units, cell (4, 2), two cells from the border, claims four.
    const int32_t wall = system.GetGrid().GetIndex(0, 0);
    const int32_t nearWall = system.GetGrid().GetIndex(4, 2);
    // The true sizes are pinned down before they are overwritten, so the checks after loading have
    // something to return to.
    ASSERT_EQ(system.GetMaxUnitSizes().GetElements()[wall], 0);
    ASSERT_EQ(system.GetMaxUnitSizes().GetElements()[nearWall], 2);
    // 4 is within the allowed 0..4, so the range check lets it pass and only the recomputation
    // from the grid can correct it.
    system.GetMaxUnitSizes().GetElements()[wall] = 4;
    system.GetMaxUnitSizes().GetElements()[nearWall] = 4;
    auto stream = SaveSystem(system);

    CSystem loaded;
    LoadSystem(loaded, *stream);
    // Since loaded is not const, this GetGrid already builds the owed tilings; GetTiling below
    // finds them ready.
    EXPECT_EQ(loaded.GetGrid().GetSide(), 48);
    EXPECT_EQ(0, std::memcmp(loaded.GetGrid().GetCells(), system.GetGrid().GetCells(), 48 * 48 * 4));
    EXPECT_EQ(loaded.GetRoadSquares().GetCount(20, 30), 1);
    // The sizes come from the grid, not from the file.
    EXPECT_EQ(loaded.GetMaxUnitSizes().GetElements()[wall], 0);
    EXPECT_EQ(loaded.GetMaxUnitSizes().GetElements()[nearWall], 2);
    ASSERT_NE(loaded.GetTiling(4), nullptr);
    // Still one build after several getters, because the first one cleared the debt.
    EXPECT_EQ(static_cast<EPathTest::CRecordingTiling*>(loaded.GetTiling(4))->m_Builds, 1);
}

TEST(PathfindingSystem, XmlAndBinaryRoundTripsGiveEqualGridsAndWorkingTilings) {
    CSystem system;
    system.Create(300);
    // 300 is rounded down to 288, which is 18 blocks of 16 cells, so the road squares have 18 x 18
    // counts.
    EXPECT_EQ(system.GetGrid().GetSide(), 288);
    EXPECT_EQ(system.GetRoadSquares().GetSide16(), 18);
    EXPECT_EQ(system.GetRoadSquares().GetBlockCount(), 18 * 18);
    EXPECT_EQ(system.GetMaxUnitSizes().GetSide(), 288);
    EXPECT_EQ(system.GetTiling(1), nullptr);  // built by the first rebuild
    // A second Create replaces all three grids; nothing of the first side may remain.
    system.Create(64);
    system.ResetGrid(true);
    system.Rebuild();
    CGridManipulator wall = system.MakeManipulator(CellBlocked);
    // Rows 0 and 63 are already blocked by the border from ResetGrid(true), so rows 1 to 62
    // complete a closed wall in column 30.
    for (int32_t y = 1; y < 63; ++y) wall.Set(30, y);
    system.MakeOwnerManipulator(3).Set(10, 10);
    system.MarkRoad(40, 41, CellTrail);
    for (Tw::ESerializationMode mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        auto stream = SaveSystem(system, mode);
        CSystem loaded;
        LoadSystem(loaded, *stream);
        // Has to stop the test on a mismatch: the comparisons below read 64 x 64 cells from both
        // systems.
        ASSERT_EQ(loaded.GetGrid().GetSide(), 64) << mode;
        EXPECT_EQ(0, std::memcmp(loaded.GetGrid().GetCells(), system.GetGrid().GetCells(), 64 * 64 * 4)) << mode;
        EXPECT_EQ(0, std::memcmp(loaded.GetMaxUnitSizes().GetElements(), system.GetMaxUnitSizes().GetElements(),
                                 64 * 64))
            << mode;
        EXPECT_EQ(loaded.GetRoadSquares().GetCount(40, 41), 1) << mode;
        // The loaded tilings are built: the wall splits the map in two.
        for (int32_t size = 1; size <= 4; ++size) {
            const ITiling* tiling = loaded.GetTiling(size);
            ASSERT_NE(tiling, nullptr);
            // The two probes, (15, 40) and (45, 40), lie 15 columns either side of the wall, and
            // are asked for each unit size.
            const uint32_t west = tiling->GetSectorAt(loaded.GetGrid().GetIndex(15, 40));
            const uint32_t east = tiling->GetSectorAt(loaded.GetGrid().GetIndex(45, 40));
            EXPECT_NE(west, 0u) << size;
            EXPECT_NE(east, 0u) << size;
            EXPECT_NE(west, east) << size;
        }
    }
}

// Every answer of the tilings of each unit size, cell by cell.
std::vector<uint32_t> TilingAnswers(const CSystem& system) {
    // The system is const, so reading its grid builds nothing, but GetTiling still builds owed
    // tilings. For a side of 64 the result has 4 sizes x 4096 cells x 3 answers = 49152 values.
    std::vector<uint32_t> answers;
    for (int32_t size = 1; size <= CSystem::kUnitSizeCount; ++size) {
        const ITiling* tiling = system.GetTiling(size);
        // An empty result stands for a missing tiling. Two empty results would compare equal,
        // which is why the caller asserts that its reference is not empty.
        if (tiling == nullptr) return {};
        for (int32_t cell = 0; cell < system.GetGrid().GetCellCount(); ++cell) {
            answers.push_back(tiling->GetTileAt(cell));
            answers.push_back(tiling->GetSectorAt(cell));
            answers.push_back(tiling->GetPlayerSectorAt(3, 1, cell));
        }
    }
    return answers;
}

// A read system builds its tilings when first needed, from the grids as
// read: after the same changes its tilings answer as those of a system
// that built them at once.
TEST(PathfindingSystem, ReadSystemBuildsItsTilingsWhenFirstNeededWithTheSameAnswers) {
    CSystem system;
    system.Create(64);
    system.ResetGrid(true);
    system.Rebuild();
    CGridManipulator wall = system.MakeManipulator(CellBlocked);
    for (int32_t y = 1; y < 63; ++y) wall.Set(30, y);
    for (int32_t x = 8; x < 20; ++x) system.MakeOwnerManipulator(3).Set(x, 12);
    system.MarkRoad(40, 41, CellTrail);
    auto stream = SaveSystem(system);

    CSystem eager;
    LoadSystem(eager, *stream);
    ASSERT_TRUE(eager.AreTilingsPending());
    // Asking for one size builds all four, so the debt is gone for the others too.
    ASSERT_NE(eager.GetTiling(2), nullptr);
    EXPECT_FALSE(eager.AreTilingsPending());
    const std::vector<uint32_t> asRead = TilingAnswers(eager);
    ASSERT_FALSE(asRead.empty());

    // Each way of changing the grids builds the owed tilings before the
    // change; reading the grids builds none.
    const std::vector<std::pair<const char*, std::function<void(CSystem&)>>> changes = {
        {"manipulator", [](CSystem& s) { s.MakeManipulator(CellBlocked).Clear(30, 20); }},
        {"owner", [](CSystem& s) { s.MakeOwnerManipulator(5).Set(40, 40); }},
        {"road", [](CSystem& s) { s.MarkRoad(41, 41, CellRoad); }},
        {"unmark road", [](CSystem& s) { s.UnmarkRoad(40, 41, CellTrail); }},
        {"grid for writing", [](CSystem& s) { s.GetGrid(); }},
        {"road squares for writing", [](CSystem& s) { s.GetRoadSquares(); }},
        {"unit sizes for writing", [](CSystem& s) { s.GetMaxUnitSizes(); }},
        {"batch", [](CSystem& s) {
             // Inside the batch neither change builds the owed tilings; EndUpdate does, from the
             // final grids.
             s.BeginUpdate(false);
             s.MakeManipulator(CellBlocked).Clear(30, 20);
             s.MarkRoad(41, 41, CellRoad);
             s.EndUpdate();
         }},
    };
    for (const auto& [name, change] : changes) {
        CSystem built;
        LoadSystem(built, *stream);
        // Not only a check: asking for the answers makes this system build its tilings before the
        // change, which sets it apart from the lazy one.
        ASSERT_EQ(TilingAnswers(built), asRead) << name;
        change(built);
        CSystem lazy;
        LoadSystem(lazy, *stream);
        // The const reference selects the const getters. The same calls on lazy itself would build
        // the tilings and defeat the check below.
        const CSystem& reading = lazy;
        EXPECT_EQ(reading.GetGrid().GetCell(30, 20), system.GetGrid().GetCell(30, 20)) << name;
        EXPECT_EQ(reading.GetMaxUnitSizes().Get(15, 40), system.GetMaxUnitSizes().Get(15, 40)) << name;
        // Both grids have been read by now, and the tilings are still owed.
        EXPECT_TRUE(lazy.AreTilingsPending()) << name;
        change(lazy);
        EXPECT_FALSE(lazy.AreTilingsPending()) << name;
        // One system changed tilings it had already built, the other built them as part of the
        // change; cell by cell the answers must match.
        EXPECT_EQ(TilingAnswers(lazy), TilingAnswers(built)) << name;
    }
    // The opened wall joins the two halves in both.
    CSystem lazy;
    LoadSystem(lazy, *stream);
    // Outside a batch, so the tilings are first built with the wall closed and then told about the
    // opening.
    lazy.MakeManipulator(CellBlocked).Clear(30, 20);
    const ITiling* tiling = lazy.GetTiling(1);
    // The gap is a single cell, so the join is checked for unit size 1.
    EXPECT_EQ(tiling->GetSectorAt(lazy.GetGrid().GetIndex(15, 40)), tiling->GetSectorAt(lazy.GetGrid().GetIndex(45, 40)));
}

// A batch of changes on a read system (as when a loaded logic tears down)
// builds the owed tilings once, at its end, from the grids it leaves.
TEST(PathfindingSystem, ABatchOnAReadSystemBuildsItsTilingsOnceAtItsEnd) {
    CRecordingTilingScope scope;
    CSystem system;
    system.Create(32);
    system.ResetGrid(true);
    system.Rebuild();
    auto stream = SaveSystem(system);
    CSystem loaded;
    LoadSystem(loaded, *stream);
    // Without clear, the cells stay as read and only the two flags of the batch are set.
    loaded.BeginUpdate(false);
    loaded.MakeManipulator(CellBlocked).Set(10, 10);
    loaded.MarkRoad(12, 12, CellRoad);
    // Outside a batch this getter, the manipulator and the road mark would each have built the
    // owed tilings.
    loaded.GetGrid();
    EXPECT_TRUE(loaded.AreTilingsPending());
    loaded.EndUpdate();
    EXPECT_FALSE(loaded.AreTilingsPending());
    auto* tiling = static_cast<EPathTest::CRecordingTiling*>(loaded.GetTiling(1));
    ASSERT_NE(tiling, nullptr);
    // A build during the batch would have made this 2, because EndUpdate builds once more in any
    // case.
    EXPECT_EQ(tiling->m_Builds, 1);
    // The raw manipulator left the size alone; the 0 comes from the recomputation in EndUpdate.
    EXPECT_EQ(loaded.GetMaxUnitSizes().Get(10, 10), 0);
}

TEST(PathfindingSystem, ReadingRefusesBadSizesAndShortBlocks) {
    CSystem system;
    system.Create(32);
    const std::string good = Tw::Testing::StreamText(*SaveSystem(system));

    // Patch the first "Size" (the grid's) to 2048: refused before allocating.
    std::string big = good;
    const uint32_t side = 32;
    // Searches for the four bytes of the number 32 as they lie in memory. The first match is taken
    // as the grid's side, since that block is written first.
    const size_t at = big.find(std::string(reinterpret_cast<const char*>(&side), 4));
    ASSERT_NE(at, std::string::npos);
    const uint32_t huge = 2048;
    // Replaces four bytes with four, so everything behind the size keeps its place.
    big.replace(at, 4, reinterpret_cast<const char*>(&huge), 4);
    // The same system takes all three bad streams; each read drops the tilings and creates the
    // grids anew once the side is accepted.
    CSystem loaded;
    EXPECT_NE(Tw::Testing::MessageOf([&] { LoadSystem(loaded, *Tw::Testing::StreamWith(big)); })
                  .find("outside 0..1024"),
              std::string::npos);

    // The road squares at 48 while the grid says 32.
    std::string mismatched = good;
    // Starts behind the grid's side. The cells in between hold the value of a new cell, 0x4000000,
    // which has no byte equal to 32, so they give no false match.
    const size_t roadAt = mismatched.find(std::string(reinterpret_cast<const char*>(&side), 4), at + 4);
    ASSERT_NE(roadAt, std::string::npos);
    const uint32_t other = 48;
    // 48 passes the range check but gives 3 blocks where the grid of 32 has 2.
    mismatched.replace(roadAt, 4, reinterpret_cast<const char*>(&other), 4);
    EXPECT_NE(Tw::Testing::MessageOf([&] { LoadSystem(loaded, *Tw::Testing::StreamWith(mismatched)); })
                  .find("does not match"),
              std::string::npos);

    // Cut inside the cell words.
    const std::string cut = good.substr(0, at + 4 + 100);
    EXPECT_NE(Tw::Testing::MessageOf([&] { LoadSystem(loaded, *Tw::Testing::StreamWith(cut)); }), "<no exception>");
}

TEST(PathfindingSystem, ReadingRefusesValuesOutsideTheirRanges) {
    // A largest unit size of 5 would send the next blocking change past the
    // four tilings; a negative or impossible road count breaks the marks.
    struct SCase {
        const char* Name;
        // Writes one bad value straight into the arrays through the getters for writing.
        std::function<void(CSystem&)> Spoil;
        const char* Message;
    };
    const SCase cases[] = {
        {"unit size 5", [](CSystem& s) { s.GetMaxUnitSizes().GetElements()[100] = 5; }, "outside 0..4"},
        {"unit size 255", [](CSystem& s) { s.GetMaxUnitSizes().GetElements()[0] = 255; }, "outside 0..4"},
        {"road count -1", [](CSystem& s) { s.GetRoadSquares().GetCounts()[1] = -1; }, "outside 0..512"},
        {"road count 513", [](CSystem& s) { s.GetRoadSquares().GetCounts()[0] = 513; }, "outside 0..512"},
    };
    for (const SCase& c : cases) {
        CSystem system;
        system.Create(32);
        c.Spoil(system);
        // Saving does not check ranges, and nothing recomputes the sizes after Spoil, so the bad
        // value reaches the stream.
        auto stream = SaveSystem(system);
        CSystem loaded;
        EXPECT_NE(Tw::Testing::MessageOf([&] { LoadSystem(loaded, *stream); }).find(c.Message), std::string::npos)
            << c.Name;
    }
    CSystem edge;
    edge.Create(32);
    // Both upper limits are inclusive: size 4, and 512 marks, two for each of the 256 cells in a
    // block.
    edge.GetMaxUnitSizes().GetElements()[3] = 4;
    edge.GetRoadSquares().GetCounts()[2] = 512;
    auto stream = SaveSystem(edge);
    CSystem loaded;
    EXPECT_EQ(Tw::Testing::MessageOf([&] { LoadSystem(loaded, *stream); }), "<no exception>");
    // Road counts are kept as read, unlike the unit sizes, which are recomputed.
    EXPECT_EQ(loaded.GetRoadSquares().GetCounts()[2], 512);
}

TEST(PathfindingSystem, StateStreamSections) {
    CRecordingTilingScope scope;
    // Also used below for the unit size section, whose tag has the same id and version and differs
    // only in name.
    const Tw::SStateSectionTag systemTag{0x12BADFA3u, 1, "EPath::CSystem"};
    const Tw::SStateSectionTag gridTag{0x0EDA1693u, 1, "CGrid"};
    const Tw::SStateSectionTag squareTag{0xAA1323E5u, 1, "CSquareGrid"};
    std::vector<uint32_t> cells(16 * 16, CellBlocked);
    // A side of 16 is exactly one block, so there is a single road count.
    std::vector<int32_t> roads(1, 7);
    std::vector<uint8_t> sizes(16 * 16, 0);
    // Captures the arrays by reference, so a value changed between calls goes into the next
    // script.
    auto script = [&](int32_t gridSide, int32_t squareSide) {
        auto reader = std::make_unique<Tw::Testing::CScriptedStateReader>();
        // The order of the chain is the order in which ReadFromStream asks: three inner sections,
        // each with a side and its bytes, inside the system section.
        reader->Section(systemTag, 1)
            .Section(gridTag, 1)
            .Int32(gridSide)
            .Bytes(cells.data(), cells.size() * 4)
            .End()
            .Section(squareTag, 1)
            .Int32(squareSide)
            .Bytes(roads.data(), 4)
            .End()
            .Section(systemTag, 1)
            .Int32(16)
            .Bytes(sizes.data(), sizes.size())
            .End()
            .End();
        return reader;
    };
    CSystem system;
    auto good = script(16, 16);
    system.ReadFromStream(*good);
    // Shows that the read took the whole script, including the closing of the outer section.
    EXPECT_TRUE(good->IsConsumed());
    EXPECT_EQ(system.GetGrid().GetCell(15, 15), CellBlocked);
    // Any cell of the 16 x 16 map gives the count of its only block.
    EXPECT_EQ(system.GetRoadSquares().GetCount(3, 3), 7);
    EXPECT_NE(system.GetTiling(1), nullptr);

    // 5000 is above 1024 and is refused before the grids are created or any bytes are read.
    EXPECT_NE(Tw::Testing::MessageOf([&] { system.ReadFromStream(*script(5000, 16)); }).find("outside"),
              std::string::npos);
    EXPECT_NE(Tw::Testing::MessageOf([&] { system.ReadFromStream(*script(16, 32)); }).find("does not match"),
              std::string::npos);
    // The blocked cells would give other sizes on recomputation, but the range check comes first
    // and throws.
    sizes[17] = 5;
    EXPECT_NE(Tw::Testing::MessageOf([&] { system.ReadFromStream(*script(16, 16)); }).find("outside 0..4"),
              std::string::npos);
}

TEST(PathfindingSystem, ClampAndAngleDelta) {
    CSystem system;
    system.Create(32);
    int32_t x = -4;
    int32_t y = 77;
    // With a side of 32 the last index is 31, so -4 goes up to 0 and 77 down to 31.
    system.ClampToGrid(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 31);
    EXPECT_EQ(CSystem::AngleDelta(1.0f, 1.0f), 0.0f);
    // The direct way of 6.1 is longer than pi, so the short way back of about -0.183 is returned;
    // the next line is its mirror image.
    EXPECT_NEAR(CSystem::AngleDelta(0.1f, 6.2f), 6.1f - 6.2831855f, 1e-5f);
    EXPECT_NEAR(CSystem::AngleDelta(6.2f, 0.1f), 6.2831855f - 6.1f, 1e-5f);
    EXPECT_NEAR(CSystem::AngleDelta(1.0f, 2.5f), 1.5f, 1e-6f);
}

// Accepts only the listed squares and records each one it is asked about, in order, so a test can
// check the path of the search as well as its result.
class CAcceptSquares final : public IGridPositionPredicate {
public:
    bool Test(int32_t column, int32_t row) override {
        // Recorded before the decision, so the accepted square appears in the list too.
        tried.emplace_back(column, row);
        for (const auto& a : accepted) {
            if (a.first == column && a.second == row) return true;
        }
        return false;
    }
    std::vector<std::pair<int32_t, int32_t>> tried;
    std::vector<std::pair<int32_t, int32_t>> accepted;
};

TEST(GridPositionSearch, RingsFromTheirCornerAndOnlyInsideTheGrid) {
    CGrid grid(16);
    CAcceptSquares predicate;
    int32_t x = 0;
    int32_t y = 0;
    // Nothing is accepted, so the search covers ring 0 and ring 1, fails and sets both results to
    // -1.
    EXPECT_FALSE(FindGridPositionNear(grid, 5, 5, x, y, 0, 1, predicate));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(predicate.GetGrid(), &grid);
    // The start, then the 8 squares of ring 1: from corner (4, 6) along the row y = 6, down the
    // column x = 6, back along y = 4 and up to (4, 5).
    const std::vector<std::pair<int32_t, int32_t>> ring1 = {{5, 5}, {4, 6}, {5, 6}, {6, 6}, {6, 5},
                                                            {6, 4}, {5, 4}, {4, 4}, {4, 5}};
    EXPECT_EQ(predicate.tried, ring1);

    predicate.tried.clear();
    // (0, 0) and (1, 1) would be accepted but lie on rings 0 and 1, which a search from ring 2
    // must pass over.
    predicate.accepted = {{0, 0}, {1, 1}, {2, 1}, {1, 2}};
    // From ring 2 on: neither the start nor ring 1 is tried; (1, 2) comes
    // before (2, 1) on ring 2.
    EXPECT_TRUE(FindGridPositionNear(grid, 0, 0, x, y, 2, 3, predicate));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    for (const auto& t : predicate.tried) EXPECT_TRUE(grid.IsInside(t.first, t.second));
    // The row y = 2 starts at x = -2; the squares at -2 and -1 are outside the grid and are
    // skipped without asking the predicate.
    EXPECT_EQ(predicate.tried.front(), std::make_pair(0, 2));  // ring 2's corner (-2, 2) lies outside

    grid.ClearWithBorder();
    // The start and its neighbours in row 0 and column 0 belong to the blocked border, which
    // leaves (1, 1) as the nearest free square.
    EXPECT_TRUE(FindUnblockedGridPositionNear(grid, 0, 0, x, y, 3, 0));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
}

}  // namespace
