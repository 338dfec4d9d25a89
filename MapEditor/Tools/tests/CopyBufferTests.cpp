// The copy buffer over the sample map: what a copy holds, where and how a
// paste writes it (corner, layers, height modes, rotation, territories,
// entities), the warning before a paste too large to undo, and the pattern
// file: written and read back, read through a mapping of other numbers,
// and refused whole when it is cut short or its counts lie.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TwLib/FileSystem/tests/TempFolder.h"
#include "EGameLogic/Editing/EntitiesEditing.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/TerrainTypeProps.h"
#include "MapEditor/Tools/CopyPaste/CopyBuffer.h"
#include "MapEditor/Tools/Editing/EditingForwards.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/tests/PatternFixtures.h"
#include "MapEditor/Tools/tests/SurfaceToolFixture.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace CopyBufferTest {
namespace {

namespace W = Platform::Win;
using PatternFixtures::BytesOf;
using PatternFixtures::SPatternFile;
using PatternFixtures::StreamOf;

// The ID managers' mapping as the editor writes it, but with the numbers
// of two names of one manager swapped: a pattern written where the names
// were numbered the other way round.
std::string SwappedMapping(const Tw::CIDManager& swapped, uint32_t a, uint32_t b) {
    // The writer lives in the inner block, so it is finished and destroyed before the stream's
    // bytes are taken.
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &stream, false));
        // The collection's count is written ahead of its elements, so the managers present are
        // gathered first. Index 0 is left out, and empty slots of the table are skipped.
        std::vector<uint32_t> indices;
        for (uint32_t i = 1; i < Tw::GetIDManagerTableCount(); ++i) {
            if (Tw::GetIDManagerByIndex(i) != nullptr) indices.push_back(i);
        }
        writer->BeginOfBlock("IDManagers", 1, 1, 0);
        writer->BeginOfCollection("AllIDManagers", static_cast<uint32_t>(indices.size()), 0);
        for (const uint32_t index : indices) {
            Tw::CIDManager* manager = Tw::GetIDManagerByIndex(index);
            uint32_t key = Tw::GetIDManagerKeyByIndex(index);
            writer->BeginOfBlock("Manager", 1, 1, 0);
            writer->SerializeUInt32(key, "ManagerID", 0);
            // The count announced here is the number of names, while the loop runs over numbers
            // and skips those without a name. Both have to agree, or a reader would lose its
            // place.
            writer->BeginOfCollection("IDs", manager->GetNameCount(), 0);
            for (uint32_t number = 1; number < manager->GetNumberOfIDs(); ++number) {
                Tw::CStr name = manager->GetName(number);
                if (name.IsEmpty()) continue;
                uint32_t stored = number;
                // Both tests look at number and not at stored, so the second cannot undo the
                // first. With a = 3 and b = 7, the name numbered 3 is stored as 7 and the name
                // numbered 7 as 3; other managers keep their numbers.
                if (manager == &swapped && number == a) stored = b;
                if (manager == &swapped && number == b) stored = a;
                writer->BeginOfBlock("ID", 1, 1, 0);
                writer->SerializeAttributeUInt32(stored, "Value", 0);
                writer->SerializeText(name);
                writer->EndOfBlock();
            }
            writer->EndOfCollection();
            writer->EndOfBlock();
        }
        writer->EndOfCollection();
        writer->EndOfBlock();
        writer->Finish();
    }
    return BytesOf(stream);
}

// Tests get a filled buffer in two ways: Copy takes it from the map, and Load reads a made-up
// pattern file, which allows sizes and values that the sample map does not have. One cell is 4 x 4
// grid positions and 400 x 400 world units, which most expected numbers below rest on.
class CopyBufferTest : public SurfaceToolTest::CSurfaceToolTest {
protected:
    // The sample map's entities go: each test places its own.
    void SetUp() override {
        CSurfaceToolTest::SetUp();
        // A fatal assertion in the base's SetUp only returns from that function, so without this
        // check the code below would work on a map that failed to load.
        if (HasFatalFailure()) return;
        PatternFixtures::DeleteAllEntities();
        Idle();
    }
    static Tw::CIDManager& TerrainTypes() {
        return *EGL::GetLogicPointers().TerrainProps->GetTerrainTypeIDManager();
    }
    // Two different terrain types of the data.
    static void TwoTypes(uint32_t& a, uint32_t& b) {
        a = TerrainTypes().GetIDByName("BlackInternalUseOnly");
        // b is 1 unless a already is, then it is 2. The assertions end only this helper, not the
        // test that called it.
        b = a == 1 ? 2 : 1;
        ASSERT_NE(a, 0u);
        ASSERT_TRUE(TerrainTypes().IsValidID(b));
    }
    static uint32_t Place(const char* type, float x, float y, float orientation = 0.0f, int32_t player = 0) {
        // Nothing is recorded, so the undo history holds just what the test itself does. The tests
        // take 0 as a failed placing.
        return PatternFixtures::PlaceUnrecorded(type, x, y, orientation, player);
    }
    // The entities of the type within the world rectangle.
    static std::vector<EGL::CEntityCreator> EntitiesIn(const char* type, float x0, float y0, float x1, float y1) {
        std::vector<EGL::CEntityCreator> found;
        for (const uint32_t id : MapEntityIDs()) {
            EGL::CEntityCreator creator;
            // An entity that no creator can be filled from is passed over. The creator is also
            // what the tests compare, as it carries position and orientation together.
            if (!FillCreatorFromEntity(creator, id) || creator.EntityType != Type(type)) continue;
            const EGL::C2DVector& p = creator.Position;
            if (p.X >= x0 && p.X <= x1 && p.Y >= y0 && p.Y <= y1) found.push_back(creator);
        }
        return found;
    }
    static void Load(CCopyBuffer& buffer, const SPatternFile& file) {
        // Without a mapping the numbers in the file are taken as they stand.
        buffer.Read(*StreamOf(file.Bytes()), nullptr);
    }
};

TEST_F(CopyBufferTest, ACopyHoldsTheRectangleRelativeToItsCorner) {
    Ground(2, 2, 4, 3, 2345);
    uint32_t a = 0, b = 0;
    TwoTypes(a, b);
    {
        // The pause keeps these preparations out of the undo history; its end is the end of the
        // block.
        CActionRecordingPause pause;
        SetTerrainTypeWithUndo(3, 2, a);
        SetTerrainTypeWithUndo(4, 3, b);
    }
    const uint32_t inside = Place("D_Rock", 1000.0f, 1100.0f, 1.0f);
    const uint32_t outside = Place("D_Rock", 2500.0f, 1100.0f);
    ASSERT_TRUE(inside && outside);

    CCopyBuffer buffer;
    // The end cell is exclusive: cells 2 to 4 by 2 to 3 are copied, which makes 12 x 8 positions
    // and the world rectangle from (800, 800) to (2000, 1600).
    buffer.Copy(2, 2, 5, 4);
    EXPECT_EQ(buffer.GetSizeX(), 12u);
    EXPECT_EQ(buffer.GetSizeY(), 8u);
    ASSERT_EQ(buffer.GetTerrainTypes().size(), 6u);  // 3 x 2 cells
    // Types lie row by row, three to a row: cell (3, 2) is column 1 of row 0, index 1, and cell
    // (4, 3) is column 2 of row 1, index 5.
    EXPECT_EQ(buffer.GetTerrainTypes()[1], static_cast<int32_t>(a));
    EXPECT_EQ(buffer.GetTerrainTypes()[5], static_cast<int32_t>(b));
    ASSERT_EQ(buffer.GetTerrainHeights().size(), 96u);
    EXPECT_EQ(buffer.GetTerrainHeights()[0], 2345);
    EXPECT_EQ(buffer.GetTerrainHeights()[7 * 12 + 11], 2345);
    EXPECT_EQ(buffer.GetReferenceHeight(), 2345);
    ASSERT_EQ(buffer.GetEntities().size(), 1u);
    // The position counts from the copy's corner at (800, 800): 1000 - 800 = 200 and 1100 - 800 =
    // 300. The rock at X 2500 lies outside and is missing.
    EXPECT_FLOAT_EQ(buffer.GetEntities()[0]->Position.X, 200.0f);
    EXPECT_FLOAT_EQ(buffer.GetEntities()[0]->Position.Y, 300.0f);

    // Beyond the map's edge the fill values stand in.
    buffer.Copy(-1, 0, 1, 1);
    ASSERT_EQ(buffer.GetSizeX(), 8u);
    // Of the eight columns the first four lie left of the map. Index 3 is the last of them, and
    // index 4 is the map's own position (0, 0).
    EXPECT_EQ(buffer.GetTerrainHeights()[3], -1);
    EXPECT_EQ(buffer.GetWaterTypes()[3], 1);
    EXPECT_EQ(buffer.GetVertexColours()[3], 0xFF808080u);
    EXPECT_EQ(buffer.GetTerrainTypes()[0], 1);
    EXPECT_EQ(buffer.GetTerrainHeights()[4], GetTerrainHeight(0, 0));
    EXPECT_EQ(buffer.GetVertexColours()[4], 0u);
    const SGridSize cells = GetLowResGridSize();
    const SGridSize grid = GetHiResGridSize();
    buffer.Copy(0, 0, cells.X, cells.Y);
    // The grid has one position more per axis than four times its cells, so a copy by cells ends
    // one short of the edge.
    EXPECT_EQ(buffer.GetSizeX(), static_cast<uint32_t>(grid.X - 1));
    // The whole map is the whole grid: the last row and column too.
    buffer.CopyWholeMap();
    EXPECT_EQ(buffer.GetSizeX(), static_cast<uint32_t>(grid.X));
    EXPECT_EQ(buffer.GetSizeY(), static_cast<uint32_t>(grid.Y));
    EXPECT_EQ(buffer.GetTerrainHeights().back(), GetTerrainHeight(grid.X - 1, grid.Y - 1));
}

TEST_F(CopyBufferTest, APasteIsCentredOnTheTargetWithItsCornerOnACell) {
    CCopyBuffer buffer;
    Load(buffer, SPatternFile::Of(10, 10, 3000, 0));
    // Cell 20 spans positions 80 to 83, and ten positions from 76 reach 85, so the buffer
    // surrounds it. The origin is a multiple of 4, 19 * 4, which keeps the pasted terrain types
    // aligned with the map's cells.
    EXPECT_EQ(buffer.GetPasteOrigin(20, 20), (CCopyBuffer::SPoint{76, 76}));
    Load(buffer, SPatternFile::Of(12, 8, 3000, 0));
    EXPECT_EQ(buffer.GetPasteOrigin(5, 5), (CCopyBuffer::SPoint{16, 16}));
    // Quarter turns about the buffer's centre.
    EXPECT_EQ(buffer.RotateBufferPosition(0, 0, 0), (CCopyBuffer::SPoint{0, 0}));
    // The buffer is 12 x 8, so its centre is (6, 4) and the corner lies at (-6, -4) from it. One
    // turn makes (x, y) into (-y, x), here (4, -6), which is (10, -2) again from the corner. As
    // the buffer is not square, a turned position may leave its rectangle.
    EXPECT_EQ(buffer.RotateBufferPosition(0, 0, 2), (CCopyBuffer::SPoint{12, 8}));
    EXPECT_EQ(buffer.RotateBufferPosition(0, 0, 1), (CCopyBuffer::SPoint{10, -2}));
    EXPECT_EQ(buffer.RotateBufferPosition(0, 0, 3), (CCopyBuffer::SPoint{2, 10}));
}

TEST_F(CopyBufferTest, HeightModesAndTheHeightsThatAreNotPasted) {
    // Stored 30 and 0 beside a reference of 50 (the mean of 30 and 70).
    SPatternFile file = SPatternFile::Of(8, 8, 70, 0);
    file.Heights[0] = 30;
    file.Heights[1] = 0;
    CCopyBuffer buffer;
    Load(buffer, file);
    // The height of 0 is left out of the mean: (62 * 70 + 30) / 63 = 4370 / 63, cut to 69.
    ASSERT_EQ(buffer.GetReferenceHeight(), 69);
    // The reference is the integer mean of the positive heights: 62 x 70 + 30.
    const struct {
        int32_t Mode;
        int32_t Target;
        int32_t Expected30;
    } cases[] = {
        {CCopyBuffer::HeightAbsolute, 10, 30},
        {CCopyBuffer::HeightRelative, 1000, 30 - 69 + 1000},
        {CCopyBuffer::HeightRelativeToCentre, 10, 1},  // raised from a value below 1
        {CCopyBuffer::HeightRelative, 10, 1},
    };
    for (const auto& c : cases) {
        // Flat ground at the target height gives both relative modes the same base, wherever they
        // measure it. With 1000 the stored 30 becomes 30 - 69 + 1000 = 961; with 10 it would be
        // -29 and is raised to 1.
        Ground(0, 0, 15, 15, c.Target);
        ASSERT_TRUE(buffer.Paste(5, 5, CCopyBuffer::kLayerTerrainHeights, c.Mode, 0, 0));
        // The corner lands on (16, 16).
        EXPECT_EQ(GetTerrainHeight(16, 16), c.Expected30) << c.Mode;
        // The position beside it has the stored 0 and must keep the ground's height in each mode.
        EXPECT_EQ(GetTerrainHeight(17, 16), c.Target) << "a height of 0 is not pasted, mode " << c.Mode;
    }
}

TEST_F(CopyBufferTest, TerrainTypesGoUnturnedToTheTurnedCell) {
    uint32_t a = 0, b = 0;
    TwoTypes(a, b);
    // Three of the four cells have type b, as has the ground, so the single cell of type a can be
    // followed through the turn.
    SPatternFile file = SPatternFile::Of(8, 8, 0, static_cast<int32_t>(b));
    file.Types[0] = static_cast<int32_t>(a);  // cell (0, 0) of a 2 x 2
    CCopyBuffer buffer;
    Load(buffer, file);
    struct {
        int32_t Rotation;
        int32_t CellX, CellY;
    } cases[] = {{0, 4, 4}, {1, 6, 4}, {2, 6, 6}, {3, 4, 6}};
    for (const auto& c : cases) {
        {
            CActionRecordingPause pause;
            for (int32_t y = 3; y <= 7; ++y) {
                // Resets more cells than are searched below, so the a left by the previous
                // rotation cannot be counted again.
                for (int32_t x = 3; x <= 7; ++x) SetTerrainTypeWithUndo(x, y, b);
            }
        }
        ASSERT_TRUE(buffer.Paste(5, 5, CCopyBuffer::kLayerTerrainTypes, 0, c.Rotation, 0));
        // Origin (16, 16): cell (4, 4); the far corner of the cell turns with it.
        int32_t found = 0;
        // A turned cell corner may land one cell beyond the 2 x 2 area. For one turn, (0, 0) goes
        // to (8, 0) about (4, 4); with the origin (16, 16) that is position (24, 16), cell (6, 4).
        // Hence the search runs up to cell 6.
        for (int32_t y = 4; y <= 6; ++y) {
            for (int32_t x = 4; x <= 6; ++x) found += GetTerrainType(x, y) == a ? 1 : 0;
        }
        EXPECT_EQ(found, 1) << c.Rotation;
        EXPECT_EQ(GetTerrainType(c.CellX, c.CellY), a) << c.Rotation;
    }
}

TEST_F(CopyBufferTest, PastedEntitiesTurnWithTheBufferAndReplaceThoseInTheArea) {
    const uint32_t rock = Place("D_Rock", 500.0f, 600.0f, 5.0f, 0);
    ASSERT_NE(rock, 0u);
    CCopyBuffer buffer;
    buffer.Copy(1, 1, 3, 3);  // world 400 .. 1200
    ASSERT_EQ(buffer.GetEntities().size(), 1u);
    // Stands inside the area that the paste will cover, 2800 to 3600 on both axes, so it has to be
    // gone afterwards.
    const uint32_t standing = Place("D_Rock", 3400.0f, 3400.0f);
    ASSERT_NE(standing, 0u);

    ASSERT_TRUE(buffer.Paste(8, 8, CCopyBuffer::kLayerEntities | CCopyBuffer::kLayerAlways, 0, 3, 0));
    EXPECT_FALSE(IsValidEntity(standing));
    const std::vector<EGL::CEntityCreator> pasted = EntitiesIn("D_Rock", 2800.0f, 2800.0f, 3600.0f, 3600.0f);
    ASSERT_EQ(pasted.size(), 1u);
    // (100, 200) from the corner turned by 270 degrees about (400, 400).
    EXPECT_NEAR(pasted[0].Position.X, 2800.0f + 200.0f, 0.5f);
    // From the centre the rock lies at (-300, -200). Three quarter turns make (x, y) into (y, -x),
    // here (-200, 300), which is (200, 700) from the corner.
    EXPECT_NEAR(pasted[0].Position.Y, 2800.0f + 700.0f, 0.5f);
    // The orientation grows by the same three quarter turns, 4.712389, and wraps at a full circle:
    // 9.712389 - 6.2831855 is about 3.4292.
    EXPECT_NEAR(pasted[0].Orientation, std::fmod(5.0f + 4.712389f, 6.2831855f), 1e-4f);
}

TEST_F(CopyBufferTest, PastedTerritoriesAreMadeAnewExceptNoneAndTheInvalidOne) {
    const uint32_t hills = CreateTerritory(1, "Hills", 0xFF102030u, 3);
    ASSERT_LT(hills, kTerritoryEnd);
    const uint32_t foreign = 200;  // a number this map does not use
    // The number has to differ from the one just created, or the pattern would name a territory
    // that this map knows.
    ASSERT_TRUE(hills != foreign);
    SPatternFile file = SPatternFile::Of(8, 4, 0, 0);
    file.Territories = {0, 256, hills, hills, foreign, foreign, 0x12345678u, 0};
    // The pattern has 8 x 4 positions and therefore needs 32 entries; the values that matter are
    // all in the first row.
    file.Territories.resize(32, 0);
    CCopyBuffer buffer;
    Load(buffer, file);
    {
        CActionRecordingPause pause;
        // The whole target row belongs to hills beforehand, which tells a position that was set to
        // 0 from one that was left alone.
        for (int32_t x = 16; x < 24; ++x) SetTerritoryAtPosition(hills, x, 16);
    }
    ASSERT_TRUE(buffer.Paste(5, 4, CCopyBuffer::kLayerTerritories | CCopyBuffer::kLayerPlayer, 0, 0, 2));
    EXPECT_EQ(GetTerritoryAt(16, 16), 0u);
    EXPECT_EQ(GetTerritoryAt(17, 16), hills) << "256 leaves the position as it was";
    // Equal numbers in the pattern share one new territory, so positions 18 and 19 have to agree.
    // The copy keeps price and colour, while its player is the 2 handed to Paste.
    const uint32_t copy = GetTerritoryAt(18, 16);
    EXPECT_NE(copy, hills);
    EXPECT_EQ(GetTerritoryAt(19, 16), copy);
    EXPECT_EQ(GetTerritoryPlayer(copy), 2);
    EXPECT_EQ(GetTerritoryPrice(copy), 3);
    uint32_t colour = 0;
    GetTerritoryColour(colour, copy);
    EXPECT_EQ(colour, 0xFF102030u);
    EXPECT_EQ(std::string(GetTerritoryName(copy).c_str()), "Hills Copy " + std::to_string(copy));
    // The other map's territory: a plain one, nobody's.
    const uint32_t stranger = GetTerritoryAt(20, 16);
    EXPECT_NE(stranger, foreign);
    EXPECT_NE(stranger, copy);
    EXPECT_EQ(GetTerritoryAt(21, 16), stranger);
    // The player given to Paste applies to the copy of a known territory; the stranger stays with
    // player 0.
    EXPECT_EQ(GetTerritoryPlayer(stranger), 0);
    EXPECT_EQ(std::string(GetTerritoryName(stranger).c_str()), "Territory Copy " + std::to_string(stranger));
    GetTerritoryColour(colour, stranger);
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    // A number no map can have is a stranger too.
    const uint32_t beyond = GetTerritoryAt(22, 16);
    EXPECT_LT(beyond, kTerritoryEnd);
    EXPECT_NE(beyond, stranger);
    EXPECT_EQ(std::string(GetTerritoryName(beyond).c_str()), "Territory Copy " + std::to_string(beyond));

    // With every territory number taken the positions keep theirs.
    while (CreateTerritory(0, "Filler", 0xFFFFFFFFu, 0) < kTerritoryEnd) {
    }
    // The loop above ran until CreateTerritory had no number left, so this paste cannot make new
    // territories and position 18 keeps the one from the first paste.
    ASSERT_TRUE(buffer.Paste(5, 4, CCopyBuffer::kLayerTerritories, 0, 0, 0));
    EXPECT_EQ(GetTerritoryAt(18, 16), copy);
}

TEST_F(CopyBufferTest, APasteTooLargeToUndoAsksAndThenRunsUnrecorded) {
    Ground(0, 0, 15, 15, 2000);
    CCopyBuffer buffer;
    Load(buffer, SPatternFile::Of(60, 60, 2500, 0));
    ClearUndoHistory();
    W::Drive::Session session;

    // The expected box is announced before the paste because it opens inside Paste. Cancel must
    // leave the ground untouched and answer false.
    W::Drive::ExpectMessageBox(u"You will not be able to undo this paste!", W::IDCANCEL);
    EXPECT_FALSE(buffer.Paste(8, 8, CCopyBuffer::kLayerTerrainHeights, 0, 0, 0));
    EXPECT_EQ(GetTerrainHeight(10, 10), 2000);

    BeginUndoGroup();
    // Puts a change into the history, so that the empty list after the paste proves that the
    // history was dropped. Older steps could no longer be undone correctly over an unrecorded
    // change.
    SetTerrainHeightWithUndo(0, 0, 2100);
    ASSERT_FALSE(GetUndoHistory().GetUndoList().empty());
    W::Drive::ExpectMessageBox(u"You will not be able to undo this paste!", W::IDOK);
    EXPECT_TRUE(buffer.Paste(8, 8, CCopyBuffer::kLayerTerrainHeights, 0, 0, 0));
    EXPECT_EQ(GetTerrainHeight(10, 10), 2500);
    // The recording is off only for the paste itself; left off, later edits would not be undoable.
    EXPECT_TRUE(IsActionRecordingEnabled());
    EXPECT_TRUE(GetUndoHistory().GetUndoList().empty());

    // A small paste is recorded as one group and asks nothing.
    Load(buffer, SPatternFile::Of(8, 8, 2700, 0));
    EXPECT_TRUE(buffer.Paste(8, 8, CCopyBuffer::kLayerTerrainHeights, 0, 0, 0));
    EXPECT_EQ(Groups(), 1u);
    UndoActionGroup();
    // The 8 x 8 paste covers position (30, 30), and undoing it brings back the 2500 of the large
    // paste, not the first ground's 2000.
    EXPECT_EQ(GetTerrainHeight(30, 30), 2500);
}

TEST_F(CopyBufferTest, APatternFileReadsBackAsItWasWritten) {
    Place("D_Rock", 900.0f, 900.0f, 1.5f, 1);
    CCopyBuffer buffer;
    buffer.Copy(1, 1, 5, 4);
    ASSERT_EQ(buffer.GetEntities().size(), 1u);
    Tw::CMemoryStream written;
    buffer.Write(written);

    CCopyBuffer again;
    // The test does not rewind the stream between Write and Read; it relies on the buffer to start
    // at the beginning.
    again.Read(written, nullptr);
    EXPECT_EQ(again.GetSizeX(), buffer.GetSizeX());
    EXPECT_EQ(again.GetSizeY(), buffer.GetSizeY());
    EXPECT_EQ(again.GetTerrainTypes(), buffer.GetTerrainTypes());
    EXPECT_EQ(again.GetTerrainHeights(), buffer.GetTerrainHeights());
    EXPECT_EQ(again.GetWaterTypes(), buffer.GetWaterTypes());
    EXPECT_EQ(again.GetTerritories(), buffer.GetTerritories());
    EXPECT_EQ(again.GetReferenceHeight(), buffer.GetReferenceHeight());
    ASSERT_EQ(again.GetEntities().size(), 1u);
    EXPECT_EQ(again.GetEntities()[0]->EntityType, Type("D_Rock"));
    // The copy's corner is cell (1, 1) at world (400, 400), so the rock at X 900 is stored as 500.
    EXPECT_FLOAT_EQ(again.GetEntities()[0]->Position.X, 500.0f);
    EXPECT_FLOAT_EQ(again.GetEntities()[0]->Orientation, buffer.GetEntities()[0]->Orientation);

    // On disk, beside its mapping file.
    const Tw::Testing::CTempFolder temp;
    const std::filesystem::path folder = temp.Path();
    const std::string path = (folder / "Forest.bin").string();
    buffer.Save(path);
    // The mapping's name is the pattern's with IDMapping put before the extension. Load gets the
    // pattern's path alone, so both files have to stay together.
    EXPECT_EQ(CCopyBuffer::GetMappingPath(path), (folder / "ForestIDMapping.bin").string());
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "ForestIDMapping.bin"));
    CCopyBuffer loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.GetTerrainTypes(), buffer.GetTerrainTypes());
    ASSERT_EQ(loaded.GetEntities().size(), 1u);
    EXPECT_EQ(loaded.GetEntities()[0]->EntityType, Type("D_Rock"));
}

TEST_F(CopyBufferTest, TheMappingTranslatesTheTypesOfAnotherNumbering) {
    uint32_t a = 0, b = 0;
    TwoTypes(a, b);
    {
        CActionRecordingPause pause;
        SetTerrainTypeWithUndo(1, 1, a);
        SetTerrainTypeWithUndo(2, 1, b);
    }
    Place("D_Rock", 700.0f, 700.0f);
    CCopyBuffer buffer;
    buffer.Copy(1, 1, 3, 2);
    ASSERT_EQ(buffer.GetTerrainTypes(), (std::vector<int32_t>{static_cast<int32_t>(a), static_cast<int32_t>(b)}));
    Tw::CMemoryStream written;
    buffer.Write(written);

    // Written where a and b were numbered the other way round: the file's
    // a means this data's b.
    CCopyBuffer translated;
    // The temporary stream lives until the end of this statement, long enough for the read. Only
    // the terrain types are swapped in the mapping, so the rock keeps its type below.
    translated.Read(written, StreamOf(SwappedMapping(TerrainTypes(), a, b)).get());
    EXPECT_EQ(translated.GetTerrainTypes(), (std::vector<int32_t>{static_cast<int32_t>(b), static_cast<int32_t>(a)}));
    ASSERT_EQ(translated.GetEntities().size(), 1u);
    EXPECT_EQ(translated.GetEntities()[0]->EntityType, Type("D_Rock"));
    // The translation ends with the read.
    EXPECT_TRUE(TerrainTypes().GetRemapTable().empty());

    // Entity types too: the rock was written as the type swapped with it.
    const uint32_t rock = Type("D_Rock");
    const uint32_t other = Type("D_Fence");
    Tw::CIDManager& entityTypes = *Tw::GetIDManagerByKey(0x68D5322Du);
    // The same stream is read once more, now with two entity types swapped. The file's number for
    // the rock belongs to the fence in this mapping, so a fence comes out.
    translated.Read(written, StreamOf(SwappedMapping(entityTypes, rock, other)).get());
    ASSERT_EQ(translated.GetEntities().size(), 1u);
    EXPECT_EQ(translated.GetEntities()[0]->EntityType, other);
}

TEST_F(CopyBufferTest, ABrokenPatternIsRefusedWholeAndLeavesTheBufferEmpty) {
    const SPatternFile good = SPatternFile::Of(8, 8, 100, 1);
    const std::string bytes = good.Bytes();
    SPatternFile fewTypes = good;
    // The good pattern has 2 x 2 cells and 64 positions, so 3 types are one too few, and 65
    // heights further down are one too many.
    fewTypes.Types.resize(3);
    SPatternFile moreHeights = good;
    moreHeights.Heights.resize(65);
    SPatternFile noColours = good;
    noColours.Colours.clear();
    SPatternFile deepHeight = good;
    // This is 255 above the lowest 32-bit value, so subtracting a height greater than 255 from it
    // would overflow.
    deepHeight.Heights[5] = -2147483393;
    SPatternFile highWater = good;
    highWater.WaterHeights[7] = 0x10000;
    SPatternFile huge = SPatternFile::Of(0, 0, 0, 0);
    // 0x10000 * 0x10000 is 2^32, which is 0 in 32-bit arithmetic. The empty height list would
    // match a count worked out that way, so the size has to be refused for itself.
    huge.SizeX = huge.SizeY = 0x10000;
    const struct {
        const char* What;
        std::string Bytes;
    } cases[] = {
        {"cut in the heights", bytes.substr(0, bytes.size() / 2)},
        {"cut at the end", bytes.substr(0, bytes.size() - 3)},
        {"cut after the sizes", bytes.substr(0, 40)},
        {"too few terrain types", fewTypes.Bytes()},
        {"one height too many", moreHeights.Bytes()},
        {"no vertex colours", noColours.Bytes()},
        {"a size beyond any map", huge.Bytes()},
        {"a height below any landscape", deepHeight.Bytes()},
        {"a water height above any landscape", highWater.Bytes()},
        {"no file at all", std::string("not a pattern")},
    };
    for (const auto& c : cases) {
        CCopyBuffer buffer;
        // Each case starts from a filled buffer, so an empty one afterwards is the work of the
        // failed read and not its initial state.
        Load(buffer, good);
        ASSERT_TRUE(buffer.HoldsData());
        EXPECT_THROW(buffer.Read(*StreamOf(c.Bytes), nullptr), Tw::CException) << c.What;
        EXPECT_FALSE(buffer.HoldsData()) << c.What;
        EXPECT_TRUE(buffer.GetTerrainHeights().empty()) << c.What;
        // Many layers are asked for at once, and the emptied buffer still answers false.
        EXPECT_FALSE(buffer.Paste(5, 5, 0x3FF, 0, 0, 0)) << c.What;
    }

    // From disk: answered false with the reason.
    const Tw::Testing::CTempFolder temp;
    const std::filesystem::path folder = temp.Path();
    const std::string path = (folder / "Cut.bin").string();
    std::ofstream(path, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    CCopyBuffer buffer;
    Load(buffer, good);
    std::string error;
    // Read throws on a broken pattern, while Load turns the failure into false and a text, and
    // empties the buffer just the same.
    EXPECT_FALSE(buffer.Load(path, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(buffer.HoldsData());
    EXPECT_FALSE(buffer.Load((folder / "Missing.bin").string(), &error));
}

TEST_F(CopyBufferTest, TheWallpaperRepeatsTheWholeCells) {
    // Nine columns hold two whole cells, so the pattern repeats after 8 positions and the ninth
    // column is never shown. The rows in the file are still 9 long, hence the index 9 + 8 for
    // position (8, 1).
    SPatternFile file = SPatternFile::Of(9, 8, 100, 1);
    file.Types = {1, 2, 1, 2};
    file.Heights[1] = 300;     // (1, 0)
    file.Heights[9 + 8] = 50;  // (8, 1): beyond the whole cells
    CCopyBuffer buffer;
    Load(buffer, file);
    const int32_t reference = buffer.GetReferenceHeight();
    EXPECT_EQ(buffer.GetWrappedTerrainType(0, 0), 1u);
    EXPECT_EQ(buffer.GetWrappedTerrainType(3, 5), 2u);
    // Types are asked for by cell and repeat after 2. A negative cell has to wrap upwards, -1 to
    // 1, whereas the % of C++ alone would leave -1.
    EXPECT_EQ(buffer.GetWrappedTerrainType(-1, 0), 2u);
    EXPECT_EQ(buffer.GetWrappedRelativeHeight(9, 0), 300 - reference);
    // -7 + 8 = 1 and 16 - 2 * 8 = 0, so this is position (1, 0) again, with its 300.
    EXPECT_EQ(buffer.GetWrappedRelativeHeight(-7, 16), 300 - reference);
    EXPECT_EQ(buffer.GetWrappedRelativeHeight(0, 1), 100 - reference);
}

}  // namespace
}  // namespace CopyBufferTest
