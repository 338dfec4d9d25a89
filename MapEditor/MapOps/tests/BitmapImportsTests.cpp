// The height-map and texture-map imports over a real logic of the sample
// data, with bitmaps and texture-group files made by the tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "EGameLogic/Editing/EditingInterfaces.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/TerrainTypeProps.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "MapEditor/MapOps/BitmapImports.h"
#include "MapEditor/Tools/Editing/EditingForwards.h"
#include "MapEditor/MapOps/MapOperations.h"
#include "MapEditor/MapOps/tests/RecordingMapHost.h"
#include "Platform/Common/Utf16.h"
#include "Platform/Gfx/Image/Bmp.h"
#include "Platform/Gfx/Image/Image.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace MapOpsTest {
namespace {

namespace W = Platform::Win;
namespace fs = std::filesystem;
using MapWorldTest::CMapWorldTest;

// A palettised image of the map's size, all index 0, whose palette entry i
// has red i.
Platform::Gfx::Image MapImage(uint32_t width, uint32_t height) {
    Platform::Gfx::Image image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = 8;
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
    // With red equal to the index, a pixel value set by a test is also the red its palette entry
    // gives: index 255 means red 255.
    for (int i = 0; i < 256; ++i) image.palette.push_back({static_cast<uint8_t>(i), 0, 0, 255});
    return image;
}

// The group's file in the serialized object form.
std::string GroupFileBytes(const std::vector<const char*>& names, uint32_t mode) {
    Editor::CHelper_LoadTextureMapGroup group;
    for (const char* name : names) group.TextureNames.emplace_back(name);
    Tw::CMemoryStream stream;
    {
        // The inner block destroys the writer before the stream's data and size are read below.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        // The same version goes into the block header and into Serialize, so the header describes
        // the layout that follows it.
        writer->BeginOfBlock("root", 1, group.GetSerializationVersion(), 0);
        group.Serialize(writer.get(), group.GetSerializationVersion());
        writer->EndOfBlock();
        writer->Finish();
    }
    // The size is passed along because the serialized bytes may contain zeros, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

class BitmapImportsTest : public CMapWorldTest {
protected:
    void SetUp() override {
        // The base sets up the logic first, then the world is made, and only then can the grid's
        // size be read, which the tests use for their images.
        CMapWorldTest::SetUp();
        World().NewWorld(64);
        m_Width = static_cast<uint32_t>(Editor::MapGridWidth());
        m_Height = static_cast<uint32_t>(Editor::MapGridHeight());
        m_Groups = Folder("groups");
    }
    // The number is padded to three digits, so group 7 becomes "/TextureGroup_007.tgp" inside the
    // test's groups folder.
    void WriteGroup(int number, const std::string& bytes) {
        char name[32];
        std::snprintf(name, sizeof name, "/TextureGroup_%03i.tgp", number);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // an import opens it.
        std::ofstream(m_Groups + name, std::ios::binary) << bytes;
    }
    static uint32_t TerrainType(const char* name) {
        return EGL::GetLogicPointers().TerrainProps->GetTerrainTypeIDManager()->GetIDByName(name);
    }
    uint32_t m_Width = 0, m_Height = 0;
    std::string m_Groups;
    W::Drive::Session m_Session;
    CRecordingMapHost m_Host;
};

TEST_F(BitmapImportsTest, PaletteRedsGiveHeights) {
    const struct {
        uint8_t Red;
        uint16_t Height;
    } cases[] = {{255, 6978}, {1, 1521}, {128, 4250}, {0, 0}};
    // The cast makes a failure print the red as a number; a uint8_t would be printed as a
    // character.
    for (const auto& c : cases) EXPECT_EQ(Editor::HeightFromRed(c.Red), c.Height) << int(c.Red);
}

TEST_F(BitmapImportsTest, TheHeightMapsLastRowIsMapRowZeroAndRedZeroKeepsTheHeight) {
    EGL::ISurfaceEditing* terrain = GetTerrainEditing();
    const uint16_t before = terrain->GetHeight(5, 5);
    Platform::Gfx::Image image = MapImage(m_Width, m_Height);
    // Image rows run opposite to map rows: image row r lands on map row H - 1 - r, while the
    // column stays the same.
    image.pixels[static_cast<size_t>(m_Height - 1) * m_Width + 3] = 255;  // map (3, 0)
    image.pixels[2] = 1;                                                  // map (2, H - 1)
    ASSERT_TRUE(Editor::ImportHeightMapImage(m_Host, image));
    EXPECT_EQ(terrain->GetHeight(3, 0), 6978);
    EXPECT_EQ(terrain->GetHeight(2, static_cast<int32_t>(m_Height) - 1), 1521);
    EXPECT_EQ(terrain->GetHeight(5, 5), before);
    // The host saw recording off while the heights changed and on again afterwards, with the undo
    // history cleared once for the whole import.
    EXPECT_FALSE(m_Host.RecordingDuringChange);
    EXPECT_TRUE(m_Host.Recording);
    EXPECT_EQ(m_Host.HistoryClears, 1);
    // Progress is counted in rows: as many steps as the map is high, and the last one reported
    // reaches that total.
    EXPECT_EQ(m_Host.ProgressSteps, static_cast<int32_t>(m_Height));
    EXPECT_EQ(m_Host.LastProgress, static_cast<int32_t>(m_Height));
    EXPECT_EQ(m_Host.ProgressCloses, 1);
}

TEST_F(BitmapImportsTest, BitmapsThatDoNotFitAreRefusedWithTheirMessage) {
    EGL::ISurfaceEditing* terrain = GetTerrainEditing();
    const uint16_t before = terrain->GetHeight(0, 0);
    const std::string size = "(" + std::to_string(m_Width) + " * " + std::to_string(m_Height) + ")";
    // The expected box is registered before the import, since the box appears and is answered
    // while the import call runs.
    W::Drive::ExpectMessageBox(Platform::Utf8ToUtf16("Bitmap size must be: " + size), W::IDOK);
    Platform::Gfx::Image big = MapImage(m_Width * 2, m_Height * 2);
    // Full red everywhere makes a wrongly accepted bitmap visible, as it would set the height at
    // (0, 0) to 6978.
    big.pixels.assign(big.pixels.size(), 255);
    EXPECT_FALSE(Editor::ImportHeightMapImage(m_Host, big));

    W::Drive::ExpectMessageBox(u"Bitmap must be 8 bit.", W::IDOK);
    // The size is right here, so the refusal can only come from the pixel format.
    EXPECT_FALSE(Editor::ImportHeightMapImage(m_Host, Platform::Gfx::Image::Rgba(m_Width, m_Height)));

    const std::string notBitmap = Folder("files") + "/broken.bmp";
    // The text begins with the bitmap signature "BM", but what follows is no valid header, so the
    // file opens and decoding fails.
    std::ofstream(notBitmap, std::ios::binary) << "BM this is no bitmap";
    W::Drive::ExpectMessageBox(u"Cannot Load Bitmap", W::IDOK);
    EXPECT_FALSE(Editor::ImportHeightMapFile(m_Host, notBitmap));
    W::Drive::ExpectMessageBox(u"Cannot Load Bitmap", W::IDOK);
    EXPECT_FALSE(Editor::ImportHeightMapFile(m_Host, Folder("none") + "/missing.bmp"));

    // None of the four refusals reached the map or cleared the undo history.
    EXPECT_EQ(terrain->GetHeight(0, 0), before);
    EXPECT_EQ(m_Host.HistoryClears, 0);
}

TEST_F(BitmapImportsTest, AHeightMapFileIsReadFromTheDisk) {
    Platform::Gfx::Image image = MapImage(m_Width, m_Height);
    image.pixels.assign(image.pixels.size(), 255);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Platform::Succeeded(Platform::Gfx::EncodeBmp(image, &bytes, nullptr)));
    const std::string path = Folder("files") + "/height.bmp";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const uint16_t before = GetTerrainEditing()->GetHeight(7, 9);

    // The menu command: cancelled at the file dialog, then at the warning.
    W::Drive::AnswerFileDialog(std::nullopt);
    Editor::ImportHeightMap(nullptr, m_Host);
    // The warning was not asked for, so the file dialog comes first and cancelling it ends the
    // command.
    EXPECT_EQ(m_Host.Confirmations, 0);
    m_Host.Confirm = false;
    W::Drive::AnswerFileDialog(Platform::Utf8ToUtf16(path));
    Editor::ImportHeightMap(nullptr, m_Host);
    EXPECT_EQ(m_Host.Confirmations, 1);
    EXPECT_EQ(GetTerrainEditing()->GetHeight(7, 9), before);

    m_Host.Confirm = true;
    W::Drive::AnswerFileDialog(Platform::Utf8ToUtf16(path));
    Editor::ImportHeightMap(nullptr, m_Host);
    EXPECT_EQ(GetTerrainEditing()->GetHeight(7, 9), 6978);
    // Each of the three calls opened one file dialog, the cancelled one included.
    EXPECT_EQ(W::Drive::Recorded().fileDialogs.size(), 3u);
}

TEST_F(BitmapImportsTest, TextureGroupsChooseTheTerrainAndMissingGroupsLeaveIt) {
    const uint32_t black = TerrainType(Editor::kBorderTerrainType);
    ASSERT_NE(black, 0u);
    // A single name leaves the group's choice of texture no freedom, so the expected type is
    // certain. The two files also use different serialization modes, 1 here and 0 below.
    WriteGroup(7, GroupFileBytes({Editor::kBorderTerrainType}, 1));
    WriteGroup(8, GroupFileBytes({}, 0));
    EGL::ISurfaceEditing* terrain = GetTerrainEditing();
    const uint32_t before = terrain->GetType(0, 0);
    // The checks below tell changed from unchanged cells only if the ground starts as one type
    // other than the border's.
    ASSERT_NE(before, black);
    ASSERT_EQ(terrain->GetType(1, 0), before);
    ASSERT_EQ(terrain->GetType(5, 5), before);

    Platform::Gfx::Image image = MapImage(m_Width, m_Height);
    image.pixels.assign(image.pixels.size(), 9);  // no file: unchanged
    // Four grid points make one terrain cell along x, so columns 0 to 3 belong to cell (0, 0) and
    // columns 4 to 7 to cell (1, 0).
    for (uint32_t x = 0; x < 4; ++x) image.pixels[static_cast<size_t>(m_Height - 1) * m_Width + x] = 7;
    for (uint32_t x = 4; x < 8; ++x) image.pixels[static_cast<size_t>(m_Height - 1) * m_Width + x] = 8;
    Editor::CTextureGroups groups(m_Groups);
    ASSERT_TRUE(Editor::ImportTextureMapImage(m_Host, image, groups));
    // Of cell (0, 0) only map row 0 names a group with names; cell (1, 0)
    // names an empty group, the rest a group without file.
    EXPECT_EQ(terrain->GetType(0, 0), black);
    EXPECT_EQ(terrain->GetType(1, 0), before);
    EXPECT_EQ(terrain->GetType(5, 5), before);
    // Loaded says that reading was tried, not that it succeeded: a group without a file has it set
    // and has no names.
    EXPECT_TRUE(groups.Group(9).Loaded);
    EXPECT_TRUE(groups.Group(9).TextureNames.empty());

    image.pixels.assign(image.pixels.size(), 7);
    ASSERT_TRUE(Editor::ImportTextureMapImage(m_Host, image, groups));
    EXPECT_EQ(terrain->GetType(0, 0), black);
    EXPECT_EQ(terrain->GetType(10, 10), black);
    EXPECT_TRUE(groups.Group(8).Loaded);
    // An empty group answers 0, which the import takes as leaving the terrain type alone.
    EXPECT_EQ(groups.GetTextureForGroup(8), 0u);
}

TEST_F(BitmapImportsTest, BrokenTextureGroupFilesAreNotUsed) {
    Editor::CHelper_LoadTextureMapGroup group;
    const std::string good = GroupFileBytes({"A", "B"}, 0);
    ASSERT_TRUE(Editor::LoadTextureGroupFromBytes(group, good.data(), good.size()));
    EXPECT_EQ(group.TextureNames.size(), 2u);

    // One name above the limit is enough for the whole file to be refused.
    std::vector<const char*> many(Editor::kMaxTextureGroupNames + 1, "A");
    const std::string tooMany = GroupFileBytes(many, 1);
    const std::string cut = good.substr(0, good.size() / 2);
    for (const std::string& bytes : {tooMany, cut, std::string("garbage")}) {
        // A fresh group for each input keeps an earlier round from having set Loaded already.
        Editor::CHelper_LoadTextureMapGroup broken;
        EXPECT_FALSE(Editor::LoadTextureGroupFromBytes(broken, bytes.data(), bytes.size()));
        EXPECT_TRUE(broken.Loaded);
        EXPECT_TRUE(broken.TextureNames.empty());
    }
}

}  // namespace
}  // namespace MapOpsTest
