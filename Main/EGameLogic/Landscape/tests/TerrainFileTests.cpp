/*
 * Checks that terrain, water flow and whole landscapes survive being written and read back, and
 * that damaged or mismatched data ends in an error. The terrain tests fill the fixture's grids,
 * write them to a memory stream, and compare what is read, or patch the inflated bytes at known
 * offsets and compress them again. The state stream test feeds a scripted reader instead of real
 * bytes. The script tests add a Lua state and two temporary folders, register the landscape
 * globally, and drive the same water flow writer through script calls, so setup and teardown order
 * matters there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Landscape/TerrainDataFile.h"
#include "EGameLogic/Landscape/tests/LandscapeTestSupport.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Compression/Gzip.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/ScriptedStateReader.h"

namespace {

using namespace EPath;
using EGL::C2DVector;
using EGL::CTerrainCursorLowRes;
using EGLTest::CLandscapeTest;
using Tw::Testing::MessageOf;

std::string Inflate(const Tw::CMemoryStream& gzip) {
    Tw::CMemoryStream raw;
    EXPECT_TRUE(Tw::GzipInflate(raw, gzip.GetData(), gzip.GetSize()));
    return Tw::Testing::StreamText(raw);
}

std::unique_ptr<Tw::CMemoryStream> Deflate(const std::string& raw) {
    auto gzip = std::make_unique<Tw::CMemoryStream>();
    EXPECT_TRUE(Tw::GzipDeflate(*gzip, raw.data(), static_cast<uint32_t>(raw.size())));
    // Writing leaves the position at the end; the reader has to start at the first byte.
    gzip->SetPosition(0);
    return gzip;
}

// Overwrites four bytes in place with the machine's own byte order. The length stays the same, so
// offsets found earlier remain valid for further patches.
void ReplaceInt32(std::string& bytes, size_t at, int32_t value) {
    bytes.replace(at, 4, reinterpret_cast<const char*>(&value), 4);
}

class TerrainFileTest : public CLandscapeTest {
protected:
    // A map with some of everything in its grids.
    void Shape() {
        // As 7 and 64 share no factor, the 64 points fall on 64 different rows. For i = 5 the row
        // is 35 and the height 1000 + 65 = 1065, which the round trip test reads back.
        for (int32_t i = 0; i < 64; ++i) HiRes().SetHeight(i, (i * 7) % 64, static_cast<uint16_t>(1000 + i * 13));
        HiRes().SetFlags(5, 6, 0x83);
        // Coordinates -1 and 64 lie in the one-node border around the map, so the border has to
        // survive the round trip too.
        HiRes().SetHeight(-1, 64, 4);
        LowRes().SetTerrainType(CTerrainCursorLowRes(3, 4), 0xAB);
        LowRes().SetWaterType(CTerrainCursorLowRes(16, 16), 63);
        LowRes().SetWaterHeight(CTerrainCursorLowRes(-1, 2), 0xFFFF);
    }
    std::unique_ptr<Tw::CMemoryStream> WriteTerrain() {
        auto stream = std::make_unique<Tw::CMemoryStream>();
        EGL::WriteTerrainDataFile(*stream, HiRes(), LowRes());
        stream->SetPosition(0);
        return stream;
    }
};

TEST_F(TerrainFileTest, TerrainDataRoundTripsBitForBit) {
    Shape();
    auto stream = WriteTerrain();
    EXPECT_EQ(std::memcmp(stream->GetData(), "\x1f\x8b", 2), 0);  // gzip
    EGL::STerrainData data = EGL::ReadTerrainDataFile(*stream);
    EXPECT_EQ(data.HiRes->GetSizeX(), 64);
    // The totals include a border node on both sides: 64 + 2 = 66 here, and for the low-res grid
    // 64 / 4 + 1 = 17, then 17 + 2 = 19.
    EXPECT_EQ(data.HiRes->GetTotalSizeY(), 66);
    EXPECT_EQ(data.HiRes->GetNodes(), HiRes().GetNodes());
    EXPECT_EQ(data.HiRes->GetNodesFlags(), HiRes().GetNodesFlags());
    EXPECT_EQ(data.LowRes->GetNodes(), LowRes().GetNodes());
    EXPECT_EQ(data.LowRes->GetTotalSizeX(), 19);
    EXPECT_FALSE(data.HiRes->GetChangeFlags().IsAnyChanged());

    // Written again, the same bytes; the plain form is what the gzip form
    // holds, and reads the same.
    auto again = std::make_unique<Tw::CMemoryStream>();
    EGL::WriteTerrainDataFile(*again, *data.HiRes, *data.LowRes);
    // Contents are compared after inflating, so the check does not depend on how the gzip wrapper
    // itself comes out.
    EXPECT_EQ(Inflate(*again), Inflate(*stream));
    Tw::CMemoryStream plain;
    EGL::WriteTerrainDataFile(plain, *data.HiRes, *data.LowRes, false);
    EXPECT_EQ(Tw::Testing::StreamText(plain), Inflate(*stream));
    plain.SetPosition(0);
    EXPECT_EQ(EGL::ReadTerrainDataFile(plain).HiRes->GetNodes(), HiRes().GetNodes());

    // The grids are moved out of data, so this has to follow the comparisons and writes that use
    // them.
    m_Landscape->SetTerrain(std::move(data.HiRes), std::move(data.LowRes));
    EXPECT_EQ(HiRes().GetHeight(5, 35), 1000 + 5 * 13);
}

TEST_F(TerrainFileTest, CorruptTerrainDataIsAFormatError) {
    const std::string raw = Inflate(*WriteTerrain());
    // The hi-res sizes are the first four integers after the headers.
    const int32_t sizes[4] = {64, 64, 66, 66};
    // The sizes are found by their byte pattern, so the test needs no fixed header length. From
    // this offset SizeX is at 0, SizeY at 4, TotalSizeX at 8 and TotalSizeY at 12.
    const size_t at = raw.find(std::string(reinterpret_cast<const char*>(sizes), sizeof(sizes)));
    ASSERT_NE(at, std::string::npos);

    std::string total = raw;
    ReplaceInt32(total, at + 8, 65);  // TotalSizeX != SizeX + 2
    EXPECT_NE(MessageOf([&] { EGL::ReadTerrainDataFile(*Deflate(total)); }).find("invalid size 64 x 64 (total 65 x 66)"),
              std::string::npos);

    std::string huge = raw;  // beyond the largest map: refused before anything is allocated
    // Both totals are patched along with the sizes, 4000 + 2 = 4002, so the border rule still
    // holds and only the size limit can refuse the data.
    ReplaceInt32(huge, at, 4000);
    ReplaceInt32(huge, at + 4, 4000);
    ReplaceInt32(huge, at + 8, 4002);
    ReplaceInt32(huge, at + 12, 4002);
    EXPECT_NE(MessageOf([&] { EGL::ReadTerrainDataFile(*Deflate(huge)); }).find("invalid size 4000 x 4000"),
              std::string::npos);
    std::string oblong = raw;  // not square: refused before the low-res grid is read
    ReplaceInt32(oblong, at + 4, 63);
    ReplaceInt32(oblong, at + 12, 65);
    EXPECT_NE(MessageOf([&] { EGL::ReadTerrainDataFile(*Deflate(oblong)); }).find("unsupported map size 64 x 63"),
              std::string::npos);

    std::string wide = raw;  // larger than any grid may be
    // Adding the border still fits a signed 32-bit integer: 0x7FFFFFF0 + 2 = 0x7FFFFFF2. The pair
    // agrees with the border rule, so the refusal has to come from the limit.
    ReplaceInt32(wide, at, 0x7FFFFFF0);
    ReplaceInt32(wide, at + 8, 0x7FFFFFF2);
    EXPECT_NE(MessageOf([&] { EGL::ReadTerrainDataFile(*Deflate(wide)); }).find("invalid size"), std::string::npos);

    // The 16 bytes of sizes stay whole and the cut falls in the heights, which need 66 x 66 x 2 =
    // 8712 bytes. The wording of the error is left open; it only has to be raised.
    const std::string truncated = raw.substr(0, at + 16 + 1000);  // inside "Nodes"
    EXPECT_NE(MessageOf([&] { EGL::ReadTerrainDataFile(*Deflate(truncated)); }), "<no exception>");

    // A low-res grid that does not belong to the map size.
    const int32_t lowSizes[4] = {17, 17, 19, 19};
    const size_t lowAt = raw.find(std::string(reinterpret_cast<const char*>(lowSizes), sizeof(lowSizes)));
    ASSERT_NE(lowAt, std::string::npos);
    std::string low = raw.substr(0, lowAt);
    const int32_t smaller[4] = {3, 3, 5, 5};
    low.append(reinterpret_cast<const char*>(smaller), sizeof(smaller));
    // The replacement grid is complete in itself, with 5 x 5 = 25 nodes of four bytes, so the only
    // thing wrong is that 3 is not the 17 a 64 map needs.
    low.append(std::string(25 * 4, '\0'));
    EXPECT_NE(MessageOf([&] { EGL::ReadTerrainDataFile(*Deflate(low)); }).find("does not match the map size"),
              std::string::npos);
    EXPECT_NE(MessageOf([&] { EGL::ReadTerrainDataFile(*Tw::Testing::StreamWith("junk")); }), "<no exception>");
}

TEST_F(TerrainFileTest, WaterFlowFilesOfTheMapAndTheSave) {
    m_Landscape->GetWaterFlowAt(3, 4)->X = 0.25f;
    m_Landscape->GetWaterFlowAt(63, 63)->Y = -1.0f;
    Tw::CMemoryStream gzip;
    EGL::WriteWaterFlowFile(gzip, *m_Landscape->GetWaterFlow(), EGL::kWaterFlowBlockName, true);
    Tw::CMemoryStream plain;
    EGL::WriteWaterFlowFile(plain, *m_Landscape->GetWaterFlow(), EGL::kWaterFlowBlockName, false);
    EXPECT_EQ(std::memcmp(plain.GetData(), "bin1", 4), 0);

    // Both forms go through the same call with no hint about compression, so the reader has to
    // tell them apart by itself.
    for (Tw::CMemoryStream* stream : {&gzip, &plain}) {
        EGL::CTerrainWaterFlow flow(64);
        stream->SetPosition(0);
        EGL::ReadWaterFlowFile(*stream, flow);
        EXPECT_EQ(flow.GetAt(3, 4)->X, 0.25f);
        EXPECT_EQ(flow.GetAt(63, 63)->Y, -1.0f);
    }
    // A flow of another size is refused and the grid keeps its records.
    EGL::CTerrainWaterFlow other(32);
    // A value that is not in the stored flow shows whether a refused read has touched the grid.
    other.GetAt(1, 1)->X = 9.0f;
    gzip.SetPosition(0);
    EXPECT_NE(MessageOf([&] { EGL::ReadWaterFlowFile(gzip, other); }).find("size 64 does not match the map's 32"),
              std::string::npos);
    EXPECT_EQ(other.GetAt(1, 1)->X, 9.0f);

    // The map load reads the file when there is one.
    Tw::Testing::CTempFolder disk;
    Tw::CFileSystemMgr files;
    ASSERT_TRUE(files.MountDirectory(disk.Path().c_str(), false, {}));
    EGL::CTerrainWaterFlow loaded(64);
    // Nothing has been written to the folder yet. A missing flow is an ordinary result, reported
    // as false and not as an exception.
    EXPECT_FALSE(EGL::LoadMapWaterFlow(files, "maps\\test", loaded));
    EXPECT_EQ(loaded.GetAt(3, 4)->X, 0.0f);  // missing: zero flow
    // The folder is written with a slash here and asked for with a backslash, so the lookup has to
    // treat both as separators.
    disk.Write("maps/test/WaterFlow.bin.gz", Tw::Testing::StreamText(gzip));
    EXPECT_TRUE(EGL::LoadMapWaterFlow(files, "maps\\test", loaded));
    EXPECT_EQ(loaded.GetAt(3, 4)->X, 0.25f);
}

TEST_F(TerrainFileTest, SavedLandscapeRoundTripAndChecks) {
    Shape();
    // Gives the grid a change around cell (20, 20), the cell compared after loading.
    m_Landscape->BlockSquare(C2DVector(2000, 2000), 3, 1);
    m_Landscape->SetWaterFrozen(true);
    m_Landscape->SetShallowWaterFlooded(true);
    Tw::CMemoryStream saved;
    m_Landscape->Save(saved);

    EGL::CLandscape loaded(&m_Host);
    saved.SetPosition(0);
    loaded.Load(saved);
    EXPECT_TRUE(loaded.IsWaterFrozen());
    EXPECT_TRUE(loaded.IsShallowWaterFlooded());
    EXPECT_EQ(loaded.GetTerrainHiRes()->GetNodes(), HiRes().GetNodes());
    EXPECT_EQ(loaded.GetTerrainLowRes()->GetNodes(), LowRes().GetNodes());
    EXPECT_EQ(loaded.GetGrid().GetCell(20, 20), Word(20, 20));
    EXPECT_EQ(loaded.GetWaterFlow()->GetSide(), 64);
    EXPECT_EQ(loaded.GetVertexColors()->GetWidth(), 66);
    EXPECT_NE(loaded.GetTiling(2), nullptr);

    // A low-res grid of another size is refused after the read, before
    // anything indexes it.
    std::string bytes = Tw::Testing::StreamText(saved);
    const int32_t lowSizes[4] = {17, 17, 19, 19};
    const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(lowSizes), sizeof(lowSizes)));
    ASSERT_NE(at, std::string::npos);
    // The new sizes keep the border rule, 16 + 2 = 18, and have the same byte length as the old
    // ones, so it is the comparison with the map size that fails.
    const int32_t smaller[4] = {16, 16, 18, 18};
    bytes.replace(at, sizeof(smaller), reinterpret_cast<const char*>(smaller), sizeof(smaller));
    EGL::CLandscape target(&m_Host);
    EXPECT_NE(MessageOf([&] { target.Load(*Tw::Testing::StreamWith(bytes)); }).find("does not match the map size"),
              std::string::npos);
}

TEST_F(TerrainFileTest, StateStreamOfTheWholeLandscape) {
    const Tw::SStateSectionTag landscapeTag{Tw::ComputeStringHash("GLELandscape"), 1, "GLELandscape"};
    const Tw::SStateSectionTag baseTag{Tw::ComputeStringHash("LandscapeBase"), 1, "LandscapeBase"};
    const Tw::SStateSectionTag systemTag{0x12BADFA3u, 1, "EPath::CSystem"};
    const Tw::SStateSectionTag gridTag{0x0EDA1693u, 1, "CGrid"};
    const Tw::SStateSectionTag squareTag{0xAA1323E5u, 1, "CSquareGrid"};
    const Tw::SStateSectionTag hiTag{Tw::ComputeStringHash("CTerrainHiResDisplay"), 2, "CTerrainHiResDisplay"};
    const Tw::SStateSectionTag lowTag{Tw::ComputeStringHash("CTerrainLowResDisplay"), 1, "CTerrainLowResDisplay"};
    // Builds the nested sections in the order the landscape reads them. The grid side and the
    // hi-res size are separate arguments so that a caller can make them disagree; a matching pair
    // has a hi-res size one above the side, such as 32 and 33.
    auto script = [&](int32_t gridSide, int32_t hiSize) {
        const int32_t loSize = hiSize / 4 + 1;
        std::vector<uint32_t> cells(static_cast<size_t>(gridSide * gridSide), 0);
        // One entry stands for a block of 16 x 16 cells: side 32 gives 2 x 2 = 4 entries and side
        // 16 gives one. The lower bound keeps the array from being empty for smaller sides.
        std::vector<int32_t> roads(static_cast<size_t>(std::max(1, (gridSide / 16) * (gridSide / 16))), 0);
        std::vector<uint8_t> sizes(static_cast<size_t>(gridSide * gridSide), 4);
        std::vector<uint16_t> heights(static_cast<size_t>((hiSize + 2) * (hiSize + 2)), 2000);
        std::vector<uint8_t> flags(heights.size(), 0);
        std::vector<uint32_t> nodes(static_cast<size_t>((loSize + 2) * (loSize + 2)), EGL::CTerrainLowRes::kNewNode);
        auto reader = std::make_unique<Tw::Testing::CScriptedStateReader>();
        reader->Section(landscapeTag, 1).Section(baseTag, 1).Section(systemTag, 1);
        reader->Section(gridTag, 1).Int32(gridSide).Bytes(cells.data(), cells.size() * 4).End();
        reader->Section(squareTag, 1).Int32(gridSide).Bytes(roads.data(), roads.size() * 4).End();
        reader->Section(systemTag, 1).Int32(gridSide).Bytes(sizes.data(), sizes.size()).End();
        // The two ends close the outer system section and the base section, so the flag that
        // follows belongs to the landscape section. It comes back as the frozen water state.
        reader->End().End().Bool(true);
        reader->Section(hiTag, 2).Int32(hiSize).Int32(hiSize).Int32(hiSize + 2).Int32(hiSize + 2);
        reader->Bytes(heights.data(), heights.size() * 2).Bytes(flags.data(), flags.size()).End();
        reader->Section(lowTag, 1).Int32(loSize).Int32(loSize).Int32(loSize + 2).Int32(loSize + 2);
        reader->Bytes(nodes.data(), nodes.size() * 4).End().End();
        return reader;
    };
    EGL::CLandscape landscape(&m_Host);
    auto good = script(32, 33);
    landscape.ReadFromStream(*good);
    // Values left over in the script would mean that the landscape stopped reading too early.
    EXPECT_TRUE(good->IsConsumed());
    EXPECT_TRUE(landscape.IsWaterFrozen());
    EXPECT_EQ(landscape.GetSizeX(), 33);
    EXPECT_EQ(landscape.GetWaterFlow()->GetSide(), 32);
    // Each section is well formed by itself here; only the grid side of 16 and the hi-res size of
    // 33 conflict.
    EGL::CLandscape mismatched(&m_Host);
    EXPECT_NE(MessageOf([&] { mismatched.ReadFromStream(*script(16, 33)); }).find("does not match"),
              std::string::npos);
}

class CScriptLandscapeTest : public TerrainFileTest {
protected:
    // The base setup comes first because it provides the landscape that is registered below.
    void SetUp() override {
        TerrainFileTest::SetUp();
        m_State = EScr::CreateLuaState(nullptr, 0);
        EScr::RegisterScriptBindings(EScr::GetLogicGlobalScriptBindingList(), m_State, "Logic");
        EGL::SetLogicLandscape(m_Landscape.get());
        EGL::SetScriptMapFolder(m_Disk.Path().c_str());
        std::filesystem::create_directories(m_Disk / "flow");
    }
    // Undoes the setup in reverse. The global holds a plain pointer to the fixture's landscape, so
    // it is cleared before the base fixture is torn down.
    void TearDown() override {
        EGL::SetScriptMapFolder("");
        EGL::SetLogicLandscape(nullptr);
        EScr::CloseLuaState(m_State);
        TerrainFileTest::TearDown();
    }
    // A failed assertion here leaves only this helper; the calling test is marked as failed but
    // runs on.
    void Run(const std::string& code) { ASSERT_TRUE(m_State->RunString(code.c_str())) << code; }

    Tw::Testing::CTempFolder m_Disk;
    Tw::Testing::CTempFolder m_Elsewhere;
    EScr::CLuaState* m_State = nullptr;
};

TEST_F(CScriptLandscapeTest, SaveWaterFlowStaysInsideTheMapFolder) {
    m_Landscape->GetWaterFlowAt(2, 2)->X = 0.5f;
    Run("Logic.SaveWaterFlow('flow')");
    ASSERT_TRUE(std::filesystem::exists(m_Disk / "flow/WaterFlow.bin.gz"));
    EGL::CTerrainWaterFlow flow(64);
    auto stream = Tw::Testing::StreamWith(m_Disk.Read("flow/WaterFlow.bin.gz"));
    EGL::ReadWaterFlowFile(*stream, flow);
    EXPECT_EQ(flow.GetAt(2, 2)->X, 0.5f);
    EXPECT_FALSE(std::filesystem::exists(m_Disk / "flow/WaterFlow.bin.gz.part"));

    const std::string outside = m_Elsewhere.Path();
    // The folders climb out through the parent, are absolute, climb with backslashes, name a
    // drive, or do not exist. Each one has to be refused without creating anything.
    for (const std::string& folder : {std::string("../") + std::filesystem::path(outside).filename().string(),
                                      outside, std::string("flow\\..\\..\\x"), std::string("c:\\windows"),
                                      std::string("missing")}) {
        EXPECT_FALSE(EGL::SaveWaterFlowToMapFolder(*m_Landscape->GetWaterFlow(), folder.c_str())) << folder;
        // Long brackets keep the backslashes as they are; in a quoted Lua string they would start
        // escapes. The script itself must still run without an error although nothing is saved.
        Run("Logic.SaveWaterFlow([[" + folder + "]])");
    }
    EXPECT_TRUE(std::filesystem::is_empty(outside));

    // Links inside the map folder: a folder link that leads out is refused,
    // and a link where the new file is written is replaced, not followed.
    std::filesystem::create_directory_symlink(outside, m_Disk / "flow/away");
    EXPECT_FALSE(EGL::SaveWaterFlowToMapFolder(*m_Landscape->GetWaterFlow(), "flow/away"));
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    // This link also leads to another folder, but its target lies within the map folder, so the
    // save is accepted and lands in the target.
    std::filesystem::create_directory(m_Disk / "flow/inner");
    std::filesystem::create_directory_symlink(m_Disk / "flow/inner", m_Disk / "flow/near");
    EXPECT_TRUE(EGL::SaveWaterFlowToMapFolder(*m_Landscape->GetWaterFlow(), "flow/near"));
    EXPECT_TRUE(std::filesystem::exists(m_Disk / "flow/inner/WaterFlow.bin.gz"));
    const std::string victim = outside + "/victim";
    { std::ofstream(victim) << "keep"; }
    // New data is first written under the .part name. If this link were followed, the save would
    // overwrite the text in the outside file.
    std::filesystem::create_symlink(victim, m_Disk / "flow/WaterFlow.bin.gz.part");
    EXPECT_TRUE(EGL::SaveWaterFlowToMapFolder(*m_Landscape->GetWaterFlow(), "flow"));
    EXPECT_EQ(Tw::Testing::ReadFileBytes(victim), "keep");
    EXPECT_FALSE(std::filesystem::exists(m_Disk / "flow/WaterFlow.bin.gz.part"));
    // With no map folder set, even the folder that has just worked is refused.
    EGL::SetScriptMapFolder("");
    EXPECT_FALSE(EGL::SaveWaterFlowToMapFolder(*m_Landscape->GetWaterFlow(), "flow"));
}

TEST_F(CScriptLandscapeTest, FloodAndFrostFlags) {
    // A low-res node spans four squares a side, 5 x 4 = 20 up to 23, so cell (21, 21) lies inside
    // the water.
    LowRes().SetWaterHeight(CTerrainCursorLowRes(5, 5), 2005);  // shallow water over 20..23
    Rebuild();
    ASSERT_EQ(Word(21, 21) & CellShallowWater, CellShallowWater);
    Run("Logic.SetShallowWaterFloodFlag(true)");
    EXPECT_TRUE(m_Landscape->IsShallowWaterFlooded());
    EXPECT_EQ(Word(21, 21) & CellAttributeB, CellAttributeB);
    Run("Logic.SetShallowWaterFloodFlag(false)");
    EXPECT_FALSE(m_Landscape->IsShallowWaterFlooded());
    Run("Logic.DEBUG_SetFrozenWaterFlag(true)");
    EXPECT_TRUE(m_Landscape->IsWaterFrozen());
    // Only the global registration is dropped; the fixture still holds the landscape, so its
    // unchanged frozen flag proves that the script call did not reach it.
    EGL::SetLogicLandscape(nullptr);
    Run("Logic.DEBUG_SetFrozenWaterFlag(false) Logic.SaveWaterFlow('flow')");  // no landscape: nothing
    EXPECT_TRUE(m_Landscape->IsWaterFrozen());
}

}  // namespace
