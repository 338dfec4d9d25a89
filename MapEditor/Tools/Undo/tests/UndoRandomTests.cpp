// Thousands of random recorded operations of every kind on a flat map with
// two players' territories, grouped as the tools group them: undoing them
// all gives back the saved map byte for byte, redoing them all the edited
// map.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "EGameLogic/Editing/ClutterEditing.h"
#include "EGameLogic/Editing/TerritoryEditing.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/WaterFlowCalculator.h"
#include "EGameLogic/Props/TerrainTypeProps.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/Editing/WallEditing.h"
#include "MapEditor/Tools/Editing/WaterFlowEditing.h"
#include "MapEditor/Tools/Undo/TerritoryAction.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "MapEditor/Tools/Undo/tests/UndoMapTest.h"

namespace {

using EGL::C2DVector;
using UndoMapTest::DifferingFiles;
using UndoMapTest::SSavedMap;

// The lake of the water-flow directions: low-res cells, and the hi-res
// squares inside them.
constexpr int32_t kLakeMinX = 6, kLakeMinY = 12, kLakeMaxX = 10, kLakeMaxY = 15;

// Each operation method draws its own random arguments and makes one stroke of a tool through the
// recorded editing functions. The entity, wall and gate types and the two territory identifiers
// are members that the test must fill in before the first operation runs.
class CUndoRandomTest : public UndoMapTest::CUndoMapTest {
protected:
    using Operation = std::function<void()>;

    // A flat map of the editor's default size, the west strip player 1's
    // territory and the east strip player 2's.  On the sample map's hills,
    // towns and forests every undone change of the ground rebuilds the
    // blocking under hundreds of entities, which makes thousands of them
    // take minutes.
    void SetUp() override {
        CUndoMapTest::SetUp();
        // Replaces the sample map the base class has just read. The territories are fetched only
        // afterwards, so that they are those of the new world.
        m_World->NewWorld();
        EGL::CTerritoryManager& territories = *Logic().GetTerritories();
        const uint32_t west = territories.CreateTerritory(1, "West", 0xFF3050C0u);
        const uint32_t east = territories.CreateTerritory(2, "East", 0xFFC03030u);
        // Columns 0 to 19 go to the west and 44 to 63 to the east; the 24 columns between them
        // belong to neither player.
        for (int32_t row = 0; row < 64; ++row) {
            for (int32_t column = 0; column < 20; ++column) territories.SetTerritoryIDAt(west, column, row);
            for (int32_t column = 44; column < 64; ++column) territories.SetTerritoryIDAt(east, column, row);
        }
        territories.Rebuild();
        // Leaves the history empty, so that undoing until nothing is left stops at the state the
        // test starts from.
        ClearUndoHistory();
    }

    float Random(float a, float b) { return std::uniform_real_distribution<float>(a, b)(m_Random); }
    // Both ends can be drawn, unlike the upper end of the float version. Arguments must be of one
    // type, as the two versions are told apart by it.
    int32_t Random(int32_t a, int32_t b) { return std::uniform_int_distribution<int32_t>(a, b)(m_Random); }
    C2DVector RandomPoint(float margin = 100.0f) {
        return C2DVector(Random(margin, 6400.0f - margin), Random(margin, 6400.0f - margin));
    }
    template <typename T>
    T Pick(const std::vector<T>& from) {
        // The list must not be empty: the upper bound would be -1, below the lower one. Callers
        // check this where a list can be empty.
        return from[static_cast<size_t>(Random(0, static_cast<int32_t>(from.size()) - 1))];
    }

    // The entities a map maker may delete with the entity tools.
    static std::vector<uint32_t> PlainEntities() {
        std::vector<uint32_t> ids;
        const EGL::CEntityManager* entities = EGL::GetEntityManager();
        // Slots count from 1 and the highest used one is included. Empty slots, entities already
        // removed and wall pieces are passed over; the pieces have their own delete operations,
        // which take the turrets into account.
        for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
            const EGL::CEntity* entity = entities->GetSlot(slot).Item;
            if (entity == nullptr || entity->IsRemoved() || EGL::CWallManager::DynamicCastToWallBase(
                                                                 const_cast<EGL::CEntity*>(entity)) != nullptr) {
                continue;
            }
            ids.push_back(entity->GetID());
        }
        return ids;
    }
    // The wall manager's list is filtered by the given test, so the same walk serves segments and
    // gates.
    static std::vector<uint32_t> WallPieces(bool (*is)(uint32_t)) {
        std::vector<uint32_t> found;
        for (const uint32_t id : EGL::GetWallManager()->GetSegments()) {
            if (is(id)) found.push_back(id);
        }
        return found;
    }

    void Heights() {
        const C2DVector centre = RandomPoint(0.0f);
        const int32_t cx = static_cast<int32_t>(centre.X / 100), cy = static_cast<int32_t>(centre.Y / 100);
        const int32_t height = Random(1500, 3000);
        // Twelve strokes fall on 7 by 7 positions, so some may hit the same one. The height grows
        // by one each time, which makes such repeats differ: the group only comes back right when
        // undone newest first.
        for (int32_t i = 0; i < 12; ++i) SetTerrainHeightWithUndo(cx + Random(-3, 3), cy + Random(-3, 3), height + i);
    }
    void WaterHeights() {
        const int32_t x = Random(0, GetLowResGridSize().X - 1), y = Random(0, GetLowResGridSize().Y - 1);
        for (int32_t i = 0; i < 4; ++i) SetWaterHeightWithUndo(x + Random(-1, 1), y + Random(-1, 1), Random(0, 2800));
    }
    void Types(bool water) {
        const int32_t x = Random(0, GetLowResGridSize().X - 1), y = Random(0, GetLowResGridSize().Y - 1);
        const int32_t types = static_cast<int32_t>(TypeDataInit().TerrainProps->GetTerrainTypes().size());
        for (int32_t i = 0; i < 5; ++i) {
            const uint32_t type = static_cast<uint32_t>(Random(0, types));
            if (water) {
                SetWaterTypeWithUndo(x + Random(-1, 1), y + Random(-1, 1), type);
            } else {
                SetTerrainTypeWithUndo(x + Random(-1, 1), y + Random(-1, 1), type);
            }
        }
    }
    void Clutter() {
        const C2DVector a = RandomPoint(0.0f);
        const float side = Random(200.0f, 1500.0f);
        // The state is saved before the edit because the clutter calls below go straight to the
        // editing interface, and undo needs the clutter as it was before them.
        SaveClutterStateWithUndo();
        // Draws 0, 1 or 2, so two strokes in three add clutter and one removes it.
        if (Random(0, 2) > 0) {
            EditedClutter()->AddClutter(1, a, a + C2DVector(side, side), Random(0.2f, 1.0f), 0xFF336699u);
        } else {
            EditedClutter()->RemoveClutter(a, a + C2DVector(side, side), Random(0, 2));
        }
    }
    void EntityAdd() {
        EGL::CEntityCreator creator;
        creator.EntityType = Pick(m_EntityTypes);
        creator.Position = RandomPoint();
        creator.Orientation = Random(0.0f, 6.2f);
        creator.PlayerID = Random(0, 2);
        CreateEntityWithUndo(creator, false);
    }
    void EntityDelete() {
        const std::vector<uint32_t> ids = PlainEntities();
        if (!ids.empty()) DeleteEntityWithUndo(Pick(ids));
    }
    void RoadAdd() {
        const C2DVector a = RandomPoint();
        // The end lies up to 1500 from the start on either axis and may fall outside the map: a
        // start at x = 6300 can give 7800. The result is not looked at.
        CreateRoadWithUndo(Random(0, 2), a, a + C2DVector(Random(-1500.0f, 1500.0f), Random(-1500.0f, 1500.0f)),
                           Random(0, 1) == 1);
    }
    void RoadDelete() {
        const std::vector<EGL::CRoad*> roads = EGL::CRoadManager::Get()->GetRoads();
        if (!roads.empty()) DeleteRoadWithUndo(Pick(roads)->GetRoadID());
    }
    // Walls and gates of player 2 in the east strip: as a map maker moves
    // the mouse until the plan is valid, a few plans are tried.
    static constexpr float kEastMinX = 4300.0f, kEastMaxX = 5900.0f, kEastMinY = 700.0f, kEastMaxY = 5700.0f;
    C2DVector EastPoint() { return C2DVector(Random(kEastMinX, kEastMaxX), Random(kEastMinY, kEastMaxY)); }
    void WallAdd() {
        EGL::CWallPlan plan;
        plan.IgnoreCost = true;
        plan.BuildImmediately = true;
        plan.PlayerId = 2;
        plan.SetSegmentType(m_SegmentType);
        // Stops at the first valid plan. After 20 failures the last plan is still handed on, and
        // only a wall that was really built is counted.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const C2DVector start = EastPoint();
            const float angle = Random(0.0f, 6.28f), length = Random(1500.0f, 3500.0f);
            C2DVector end = start + C2DVector(std::cos(angle) * length, std::sin(angle) * length);
            // Clamping can shorten the wall far below the drawn length: from x = 5800 at angle 0
            // and length 3000 the end would be 8800, becomes 5900, and leaves a piece of 100.
            end = C2DVector(std::clamp(end.X, kEastMinX, kEastMaxX), std::clamp(end.Y, kEastMinY, kEastMaxY));
            plan.SetStartPosition(start);
            plan.SetEndPosition(end);
            // The segments follow from both ends, so they are worked out again after the ends are
            // set and before the plan is asked whether it is valid.
            plan.RecalculateSegments();
            if (plan.IsStartValid() && plan.IsValid()) break;
        }
        if (CreateWallWithUndo(plan)) ++m_Built;
    }
    void WallDelete() {
        const std::vector<uint32_t> segments = WallPieces(&IsWallSegmentEntity);
        if (!segments.empty()) DeleteWallWithUndo(Pick(segments));
    }
    void GateAdd() {
        EGL::CWallGatePlan plan;
        plan.PlayerId = 2;
        plan.GateType = m_GateType;
        plan.IgnoreGateCost = true;
        plan.BuildImmediately = true;
        for (int attempt = 0; attempt < 20; ++attempt) {
            // Each attempt moves and turns the same plan; its player, type and cost settings stay.
            plan.SetPivot(EastPoint(), Random(0.0f, 6.2f));
            if (plan.IsValid()) break;
        }
        if (CreateWallGateWithUndo(plan)) ++m_Built;
    }
    void GateDelete() {
        const std::vector<uint32_t> gates = WallPieces(&IsWallGateEntity);
        if (!gates.empty()) DeleteWallGateWithUndo(Pick(gates));
    }
    void Territories() {
        // The history takes the action over and deletes it later, so it is not freed here. It is
        // added while empty, and SetTerritoryAt receives it with every cell painted.
        auto* action = new CActionTerritory;
        AddUndoAction(action);
        // 0 stands beside the two players' territories, so a stroke can also take cells away from
        // both.
        const std::vector<uint32_t> territories = {0, m_West, m_East};
        const int32_t x = Random(0, 63), y = Random(0, 63);
        const uint32_t territory = Pick(territories);
        for (int32_t i = 0; i < 10; ++i) SetTerritoryAt(x + Random(-2, 2), y + Random(-2, 2), territory, action);
        // Once after all ten cells, not after each.
        EditedTerritories()->RecomputeTerritories();
    }
    void VectorAdd() {
        const C2DVector direction(Random(-100.0f, 100.0f), Random(-100.0f, 100.0f));
        // Four hi-res steps make a low-res cell, so x runs from 24 to 40 and y from 48 to 60,
        // inside the lake.
        AddFlowDirectionWithUndo(Random(kLakeMinX * 4, kLakeMaxX * 4), Random(kLakeMinY * 4, kLakeMaxY * 4), direction);
    }
    void VectorDelete() {
        // Positions are copied out of the regions first, so the removal does not work on a list
        // still being walked.
        std::vector<std::pair<int32_t, int32_t>> stored;
        for (const auto& region : Landscape().GetWaterFlowCalculator()->GetRegions()) {
            for (const auto& direction : region.Directions) stored.emplace_back(direction.PosX, direction.PosY);
        }
        if (stored.empty()) return;
        const auto [x, y] = Pick(stored);
        RemoveFlowDirectionWithUndo(x, y);
    }

    // The fixed seed repeats the same run with one build. Another compiler may give another run:
    // the distributions and the order in which arguments are evaluated are not fixed by the
    // language.
    std::mt19937 m_Random{20240611u};
    std::vector<uint32_t> m_EntityTypes;
    uint32_t m_SegmentType = 0;
    uint32_t m_GateType = 0;
    uint32_t m_West = 0;
    uint32_t m_East = 0;
    // Walls and gates actually built, counted over the whole run.
    int32_t m_Built = 0;
};

TEST_F(CUndoRandomTest, EverythingUndoneGivesTheMapBackAndEverythingRedoneTheEditedOne) {
    m_EntityTypes = {Type("D_Rock"), Type("D_Flowers"), Type("D_Fence")};
    m_SegmentType = Type("B_WallSegment_ME");
    m_GateType = Type("B_WallGate_ME");
    EGL::ITerritoryEditing* territories = EditedTerritories();
    // SetUp kept the identifiers to itself, so the territories are found again by their player.
    for (uint32_t t = territories->GetFirstTerritoryID(); territories->IsValidTerritoryID(t);
         t = territories->GetNextTerritoryID(t)) {
        const int32_t player = territories->GetTerritoryPlayerID(t);
        if (player == 1) m_West = t;
        if (player == 2) m_East = t;
    }
    // A 0 here would equal the "no territory" choice of the painting operation, which would then
    // leave that player out.
    ASSERT_NE(m_West, 0u);
    ASSERT_NE(m_East, 0u);
    MakeLake(kLakeMinX, kLakeMinY, kLakeMaxX, kLakeMaxY, 300);
    // The lake and this first direction are made unrecorded and before the first save: they belong
    // to the original map, and undoing everything must leave them in place.
    ASSERT_TRUE(AddFlowDirection(kLakeMinX * 4 + 2, kLakeMinY * 4 + 2, C2DVector(50.0f, 20.0f)));
    RecomputeFlow();
    const SSavedMap original = Save();

    // Tools that record several actions begin their group themselves; the
    // wall and water-vector operations begin their own.
    const std::vector<std::pair<Operation, bool>> kinds = {
        {[this] { Heights(); }, true},        {[this] { WaterHeights(); }, true},
        {[this] { Types(false); }, true},     {[this] { Types(true); }, true},
        {[this] { Clutter(); }, true},        {[this] { EntityAdd(); }, true},
        {[this] { EntityDelete(); }, true},   {[this] { RoadAdd(); }, true},
        {[this] { RoadDelete(); }, true},     {[this] { WallAdd(); }, false},
        {[this] { WallDelete(); }, false},    {[this] { GateAdd(); }, false},
        {[this] { GateDelete(); }, false},    {[this] { Territories(); }, true},
        {[this] { VectorAdd(); }, false},     {[this] { VectorDelete(); }, false},
    };
    // The undo list is bounded and drops its oldest groups, after which the original could not be
    // reached. With twelve actions and a marker for each operation, 2000 operations make 26000
    // entries, below the limit of 65536. Raise the number with this in mind.
    constexpr int kOperations = 2000;
    for (int i = 0; i < kOperations; ++i) {
        const auto& [operation, group] = kinds[static_cast<size_t>(Random(0, static_cast<int32_t>(kinds.size()) - 1))];
        if (group) BeginUndoGroup();
        operation();
        // The idle pass deletes what was deleted.
        Idle();
    }
    // The strip fills up as walls and gates stand in it, so most later
    // plans find no room; a good number must still have been built for the
    // walls' undo to be exercised.
    EXPECT_GE(m_Built, 10);
    const SSavedMap edited = Save();
    // Without a real difference the comparisons below would prove nothing.
    ASSERT_NE(edited, original);

    int groups = 0;
    while (GetUndoHistory().CanUndo()) {
        UndoActionGroup();
        // As between the operations, so that what one undo deletes is gone before the next one
        // builds.
        Idle();
        ++groups;
    }
    // Fewer groups than operations are expected, as a delete that finds nothing or a plan without
    // room may record none. Far fewer would mean that groups were lost.
    EXPECT_GT(groups, kOperations / 2);
    // Compared inside EXPECT_TRUE so that a failure prints the names of the files instead of all
    // their bytes. The second Save runs only then.
    EXPECT_TRUE(Save() == original) << DifferingFiles(Save(), original);
    while (GetUndoHistory().CanRedo()) {
        RedoActionGroup();
        Idle();
        --groups;
    }
    // Each undone group was counted up and each redone one down, so 0 means that none was lost or
    // split on the way.
    EXPECT_EQ(groups, 0);
    EXPECT_TRUE(Save() == edited) << DifferingFiles(Save(), edited);
}

}  // namespace
