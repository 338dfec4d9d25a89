// The map world writing its map as a map folder or a map archive and
// reading either back into a fresh logic: the files and their order, the
// archive's name and entries, the key check, the scripts, the map
// information, and a save cut off half-way.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AI/Core/Core.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Services/SeasonsDisplay.h"
#include "EGameLogic/Editing/EditingInterfaces.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/Landscape/WaterFlowCalculator.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "MapEditor/Files/MapFileLocation.h"
#include "MapEditor/Files/MapFileSink.h"
#include "MapEditor/Files/MapFiles.h"
#include "Platform/Common/FailPoints.h"
#include "Platform/Gfx/Image/Image.h"
#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/System/Random16.h"
#include "TwLib/Testing/TestSupport.h"

namespace MapWorldTest {
namespace {

namespace fs = std::filesystem;

// The names in the order WriteMapFiles stores them when it is given a preview. Tests that pass no
// preview erase MapPreview.png from a copy, and script names are added by the tests that expect
// them. A comparison with a folder needs a sorted copy, because FolderNames sorts.
const std::vector<std::string> kMapFileOrder = {
    "MapData.xml", "Territory.bin.gz", "Info.xml", "TerrainData.bin.gz", "Clutter.bin.gz",
    "WaterFlow.bin.gz", "WaterFlowCalculator.xml", "Quests.xml", "MapPreview.png", "SoundPoints.xml"};

// A sink that keeps the files in memory, in order.
class CRecordingSink final : public IMapFileSink {
public:
    // Copies the bytes with their length rather than as a C string, since gzip and PNG data
    // contain zero bytes. Names[i] and Files[i] belong together, so both vectors must grow in the
    // same call.
    void Store(const char* name, Tw::CMemoryStream& bytes) override {
        Names.emplace_back(name);
        Files.emplace_back(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
    }
    // Just notes the call, so that a test can tell that the writer reached its end.
    void Commit() override { Committed = true; }
    std::vector<std::string> Names;
    std::vector<std::string> Files;
    bool Committed = false;
};

// Directory iteration has no fixed order, hence the sort. Subfolders are listed as well as files,
// which is how the save tests notice a folder left beside a map.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Save is not a const method, hence the cast. Comparing the saved text of two informations covers
// each member that Save writes, so the tests need not compare them one by one.
std::string InfoText(const EGL::CMapInfo& info) {
    Tw::CMemoryStream stream;
    const_cast<EGL::CMapInfo&>(info).Save(stream);
    return Tw::Testing::StreamText(stream);
}

// lua_getglobal pushes one value and the pop takes it off again, so the state's stack stays level.
// The text is copied before the pop, because Lua may free the string afterwards. A number comes
// back as its text, while a missing global, a table or a function gives "nil".
std::string LuaGlobal(EScr::CLuaState* lua, const char* name) {
    lua_getglobal(lua->GetLua(), name);
    const char* text = lua_tostring(lua->GetLua(), -1);
    const std::string value = text != nullptr ? text : "nil";
    lua_pop(lua->GetLua(), 1);
    return value;
}

class MapWorldFilesTest : public CMapWorldTest {
protected:
    // A 65 x 65 map with a hill, a lake with a flow arrow, two rocks, a
    // sound point, a herbivore and a carnivore territory marker and a
    // quest, and its information.
    EGL::CMapInfo MakeSyntheticMap(uint32_t addOn = 0) {
        // The new map has to come first: everything below edits the landscape and entities of the
        // logic it belongs to.
        World(addOn).NewWorld(65);
        EGL::CTerrainHiRes& hiRes = *Landscape().GetTerrainHiRes();
        for (int32_t y = 0; y < hiRes.GetSizeY(); ++y) {
            for (int32_t x = 0; x < hiRes.GetSizeX(); ++x) {
                // The steps along x and y differ, so a grid read back with its axes swapped would
                // not compare equal. Node (10, 5) gets 2000 + 130 + 35 = 2165, while node (5, 10)
                // gets 2000 + 65 + 70 = 2135.
                hiRes.SetHeight(x, y, static_cast<uint16_t>(2000 + 13 * x + 7 * y));
            }
        }
        for (int32_t y = 20; y < 28; ++y) {
            // Digs a pit of 8 x 8 nodes at height 0, x from 30 to 37 and y from 20 to 27. The flow
            // arrow set below at (33, 23) lies inside it.
            for (int32_t x = 30; x < 38; ++x) hiRes.SetHeight(x, y, 0);
        }
        // One node with another terrain type keeps the low-resolution grid from being uniform, and
        // its unequal coordinates would reveal swapped axes.
        Landscape().GetTerrainLowRes()->SetTerrainType(EGL::CTerrainCursorLowRes(3, 4), 2);
        // The heights were set node by node, so the blocking is rebuilt once here, after the last
        // height and before anything is placed on the ground.
        Landscape().RecomputeAllTerrainBlocking();
        EXPECT_TRUE(Landscape().GetWaterFlowCalculator()->AddDirection(33, 23, EGL::C2DVector(1.0f, 0.5f)));
        Landscape().GetWaterFlowCalculator()->RecomputeAll();
        // Place returns the new entity's ID, and 0 means that nothing was created. Checking it
        // here keeps a later comparison from passing on a map that lacks its entities.
        EXPECT_NE(Place("D_Rock", 1000.0f, 1200.0f), 0u);
        EXPECT_NE(Place("D_Rock", 4100.0f, 900.0f), 0u);
        EXPECT_NE(Place(SoundPointType().c_str(), 2500.0f, 3300.0f), 0u);
        EGL::IEntitiesEditing* entities = Logic().GetEditingInterfacesEx();
        // The scale of a territory marker comes back as a radius of a thousand times its value:
        // 2.5 reads back as 2500 and the carnivore's 1.25 as 1250. Two different scales keep the
        // two lists from being mistaken for each other.
        EXPECT_TRUE(entities->SetScale(Place("XT_Herbivore", 2000.0f, 2200.0f), 2.5f));
        EXPECT_TRUE(entities->SetScale(Place("XT_Carnivore", 5000.0f, 4000.0f), 1.25f));
        Tw::CRandom16 random;
        const Tw::CIDManager* clutterTypes = Tw::GetIDManagerByKey(EGL::kClutterIDManagerKey);
        // Type 1 must be known to the clutter ID manager before it is used below, or the map would
        // be built with clutter of an unknown type.
        EXPECT_TRUE(clutterTypes != nullptr && clutterTypes->IsValidID(1));
        Logic().GetClutterRegionArray()->GetRegions()->AddClutterInRect(
            1, EGL::C2DVector(300.0f, 300.0f), EGL::C2DVector(1500.0f, 900.0f), 0.5f, 0xFF80A040u, random);
        EGL::CQuest quest;
        quest.Description = "Synthetic";
        Logic().GetQuestLoader()->InsertQuest("Q_Synthetic", quest);

        EGL::CMapInfo info;
        info.Name = "Synthetic";
        info.SizeX = info.SizeY = 65;
        info.MaxPlayers = 3;
        info.PlayerInfos[1].Name = Tw::CWStr("Red");
        info.PlayerInfos[1].Diplomacy[2] = 3;
        info.StartGoods["G_Gold"] = 250;
        info.StartPositions.emplace_back(0.25f, 0.75f);
        // A fixed identity, so that a test can see the writer replace it.
        info.GUID.GUID = "00000000-0000-4000-8000-000000000000";
        return info;
    }

    // What must come back: the grids, the entities, the arrows, the quests.
    struct SMapState {
        // The grid files as the writer makes them now.
        std::vector<std::string> GridFiles;
        // One text for all clutter, built from entries of the form "region:type:X,Y,Red,Cover ",
        // so that a mismatch can be read straight from the test output.
        std::string Clutter;
        std::vector<uint16_t> Heights;
        std::vector<uint32_t> LowRes;
        std::vector<std::string> Entities;
        // The sum over all water regions; the direction of each arrow is covered by the grid files
        // instead.
        size_t Arrows = 0;
        size_t Quests = 0;
    };
    // Takes its picture of the current logic by running the real writer into memory and keeping
    // the grid files, then adds what is read directly from the logic. The information is a
    // throw-away one: writing renews the identity in the object it is given, and the caller's must
    // not change. Info.xml is left out of the state for the same reason, as it differs after each
    // save.
    SMapState State() {
        SMapState state;
        CRecordingSink sink;
        EGL::CMapInfo info;
        WriteMapFiles(Logic(), sink, info, {}, nullptr, nullptr, {});
        for (size_t i = 0; i < sink.Names.size(); ++i) {
            // Of the four gzip files the clutter is skipped, because its bytes depend on the order
            // of the items, which reading changes. Territory, TerrainData and WaterFlow remain,
            // hence the count of 3 below.
            if (sink.Names[i].find(".bin.gz") != std::string::npos && sink.Names[i] != "Clutter.bin.gz") {
                state.GridFiles.push_back(sink.Files[i]);
            }
        }
        EXPECT_EQ(state.GridFiles.size(), 3u);
        // The clutter items of each region and type (reading orders them).
        const EGL::CClutterRegionArray& clutter = *Logic().GetClutterRegionArray()->GetRegions();
        for (uint32_t index = 0; index < clutter.GetRegionCount(); ++index) {
            for (const auto& [type, items] : clutter.GetRegion(index)->GetInfoMap()) {
                std::vector<std::string> texts;
                for (const EGL::SClutterItem& item : items) {
                    texts.push_back(std::to_string(item.X) + "," + std::to_string(item.Y) + "," +
                                    std::to_string(item.Red) + "," + std::to_string(item.Cover));
                }
                // Sorting within one region and type removes the order of the items from the
                // comparison, while an item that is lost, doubled or moved still shows.
                std::sort(texts.begin(), texts.end());
                for (const std::string& text : texts) state.Clutter += std::to_string(index) + ":" + std::to_string(type) + ":" + text + " ";
            }
        }
        // The vectors are copies, so a state stays usable after ReadMap has replaced the logic it
        // was taken from.
        state.Heights = Landscape().GetTerrainHiRes()->GetNodes();
        state.LowRes = Landscape().GetTerrainLowRes()->GetNodes();
        state.Entities = Entities();
        for (const auto& region : Landscape().GetWaterFlowCalculator()->GetRegions()) {
            state.Arrows += region.Directions.size();
        }
        state.Quests = Logic().GetQuestLoader()->GetQuests().size();
        return state;
    }
    // The sizes are asserted first because the loop indexes both lists with one counter. A failed
    // ASSERT leaves this function but not the calling test. The large grids are compared inside
    // EXPECT_TRUE, which keeps a mismatch from printing thousands of numbers or binary bytes.
    static void ExpectSameState(const SMapState& a, const SMapState& b) {
        ASSERT_EQ(a.GridFiles.size(), b.GridFiles.size());
        for (size_t i = 0; i < a.GridFiles.size(); ++i) EXPECT_TRUE(a.GridFiles[i] == b.GridFiles[i]) << i;
        EXPECT_EQ(a.Clutter, b.Clutter);
        EXPECT_TRUE(a.Heights == b.Heights);
        EXPECT_TRUE(a.LowRes == b.LowRes);
        EXPECT_EQ(a.Entities, b.Entities);
        EXPECT_EQ(a.Arrows, b.Arrows);
        EXPECT_EQ(a.Quests, b.Quests);
    }
};

TEST_F(MapWorldFilesTest, TheWriterStoresTheFilesInTheirOrderWithTheProgressSteps) {
    EGL::CMapInfo info = MakeSyntheticMap();
    Platform::Gfx::Image preview = Platform::Gfx::Image::Rgba(4, 4);
    std::vector<int32_t> steps;
    CRecordingSink sink;
    // The preview pointer is what makes MapPreview.png appear, and the null scripts pointer keeps
    // the script files out. The empty list stands for a world without keys.
    WriteMapFiles(Logic(), sink, info, {}, nullptr, &preview, [&steps](int32_t step) { steps.push_back(step); });
    EXPECT_EQ(sink.Names, kMapFileOrder);
    EXPECT_TRUE(sink.Committed);
    // Seven steps for ten files: the numbers count stages of the save, not files. Another test
    // relies on step 3 to cut a save off.
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    // Gzip where the name says so, XML elsewhere, PNG for the preview.
    for (size_t i = 0; i < sink.Names.size(); ++i) {
        const std::string& name = sink.Names[i];
        const std::string& bytes = sink.Files[i];
        // Eight bytes are enough for each look at the start below. substr throws when its start
        // lies past the end, so an empty file must stop the test here.
        ASSERT_GE(bytes.size(), 8u) << name;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0) {
            EXPECT_EQ(bytes.substr(0, 2), "\x1f\x8b") << name;
        } else if (name.compare(name.size() - 4, 4, ".xml") == 0) {
            EXPECT_EQ(bytes.substr(0, 5), "<?xml") << name;
        } else {
            // A PNG file starts with one byte that is not text, so its name is found at bytes 1 to
            // 3.
            EXPECT_EQ(bytes.substr(1, 3), "PNG") << name;
        }
    }
    // The information is written as form 2 with a new identity.
    EXPECT_EQ(info.Version, 2);
    EXPECT_NE(info.GUID.GUID, Tw::CStr("00000000-0000-4000-8000-000000000000"));
    // A GUID in text form has 32 hexadecimal digits and 4 hyphens, 36 characters without braces.
    EXPECT_EQ(info.GUID.GUID.GetLength(), 36u);

    // An archive's scripts follow, each only when it has text.
    CRecordingSink archive;
    // The three texts are the map script, the local script and the quest script. The middle one is
    // empty, so the expected names below contain no local script.
    const SMapScripts scripts{"Map = 1", "", "Quest = 1"};
    WriteMapFiles(Logic(), archive, info, {}, &scripts, nullptr, {});
    std::vector<std::string> expected = kMapFileOrder;
    // No preview was passed to this second write, so its file must be missing from the list.
    expected.erase(std::find(expected.begin(), expected.end(), "MapPreview.png"));
    expected.push_back("MapScript.lua");
    expected.push_back("QuestSystemBehavior.lua");
    EXPECT_EQ(archive.Names, expected);
}

TEST_F(MapWorldFilesTest, AFolderMapReadsBackIntoAFreshLogicAndKeepsTheDocumentsScripts) {
    EGL::CMapInfo written = MakeSyntheticMap();
    const SMapState before = State();
    const std::string folder = Folder("synthetic");
    // The temporary stream is closed at the end of the statement, so the script is complete on
    // disk before WriteMap looks at the folder.
    std::ofstream(folder + "/MapScript.lua") << "FromTheFolder = 1";
    std::vector<int32_t> steps;
    // The callback is a plain function with a context pointer, so the lambda captures nothing and
    // gets the vector through the context. It stays set after this save, and the second WriteMap
    // below adds to the same vector, which therefore has to outlive both.
    World().SetProgressCallback([](void* context, int32_t step) { static_cast<std::vector<int32_t>*>(context)->push_back(step); },
                                &steps);
    // The last argument chooses the form: false writes a folder, true an archive. The two script
    // texts given here must not reach the folder, which is why the folder ends up with its own
    // MapScript.lua and no local script.
    World().WriteMap(folder.c_str(), written, "Map = 1", "Local = 1", "", nullptr, false);
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    // Exactly the map's files (no preview was given), and the folder's own
    // script carried over.
    std::vector<std::string> expected = kMapFileOrder;
    expected.erase(std::find(expected.begin(), expected.end(), "MapPreview.png"));
    expected.push_back("MapScript.lua");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(folder), expected);
    EXPECT_EQ(Tw::Testing::ReadFileBytes(folder + "/MapScript.lua"), "FromTheFolder = 1");

    EGL::CMapInfo read;
    // The strings start with text so that the checks below can tell "left alone" from "read as
    // empty".
    Tw::CStr mapScript("Kept"), localScript("KeptLocal"), questScript;
    ASSERT_TRUE(World().ReadMap(folder.c_str(), read, mapScript, localScript, questScript));
    EXPECT_EQ(read.Version, 2);
    // The texts can be equal only because WriteMap stored the new identity and form in "written"
    // as well as in the file.
    EXPECT_TRUE(InfoText(read) == InfoText(written));
    ExpectSameState(State(), before);
    EXPECT_EQ(mapScript, Tw::CStr("Kept"));
    EXPECT_EQ(localScript, Tw::CStr("KeptLocal"));
    EXPECT_TRUE(m_Notify.Boxes.empty());
    // The markers came back from the territory lists, once each.
    EGL::CTerritoryManager& territories = *Logic().GetTerritories();
    // The size is asserted before the first element is used. A size of 1 also shows that the
    // marker was not counted twice, once as an entity and once from the list.
    ASSERT_EQ(territories.GetHerbivoreTerritories().size(), 1u);
    EXPECT_EQ(territories.GetHerbivoreTerritories()[0].Center, EGL::C2DVector(2000.0f, 2200.0f));
    EXPECT_FLOAT_EQ(territories.GetHerbivoreTerritories()[0].Radius, 2500.0f);
    ASSERT_EQ(territories.GetCarnivoreTerritories().size(), 1u);
    EXPECT_FLOAT_EQ(territories.GetCarnivoreTerritories()[0].Radius, 1250.0f);
    std::vector<float> scales;
    for (const uint32_t type : {TypeData().Init.EntitiesProps->GetEntityTypeIDManager()->GetIDByName("XT_Herbivore"),
                                TypeData().Init.EntitiesProps->GetEntityTypeIDManager()->GetIDByName("XT_Carnivore")}) {
        EGL::CEntityIterator markers;
        // The iterator starts before the first entity, so Next must succeed before
        // GetCurrentEntity is used. The outer loop goes by type, which fixes the order of the
        // scales whatever the order of the entities, and a doubled marker would add a third
        // number.
        while (markers.Next()) {
            if (markers.GetCurrentEntity()->EntityType == type) scales.push_back(markers.GetCurrentEntity()->Scale);
        }
    }
    EXPECT_EQ(scales, (std::vector<float>{2.5f, 1.25f}));
    // Written and read again: the same entities, the sound point and the
    // markers once.
    World().WriteMap(folder.c_str(), read, mapScript, localScript, questScript, nullptr, false);
    ASSERT_TRUE(World().ReadMap(folder.c_str(), read, mapScript, localScript, questScript));
    ExpectSameState(State(), before);
}

// Buildings levelled on a slope, close enough that each later one bends
// the edge of an earlier one's platform, come back on the ground they were
// saved with: loading a map does not level its buildings again, so a map
// reads back equal however often it is saved.
TEST_F(MapWorldFilesTest, BuildingsLevelledOnASlopeReloadOnTheGroundTheyWereSavedWith) {
    EGL::CMapInfo written = MakeSyntheticMap();
    const std::vector<uint16_t> slope = Landscape().GetTerrainHiRes()->GetNodes();
    const EGL::CEntitiesProps* props = TypeData().Init.EntitiesProps;
    // The buildings stand in one row, 1300, 1200 and 1200 apart along x, so each later platform
    // reaches the edge of the one before.
    for (const auto& [type, x] : {std::pair{"B_Marketplace", 1500.0f}, std::pair{"B_StoreHouse", 2800.0f},
                                   std::pair{"B_BroomMaker", 4000.0f}, std::pair{"B_Tavern", 5200.0f}}) {
        EGL::CEntityCreator creator;
        creator.EntityType = props->GetEntityTypeIDManager()->GetIDByName(type);
        creator.Position = EGL::C2DVector(x, 4700.0f);
        creator.PlayerID = 1;
        EXPECT_NE(Logic().CreateEntity(creator, true), 0u) << type;
    }
    // Placing levelled the ground: the marketplace stands on one height.
    const EGL::CTerrainHiRes& hiRes = *Landscape().GetTerrainHiRes();
    // The two nodes lie on either side of the marketplace's centre. On the untouched hill they
    // would differ by 13 * 6 + 7 * 6 = 120 (2464 against 2584), so equal heights prove the
    // levelling.
    EXPECT_EQ(hiRes.GetHeight(12, 44), hiRes.GetHeight(18, 50));
    const std::vector<uint16_t> placed = hiRes.GetNodes();
    // Without a change of the ground the comparison after the reload would prove nothing.
    EXPECT_NE(placed, slope);
    // The nodes whose height the buildings lock: every node of their
    // build-blocking areas, out to the areas' edges.
    const auto locks = [this] {
        const EGL::CTerrainHiRes& terrain = *Landscape().GetTerrainHiRes();
        std::vector<bool> locked;
        for (int32_t y = 0; y < terrain.GetSizeY(); ++y) {
            for (int32_t x = 0; x < terrain.GetSizeX(); ++x) {
                locked.push_back((terrain.GetFlags(x, y) & EGL::TerrainNodeHeightLocked) != 0);
            }
        }
        return locked;
    };
    const std::vector<bool> lockedWhenPlaced = locks();
    // Guards against two lists without a single lock, which would compare equal below.
    EXPECT_GT(std::count(lockedWhenPlaced.begin(), lockedWhenPlaced.end(), true), 100);

    const std::string folder = Folder("levelled");
    World().WriteMap(folder.c_str(), written, "", "", "", nullptr, false);
    EGL::CMapInfo read;
    Tw::CStr mapScript, localScript, questScript;
    ASSERT_TRUE(World().ReadMap(folder.c_str(), read, mapScript, localScript, questScript));
    // If the load levelled the buildings again, each later platform would bend its neighbour's
    // edge once more and the heights would move away from the saved ones.
    EXPECT_TRUE(Landscape().GetTerrainHiRes()->GetNodes() == placed);
    EXPECT_TRUE(locks() == lockedWhenPlaced) << "the load's blocking rebuild changed the ground's height locks";
    const SMapState loaded = State();
    World().WriteMap(folder.c_str(), read, "", "", "", nullptr, false);
    ASSERT_TRUE(World().ReadMap(folder.c_str(), read, mapScript, localScript, questScript));
    ExpectSameState(State(), loaded);
}

TEST_F(MapWorldFilesTest, AnArchiveIsNamedByTheAddOnAndSuppliesItsScripts) {
    EGL::CMapInfo written = MakeSyntheticMap();
    const SMapState before = State();
    const std::string root = Folder("archives");

    // No extension: ".kmmap" appended; entries under the map's folder.
    const Tw::CStr path = World().WriteMap((root + "/Green Hills").c_str(), written, "MapGlobal = 'archive'",
                                           "MapLocal = 'archive'", "QuestText = 1", nullptr, true);
    // WriteMap returns the path it really wrote to, which callers need because the extension may
    // have been added.
    EXPECT_EQ(path, Tw::CStr((root + "/Green Hills.kmmap").c_str()));
    // Taken at once, because the next WriteMap with the same object gives it another identity, and
    // the text would no longer match this archive.
    const std::string infoWritten = InfoText(written);
    EXPECT_EQ(FolderNames(root), std::vector<std::string>{"Green Hills.kmmap"});
    Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr();
    // The count before mounting is the measure for the rest of the test: each read has to bring
    // the number of mounts back to it.
    const uint32_t mounts = files->GetMountCount();
    ASSERT_TRUE(files->MountArchive(path, true, 0));
    for (const std::string& name : {std::string("MapData.xml"), std::string("SoundPoints.xml"),
                                    std::string("MapScript.lua"), std::string("QuestSystemBehavior.lua")}) {
        // The entry is found under the map's folder and not at the top, so a mounted map does not
        // hide files of the same name in the game's data.
        EXPECT_TRUE(files->GetFileInfo(("Maps\\ExternalMap\\Green Hills\\" + name).c_str(), 0, nullptr).Exists) << name;
        EXPECT_FALSE(files->GetFileInfo(name.c_str(), 0, nullptr).Exists) << name;
    }
    // Removes the archive mounted above, and the count below confirms that one mount is gone. A
    // mount left here would spoil the later checks.
    files->UnmountFirst();
    ASSERT_EQ(files->GetMountCount(), mounts);

    // A path ending in the extension in capitals gets nothing appended.
    EXPECT_EQ(World().WriteMap((root + "/Upper.KMMAP").c_str(), written, "", "", "", nullptr, true),
              Tw::CStr((root + "/Upper.KMMAP").c_str()));

    // Read back: the map, and the scripts of the archive; it is mounted
    // only while it is read.
    EGL::CMapInfo read;
    // The old texts must be replaced: unlike a folder, an archive brings its scripts into the
    // caller's strings.
    Tw::CStr mapScript("Old"), localScript("Old"), questScript;
    ASSERT_TRUE(World().ReadMap(path, read, mapScript, localScript, questScript));
    EXPECT_EQ(files->GetMountCount(), mounts);
    EXPECT_TRUE(InfoText(read) == infoWritten);
    ExpectSameState(State(), before);
    EXPECT_EQ(mapScript, Tw::CStr("MapGlobal = 'archive'"));
    EXPECT_EQ(localScript, Tw::CStr("MapLocal = 'archive'"));
    EXPECT_EQ(questScript, Tw::CStr("QuestText = 1"));
    // The logic ran the archive's map script while loading.
    EXPECT_EQ(LuaGlobal(World().GetScriptState(), "MapGlobal"), "archive");

    // With add-on 1 the archive extension is ".kmxmap".
    MakeSyntheticMap(1);
    // The map information is the same object as before; the extension comes from the add-on of the
    // world that writes.
    EXPECT_EQ(World(1).WriteMap((root + "/Addon").c_str(), written, "", "", "", nullptr, true),
              Tw::CStr((root + "/Addon.kmxmap").c_str()));
}

TEST_F(MapWorldFilesTest, TheKeysDecideWhichWorldReadsAMapAndEveryRefusalUnmounts) {
    const std::string root = Folder("keys");
    EGL::CMapInfo info = MakeSyntheticMap(0);
    const Tw::CStr baseMap = World(0).WriteMap((root + "/base").c_str(), info, "", "", "", nullptr, true);
    // WriteMap puts the writing world's keys into the information: none for add-on 0, and {1} for
    // add-on 1 below, although the same object is used for both.
    EXPECT_TRUE(info.Keys.empty());
    MakeSyntheticMap(1);
    const Tw::CStr addOnMap = World(1).WriteMap((root + "/addon").c_str(), info, "", "", "", nullptr, true);
    EXPECT_EQ(info.Keys, std::vector<int32_t>{1});
    // The add-on's archive under the base game's extension.
    fs::copy_file(addOnMap.c_str(), root + "/addon.kmmap");
    fs::copy_file(baseMap.c_str(), root + "/base.kmxmap");

    Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr();
    const uint32_t mounts = files->GetMountCount();
    const struct {
        uint32_t addOn;
        const char* map;
        bool read;
    } cases[] = {
        {0, "base.kmmap", true},     // neither has keys
        {0, "addon.kmmap", false},   // the base game refuses a map of add-on 1
        {1, "base.kmxmap", false},   // the add-on refuses a map without keys
        {1, "addon.kmxmap", true},
    };
    for (const auto& c : cases) {
        EGL::CMapInfo read;
        Tw::CStr a, b, q;
        EXPECT_EQ(World(c.addOn).ReadMap((root + "/" + c.map).c_str(), read, a, b, q), c.read) << c.map;
        // The keys can be checked only after the archive was mounted, so a refusal has to undo the
        // mount as well.
        EXPECT_EQ(files->GetMountCount(), mounts) << c.map;
    }
    // The map's keys come first, the world's second. Each key of the map must be among the
    // world's: {1} fits {1, 2}, but {1, 3} fails on the 3. A map without keys is refused by a
    // world that has some, and the key -1 is refused by a world that has none.
    EXPECT_TRUE(AreMapKeysAccepted({1}, {1, 2}));
    EXPECT_FALSE(AreMapKeysAccepted({1, 3}, {1, 2}));
    EXPECT_FALSE(AreMapKeysAccepted({}, {1}));
    EXPECT_FALSE(AreMapKeysAccepted({-1}, {}));
}

TEST_F(MapWorldFilesTest, AMapWithoutOrWithABrokenInformationFileIsRefused) {
    const std::string root = Folder("broken");
    EGL::CMapInfo info = MakeSyntheticMap();
    const std::string folder = Folder("broken/folder");
    World().WriteMap(folder.c_str(), info, "", "", "", nullptr, false);
    const Tw::CStr archive = World().WriteMap((root + "/archive").c_str(), info, "", "", "", nullptr, true);
    Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr();
    const uint32_t mounts = files->GetMountCount();

    // An archive that is no archive, one whose map folder has another name,
    // a folder without Info.xml, a folder with a broken one.
    std::ofstream(root + "/garbage.kmmap") << "no archive at all";
    // The entries in the copy still lie under "archive", while the reader looks for a folder
    // called "renamed" and finds no information there.
    fs::copy_file(archive.c_str(), root + "/renamed.kmmap");
    const std::string noInfo = Folder("broken/noinfo");
    fs::copy(folder, noInfo, fs::copy_options::overwrite_existing);
    fs::remove(noInfo + "/Info.xml");
    const std::string badInfo = Folder("broken/badinfo");
    fs::copy(folder, badInfo, fs::copy_options::overwrite_existing);
    // The XML itself is well formed and the top element is right; what cannot be read is the
    // number in SizeX.
    std::ofstream(badInfo + "/Info.xml") << "<?xml version=\"1.0\"?><MapInfo><SizeX>x</SizeX></MapInfo>";
    // The document's top element must be the block "MapInfo".
    const std::string otherTop = Folder("broken/othertop");
    fs::copy(folder, otherTop, fs::copy_options::overwrite_existing);
    std::string text = Tw::Testing::ReadFileBytes(folder + "/Info.xml");
    for (const char* tag : {"<MapInfo>", "</MapInfo>"}) {
        // Both tags are replaced and the rest stays as saved, so the name of the top element is
        // the only thing wrong. If a tag were not found, replace would throw, so the case cannot
        // pass on an unchanged file.
        text.replace(text.find(tag), strlen(tag), tag[1] == '/' ? "</root>" : "<root>");
    }
    std::ofstream(otherTop + "/Info.xml") << text;
    for (const std::string& path : {root + "/garbage.kmmap", root + "/renamed.kmmap", noInfo, badInfo, otherTop,
                                    root + "/missing.kmmap"}) {
        EGL::CMapInfo read;
        Tw::CStr a("A"), b, q;
        EXPECT_FALSE(World().ReadMap(path.c_str(), read, a, b, q)) << path;
        EXPECT_EQ(files->GetMountCount(), mounts) << path;
        // A refused read must leave the caller's script as it was, here "A".
        EXPECT_EQ(a, Tw::CStr("A"));
        // The world holds a logic without a map afterwards.
        EXPECT_EQ(Logic().GetMapLandscape(), nullptr) << path;
    }
}

// An archive file larger than any map file (its information padded past
// 64 MiB, a few kilobytes once packed) is refused by the archive before it is
// unpacked, not by the information's reader once it was; the same archive
// with the plain file reads.
TEST_F(MapWorldFilesTest, AnArchiveFileLargerThanAnyMapFileIsRefusedBeforeItIsUnpacked) {
    EGL::CMapInfo info = MakeSyntheticMap();
    const std::string folder = Folder("large/folder");
    World().WriteMap(folder.c_str(), info, "", "", "", nullptr, false);
    const auto pack = [&](const std::string& archive, size_t padding) {
        // The folder inside the archive is derived from the archive's own name, as the reader does
        // it. Otherwise the read would fail for that reason and not for the size.
        CMapArchiveSink sink(archive.c_str(), GetArchiveMapFolder(archive.c_str()));
        for (const std::string& name : FolderNames(folder)) {
            std::string bytes = Tw::Testing::ReadFileBytes(folder + "/" + name);
            // Line breaks after the closing tag leave the document itself unchanged, and so many
            // equal bytes pack down to very little.
            if (name == "Info.xml") bytes.append(padding, '\n');
            Tw::CMemoryStream stream;
            stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
            sink.Store(name.c_str(), stream);
        }
        sink.Commit();
    };
    const std::string plain = m_Root + "/large/plain.kmmap";
    const std::string padded = m_Root + "/large/padded.kmmap";
    // The unpadded archive is the control: it shows that archives made by this helper can be read,
    // so the refusal of the other comes from the padding.
    pack(plain, 0);
    // 64 << 20 is 67,108,864 line breaks. Added to the document they take the file past 64 MiB,
    // while the check below keeps the packed archive under 1 MiB.
    pack(padded, size_t{64} << 20);
    ASSERT_LT(fs::file_size(padded), size_t{1} << 20);
    Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr();
    const uint32_t mounts = files->GetMountCount();
    EGL::CMapInfo back;
    Tw::CStr a, b, q;
    EXPECT_TRUE(World().ReadMap(plain.c_str(), back, a, b, q));
    const std::string log = m_Root + "/large/read.log";
    // The log is open only around the refused read, so its text cannot come from the good one.
    ASSERT_TRUE(Tw::OpenLogFile(log.c_str(), 0));
    EXPECT_FALSE(World().ReadMap(padded.c_str(), back, a, b, q));
    // The log has to be closed before it is read, so that its last lines are in the file.
    Tw::CloseLog();
    std::string text = Tw::Testing::ReadFileBytes(log);
    // The case of the path in the message does not matter here. The cast to unsigned char is
    // needed because tolower is undefined for negative values.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(text.find("padded\\info.xml\" is invalid!"), std::string::npos) << text;
    EXPECT_EQ(files->GetMountCount(), mounts);
}

TEST_F(MapWorldFilesTest, AnInformationFileWithShortPlayerListsReadsAsNinePlayersOfNineStates) {
    EGL::CMapInfo info = MakeSyntheticMap(1);
    const std::string folder = Folder("players");
    World(1).WriteMap(folder.c_str(), info, "", "", "", nullptr, false);
    // The information block "MapInfo" with every member in order and three
    // players whose diplomacy lists are short.
    std::ofstream(folder + "/Info.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<MapInfo>\r\n"
           " <Version>2</Version><NameKey>K_Name</NameKey><DescKey>K_Desc</DescKey><ModeKey>K_Mode</ModeKey>\r\n"
           " <Name>Three</Name><Desc>Three players</Desc><Mode>Free</Mode><SizeX>65</SizeX><SizeY>65</SizeY>\r\n"
           " <MaxPlayers>3</MaxPlayers><PlayListBackground>Bg</PlayListBackground>"
           "<PlayListBackgroundWinter>Winter</PlayListBackgroundWinter>"
           "<PlayListCombatSmall>Small</PlayListCombatSmall><PlayListCombatLarge>Large</PlayListCombatLarge>\r\n"
           " <PreloadModels>false</PreloadModels><ClimateZone>Generic</ClimateZone>"
           "<GUID><GUID>11111111-2222-4333-8444-555555555555</GUID></GUID>\r\n"
           " <PlayerInfos>\r\n"
           "  <Info><Name>One</Name><Head>H1</Head><AI>0</AI><Diplomacy><State>1</State></Diplomacy></Info>\r\n"
           "  <Info><Name>Two</Name><Head>H2</Head><AI>1</AI><Diplomacy><State>3</State><State>2</State></Diplomacy></Info>\r\n"
           "  <Info><Name>Three</Name><Head>H3</Head><AI>1</AI><Diplomacy></Diplomacy></Info>\r\n"
           " </PlayerInfos>\r\n"
           " <StartGoods><Good><Type>G_Gold</Type><Amount>300</Amount></Good></StartGoods>\r\n"
           " <Keys><Key>1</Key></Keys>\r\n"
           " <StartPositions><StartPosition><X>0.5</X><Y>0.25</Y></StartPosition></StartPositions>\r\n"
           " <ValidPlayerColors><ValidPlayerColor>2</ValidPlayerColor></ValidPlayerColors>\r\n"
           " <ValidKnightNames></ValidKnightNames><ValidResourceModificators></ValidResourceModificators>\r\n"
           " <ValidVictoryConditions></ValidVictoryConditions>\r\n"
           " <CombatMusic><Entry><PlayerID>1</PlayerID><UseLargeCombatMusic>true</UseLargeCombatMusic></Entry></CombatMusic>\r\n"
           " <MultiPlayerMapMode>0</MultiPlayerMapMode>\r\n"
           "</MapInfo>\r\n";
    EGL::CMapInfo read;
    Tw::CStr a, b, q;
    // World 1 is used for both writing and reading: it accepts only maps that carry key 1, which
    // the text above lists under Keys.
    ASSERT_TRUE(World(1).ReadMap(folder.c_str(), read, a, b, q));
    EXPECT_EQ(read.Name, Tw::CStr("Three"));
    EXPECT_EQ(read.Keys, std::vector<int32_t>{1});
    EXPECT_EQ(read.PlayListBackgroundWinter, Tw::CStr("Winter"));
    EXPECT_FALSE(read.PreloadModels);
    // The file names three players; the reader fills the list up to nine.
    ASSERT_EQ(read.PlayerInfos.size(), 9u);
    EXPECT_EQ(read.PlayerInfos[1].Name, Tw::CWStr("Two"));
    // Each inner list is asserted too, because the checks below index up to 8.
    for (const EGL::CMapInfoPlayer& player : read.PlayerInfos) ASSERT_EQ(player.Diplomacy.size(), 9u);
    // States missing from the file become -1. Player One lists a single 1, so index 0 is 1 and
    // index 1 is -1. Player Two lists 3 and 2, so index 1 is 2 and index 8 is -1. The empty list
    // of player Three gives nine times -1.
    EXPECT_EQ(read.PlayerInfos[0].Diplomacy[0], 1);
    EXPECT_EQ(read.PlayerInfos[0].Diplomacy[1], -1);
    EXPECT_EQ(read.PlayerInfos[1].Diplomacy[1], 2);
    EXPECT_EQ(read.PlayerInfos[1].Diplomacy[8], -1);
    EXPECT_EQ(read.PlayerInfos[2].Diplomacy, std::vector<int32_t>(9, -1));
    EXPECT_EQ(read.StartGoods.at("G_Gold"), 300);
    ASSERT_EQ(read.StartPositions.size(), 1u);
    EXPECT_EQ(read.StartPositions[0].X, 0.5f);
    EXPECT_TRUE(read.UseLargeCombatMusic(1));
    // The map's climate zone runs the logic's calendar.
    ASSERT_NE(Logic().GetSeasonsDisplay(), nullptr);
    EXPECT_EQ(Logic().GetSeasonsDisplay()->GetClimateZoneID(), static_cast<int32_t>(read.ClimateZone));
    EXPECT_EQ(Logic().GetSeasonsDisplay()->GetMonth(), 1);
}

TEST_F(MapWorldFilesTest, ASaveCutOffHalfWayLeavesTheOldMapAsItWas) {
    EGL::CMapInfo info = MakeSyntheticMap();
    const std::string root = Folder("cut");
    const std::string folder = Folder("cut/map");
    std::ofstream(folder + "/Notes.txt") << "the maker's own notes";
    World().WriteMap(folder.c_str(), info, "", "", "", nullptr, false);
    const Tw::CStr archive = World().WriteMap((root + "/map").c_str(), info, "A = 1", "", "", nullptr, true);
    std::vector<std::pair<std::string, std::string>> before;
    for (const std::string& name : FolderNames(folder)) {
        before.emplace_back(name, Tw::Testing::ReadFileBytes(folder + "/" + name));
    }
    const std::string archiveBefore = Tw::Testing::ReadFileBytes(archive.c_str());
    // Holds the map folder and the archive, so a temporary file or folder left by the failed saves
    // would show in the comparison at the end.
    const std::vector<std::string> rootBefore = FolderNames(root);

    // The map changes; the next save is cut off after the information.
    Place("D_Rock", 3000.0f, 3000.0f);
    World().SetProgressCallback(
        [](void*, int32_t step) {
            // Arming the fail point from the progress callback picks the moment: the files of the
            // earlier steps are already stored when the next store fails. The callback runs in
            // each save of the loop, so it is armed anew for the archive.
            if (step == 3) Platform::FailPoints::Arm("editor.map.store", 1);
        },
        nullptr);
    for (bool asArchive : {false, true}) {
        // The script text differs from the first save's "A = 1", so an archive that was replaced
        // after all would not compare equal.
        EXPECT_THROW(World().WriteMap(asArchive ? (root + "/map").c_str() : folder.c_str(), info, "B = 1", "", "",
                                      nullptr, asArchive),
                     Tw::CException);
    }
    // The fail point and the callback are cleared before the last save below, so that its
    // exception comes from the missing folder and not from a store still set to fail.
    Platform::FailPoints::Reset();
    World().SetProgressCallback(nullptr, nullptr);

    std::vector<std::pair<std::string, std::string>> after;
    for (const std::string& name : FolderNames(folder)) {
        after.emplace_back(name, Tw::Testing::ReadFileBytes(folder + "/" + name));
    }
    // Names and bytes are compared together, so a file that is missing, added or half written
    // makes the lists differ.
    EXPECT_TRUE(after == before);
    EXPECT_TRUE(Tw::Testing::ReadFileBytes(archive.c_str()) == archiveBefore);
    // Nothing is left beside the maps.
    EXPECT_EQ(FolderNames(root), rootBefore);

    // A folder that does not exist is not made.
    EXPECT_THROW(World().WriteMap((root + "/nowhere").c_str(), info, "", "", "", nullptr, false), Tw::CException);
    EXPECT_FALSE(fs::exists(root + "/nowhere"));
}

// A save killed at any step of putting the new folder in place leaves a
// complete map at the path, the old or the new one (after a kill between
// the two renames of a file system without the exchange, the read puts the
// old one back); the next save clears what the killed one left beside it.
TEST_F(MapWorldFilesTest, ASaveKilledWhileItPutsTheMapInPlaceLeavesACompleteMap) {
    struct SCase {
        const char* KillPoint;
        bool WithoutExchange;
        bool NewMap;  // which map the path holds afterwards
    };
    const SCase cases[] = {
        {"tw.folder.replace.before", false, false},  {"tw.folder.replace.exchanged", false, true},
        {"tw.folder.replace.aside", true, false},    {"tw.folder.replace.renamed", true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.KillPoint) + (c.WithoutExchange ? " without exchange" : ""));
        EGL::CMapInfo info = MakeSyntheticMap();
        // c is a reference into the array, so subtracting the array's start gives its index, 0 to
        // 3, and each case works in a folder of its own.
        const std::string root = Folder("killed-" + std::to_string(&c - cases));
        // The map lies one level below the root, so that whatever a killed save leaves beside it
        // appears in the root's listing.
        const std::string folder = root + "/map";
        fs::create_directories(folder);
        World().WriteMap(folder.c_str(), info, "", "", "", nullptr, false);
        const std::vector<std::string> oldEntities = Entities();
        Place("D_Rock", 3000.0f, 3000.0f);
        const std::vector<std::string> newEntities = Entities();

        // The save that dies runs in a child process with its own copy of the world. The fail
        // points are armed in the child alone, so the parent can read and save normally
        // afterwards.
        const pid_t child = fork();
        if (child == 0) {
            Platform::FailPoints::Arm(c.KillPoint, 1);
            if (c.WithoutExchange) Platform::FailPoints::Arm("tw.folder.replace.no-exchange", -1);
            try {
                World().WriteMap(folder.c_str(), info, "", "", "", nullptr, false);
            } catch (...) {
                // _exit ends the child without the test framework's clean-up and without writing
                // out buffers inherited from the parent. The codes tell the outcomes apart: 2 for
                // an exception, 0 for a save that was never stopped, and 70 for the kill expected
                // below.
                _exit(2);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 70);

        EGL::CMapInfo read;
        Tw::CStr mapScript, localScript, questScript;
        ASSERT_TRUE(World().ReadMap(folder.c_str(), read, mapScript, localScript, questScript));
        // The kills before the exchange and between the two renames must give the old entities;
        // the kills after the exchange and after the second rename must give the new ones, with
        // the extra rock.
        EXPECT_EQ(Entities(), c.NewMap ? newEntities : oldEntities);
        EXPECT_GT(FolderNames(root).size(), 1u);  // the killed save left a folder beside it
        World().WriteMap(folder.c_str(), read, "", "", "", nullptr, false);
        // The listing must be down to the map alone: the next save has removed what the kill left.
        EXPECT_EQ(FolderNames(root), std::vector<std::string>{"map"});
    }
}

TEST_F(MapWorldFilesTest, TheSampleMapIsWrittenBackInBothFormsAndReloadsEqual) {
    const std::string sample = DataRoot() + "/base/shr/maps/sample";
    ASSERT_TRUE(fs::exists(sample + "/Info.xml")) << sample;
    EGL::CMapInfo info;
    Tw::CStr mapScript, localScript, questScript;
    World();
    ASSERT_TRUE(World().ReadMap(sample.c_str(), info, mapScript, localScript, questScript));
    EXPECT_EQ(info.Name, Tw::CStr("Sample"));
    const SMapState original = State();
    EXPECT_GT(original.Entities.size(), 5u);
    // The sample folder's scripts, as the document would hold them.
    mapScript = Tw::Testing::ReadFileBytes(sample + "/MapScript.lua").c_str();
    localScript = Tw::Testing::ReadFileBytes(sample + "/LocalMapScript.lua").c_str();

    // Each save renews the map's identity; everything else stays.
    const std::string folder = Folder("sample-copy");
    // A copy is needed, since WriteMap changes the identity in the object itself.
    const std::string guid = info.GUID.GUID.c_str();
    World().WriteMap(folder.c_str(), info, mapScript, localScript, questScript, nullptr, false);
    EXPECT_NE(info.GUID.GUID.c_str(), guid);
    // Each save renews the identity, so the text has to be taken between the two saves; afterwards
    // "info" matches the archive only.
    const std::string folderInfo = InfoText(info);
    const Tw::CStr archive =
        World().WriteMap((m_Root + "/sample-copy").c_str(), info, mapScript, localScript, questScript, nullptr, true);
    const std::string archiveInfo = InfoText(info);
    for (const auto& [path, infoWritten] : {std::pair<Tw::CStr, std::string>{folder.c_str(), folderInfo},
                                            std::pair<Tw::CStr, std::string>{archive, archiveInfo}}) {
        EGL::CMapInfo read;
        Tw::CStr a, b, q;
        ASSERT_TRUE(World().ReadMap(path, read, a, b, q)) << path.c_str();
        EXPECT_TRUE(InfoText(read) == infoWritten) << path.c_str();
        ExpectSameState(State(), original);
        // Only the archive hands its scripts back, so the strings are not checked after reading
        // the folder.
        if (path == archive) {
            EXPECT_TRUE(a == mapScript);
            EXPECT_TRUE(b == localScript);
        }
    }
}

TEST_F(MapWorldFilesTest, TheWorldRunsItsStartUpScriptsAndRefusesToStartWithoutThem) {
    World();
    EXPECT_EQ(LuaGlobal(World().GetScriptState(), "WorldGlobal"), "ready");
    EXPECT_EQ(LuaGlobal(World().GetScriptState(), "WorldLocal"), "ready");
    // The keys follow from the add-on: none for 0 and {1} for 1.
    EXPECT_EQ(World().GetKeys(), std::vector<uint32_t>{});
    EXPECT_EQ(World(1).GetKeys(), std::vector<uint32_t>{1});
    // Functions and texts of the script state.
    EXPECT_TRUE(World().RunString("function Counted() Count = (Count or 0) + 1 end"));
    // Text that does not compile gives false rather than an exception, and the state stays usable
    // for the calls that follow.
    EXPECT_FALSE(World().RunString("this is no script"));
    EXPECT_TRUE(World().CallFunction("Counted"));
    EXPECT_FALSE(World().CallFunction("NoSuchFunction"));
    // The value 1 shows that the function ran once, and that the failed call after it changed
    // nothing.
    EXPECT_EQ(LuaGlobal(World().GetScriptState(), "Count"), "1");
    EXPECT_FALSE(World().RunFile("Script\\Global\\Missing.lua"));
    EXPECT_TRUE(World().RunFile("Script\\Global\\GlobalScript.lua"));

    // A required start-up script that is missing stops the world (the
    // data, which has its own, is out of the way meanwhile).
    m_World.reset();
    const std::string script = ScriptsFolder() + "/script/local/localscript.lua";
    fs::rename(script, script + ".away");
    MountOnlyScripts();
    try {
        MapWorld world(TypeDataInit(), 0);
        // ADD_FAILURE records the failure and goes on, where FAIL would leave the test at once.
        // The lines after the catch have to run, or the script would stay renamed and the data
        // unmounted for later tests.
        ADD_FAILURE() << "the world started without its local script";
    } catch (const Tw::CFileException& e) {
        // The message must name the missing script, so that another file error during the start
        // does not count as the expected one.
        EXPECT_NE(std::string(e.GetMessage().c_str()).find("LocalScript.lua"), std::string::npos) << e.GetMessage().c_str();
    }
    MountDataAndScripts();
    fs::rename(script + ".away", script);
}

// The game logic is one per process: a world made while another holds it
// takes it over, the other holds no map until it makes one again, and the
// worlds go in either order.
TEST_F(MapWorldFilesTest, ASecondWorldTakesTheLogicOverAndEitherMayGoFirst) {
    // The fixture's own world must not hold the logic while two others pass it between them.
    m_World.reset();
    for (const bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst);
        auto first = std::make_unique<MapWorld>(TypeDataInit(), 0);
        ASSERT_NE(first->GetGameLogic(), nullptr);
        auto second = std::make_unique<MapWorld>(TypeDataInit(), 0);
        ASSERT_NE(second->GetGameLogic(), nullptr);
        // The first world notices the loss: its pointer turns null and does not point to a logic
        // that belongs to the second.
        EXPECT_EQ(first->GetGameLogic(), nullptr);
        EXPECT_EQ(EGL::CGameLogic::Get(), second->GetGameLogic());
        EGL::CMapInfo info;
        // Without a logic there is no map to write, and the save ends in an exception.
        EXPECT_THROW(first->WriteMap(Folder("taken").c_str(), info, "", "", "", nullptr, false), Tw::CException);
        first->NewWorld(33);
        // Making a map takes the logic back, so the second world is now the one without. The two
        // branches below then destroy the owner first or last, and in both cases no logic may
        // remain.
        EXPECT_EQ(second->GetGameLogic(), nullptr);
        EXPECT_EQ(EGL::CGameLogic::Get(), first->GetGameLogic());
        if (firstGoesFirst) {
            first.reset();
            second.reset();
        } else {
            second.reset();
            first.reset();
        }
        EXPECT_EQ(EGL::CGameLogic::Get(), nullptr);
    }
}

// Each new logic hears an AI core of its own, which its turns tick.
TEST_F(MapWorldFilesTest, EachNewLogicGetsAFreshAICore) {
    World().NewWorld(33);
    EAI::CCore* core = EAI::GetAICore();
    // The services hold the core as its interface, so the cast gives the pointer to that base
    // before the two are compared.
    EXPECT_EQ(EGL::GetEntityServices().AI, static_cast<EGL::IAIInterface*>(core));
    EXPECT_EQ(core->CreateAreaDefinition(), 30u);
    World().GetGameLogic()->ExecuteTurn();
    // A new core starts with FlagFresh, as checked further down; zero after one turn means that
    // the turn reached the core and cleared the flag.
    EXPECT_EQ(core->GetFlags(), 0u) << "the logic's turn ran the AI turn";
    World().NewWorld(33);
    EXPECT_EQ(EGL::GetEntityServices().AI, static_cast<EGL::IAIInterface*>(EAI::GetAICore()));
    // The address would not prove a new core, since memory can be used again. The flag does,
    // because the old core had already lost it, and so does the area number, which starts at 30
    // once more. The core is fetched anew because the pointer taken above belongs to the old
    // logic.
    EXPECT_EQ(EAI::GetAICore()->GetFlags(), static_cast<uint32_t>(EAI::CCore::FlagFresh));
    EXPECT_EQ(EAI::GetAICore()->CreateAreaDefinition(), 30u) << "not the old core";
}

TEST(MapFileLocationTest, ArchivePathsFolderAndExtensionRules) {
    const struct {
        const char* path;
        uint32_t addOn;
        const char* archive;
        bool isArchive;
    } cases[] = {
        {"/maps/Green", 0, "/maps/Green.kmmap", false},
        {"/maps/Green.KMMAP", 0, "/maps/Green.KMMAP", true},
        {"/maps/Green.kmmap", 1, "/maps/Green.kmmap.kmxmap", false},
        {"/maps/Green.KmXmap", 1, "/maps/Green.KmXmap", true},
        {"C:\\maps\\Old.kmxmap", 0, "C:\\maps\\Old.kmxmap.kmmap", false},
    };
    for (const auto& c : cases) {
        // A path counts as an archive when it ends in the extension of the given add-on, in
        // capitals or not. The other extension is treated as part of the name: "/maps/Green.kmmap"
        // with add-on 1 becomes "/maps/Green.kmmap.kmxmap".
        EXPECT_EQ(GetMapArchivePath(c.path, c.addOn), Tw::CStr(c.archive)) << c.path;
        EXPECT_EQ(IsMapArchivePath(c.path, c.addOn), c.isArchive) << c.path;
    }
    // The folder name is what follows the last slash or backslash, without the archive extension;
    // a name without an extension is taken whole.
    EXPECT_EQ(GetArchiveMapFolder("/maps/Green Hills.kmmap"), Tw::CStr("Maps\\ExternalMap\\Green Hills"));
    EXPECT_EQ(GetArchiveMapFolder("C:\\maps\\Green"), Tw::CStr("Maps\\ExternalMap\\Green"));
    // A path that ends in a slash leaves no name for the map's folder, so it is refused with an
    // exception.
    EXPECT_THROW(GetArchiveMapFolder("/maps/"), Tw::CException);
}

}  // namespace
}  // namespace MapWorldTest
