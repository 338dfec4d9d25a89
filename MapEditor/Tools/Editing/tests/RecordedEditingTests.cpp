// The recorded landscape and entity operations over a game logic with its
// real parts and a new 65 x 65 map: undo gives back the state before, redo
// the state after, exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "EGameLogic/Editing/ClutterEditing.h"
#include "EGameLogic/Editing/EditingInterfaces.h"
#include "EGameLogic/Editing/SurfaceEditing.h"
#include "EGameLogic/Editing/TerritoryEditing.h"
#include "EGameLogic/Roads/RoadCreator.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/Props/TerrainTypeProps.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "MapEditor/Shell/EditHistory.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Messages.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/Undo/EntityActions.h"
#include "MapEditor/Tools/Undo/LandscapeActions.h"
#include "MapEditor/Tools/Undo/TerritoryAction.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "MapEditor/Tools/Tool.h"
#include "MapEditor/Tools/ToolDisplay.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Tools/Renderables/ClumpRenderable.h"

namespace {

using EGL::C2DVector;

// Everything of the landscape the operations change.
struct SLandscapeState {
    // Parallel lists filled row by row. The defaulted comparison is over whole lists, so one
    // changed node or cell makes two states differ.
    std::vector<int32_t> Heights, TerrainTypes, WaterTypes, WaterHeights;
    bool operator==(const SLandscapeState&) const = default;
};

// Every live entity with the properties the editor keeps.
using SEntityState = std::tuple<uint32_t, float, float, float, float, int32_t, std::string>;

// Gives a test a newly made map and an empty history. Derived fixtures change type properties
// through BeforeLogic, which runs before the logic is created.
class CRecordedEditingTest : public MapTest::CMapTest {
protected:
    void SetUp() override {
        CMapTest::SetUp();
        EGL::SetGameLogicParts(&m_RealParts);
        // Four terrain types make the indexes 0 to 3 valid; the tests set 2 and 3.
        m_TerrainProps.GetTerrainTypes().resize(4);
        BeforeLogic();
        EGL::SGameLogicInit init{};
        init.EntitiesProps = &m_EntitiesProps;
        init.TerrainProps = &m_TerrainProps;
        init.GlobalScriptState = m_Lua;
        init.LocalScriptState = m_Lua;
        m_Logic = EGL::CreateGameLogic(init);
        m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
        // The tests count history entries from zero, so whatever is left from before has to go.
        ClearUndoHistory();
    }
    void TearDown() override {
        // Clearing the history also drops the clutter's saved states, so it comes before the base
        // fixture's teardown.
        ClearUndoHistory();
        // The switch is global; a test that leaves it off would silence recording in the next one.
        SetActionRecordingEnabled(true);
        CMapTest::TearDown();
    }

    virtual void BeforeLogic() {}

    // Clutter items of type 1 on the whole map.
    static size_t ClutterItems() {
        std::vector<EGL::CClutterRegion> list;
        // 65 nodes 100 units apart span 64 x 100 = 6400 units, so this box takes in the whole map.
        EditedClutter()->CollectRegions(C2DVector(0, 0), C2DVector(6400, 6400), list);
        size_t items = 0;
        for (const EGL::CClutterRegion& region : list) {
            const std::vector<EGL::SClutterItem>* found = region.GetItems(1);
            // A region without items of the type answers null and counts as 0.
            items += found != nullptr ? found->size() : 0;
        }
        return items;
    }

    // Reads the map through the same getters the tools use. Node flags are not part of the state,
    // so tests that care about them check them separately.
    static SLandscapeState Landscape() {
        SLandscapeState state;
        const SGridSize hiRes = GetHiResGridSize();
        for (int32_t y = 0; y < hiRes.Y; ++y) {
            for (int32_t x = 0; x < hiRes.X; ++x) state.Heights.push_back(GetTerrainHeight(x, y));
        }
        const SGridSize lowRes = GetLowResGridSize();
        for (int32_t y = 0; y < lowRes.Y; ++y) {
            for (int32_t x = 0; x < lowRes.X; ++x) {
                state.TerrainTypes.push_back(static_cast<int32_t>(GetTerrainType(x, y)));
                state.WaterTypes.push_back(GetWaterType(x, y));
                state.WaterHeights.push_back(GetWaterHeight(x, y));
            }
        }
        return state;
    }

    static std::vector<SEntityState> Entities() {
        std::vector<SEntityState> result;
        EGL::CEntityIterator iterator;
        while (iterator.Next()) {
            const EGL::CEntity* entity = iterator.GetCurrentEntity();
            // The iterator can still come upon entities marked as removed; counting them would
            // make a deletion look undone.
            if (entity == nullptr || entity->IsRemoved()) continue;
            EGL::CEntityCreator creator;
            entity->FillEntityCreator(creator);
            // The identifier is left out on purpose of the comparison: an entity brought back by
            // undo has a new one, yet must compare equal.
            result.emplace_back(creator.EntityType, creator.Position.X, creator.Position.Y, creator.Orientation,
                                creator.Scale, creator.PlayerID, std::string(creator.Name.c_str()));
        }
        return result;
    }

    // Orientation, scale, player and name are given distinct values, so that one lost on the way
    // through undo and redo shows in SEntityState.
    static EGL::CEntityCreator Rock(float x, float y) {
        EGL::CEntityCreator creator;
        creator.EntityType = kRockType;
        creator.Position = C2DVector(x, y);
        creator.Orientation = 0.5f;
        creator.Scale = 1.25f;
        creator.PlayerID = 1;
        creator.Name = "rock";
        return creator;
    }

    EGL::CGameLogicParts m_RealParts;
    EGL::CTerrainProps m_TerrainProps;
};

TEST_F(CRecordedEditingTest, AHeightStrokeIsUndoneAndRedoneExactly) {
    const SLandscapeState before = Landscape();
    BeginUndoGroup();
    // Twenty nodes in one group, with heights 1010 to 1029.
    for (int32_t x = 10; x < 30; ++x) SetTerrainHeightWithUndo(x, 20, 1000 + x);
    // Writes a node of the same stroke again. The history then holds two entries: the group's
    // start and one height action.
    SetTerrainHeightWithUndo(10, 20, 4321);
    // One rectangle covers the whole stroke.
    EXPECT_EQ(GetUndoHistory().GetUndoList().size(), 2u);
    const SLandscapeState after = Landscape();
    ASSERT_NE(after, before);
    EXPECT_EQ(GetTerrainHeight(10, 20), 4321);

    // Node (10, 20) was written twice under one saved rectangle, so undo must end on the height
    // before the first write, not on 1010.
    UndoActionGroup();
    EXPECT_EQ(Landscape(), before);
    RedoActionGroup();
    EXPECT_EQ(Landscape(), after);
    // The Edit menu's commands act on the same history.
    Editor::IEditHistory& commands = GetUndoCommands();
    EXPECT_TRUE(commands.CanUndo());
    EXPECT_FALSE(commands.CanRedo());
    commands.Undo();
    EXPECT_EQ(Landscape(), before);
    EXPECT_TRUE(commands.CanRedo());

    // A new group records the rectangle again.
    BeginUndoGroup();
    // The undo above left the list empty. Two groups with a start and an action each make the four
    // entries expected below, although both write the same node.
    SetTerrainHeightWithUndo(10, 20, 5);
    BeginUndoGroup();
    SetTerrainHeightWithUndo(10, 20, 6);
    EXPECT_EQ(GetUndoHistory().GetUndoList().size(), 4u);
}

TEST_F(CRecordedEditingTest, HeightRectanglesAreClampedToTheGrid) {
    const SGridSize grid = GetHiResGridSize();
    ASSERT_GT(grid.X, 60);
    // Built on its own and not added to the history: the constructor just saves heights, so the
    // map stays as it is.
    const CActionTerrainHeight corner(3, 3, 128);
    EXPECT_EQ(corner.GetMinX(), 0);
    EXPECT_EQ(corner.GetMinY(), 0);
    EXPECT_EQ(corner.GetMaxX(), std::min(64, grid.X - 1));
    // The bounds are inclusive, hence the + 1 in both directions when counting the saved nodes.
    EXPECT_EQ(corner.GetSavedCount(), static_cast<size_t>(corner.GetMaxX() + 1) * (corner.GetMaxY() + 1));
    EXPECT_TRUE(corner.Covers(0, 0));
    EXPECT_FALSE(corner.Covers(-1, 0));

    const CActionWaterHeight water(1, 1, 32);
    EXPECT_EQ(water.GetMinX(), 0);
    // The far edge is 1 + 32 / 2 = 17 in low-res squares, or the grid's last square when that
    // comes first.
    EXPECT_EQ(water.GetMaxX(), std::min(17, GetLowResGridSize().X - 1));
    // Covers takes hi-res positions. Low-res square X spans 4X to 4X + 3, so this is the last
    // column that still belongs to the rectangle.
    EXPECT_TRUE(water.Covers(4 * water.GetMaxX() + 3, 0));
}

TEST_F(CRecordedEditingTest, TypesAndWaterAreUndoneAndRedoneExactly) {
    const SLandscapeState before = Landscape();
    BeginUndoGroup();
    SetTerrainTypeWithUndo(2, 3, 2);
    // The same cell a second time: its action holds 2 as the old type, so undoing in the wrong
    // order would leave 2 instead of the original type.
    SetTerrainTypeWithUndo(2, 3, 3);
    SetWaterTypeWithUndo(4, 4, 5);
    SetWaterHeightWithUndo(4, 4, 900);
    // Adds no entry. The five expected are the group's start, two terrain types, one water type
    // and one water height.
    SetWaterHeightWithUndo(5, 4, 950);
    const SLandscapeState after = Landscape();
    EXPECT_EQ(GetTerrainType(2, 3), 3u);
    EXPECT_EQ(GetWaterHeight(5, 4), 950);
    // The second water height lies inside the first one's rectangle.
    EXPECT_EQ(GetUndoHistory().GetUndoList().size(), 5u);

    UndoActionGroup();
    EXPECT_EQ(Landscape(), before);
    // With its one group undone, the history must report the map as unchanged.
    EXPECT_FALSE(GetUndoHistory().IsDirty());
    RedoActionGroup();
    EXPECT_EQ(Landscape(), after);
}

// Terrain types feed the blocking's rebuild after the group (their corner
// and a margin of 4); water types do not.
TEST_F(CRecordedEditingTest, UndoneTerrainTypesHaveTheirBlockingRebuilt) {
    std::vector<std::vector<int32_t>> rebuilt;
    // The callback writes to a local list by reference, so it is taken out again below before the
    // list goes out of scope.
    GetUndoHistory().SetBlockingRebuild(
        [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) { rebuilt.push_back({x0, y0, x1, y1}); });
    BeginUndoGroup();
    // A group of water types alone: its undo must not call the rebuild.
    SetWaterTypeWithUndo(9, 9, 1);
    UndoActionGroup();
    EXPECT_TRUE(rebuilt.empty());
    BeginUndoGroup();
    SetTerrainTypeWithUndo(2, 3, 2);
    SetTerrainTypeWithUndo(5, 1, 2);
    UndoActionGroup();
    RedoActionGroup();
    GetUndoHistory().SetBlockingRebuild(nullptr);
    // Cells (2, 3) and (5, 1) have their corners at hi-res (8, 12) and (20, 4). Their common box
    // is 8 to 20 by 4 to 12, and the margin of 4 makes it (4, 0) to (24, 16). It comes twice, once
    // for the undo and once for the redo, not once per cell.
    EXPECT_EQ(rebuilt, (std::vector<std::vector<int32_t>>(2, std::vector<int32_t>{4, 0, 24, 16})));
}

// The tools' model preview at a map position stands on the terrain of the
// position's square (x / 100 and y / 100 truncated).
TEST_F(CRecordedEditingTest, AModelPreviewAtAMapPositionStandsOnItsSquaresTerrain) {
    namespace Kit = Platform::Kit;
    // Shuts down a kit that may still be running, so that Init below starts from nothing.
    Kit::Testing::ShutKitDown();
    ASSERT_TRUE(Kit::Engine::Init(nullptr, 0, 16u << 20));
    Kit::World* world = Kit::World::Create(Kit::BBox{{1e4f, 1e4f, 1e4f}, {-1e4f, -1e4f, -1e4f}});
    Kit::Clump* model = Kit::Clump::Create();
    model->SetFrame(Kit::Frame::Create());
    GetToolDisplay().ToolWorld = world;
    // Answers for model 3 alone, the one the preview asks for.
    GetToolDisplay().GetModel = [model](uint32_t id) { return id == 3 ? model : nullptr; };
    SetTerrainHeightWithUndo(3, 4, 777);
    // The neighbouring node gets another height: x = 399.9 truncates to 3 and finds 777, while
    // rounding it to 4 would find 111.
    SetTerrainHeightWithUndo(4, 4, 111);
    ITool::RenderModelPreviewAt(3, 399.9f, 480.0f, 0.0f, true);
    ASSERT_NE(GetToolModelPreview(), nullptr);
    ASSERT_NE(GetToolModelPreview()->GetFrame(), nullptr);
    const Kit::Matrix* at = GetToolModelPreview()->GetFrame()->GetMatrix();
    EXPECT_EQ(at->pos.z, 777.0f);
    // The preview keeps the exact x it was given; the square decides just the height.
    EXPECT_EQ(at->pos.x, 399.9f);
    // The preview goes before the model and the world that it was made with.
    ReleaseToolModelPreview();
    // The display is global and holds the world and a function that captured the model, so it is
    // reset before both are destroyed.
    GetToolDisplay() = SToolDisplay{};
    Kit::Clump::Destroy(model);
    Kit::World::Destroy(world);
    Kit::Testing::ShutKitDown();
}

TEST_F(CRecordedEditingTest, OutsideTheGridsNothingIsRecordedOrChanged) {
    const SLandscapeState before = Landscape();
    const SGridSize hiRes = GetHiResGridSize();
    const SGridSize lowRes = GetLowResGridSize();
    BeginUndoGroup();
    // One position past each side of the grid; hiRes.X and hiRes.Y are the first ones beyond it,
    // as the last valid index is one less.
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {0, -1}, {hiRes.X, 0}, {0, hiRes.Y}}) {
        SetTerrainHeightWithUndo(x, y, 77);
        EXPECT_EQ(GetTerrainHeight(x, y), -1);
    }
    SetTerrainTypeWithUndo(lowRes.X, 0, 2);
    SetWaterTypeWithUndo(-1, -1, 2);
    SetWaterHeightWithUndo(0, lowRes.Y, 2);
    EXPECT_EQ(GetTerrainType(-1, 0), 0u);
    EXPECT_EQ(GetWaterType(-1, 0), -1);
    EXPECT_EQ(GetWaterHeight(0, -1), -1);
    // The single entry is the group's start; the refused setters added nothing.
    EXPECT_EQ(GetUndoHistory().GetUndoList().size(), 1u);
    EXPECT_EQ(Landscape(), before);
}

TEST_F(CRecordedEditingTest, WithRecordingOffTheMapChangesButNothingIsRecorded) {
    BeginUndoGroup();
    {
        // Recording is off while this object lives, that is to the end of the block.
        CActionRecordingPause pause;
        SetTerrainHeightWithUndo(5, 5, 300);
        SetTerrainTypeWithUndo(1, 1, 2);
        // CreateEntityWithUndo takes a non-const reference, to which a temporary cannot bind; the
        // dereferenced pointer gives it an object that lives until the call is over.
        EXPECT_NE(CreateEntityWithUndo(*std::make_unique<EGL::CEntityCreator>(Rock(1000, 1000)), false), 0u);
    }
    EXPECT_EQ(GetTerrainHeight(5, 5), 300);
    EXPECT_EQ(GetTerrainType(1, 1), 2u);
    // Just the group's start, although two setters and a creation have changed the map.
    EXPECT_EQ(GetUndoHistory().GetUndoList().size(), 1u);
}

TEST_F(CRecordedEditingTest, EntitiesComeBackWithTheirPropertiesAndNewIdentifiers) {
    const std::vector<SEntityState> empty = Entities();
    BeginUndoGroup();
    EGL::CEntityCreator creator = Rock(1230, 2340);
    const uint32_t id = CreateEntityWithUndo(creator, false);
    ASSERT_NE(id, 0u);
    const std::vector<SEntityState> placed = Entities();
    ASSERT_EQ(placed.size(), empty.size() + 1);

    BeginUndoGroup();
    EXPECT_TRUE(DeleteEntityWithUndo(id));
    EXPECT_FALSE(IsValidEntity(id));
    // The identifier is dead by now, so a second deletion must fail rather than be recorded.
    EXPECT_FALSE(DeleteEntityWithUndo(id));
    EXPECT_EQ(Entities(), empty);

    // Undoing the deletion makes it anew: the placement's action must now
    // name the new entity, so that undoing the placement removes it.
    UndoActionGroup();
    EXPECT_EQ(Entities(), placed);
    // Works only if the undo before it passed the new identifier on to the placement's action;
    // with the old one the rock would stay.
    UndoActionGroup();
    EXPECT_EQ(Entities(), empty);
    RedoActionGroup();
    EXPECT_EQ(Entities(), placed);
    // The redone placement has again made a new entity, so the deletion's action must have
    // followed that identifier as well.
    RedoActionGroup();
    EXPECT_EQ(Entities(), empty);
    UndoActionGroup();
    EXPECT_EQ(Entities(), placed);
}

TEST_F(CRecordedEditingTest, AnEntityThatCannotBeMadeAnewKeepsItsIdentifierInTheHistory) {
    const std::vector<SEntityState> empty = Entities();
    BeginUndoGroup();
    EGL::CEntityCreator creator = Rock(1230, 2340);
    const uint32_t id = CreateEntityWithUndo(creator, false);
    ASSERT_NE(id, 0u);
    // A description the logic refuses: nothing is made, and the placement's
    // action must still name the rock rather than no entity at all.
    EGL::CEntityCreator refused = Rock(1230, 2340);
    refused.EntityType = 0;
    // Stands outside the history, yet its Undo tries to make the entity anew and would, on
    // success, rename it in the recorded actions.
    CActionEntityDelete failed(id, refused);
    failed.Undo();
    // The refused description added nothing, and the rock placed at the start still stands.
    EXPECT_EQ(Entities().size(), empty.size() + 1);
    // Removes the rock by the identifier in its placement action, which shows that the failed
    // attempt did not overwrite it with 0.
    UndoActionGroup();
    EXPECT_EQ(Entities(), empty);
}

TEST_F(CRecordedEditingTest, ClutterUndoUsesItsOwnStateOnly) {
    EGL::IClutterEditing* clutter = EditedClutter();
    EGL::CClutterRegionArray* regions = m_Logic->GetClutterRegionArray()->GetRegions();
    ASSERT_NE(regions, nullptr);
    const auto count = [&] { return ClutterItems(); };
    BeginUndoGroup();
    // The state must be saved before AddClutter; saved afterwards, undo would bring back the very
    // change it should remove.
    SaveClutterStateWithUndo();
    clutter->AddClutter(1, C2DVector(1000, 1000), C2DVector(1600, 1600), 1.0f, 0xFF336699u);
    const size_t first = count();
    ASSERT_GT(first, 0u);
    BeginUndoGroup();
    SaveClutterStateWithUndo();
    clutter->AddClutter(1, C2DVector(3000, 3000), C2DVector(3600, 3600), 1.0f, 0xFF336699u);
    const size_t second = count();
    ASSERT_GT(second, first);

    UndoActionGroup();
    EXPECT_EQ(count(), first);
    // Undoing uses up the saved state of its group: two were kept, one is left for the first
    // group.
    EXPECT_EQ(regions->GetUndoStepCount(), 1u);
    // Redo puts the change back and saves the state before it again, so
    // that undoing the group again takes its own state, not the older one.
    RedoActionGroup();
    EXPECT_EQ(count(), second);
    EXPECT_EQ(regions->GetUndoStepCount(), 2u);
    UndoActionGroup();
    EXPECT_EQ(count(), first);
    UndoActionGroup();
    // Both groups undone, the map is back to no clutter of this type.
    EXPECT_EQ(count(), 0u);
    // Two redos from the bottom have to end at the full count, so redoing must work for more than
    // the latest group.
    RedoActionGroup();
    RedoActionGroup();
    EXPECT_EQ(count(), second);

    ClearUndoHistory();
    // Saved clutter states live in the region array, not in the actions, so clearing the history
    // must release them there too.
    EXPECT_EQ(regions->GetUndoStepCount(), 0u);
}

// Fills the history without touching the map. The action type passed to the base is just a value
// it requires; Undo and Redo do nothing.
class CNoAction final : public IAction {
public:
    CNoAction() : IAction(ActionVectorAdd) {}
    void Undo() override {}
    void Redo() override {}
};

TEST_F(CRecordedEditingTest, ClutterStatesGoWithTheGroupsTheLimitDrops) {
    EGL::IClutterEditing* clutter = EditedClutter();
    EGL::CClutterRegionArray* regions = m_Logic->GetClutterRegionArray()->GetRegions();
    ASSERT_NE(regions, nullptr);
    const auto count = [&] { return ClutterItems(); };
    BeginUndoGroup();
    SaveClutterStateWithUndo();
    clutter->AddClutter(1, C2DVector(1000, 1000), C2DVector(1600, 1600), 1.0f, 0xFF336699u);
    const size_t first = count();
    BeginUndoGroup();
    SaveClutterStateWithUndo();
    clutter->AddClutter(1, C2DVector(3000, 3000), C2DVector(3600, 3600), 1.0f, 0xFF336699u);
    ASSERT_EQ(regions->GetUndoStepCount(), 2u);

    // The fillers go into a third group, so that the two clutter groups are the oldest and the
    // first to be dropped.
    BeginUndoGroup();
    while (GetUndoHistory().GetUndoList().size() <= CUndoHistory::kMaxUndoEntries) AddUndoAction(new CNoAction);
    // Together with the loop this takes the list past its limit, and the oldest group goes along
    // with its saved clutter state, leaving one of two.
    AddUndoAction(new CNoAction);
    EXPECT_EQ(regions->GetUndoStepCount(), 1u);
    // Takes back the group of fillers, which changes nothing.
    UndoActionGroup();
    // Takes back the second clutter group with the one state left. The first stroke stays for
    // good, as its group is gone from the history.
    UndoActionGroup();
    EXPECT_EQ(count(), first);
    EXPECT_EQ(regions->GetUndoStepCount(), 0u);
}

// Every road as (start, end, player, trail).
std::vector<std::tuple<float, float, float, float, int32_t, bool>> Roads() {
    // Identifiers are left out, so that a road built again under a new one compares equal to the
    // original.
    std::vector<std::tuple<float, float, float, float, int32_t, bool>> result;
    for (const EGL::CRoad* road : EGL::CRoadManager::Get()->GetRoads()) {
        EGL::CRoadCreator creator;
        road->FillCreator(creator);
        result.emplace_back(creator.Start.X, creator.Start.Y, creator.End.X, creator.End.Y, creator.PlayerID,
                            creator.Trail);
    }
    return result;
}

TEST_F(CRecordedEditingTest, RoadsComeBackUnderNewIdentifiers) {
    ASSERT_NE(EGL::CRoadManager::Get(), nullptr);
    const auto none = Roads();
    BeginUndoGroup();
    const uint32_t road = CreateRoadWithUndo(2, C2DVector(1000, 1000), C2DVector(2500, 1000), true);
    ASSERT_NE(road, 0u);
    // Start and end are the same point, so no road is made; the answer 0 also keeps
    // CreateRoadWithUndo from recording anything.
    EXPECT_EQ(CreateRoadWithUndo(2, C2DVector(1000, 1000), C2DVector(1000, 1000), true), 0u);
    EXPECT_TRUE(IsRoadDeletable(road));
    const auto built = Roads();
    BeginUndoGroup();
    DeleteRoadWithUndo(road);
    EXPECT_EQ(Roads(), none);
    // The road is already gone, so the plain deletion answers false instead of reaching the
    // manager with a dead identifier.
    EXPECT_FALSE(DeleteRoad(road));
    EXPECT_FALSE(IsRoadDeletable(0));

    // Brings the road back under a new identifier, which the action of its creation must take over
    // for the next undo to find it.
    UndoActionGroup();
    EXPECT_EQ(Roads(), built);
    UndoActionGroup();
    EXPECT_EQ(Roads(), none);
    RedoActionGroup();
    // The second redo deletes the road that the first one has just built, so the deletion's action
    // must have been given its new identifier.
    RedoActionGroup();
    EXPECT_EQ(Roads(), none);
    UndoActionGroup();
    EXPECT_EQ(Roads(), built);
}

// Roads and entities are numbered apart, so the first of each share a
// number: a road built anew must not carry the entity along.
TEST_F(CRecordedEditingTest, ARoadBuiltAnewLeavesAnEntityOfItsNumberAlone) {
    const std::vector<SEntityState> empty = Entities();
    BeginUndoGroup();
    EGL::CEntityCreator rock = Rock(1230, 2340);
    // The first entity of this map; the first road below gets the same number from its own count.
    ASSERT_NE(CreateEntityWithUndo(rock, false), 0u);
    const std::vector<SEntityState> placed = Entities();
    BeginUndoGroup();
    const uint32_t road = CreateRoadWithUndo(2, C2DVector(1000, 1000), C2DVector(2500, 1000), true);
    ASSERT_NE(road, 0u);
    BeginUndoGroup();
    DeleteRoadWithUndo(road);

    // Builds the road again and renames it in the history. A renaming by number alone would also
    // hit the rock's placement, which holds the same number.
    UndoActionGroup();
    // Takes back the road's creation: the road goes and the rock of its former number has to stay.
    UndoActionGroup();
    EXPECT_EQ(Roads().size(), 0u);
    EXPECT_EQ(Entities(), placed);
    // The placement still names the rock: undoing it removes the rock.
    UndoActionGroup();
    EXPECT_EQ(Entities(), empty);
}

TEST_F(CRecordedEditingTest, ATerritoryStrokeIsUndoneLastChangeFirst) {
    EGL::ITerritoryEditing* territories = EditedTerritories();
    const uint32_t first = territories->CreateTerritory(1, "first", 0xFF00FF00u);
    const uint32_t second = territories->CreateTerritory(2, "second", 0xFF0000FFu);
    ASSERT_LT(second, 256u);
    // A 16 x 16 corner is enough, as the positions changed below all lie in it.
    const auto grid = [&] {
        std::vector<uint32_t> values;
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 16; ++x) values.push_back(territories->GetTerritoryAtGridPosition(x, y));
        }
        return values;
    };
    const auto before = grid();
    BeginUndoGroup();
    // Filled by hand through SetTerritoryAt and given to the history afterwards, which then owns
    // it.
    auto* action = new CActionTerritory;
    // The same position twice: undo must end on the first old value.
    SetTerritoryAt(3, 4, first, action);
    // Stores first as the old value of this change. Undone in recording order, the position would
    // end on first instead of its original territory.
    SetTerritoryAt(3, 4, second, action);
    SetTerritoryAt(5, 5, first, action);
    // Off the grid: SetTerritoryAt returns before it reaches the recorder, so three changes are
    // kept, not four.
    SetTerritoryAt(-1, 5, first, action);
    AddUndoAction(action);
    ASSERT_EQ(action->GetChanges().size(), 3u);
    const auto after = grid();
    EXPECT_EQ(territories->GetTerritoryAtGridPosition(3, 4), second);
    UndoActionGroup();
    EXPECT_EQ(grid(), before);
    RedoActionGroup();
    EXPECT_EQ(grid(), after);
}

// ---- placement helpers -------------------------------------------------------------------

TEST(EntityPlacement, SnappingAndRounding) {
    struct SCase {
        float X, Y, Degrees;
        float WantX, WantY, WantDegrees;
    };
    // Halves go up: 250 becomes 300, 50 becomes 100, but -50 becomes 0. Degrees lose their
    // fraction toward zero before the step to 90: 89.9 becomes 89 and then 0, -100 becomes -90
    // rather than -180.
    for (const SCase& c : std::vector<SCase>{{149.6f, 250.0f, 100.0f, 100.0f, 300.0f, 90.0f},
                                             {-149.6f, 49.9f, -100.0f, -100.0f, 0.0f, -90.0f},
                                             {0.0f, 0.0f, 89.9f, 0.0f, 0.0f, 0.0f},
                                             {50.0f, -50.0f, 270.0f, 100.0f, 0.0f, 270.0f}}) {
        C2DVector position(c.X, c.Y);
        // The factor is pi / 180: the table is in degrees, SnapToGrid works in radians.
        float orientation = c.Degrees * 0.017453293f;
        SnapToGrid(position, orientation);
        EXPECT_FLOAT_EQ(position.X, c.WantX) << c.X;
        EXPECT_FLOAT_EQ(position.Y, c.WantY) << c.Y;
        EXPECT_NEAR(orientation / 0.017453293f, c.WantDegrees, 1e-3) << c.Degrees;
    }
    // Converting a NaN or an infinity to an integer is undefined in C++, so snapping has to deal
    // with them beforehand and give finite values.
    C2DVector undefined(NAN, INFINITY);
    float orientation = NAN;
    SnapToGrid(undefined, orientation);
    EXPECT_TRUE(std::isfinite(undefined.X) && std::isfinite(undefined.Y) && std::isfinite(orientation));

    // Mode 0 rounds to the nearest: 150 / 100 = 1.5 goes up to 2, 149 / 100 = 1.49 down to 1.
    EXPECT_EQ(WorldToGridRounded(C2DVector(150, 149), 0).X, 2);
    EXPECT_EQ(WorldToGridRounded(C2DVector(150, 149), 0).Y, 1);
    // Mode 1 is the ceiling, so 1.01 already gives 2; mode 2 below is the floor, where 1.99 still
    // gives 1.
    EXPECT_EQ(WorldToGridRounded(C2DVector(101, 199), 1).X, 2);
    EXPECT_EQ(WorldToGridRounded(C2DVector(101, 199), 2).Y, 1);
    // Four hi-res positions make one low-res square: 5 / 4 = 1.25 gives 2 as ceiling and 1 as
    // floor, and 6 / 4 = 1.5 rounds to 2.
    EXPECT_EQ(HiResToLowRes(SGridPoint{5, 6}, 1).X, 2);
    EXPECT_EQ(HiResToLowRes(SGridPoint{5, 6}, 2).X, 1);
    EXPECT_EQ(HiResToLowRes(SGridPoint{5, 6}, 0).Y, 2);
}

TEST(EntityPlacement, PlacementHeightOverride) {
    EXPECT_FALSE(HasPlacementHeightOverride());
    // Height 0 is a valid override; -1 is what stands for none.
    SetPlacementHeightOverride(0);
    EXPECT_TRUE(HasPlacementHeightOverride());
    // The override is global, so the test also leaves it unset for the ones that follow.
    SetPlacementHeightOverride(-1);
    EXPECT_FALSE(HasPlacementHeightOverride());
}

}  // namespace

namespace {

TEST_F(CRecordedEditingTest, EntityQueries) {
    EGL::CEntityCreator creator = Rock(1500, 1500);
    BeginUndoGroup();
    const uint32_t rock = CreateEntityWithUndo(creator, false);
    ASSERT_NE(rock, 0u);
    // The rock type's access category is 10, so bit 10 alone matches; the complement below, with
    // the other 31 bits set, must not.
    EXPECT_TRUE(IsEntityInAccessCategories(rock, 1u << 10));
    EXPECT_FALSE(IsEntityInAccessCategories(rock, ~(1u << 10)));
    // No entity has identifier 0, so even a full mask answers false.
    EXPECT_FALSE(IsEntityInAccessCategories(0, ~0u));
    EXPECT_FALSE(IsMapFileDontSave(rock));
    // No entity has this number. One that cannot be described counts as not saved with the map.
    EXPECT_TRUE(IsMapFileDontSave(rock + 1));
    // Changed after the rock was placed: the answer comes from the type's current properties, not
    // from a copy made at creation.
    m_Props[kRockType]->MapFileDontSave = true;
    EXPECT_TRUE(IsMapFileDontSave(rock));
    EXPECT_NE(GetGenericClimateZoneID(), 0u);
}

TEST(EntityPlacement, TheIrreversibleQuestionAnswersOk) {
    Platform::Win::Drive::Session session;
    // The answer is queued before the call, because the message box is modal and the call returns
    // only once it has been answered.
    Platform::Win::Drive::ExpectMessageBox(u"You will not be able to undo this paste!", Platform::Win::IDOK);
    EXPECT_TRUE(ConfirmIrreversibleOperation());
    Platform::Win::Drive::ExpectMessageBox(u"Do you want to continue?", Platform::Win::IDCANCEL);
    EXPECT_FALSE(ConfirmIrreversibleOperation());
}

TEST(EntityPlacement, TheLimitWarnsOncePerCrossing) {
    int warnings = 0;
    SetEntityLimitWarning([&warnings] { ++warnings; });
    // The limit itself, 0xBFFF = 49151, is still allowed; one more is over.
    EXPECT_TRUE(CheckEntityLimitFor(kEditorEntityLimit));
    EXPECT_FALSE(CheckEntityLimitFor(kEditorEntityLimit + 1));
    // Still refused, but without a second warning, since the count has not been back under the
    // limit in between.
    EXPECT_FALSE(CheckEntityLimitFor(kEditorEntityLimit + 1));
    EXPECT_EQ(warnings, 1);
    // Falling below the limit arms the warning again, so the next crossing raises the count to 2.
    EXPECT_TRUE(CheckEntityLimitFor(100));
    EXPECT_FALSE(CheckEntityLimitFor(kEditorEntityLimit + 5));
    EXPECT_EQ(warnings, 2);
    // The warning captured a local counter by reference and must not outlive the test.
    SetEntityLimitWarning(nullptr);
}

// One embedded type: a 3 x 2 footprint at the entity's square, heights 500
// and flags 0x01 | 0x02.
class CFootprintsFake final : public IEntityFootprints {
public:
    static constexpr uint32_t kType = 4;
    bool HasFootprint(uint32_t type) override { return type == kType; }
    bool GetEntityFootprint(uint32_t type, const C2DVector& position, float, SEntityFootprint& footprint) override {
        if (type != kType) return false;
        // The cells begin two squares away from the entity, so its own node and the levelled
        // ground can be checked apart: an entity at 1000 stands on node 10 and its cells begin at
        // 12.
        footprint.OriginX = static_cast<int32_t>(position.X / 100) + 2;
        footprint.OriginY = static_cast<int32_t>(position.Y / 100) + 2;
        // Rows come first, then the cells of a row: two rows of three, so the cells reach from
        // (12, 12) to (14, 13) for an entity at (1000, 1000).
        footprint.Rows.assign(2, std::vector<SEntityFootprintCell>(3, SEntityFootprintCell{500, 0x03}));
        return true;
    }
};

TEST_F(CRecordedEditingTest, FootprintsLevelAndFlagTheGroundAndGiveItBack) {
    CFootprintsFake footprints;
    SetEntityFootprints(&footprints);
    const SLandscapeState before = Landscape();
    EGL::CEntityCreator creator;
    creator.EntityType = CFootprintsFake::kType;
    creator.Position = C2DVector(1000, 1000);
    ApplyEntityFootprint(creator, true);
    EGL::ISurfaceEditing* terrain = EditedTerrain();
    // The entity's own node is flagged too, although no cell of the footprint lies on it.
    EXPECT_EQ(terrain->GetNodeFlags(10, 10) & kTerrainFlagEmbeddedCorner, kTerrainFlagEmbeddedCorner);
    EXPECT_EQ(GetTerrainHeight(12, 12), 500);
    // The last cell: column 12 + 2, row 12 + 1.
    EXPECT_EQ(GetTerrainHeight(14, 13), 500);
    EXPECT_EQ(terrain->GetNodeFlags(14, 13), 0x03);

    // A second footprint on the same corners changes nothing.
    const SLandscapeState applied = Landscape();
    // Another height makes a second levelling visible: were the flagged corners levelled again,
    // the landscape would show 900.
    SetPlacementHeightOverride(900);
    ApplyEntityFootprint(creator, true);
    SetPlacementHeightOverride(-1);
    EXPECT_EQ(Landscape(), applied);

    ApplyEntityFootprint(creator, false);
    EXPECT_EQ(Landscape(), before);
    // Heights are compared by the state above, flags are not, so they are checked here for the
    // entity's node and a cell.
    EXPECT_EQ(terrain->GetNodeFlags(10, 10), 0);
    EXPECT_EQ(terrain->GetNodeFlags(14, 13), 0);
    // The pointer is global and the fake is local, so it is withdrawn before the fake goes.
    SetEntityFootprints(nullptr);
}

// A footprint over the map's edge: its cells on the map are levelled, the
// border nodes beyond it are left as they are.
TEST_F(CRecordedEditingTest, FootprintCellsBeyondTheMapAreLeftAlone) {
    CFootprintsFake footprints;
    SetEntityFootprints(&footprints);
    EGL::ISurfaceEditing* terrain = EditedTerrain();
    // Read from the facade itself, since GetTerrainHeight answers -1 off the grid and would hide a
    // change there.
    const uint16_t border = terrain->GetHeight(-1, 12);
    const uint8_t borderFlags = terrain->GetNodeFlags(-1, 12);
    EGL::CEntityCreator creator;
    creator.EntityType = CFootprintsFake::kType;
    // The origin is -300 / 100 + 2 = -1, so of columns -1, 0 and 1 the first is off the map.
    creator.Position = C2DVector(-300, 1000);  // cells from (-1, 12)
    ApplyEntityFootprint(creator, true);
    EXPECT_EQ(GetTerrainHeight(0, 12), 500);
    EXPECT_EQ(GetTerrainHeight(1, 13), 500);
    EXPECT_EQ(terrain->GetHeight(-1, 12), border);
    EXPECT_EQ(terrain->GetNodeFlags(-1, 12), borderFlags);
    // The second row's cell off the map, so both rows are tested at the edge.
    EXPECT_EQ(terrain->GetHeight(-1, 13), border);
    SetEntityFootprints(nullptr);
}

}  // namespace

namespace {

// The tower as every player's one castle.
class CUniqueBuildingTest : public CRecordedEditingTest {
protected:
    // Category 6 is what the check for a second castle looks for; the tower gets it before the
    // logic is made.
    void BeforeLogic() override { m_Props[kTowerType]->EntityCategories = {6}; }
};

TEST_F(CUniqueBuildingTest, ASecondCastleOfOnePlayerIsRefused) {
    EGL::CEntityCreator castle;
    castle.EntityType = kTowerType;
    castle.PlayerID = 1;
    castle.Position = C2DVector(2000, 2000);
    EXPECT_TRUE(CheckUniqueBuilding(kTowerType, 1));
    BeginUndoGroup();
    const uint32_t first = CreateEntityWithUndo(castle, true);
    ASSERT_NE(first, 0u);
    EXPECT_FALSE(CheckUniqueBuilding(kTowerType, 1));
    // The rule counts by player: the castle of player 1 does not stand in the way of player 2.
    EXPECT_TRUE(CheckUniqueBuilding(kTowerType, 2));
    // Far from the first castle, so that the refusal comes from the one-castle rule and not from
    // occupied ground.
    castle.Position = C2DVector(4500, 4500);
    // A copy, because the creation takes its creator by non-const reference, and castle is used
    // again for player 2.
    EGL::CEntityCreator second = castle;
    EXPECT_EQ(CreateEntityWithUndo(second, true), 0u);
    castle.PlayerID = 2;
    // The five entries expected below are the group's start and two for each of the two castles
    // placed; the refused one left nothing behind.
    EXPECT_NE(CreateEntityWithUndo(castle, true), 0u);
    // The castle's ground was recorded before it was placed.
    EXPECT_EQ(GetUndoHistory().GetUndoList().size(), 5u);
    // Both castles are in one group, so a single undo frees player 1's place again.
    UndoActionGroup();
    EXPECT_TRUE(CheckUniqueBuilding(kTowerType, 1));
}

}  // namespace

namespace {

// The rock as an embedded cliff, 400 long: attach points at its ends, both
// directions along it.
class CEmbeddedCliffTest : public CRecordedEditingTest {
protected:
    // Makes the rock a cliff, the kind of entity that SnapEmbeddedEntity joins.
    void BeforeLogic() override { m_Props[kRockType]->AccessCategory = EGL::AccessCategoryCliff; }
};

class CAttachPointsFake final : public IEmbeddedAttachPoints {
public:
    explicit CAttachPointsFake(uint32_t type) : m_Type(type) {}
    bool GetAttachPoints(uint32_t type, SEmbeddedAttachPoints& points) override {
        // Other types answer false and so count as not embedded, which the tower relies on below.
        if (type != m_Type) return false;
        points.Points[0] = C2DVector(-200, 0);
        points.Points[1] = C2DVector(200, 0);
        points.Directions[0] = FirstDirection;
        points.Directions[1] = C2DVector(1, 0);
        return true;
    }
    // Open to the test, which sets it to zero for the case of an end without a direction.
    C2DVector FirstDirection{1, 0};

private:
    uint32_t m_Type;
};

TEST_F(CEmbeddedCliffTest, ACliffPlacedNearAnotherJoinsItsEnd) {
    CAttachPointsFake attach(kRockType);
    SetEmbeddedAttachPoints(&attach);
    EGL::CEntityCreator first;
    first.EntityType = kRockType;
    first.Position = C2DVector(2000, 2000);
    first.Orientation = 0.0f;
    // Created through the facade directly, so nothing goes into the undo history.
    ASSERT_NE(EditedEntities()->CreateEntity(first), 0u);
    // Values that no snap here produces, so that outputs left alone can be told from written ones.
    C2DVector position(-1, -1);
    float orientation = -1.0f;
    // Our first end (2251, 2080) lies 94 from its second (2200, 2000).
    ASSERT_TRUE(SnapEmbeddedEntity(kRockType, C2DVector(2450, 2100), 0.1f, position, orientation));
    // The first end moves onto (2200, 2000). With the direction turned from 0.1 to 0, the centre
    // lies 200 further along x, at 2400.
    EXPECT_NEAR(position.X, 2400.0f, 0.01f);
    EXPECT_NEAR(position.Y, 2000.0f, 0.01f);
    EXPECT_NEAR(orientation, 0.0f, 1e-5f);
    // Our second end onto its first, from the other side.
    ASSERT_TRUE(SnapEmbeddedEntity(kRockType, C2DVector(1580, 1950), 0.0f, position, orientation));
    // The second end, at (1780, 1950), lies about 54 from the other's first end at (1800, 2000);
    // moved onto it, the centre is at 1800 - 200 = 1600.
    EXPECT_NEAR(position.X, 1600.0f, 0.01f);
    EXPECT_NEAR(position.Y, 2000.0f, 0.01f);
    // Too far (more than 300 units), a type that is not embedded, an end
    // without a direction: nothing moves.
    position = C2DVector(-1, -1);
    // The first end would be at (2600, 2000), 400 from the nearest end at (2200, 2000) and so
    // beyond the 300 units.
    EXPECT_FALSE(SnapEmbeddedEntity(kRockType, C2DVector(2800, 2000), 0.0f, position, orientation));
    EXPECT_FALSE(SnapEmbeddedEntity(kTowerType, C2DVector(2450, 2000), 0.0f, position, orientation));
    // A zero vector has no angle to turn to. The position and orientation are those that snapped
    // at the start, so the direction alone causes the refusal.
    attach.FirstDirection = C2DVector(0, 0);
    EXPECT_FALSE(SnapEmbeddedEntity(kRockType, C2DVector(2450, 2100), 0.1f, position, orientation));
    // Still the value set before the three refusals, so none of them wrote to its outputs.
    EXPECT_EQ(position.X, -1.0f);
    SetEmbeddedAttachPoints(nullptr);
}

}  // namespace
