// Writing the logic's map folder and reading it back.

#include <filesystem>
#include <fstream>
#include <string>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "TwLib/System/Random16.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/MapLoader/MapFolder.h"
#include "EGameLogic/MapLoader/MapProps.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/Testing/TestSupport.h"

namespace MapTest {
namespace {

namespace fs = std::filesystem;
using Tw::Testing::MessageOf;

using CMapFolderTest = CMapTest;

// The map is built in one logic, written, and loaded into a second one after the first is
// destroyed, so what is found at the end must have come through the files.
TEST_F(CMapFolderTest, AWrittenMapFolderLoadsBackAsTheSameMap) {
    Create();
    m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
    m_Logic->GetMapProps()->NumberOfPlayer = 3;
    EGL::CTerritoryManager* territories = m_Logic->GetTerritories();
    const uint32_t west = territories->CreateTerritory(3, "West", 0);
    // One whole column is given to the territory, 64 rows at column 2. The check after the load
    // picks a cell from it, (2, 30).
    for (int32_t row = 0; row < 64; ++row) territories->SetTerritoryIDAt(west, 2, row);
    m_Logic->GetMapLandscape()->Get().GetTerrainHiRes()->SetHeight(7, 9, 3456);
    // The middle entry has no name, so an entity with an empty name has to survive the trip too.
    const struct {
        uint32_t type;
        float x, y;
        const char* name;
    } placed[] = {{kRockType, 1000.0f, 1200.0f, "First"}, {kRockType, 2500.0f, 800.0f, ""},
                  {kTowerType, 4000.0f, 4000.0f, "Tower"}};
    for (const auto& p : placed) {
        EGL::CEntityCreator creator;
        creator.EntityType = p.type;
        creator.Position = EGL::C2DVector(p.x, p.y);
        // Player 3 is the highest player the map allows, as NumberOfPlayer is 3.
        creator.PlayerID = 3;
        creator.Name = p.name;
        ASSERT_NE(m_Logic->CreateEntity(creator, true), 0u);
    }
    EGL::CQuest quest;
    quest.Description = "Written";
    m_Logic->GetQuestLoader()->InsertQuest("Q_Written", quest);

    const std::string root = TestFolder();
    fs::create_directories(root + "/map");
    // This file is not part of any map. It must be gone after the write, which shows that the
    // folder is replaced and not merely added to.
    std::ofstream(root + "/map/stale.txt") << "from before";
    EGL::CMapInfo info = MapInfo();
    info.Name = "Written";
    EGL::SMapFolderScripts scripts;
    scripts.Global = "WrittenGlobal = 1";
    scripts.LowerCaseNames = true;
    EGL::WriteMapFolder(*m_Logic, (root + "/map").c_str(), info, scripts);
    EXPECT_FALSE(fs::exists(root + "/map/stale.txt"));
    EXPECT_TRUE(fs::exists(root + "/map/mapdata.xml"));
    // No local script was set, so its file must be absent in either spelling; with LowerCaseNames
    // alone the second name would be the likely one.
    EXPECT_FALSE(fs::exists(root + "/map/LocalMapScript.lua"));
    EXPECT_FALSE(fs::exists(root + "/map/localmapscript.lua"));
    // The content is plain text and not a compressed stream, and the load below must still succeed
    // with it in the folder.
    std::ofstream(root + "/map/clutter.bin.gz") << "clutter";
    Destroy();

    // The parent folder is mounted, so the map is loaded by its folder name "map" relative to it.
    MountFolder(root);
    Create();
    EXPECT_TRUE(m_Logic->LoadMap("map", info));
    EXPECT_EQ(m_Logic->GetMapProps()->NumberOfPlayer, 3);
    EXPECT_TRUE(m_Logic->GetPlayers()->DoesPlayerExist(3));
    // The territory is found through its cell and not through the ID kept in west, so the test
    // does not depend on the number it has after loading.
    EXPECT_EQ(m_Logic->GetTerritories()->GetTerritoryPlayerID(m_Logic->GetTerritories()->GetTerritoryIDAt(2, 30)), 3);
    EXPECT_EQ(m_Logic->GetMapLandscape()->Get().GetHiResHeightAtCell(EGL::CGridPosition(7, 9)), 3456);
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    ASSERT_EQ(entities->GetNumberOfItems(), 3);
    // Slots count from 1 and the array from 0, so slot 1 is compared with placed[0]. This also
    // requires the entities to come back in the order they were placed.
    for (int32_t slot = 1; slot <= 3; ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->EntityType, placed[slot - 1].type);
        EXPECT_EQ(entity->GetPosition(), EGL::C2DVector(placed[slot - 1].x, placed[slot - 1].y));
        EXPECT_EQ(entity->PlayerID, 3);
        EXPECT_EQ(entity->Name, Tw::CStr(placed[slot - 1].name));
    }
    EXPECT_NE(m_Logic->GetQuestLoader()->FindQuest("Q_Written"), nullptr);
    // A value here means that the written global script was run by the load, not just stored.
    EXPECT_EQ(Global("WrittenGlobal"), "1");
}

// The folder is first filled with a valid map by the fixture, then a write that must fail is aimed
// at it.
TEST_F(CMapFolderTest, AFailedWriteKeepsTheFolderThatWasThere) {
    const std::string root = TestFolder();
    WriteMapFolder(root + "/map");
    const std::string before = Tw::Testing::ReadFileBytes(root + "/map/mapdata.xml");
    Create();
    // No map in the logic: nothing to write.
    EXPECT_NE(MessageOf([&] { EGL::WriteMapFolder(*m_Logic, (root + "/map").c_str(), MapInfo(), {}); }),
              "<no exception>");
    EXPECT_EQ(Tw::Testing::ReadFileBytes(root + "/map/mapdata.xml"), before);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace MapTest

namespace MapTest {
namespace {

// The clutter of the default parts goes into the map folder and the saved
// state, and comes back.
TEST_F(CMapFolderTest, TheClutterRegionsGoWithTheMapAndTheSavedState) {
    // Clutter types are stored by name.
    if (Tw::GetIDManagerByKey(EGL::kClutterIDManagerKey) == nullptr) {
        // The manager is added only when no other holds the key, and the fixture's list owns it
        // from then on.
        m_IDManagers.push_back(std::make_unique<Tw::CIDManager>(EGL::kClutterIDManagerKey));
    }
    ASSERT_EQ(Tw::GetIDManagerByKey(EGL::kClutterIDManagerKey)->RegisterID("C_Grass", 3), 3u);
    // Null selects the default parts in place of the fixture's, so that the logic has real clutter
    // regions.
    EGL::SetGameLogicParts(nullptr);
    Create();
    m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
    EGL::CClutterRegionArray* regions = m_Logic->GetClutterRegionArray()->GetRegions();
    ASSERT_NE(regions, nullptr);
    ASSERT_EQ(regions->GetRegionCount(), 4u);
    Tw::CRandom16 random;
    regions->AddClutterInRect(3, EGL::C2DVector(1000.0f, 1000.0f), EGL::C2DVector(2000.0f, 2000.0f), 1.0f,
                              0xFF336699u, random);
    // Items are summed over all regions because the placed rectangle need not lie in a single one.
    // A region without type 3 gives a null list and adds nothing.
    const auto items = [](EGL::CClutterRegionArray& array) {
        size_t count = 0;
        for (uint32_t i = 0; i < array.GetRegionCount(); ++i) {
            if (const std::vector<EGL::SClutterItem>* list = array.GetRegion(i)->GetItems(3)) count += list->size();
        }
        return count;
    };
    // How many items the random placement yields is not fixed here, so the count is kept and
    // compared after each load.
    const size_t placed = items(*regions);
    ASSERT_GT(placed, 0u);
    // A building over the clutter when the map is written: the map load
    // shows every item again (the buildings it makes hide theirs anew).
    regions->HideUnderBox(EGL::C2DVector(1500.0f, 1500.0f), 1200.0f, 1200.0f, 0.0f);
    // An item counts as hidden when its Cover is anything but 1.
    const auto hidden = [](EGL::CClutterRegionArray& array) {
        size_t count = 0;
        for (uint32_t i = 0; i < array.GetRegionCount(); ++i) {
            if (const std::vector<EGL::SClutterItem>* list = array.GetRegion(i)->GetItems(3)) {
                for (const EGL::SClutterItem& item : *list) count += item.Cover != 1 ? 1 : 0;
            }
        }
        return count;
    };
    // Without a hidden item at this point, the zero asked for after the map load would prove
    // nothing.
    ASSERT_GT(hidden(*regions), 0u);

    CRecordingSink sink;
    // The state is saved from the same logic that is then written as a map, so both later loads
    // are measured against the same count.
    ASSERT_TRUE(SaveToMemory(sink));
    const std::string root = TestFolder();
    EGL::SMapFolderScripts lowerCase;
    lowerCase.LowerCaseNames = true;
    EGL::WriteMapFolder(*m_Logic, (root + "/map").c_str(), MapInfo(), lowerCase);
    EXPECT_TRUE(fs::exists(root + "/map/clutter.bin.gz"));
    Destroy();

    MountFolder(root);
    Create();
    ASSERT_TRUE(m_Logic->LoadMap("map", MapInfo()));
    EXPECT_EQ(items(*m_Logic->GetClutterRegionArray()->GetRegions()), placed);
    EXPECT_EQ(hidden(*m_Logic->GetClutterRegionArray()->GetRegions()), 0u);
    Destroy();

    Create();
    ServeSavedState(sink);
    // The name plays no part, as the bytes come from the sink served just before.
    ASSERT_TRUE(m_Logic->Load("ignored", false));
    EXPECT_EQ(items(*m_Logic->GetClutterRegionArray()->GetRegions()), placed);
}

}  // namespace
}  // namespace MapTest
