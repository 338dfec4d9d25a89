// The resources dialog's map over a real logic of the sample data: the
// list of objects in use with their names, the statistics, and the
// dialog's replacing and deleting.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/DisplayOptions.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Resources/ModelMemory.h"
#include "EDisplay/Services/Resources/ResourceManager.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "EGameLogic/Editing/EditingInterfaces.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/TerrainTypeProps.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "MapEditor/Tools/tests/HeadlessDisplayTestSupport.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EditingForwards.h"
#include "MapEditor/MapOps/LogicResourceMap.h"
#include "MapEditor/MapOps/MapOperations.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "Platform/Common/Utf16.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/MessageLoop.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/IDManager/IDManager.h"

namespace MapOpsTest {
namespace {

using MapWorldTest::CMapWorldTest;

class LogicResourceMapTest : public CMapWorldTest {
protected:
    void SetUp() override {
        CMapWorldTest::SetUp();
        World().NewWorld(32);
    }
    uint32_t PlaceFor(const char* type, float x, float y, int32_t player) {
        EGL::CEntityCreator creator;
        creator.EntityType = EGL::GetLogicPointers().EntityTypes->GetIDByName(type);
        creator.Position = EGL::C2DVector(x, y);
        creator.PlayerID = player;
        return GetEntitiesEditing()->CreateEntity(creator);
    }
    static int32_t Type(const char* name) {
        return static_cast<int32_t>(EGL::GetLogicPointers().EntityTypes->GetIDByName(name));
    }
    const Editor::SResourceEntry* Find(const std::vector<Editor::SResourceEntry>& entries, const std::string& name) {
        for (const Editor::SResourceEntry& entry : entries) {
            if (Editor::ResourceEntryName(m_Map, entry) == name) return &entry;
        }
        return nullptr;
    }
    Editor::CLogicResourceMap m_Map;
};

TEST_F(LogicResourceMapTest, TheListNamesTheMapsTypesAndCountsGridPoints) {
    EGL::ISurfaceEditing* terrain = GetTerrainEditing();
    const uint32_t black =
        EGL::GetLogicPointers().TerrainProps->GetTerrainTypeIDManager()->GetIDByName(Editor::kBorderTerrainType);
    terrain->SetType(0, 0, black);
    PlaceFor("D_Rock", 500.0f, 500.0f, 0);
    PlaceFor("D_Rock", 900.0f, 500.0f, 0);
    // The empty map has no players: the building is given its own.
    GetEntitiesEditing()->GetEntity(PlaceFor("B_Blacksmith", 1500.0f, 1500.0f, 1))->PlayerID = 1;

    EXPECT_EQ(m_Map.GridWidth(), Editor::MapGridWidth());
    ASSERT_GT(m_Map.GridWidth(), 0);
    const std::vector<Editor::SResourceEntry> entries = Editor::CollectResources(m_Map);
    const Editor::SResourceEntry* border = Find(entries, Editor::kBorderTerrainType);
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->Kind, Editor::ResourceTerrain);
    EXPECT_EQ(border->Count, 16);  // one low-res cell: 4 x 4 grid points
    const Editor::SResourceEntry* rocks = Find(entries, "D_Rock");
    ASSERT_NE(rocks, nullptr);
    EXPECT_EQ(rocks->Count, 2);
    EXPECT_EQ(Editor::ResourceEntryInfo(m_Map, *rocks), m_Map.EntityTypeExecutesTurns(rocks->Id) ? "Execs Turn" : "");

    const Editor::SResourceStatistics statistics = m_Map.Statistics(entries);
    EXPECT_EQ(statistics.Entities, 3);
    EXPECT_EQ(statistics.EntityTypes, 2);
    EXPECT_EQ(statistics.PlayerEntities, 0);
    EXPECT_EQ(statistics.Executing, (m_Map.EntityTypeExecutesTurns(Type("D_Rock")) ? 2 : 0) +
                                        (m_Map.EntityTypeExecutesTurns(Type("B_Blacksmith")) ? 1 : 0));
    EXPECT_EQ(statistics.ExecutingOfPlayer1, m_Map.EntityTypeExecutesTurns(Type("B_Blacksmith")) ? 1 : 0);
}

TEST_F(LogicResourceMapTest, PlayerEntityTypesAreNamedPAndUnderscore) {
    const struct {
        const char* Name;
        bool Player;
    } cases[] = {{"PU_Hero1", true}, {"PB_Tower", true}, {"P_", false}, {"XU_Hero", false}, {"pU_Hero", false}};
    for (const auto& c : cases) EXPECT_EQ(Editor::IsPlayerEntityTypeName(c.Name), c.Player) << c.Name;
}

TEST_F(LogicResourceMapTest, EditsReachTheLogic) {
    const uint32_t first = PlaceFor("D_Rock", 500.0f, 500.0f, 0);
    PlaceFor("D_Rock", 900.0f, 700.0f, 0);
    PlaceFor("T_Oak", 1500.0f, 1500.0f, 0);

    m_Map.ReplaceEntityType(Type("D_Rock"), Type("T_Oak"));
    std::vector<int32_t> types = m_Map.EntityTypes();
    EXPECT_EQ(std::count(types.begin(), types.end(), Type("T_Oak")), 3);
    EXPECT_FALSE(GetEntitiesEditing()->IsValidEntity(first));

    m_Map.DeleteEntitiesOfType(Type("T_Oak"));
    EXPECT_TRUE(m_Map.EntityTypes().empty());

    const int32_t other = m_Map.TerrainTypeAt(0, 0) == 1 ? 2 : 1;
    m_Map.SetTerrainTypeAt(5, 6, other);
    EXPECT_EQ(m_Map.TerrainTypeAt(4, 4), other);
    m_Map.SetWaterHeightAt(9, 9, 70000);
    EXPECT_EQ(m_Map.WaterHeightAt(8, 8), 0xFFFF);
}

// The dialog of command 32906 over the logic: its caption, its rows and a
// replacement that reaches the map.
TEST_F(LogicResourceMapTest, TheResourcesDialogShowsAndChangesTheLogicsMap) {
    namespace W = Platform::Win;
    W::Drive::Session session;
    W::CMessageLoop loop;
    W::SetResourceLanguage(W::LANG_ID_ENGLISH_US);
    W::g_Module.Init();
    W::g_Module.AddMessageLoop(&loop);
    PlaceFor("D_Rock", 500.0f, 500.0f, 0);
    PlaceFor("D_Rock", 900.0f, 700.0f, 0);
    PlaceFor("T_Oak", 1500.0f, 1500.0f, 0);
    {
        Editor::CHelper_Resources dialog(m_Map);
        dialog.Open(nullptr);
        ASSERT_NE(dialog.m_hWnd, nullptr);
        const std::string caption = "Resources (MapSize x: " + std::to_string(m_Map.GridWidth()) +
                                    ", y: " + std::to_string(m_Map.GridHeight()) + ")";
        EXPECT_EQ(W::GetWindowText(dialog), Platform::Utf8ToUtf16(caption));
        W::CListViewCtrl list(W::GetDlgItem(dialog, Editor::kResourcesListId));
        int rockRow = -1;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            if (list.GetItemText(row, 1) == u"D_Rock") rockRow = row;
        }
        ASSERT_GE(rockRow, 0);
        EXPECT_EQ(list.GetItemText(rockRow, 0), u"Entity");
        EXPECT_EQ(list.GetItemText(rockRow, 2), u"2");

        EXPECT_TRUE(dialog.ReplaceItems("D_Rock", "T_Oak"));
        std::vector<int32_t> types = m_Map.EntityTypes();
        EXPECT_EQ(std::count(types.begin(), types.end(), Type("T_Oak")), 3);
        // One undo brings the rocks back.
        UndoActionGroup();
        types = m_Map.EntityTypes();
        EXPECT_EQ(std::count(types.begin(), types.end(), Type("D_Rock")), 2);
        EXPECT_EQ(std::count(types.begin(), types.end(), Type("T_Oak")), 1);
        RedoActionGroup();
        types = m_Map.EntityTypes();
        EXPECT_EQ(std::count(types.begin(), types.end(), Type("T_Oak")), 3);
        ClearUndoHistory();
        W::Drive::ExpectMessageBox(u"items dont have the same type", W::IDOK);
        EXPECT_FALSE(dialog.ReplaceItems("T_Oak", m_Map.TerrainTypeName(m_Map.TerrainTypeAt(0, 0))));
        dialog.DestroyWindow();
    }
    W::MSG message;
    while (W::PeekMessage(&message, nullptr, 0, 0, W::PM_REMOVE)) {}
    W::g_Module.RemoveMessageLoop();
    W::SetResourceLanguage(0);
}

}  // namespace
}  // namespace MapOpsTest

namespace MapOpsTest {
namespace {

// The memory figures over the sample map in the editor's real display
// (headless): once the display has loaded the models the map's entities use,
// so the entity types' vertices and textures and the terrain types'
// textures count; a model loaded later counts from then on.
class ResourceMemoryTest : public CMapWorldTest {
protected:
    void SetUp() override {
        CMapWorldTest::SetUp();
        EGL::SGameLogicInit init = TypeDataInit();
        init.TerritoryClaimsOff = 1;
        m_World = std::make_unique<MapWorld>(init, 0);
        EGL::CMapInfo info;
        Tw::CStr mapScript, localScript, questScript;
        const std::string sample = DataRoot() + "/base/shr/maps/sample";
        ASSERT_TRUE(m_World->ReadMap(sample.c_str(), info, mapScript, localScript, questScript)) << sample;
        ASSERT_NO_FATAL_FAILURE(m_Display.Start(*m_World->GetGameLogic()));
        // The models of the map's entities, loaded all at once (the editor's
        // display loads them as its frames see the entities).
        m_Display.Display().InvalidateLogic();
    }

    MapWorldTest::CHeadlessDisplay m_Display;
    Editor::CLogicResourceMap m_Map;
};

TEST_F(ResourceMemoryTest, TheDisplaysModelsAndTexturesCountAndGrowWithALoadedModel) {
    ED::CGlobalsBaseEx* globals = ED::GetGlobalsBase();
    ASSERT_NE(globals, nullptr);
    ASSERT_NE(globals->ResourceManager, nullptr);
    std::vector<Editor::SResourceEntry> entries = Editor::CollectResources(m_Map);
    const Editor::SResourceStatistics before = m_Map.Statistics(entries);
    EXPECT_GT(before.Vertices, 0.0);
    EXPECT_GT(before.EntityTextureBytes, 0.0);
    EXPECT_GT(before.TerrainTextureBytes, 0.0);
    EXPECT_LE(before.PlayerVertices, before.Vertices);
    EXPECT_LE(before.PlayerEntityTextureBytes, before.EntityTextureBytes);
    // The formatted fields show them (no longer 0.0k and 0.00mb).
    const std::vector<std::string> fields = Editor::FormatResourceStatistics(before);
    EXPECT_NE(fields[8], "0.0k / 0.0k");
    EXPECT_NE(fields[10], "0.00 mb");
    // Every terrain type of the sample tiles its texture over 2 or 4 cells
    // (4 where it names none): each counts under its quad size, and each
    // size's base textures once.
    const auto terrainTypes = std::count_if(entries.begin(), entries.end(),
                                            [](const Editor::SResourceEntry& e) { return e.Kind == Editor::ResourceTerrain; });
    EXPECT_EQ(before.QuadTypes[0] + before.QuadTypes[1] + before.QuadTypes[2], terrainTypes);
    EXPECT_GT(before.QuadTypes[2], 0);
    for (int size = 0; size < 3; ++size) {
        EXPECT_LE(before.QuadTextures[size], before.QuadTypes[size]) << size;
        EXPECT_EQ(before.QuadTextures[size] > 0, before.QuadTypes[size] > 0) << size;
    }
    EXPECT_NE(fields[2], "0 / 0");

    // A type whose models the display has not loaded, placed: it counts
    // nothing until its models are loaded.  (Some types' models have no
    // file in the sample data and never load: the next is tried.)
    const ED::CEntitiesProps* display = TypeDataProps().GetEntitiesPropsMgr()->GetDisplayEntitiesProps();
    uint32_t type = 0;
    for (uint32_t candidate = 1; candidate < display->GetCount() && type == 0; ++candidate) {
        const ED::CEntityProps* props = display->GetProps(candidate);
        if (props == nullptr || ED::GetEntityModelMemory(candidate).Vertices != 0) continue;
        std::set<uint32_t> models;
        props->CollectModelIDs(models);
        EGL::CEntityCreator creator;
        creator.EntityType = candidate;
        creator.Position = EGL::C2DVector(5000.0f, 5000.0f);
        if (models.empty() || GetEntitiesEditing()->CreateEntity(creator) == 0) continue;
        entries = Editor::CollectResources(m_Map);
        EXPECT_EQ(m_Map.Statistics(entries).Vertices, before.Vertices) << candidate;
        for (const uint32_t model : models) globals->ResourceManager->LoadModel(model);
        if (ED::GetEntityModelMemory(candidate).Vertices > 0) type = candidate;
    }
    ASSERT_NE(type, 0u) << "no type is left whose models are not loaded";
    const Editor::SResourceStatistics loaded = m_Map.Statistics(entries);
    EXPECT_EQ(loaded.Vertices, before.Vertices + static_cast<double>(ED::GetEntityModelMemory(type).Vertices));
    EXPECT_GE(loaded.EntityTextureBytes, before.EntityTextureBytes);
    EXPECT_EQ(loaded.TerrainTextureBytes, before.TerrainTextureBytes);
}


// The Info column's quads are those the display draws with each terrain
// type over the whole map: one low-res node of a new type in the middle of
// one type's ground draws it on the four cells (4 x 4 squares each) that
// share the node, and the ground's type, still at their other corners,
// keeps its count.
TEST_F(ResourceMemoryTest, TerrainTypesCountTheQuadsTheDisplayDrawsThemOn) {
    EGL::ISurfaceEditing* terrain = GetTerrainEditing();
    ASSERT_NE(terrain, nullptr);
    const SGridSize nodes = GetLowResGridSize();
    int32_t x = -1, y = -1;
    const auto plain = [&](int32_t cx, int32_t cy) {
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (terrain->GetType(cx + dx, cy + dy) != terrain->GetType(cx, cy)) return false;
        return true;
    };
    for (int32_t cy = nodes.Y / 2; cy < nodes.Y - 2 && x < 0; ++cy)
        for (int32_t cx = nodes.X / 2; cx < nodes.X - 2 && x < 0; ++cx)
            if (plain(cx, cy)) x = cx, y = cy;
    ASSERT_GE(x, 0) << "no plain ground";
    const int32_t ground = static_cast<int32_t>(terrain->GetType(x, y));
    std::vector<Editor::SResourceEntry> entries = Editor::CollectResources(m_Map);
    const auto Find = [&](const std::vector<Editor::SResourceEntry>& list, const std::string& name) {
        const auto found = std::find_if(list.begin(), list.end(), [&](const Editor::SResourceEntry& e) {
            return e.Kind == Editor::ResourceTerrain && m_Map.TerrainTypeName(e.Id) == name;
        });
        return found != list.end() ? &*found : nullptr;
    };
    const int32_t groundQuads = m_Map.TerrainQuads(ground);
    EXPECT_GT(groundQuads, 0);
    // A type the map does not use yet draws nothing.
    int32_t added = 0;
    const Tw::CIDManager* names = EGL::GetLogicPointers().TerrainProps->GetTerrainTypeIDManager();
    for (uint32_t type = 1; type < names->GetNumberOfIDs() && added == 0; ++type) {
        const std::string name = m_Map.TerrainTypeName(static_cast<int32_t>(type));
        if (name.empty() || name.find("InternalUse") != std::string::npos || Find(entries, name) != nullptr) continue;
        EXPECT_EQ(m_Map.TerrainQuads(static_cast<int32_t>(type)), 0) << name;
        if (terrain->SetType(x, y, type)) added = static_cast<int32_t>(type);
    }
    ASSERT_NE(added, 0) << "no unused terrain type could be set";
    entries = Editor::CollectResources(m_Map);
    EXPECT_EQ(m_Map.TerrainQuads(added), 4 * 16);
    EXPECT_EQ(m_Map.TerrainQuads(ground), groundQuads);
    const Editor::SResourceEntry* entry = Find(entries, m_Map.TerrainTypeName(added));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Editor::ResourceEntryInfo(m_Map, *entry), "Quads 64");
}
}  // namespace
}  // namespace MapOpsTest
