// The military units' fine paths: what a step onto a square costs each
// kind of unit (roads, standing units, narrow squares), what the searches
// make of it on a small map, and the occupation test the soldiers and the
// attack-position searches use to find a free square.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Movement/MilitaryUnitPath.h"
#include "EGameLogic/Paths/MilitaryAStar.h"
#include "EGameLogic/Settlers/tests/SettlerTestWorld.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Testing/SearchTestMaps.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace SettlerTest {
namespace {

constexpr int32_t kSide = 128;
constexpr int32_t kStraight = 1;  // an odd direction: a straight step
constexpr int32_t kDiagonal = 2;  // an even direction: a diagonal step

C2DVector Square(int32_t x, int32_t y) { return C2DVector(static_cast<float>(x) * 100.0f, static_cast<float>(y) * 100.0f); }

class MilitaryUnitPaths : public CSettlerWorld {
protected:
    void SetUp() override {
        CSettlerWorld::SetUp();
        // Open ground; a road (both road bits) along row 21 from column 10
        // to 30; a wall of blocked squares at column 60, rows 40 to 80.
        std::vector<std::string> rows(kSide, std::string(kSide, '.'));
        for (int32_t y = 40; y <= 80; ++y) rows[static_cast<size_t>(y)][60] = '#';
        m_Landscape = std::make_unique<CLandscapeBase>();
        EPathTest::MakeAsciiSystem(m_Landscape->GetPathfindingSystem(), kSide, rows);
        EPath::CGrid& grid = m_Landscape->GetPathfindingSystem().GetGrid();
        for (int32_t x = 10; x <= 30; ++x) grid.SetCellRaw(x, 21, EPath::CellRoad | EPath::CellTrail);
        grid.SetCellRaw(50, 50, EPath::CellTrail);
        m_Landscape->GetPathfindingSystem().Rebuild();
    }

    int32_t Cost(CAStarMilitaryUnit& search, bool avoid, bool roads, int32_t size, int32_t x, int32_t y,
                 int32_t direction) {
        SMilitarySearchSwitches switches;
        switches.AvoidCollisions = avoid;
        switches.PrefersRoad = roads;
        switches.Occupation = &m_Grid;
        search.SetSwitches(switches);
        const int32_t cost =
            search.GetStepCost(m_Landscape->GetGrid(), m_Landscape->GetMaxUnitSizes(), size, x, y, direction);
        search.ClearSwitches();
        return cost;
    }

    template <class TPath>
    std::vector<C2DVector> Find(TPath& path, C2DVector from, C2DVector to, int32_t size) {
        path.SetLandscape(m_Landscape.get());
        path.FindFinePath(from, to, 0.0f, size);
        return std::vector<C2DVector>(path.WayPoints.begin(), path.WayPoints.end());
    }

    static bool Crosses(const std::vector<C2DVector>& way, int32_t x, int32_t y) {
        for (const C2DVector& p : way) {
            if (p.IsNearlyEqual(Square(x, y), 1.0f)) return true;
        }
        return false;
    }

    std::unique_ptr<CLandscapeBase> m_Landscape;
};

TEST_F(MilitaryUnitPaths, StepCostsOfEachKindOfUnit) {
    // A worker stands on (40, 40); a moving one on (41, 41).
    Worker(Square(40, 40));
    CSettler* walker = Worker(Square(41, 41));
    walker->MovingEntityFlags = CMovingEntity::StateMoving;
    CAStarMilitaryUnit unit;
    CAStarSoldier soldier;
    CAStarMilitaryBigUnit big;
    struct SCase {
        CAStarMilitaryUnit* Search;
        bool Avoid;
        bool Roads;
        int32_t Size;
        int32_t X, Y, Direction;
        int32_t Expected;
        const char* What;
    };
    const SCase cases[] = {
        {&unit, false, true, 1, 15, 21, kStraight, 7, "road, straight"},
        {&unit, false, true, 1, 15, 21, kDiagonal, 11, "road, diagonal"},
        {&unit, false, true, 1, 50, 50, kStraight, 7, "trail bit alone"},
        {&unit, false, false, 1, 15, 21, kStraight, 10, "road, not preferred"},
        {&unit, false, true, 1, 15, 30, kDiagonal, 14, "open ground"},
        {&unit, false, true, 1, 40, 40, kStraight, 10, "standing unit, not avoiding"},
        {&unit, true, true, 1, 40, 40, kStraight, 522, "standing unit, avoiding"},
        {&unit, true, true, 1, 40, 40, kDiagonal, 526, "standing unit, avoiding, diagonal"},
        {&unit, true, true, 1, 41, 41, kStraight, 10, "moving unit, avoiding"},
        {&unit, true, true, 1, 15, 21, kStraight, 10, "road, avoiding"},
        {&soldier, false, true, 1, 15, 21, kStraight, 10, "soldier on a road"},
        {&soldier, true, false, 1, 40, 40, kDiagonal, 526, "soldier, standing unit"},
        {&soldier, true, false, 1, 41, 41, kDiagonal, 14, "soldier, moving unit"},
        {&big, false, true, 3, 15, 21, kStraight, 10, "big unit on a road"},
        {&big, false, true, 3, 59, 60, kStraight, 10, "big unit, narrow, not avoiding"},
        {&big, true, false, 2, 15, 30, kStraight, 10, "big unit, open, avoiding"},
        {&big, true, false, 3, 15, 30, kStraight, 10, "big unit of size 3, open"},
        {&big, true, false, 4, 15, 30, kStraight, 30, "no square is wide enough for a size 4 unit and one more"},
        {&big, true, false, 2, 59, 60, kDiagonal, 34, "big unit beside the wall"},
        {&big, true, false, 1, 40, 40, kStraight, 522, "big unit of size 1 on a standing unit"},
        {&big, true, false, 1, 41, 41, kStraight, 522, "big units count moving units too"},
        {&big, true, false, 2, 40, 40, kStraight, 10, "a smaller unit does not block a big one"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Cost(*c.Search, c.Avoid, c.Roads, c.Size, c.X, c.Y, c.Direction), c.Expected) << c.What;
    }
}

TEST_F(MilitaryUnitPaths, BigUnitsAreSlowedByLargeUnitsAndUnlistedCoverNearby) {
    CAStarMilitaryBigUnit big;
    // A square that more units cover than stand on it, two squares off:
    // outside the spiral of the unit size.
    m_Grid.AddCount(42, 30);
    EXPECT_EQ(Cost(big, true, false, 2, 40, 30, kStraight), 10);
    // One square off, inside it.
    m_Grid.AddCount(41, 30);
    EXPECT_EQ(Cost(big, true, false, 2, 40, 30, kStraight), 522);
    // A military leader alone does not slow a big unit.
    Make<CMilitaryLeader>(TypeLeader, Square(40, 35));
    EXPECT_EQ(Cost(big, true, false, 1, 40, 35, kStraight), 10);
}

TEST_F(MilitaryUnitPaths, ASearchThatAvoidsUnitsMayNotBeStraightened) {
    // A unit stands in the middle of the straight way.
    Worker(Square(30, 30));
    CMilitaryUnitPath path;
    path.AvoidingCollisions = true;
    std::vector<C2DVector> way = Find(path, Square(20, 30), Square(40, 30), 1);
    ASSERT_GE(way.size(), 2u);
    EXPECT_FALSE(Crosses(way, 30, 30));
    EXPECT_FALSE(path.CanbeSmoothed);
    // The next search, without avoiding, does not inherit the switch: it
    // walks over the unit and may be straightened.
    path.AvoidingCollisions = false;
    way = Find(path, Square(20, 30), Square(40, 30), 1);
    EXPECT_TRUE(Crosses(way, 30, 30));
    EXPECT_TRUE(path.CanbeSmoothed);
    // Nor does a soldier's search after a unit's that avoided.
    CMilitaryUnitPath avoiding;
    avoiding.AvoidingCollisions = true;
    Find(avoiding, Square(20, 30), Square(40, 30), 1);
    CSoldierPath soldier;
    soldier.AvoidingCollisions = false;
    EXPECT_TRUE(Crosses(Find(soldier, Square(20, 30), Square(40, 30), 1), 30, 30));
}

TEST_F(MilitaryUnitPaths, OnlyUnitsThatPreferRoadsTakeThem) {
    // Along row 20 the road on row 21 is cheaper for a unit that prefers it.
    CMilitaryUnitPath unit;
    EXPECT_TRUE(unit.PrefersRoad);
    EXPECT_TRUE(Crosses(Find(unit, Square(10, 20), Square(30, 20), 1), 20, 21));
    unit.PrefersRoad = false;
    EXPECT_FALSE(Crosses(Find(unit, Square(10, 20), Square(30, 20), 1), 20, 21));
    // A big unit never, whatever its switch.
    CMilitaryBigUnitPath big;
    big.PrefersRoad = true;
    EXPECT_FALSE(Crosses(Find(big, Square(10, 20), Square(30, 20), 2), 20, 21));
    CSoldierPath soldier;
    EXPECT_FALSE(Crosses(Find(soldier, Square(10, 20), Square(30, 20), 1), 20, 21));
}

TEST_F(MilitaryUnitPaths, TheOccupationTestForAFreeSquare) {
    // A square where only a military leader stands is occupied.
    Make<CMilitaryLeader>(TypeLeader, Square(20, 60));
    EXPECT_TRUE(CMilitaryUnitPath::IsOccupiedByStandingUnit(1, 50.0f, 20, 60));
    // A leader and a moving soldier on one square: free.
    Make<CMilitaryLeader>(TypeLeader, Square(30, 60));
    auto* soldier = Make<CMilitarySoldier>(TypeSword, Square(30, 60));
    soldier->MovingEntityFlags = CMovingEntity::StateMoving;
    EXPECT_FALSE(CMilitaryUnitPath::IsOccupiedByStandingUnit(1, 50.0f, 30, 60));
    // Once the soldier stands: occupied.
    soldier->MovingEntityFlags = CMovingEntity::StateReached;
    EXPECT_TRUE(CMilitaryUnitPath::IsOccupiedByStandingUnit(1, 50.0f, 30, 60));

    // A standing worker at (40, 60): it blocks the squares around it within
    // the radius plus its block radius (50), not those further away.
    Worker(Square(40, 60));
    EXPECT_TRUE(CMilitaryUnitPath::IsOccupiedByStandingUnit(1, 60.0f, 41, 60));
    EXPECT_FALSE(CMilitaryUnitPath::IsOccupiedByStandingUnit(1, 50.0f, 41, 60));
    EXPECT_FALSE(CMilitaryUnitPath::IsOccupiedByStandingUnit(1, 500.0f, 42, 60));
    // A world position is tested from where it lies, its square rounded to
    // the nearest (halves up).
    EXPECT_TRUE(CMilitaryUnitPath::IsOccupiedByStandingUnit(1, 50.0f, C2DVector(4090, 6000)));
    EXPECT_FALSE(CMilitaryUnitPath::IsOccupiedByStandingUnit(1, 50.0f, C2DVector(4150, 6000)));
    // A unit asking for a larger block size ignores the smaller worker.
    EXPECT_FALSE(CMilitaryUnitPath::IsOccupiedByStandingUnit(2, 60.0f, 41, 60));
    // A square more units cover than stand on it blocks within the spiral
    // of the size + 1.
    m_Grid.AddCount(52, 60);
    EXPECT_TRUE(CMilitaryUnitPath::IsOccupiedByStandingUnit(1, 10.0f, 51, 60));
    EXPECT_FALSE(CMilitaryUnitPath::IsOccupiedByStandingUnit(1, 10.0f, 50, 60));
    EXPECT_TRUE(CMilitaryUnitPath::IsOccupiedByStandingUnit(2, 10.0f, 50, 60));
}

TEST_F(MilitaryUnitPaths, TheThreePathsReadBackAsTheirOwnClasses) {
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        CMilitaryBigUnitPath big;
        big.BlockRadius = 141.0f;
        big.AvoidingCollisions = true;
        big.CanbeSmoothed = false;
        big.PrefersRoad = false;
        CMilitaryBigUnitPath loaded;
        EGL::Testing::ReadSerialized(loaded, EGL::Testing::WriteSerialized(big, mode));
        EXPECT_FLOAT_EQ(loaded.BlockRadius, 141.0f);
        EXPECT_TRUE(loaded.AvoidingCollisions);
        EXPECT_FALSE(loaded.CanbeSmoothed);
        EXPECT_FALSE(loaded.PrefersRoad);
        std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(CSoldierPath::kClassId));
        EXPECT_NE(dynamic_cast<CSoldierPath*>(made.get()), nullptr) << mode;
    }
}

}  // namespace
}  // namespace SettlerTest
