// Roads of the game logic over the sample data, on a flat new map: the
// buildings the road snapping puts beside a road may stand there, a road
// clears its band of what gives way, and the road world answers the sectors
// and the planned-road checks from the logic's grid.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/BuildingPlacement.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Landscape/PlacementSnapping.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Roads/RoadConnection.h"
#include "EGameLogic/Roads/RoadCreator.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "EGameLogic/Walls/WallProps.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace MapWorldTest {
namespace {

using EGL::C2DVector;
using namespace EGL::PlacementStates;

class SampleRoadsTest : public CMapWorldTest {
protected:
    void SetUp() override {
        CMapWorldTest::SetUp();
        World().NewWorld(129);
        GiveTheMapTo(1);
    }
    uint32_t MakeRoad(float x1, float y1, float x2, float y2) {
        EGL::CRoadCreator creator;
        creator.Start = C2DVector(x1, y1);
        creator.End = C2DVector(x2, y2);
        creator.PlayerID = 1;
        return EGL::CRoadManager::Get()->CreateRoad(creator);
    }
    EGL::SPlacementContext Context() {
        EGL::SPlacementContext context;
        context.Landscape = &Landscape();
        return context;
    }
    bool Exists(uint32_t id) { return EGL::GetEntityManager()->LookupEntityByID(id) != nullptr; }
};

// Every building type of the sample data that the snapping puts beside a
// road passes the placement check with the road test (flag 0x8) among the
// checks a player's placement asks for: the road counts as its line, not as
// the band it clears.  The same building across the road is refused.
TEST_F(SampleRoadsTest, EveryBuildingTypeSnappedToARoadMayStandThere) {
    ASSERT_NE(MakeRoad(2000, 6400, 11000, 6400), 0u);
    const EGL::CEntitiesProps* types = TypeDataInit().EntitiesProps;
    const Tw::CIDManager* names = types->GetEntityTypeIDManager();
    // What a player's placement asks for but the territory rule (outposts claim
    // land of no owner).
    constexpr uint32_t kPlayerFlags = 0xFFFFFFDFu & ~uint32_t{EGL::PlacementCheckFlags::Territory};
    int placed = 0;
    for (uint32_t type = 1; type <= names->GetNameCount(); ++type) {
        const auto* building = dynamic_cast<const EGL::CBuildingProps*>(types->GetProps(type));
        // Wall pieces are placed as plans, building-base types on their base.
        if (building == nullptr || EGL::GetWallBaseProps(type) != nullptr || !building->BuildOns.empty()) continue;
        SCOPED_TRACE(names->GetName(type).c_str());
        float x = 0.0f;
        float y = 0.0f;
        float orientation = 0.0f;
        ASSERT_TRUE(EGL::SnapBuildingToRoad(Landscape(), type, 6500.0f, 6550.0f, 0.0f, x, y, orientation, -1.0f));
        EXPECT_EQ(EGL::GetBuildingPlacementState(Context(), type, 1, C2DVector(x, y), orientation, kPlayerFlags),
                  PlacementStateOK);
        EXPECT_EQ(EGL::GetBuildingPlacementState(Context(), type, 1, C2DVector(6500.0f, 6400.0f), orientation,
                                                 kPlayerFlags),
                  PlacementStateBlocked);
        EXPECT_EQ(EGL::GetBuildingPlacementState(Context(), type, 1, C2DVector(6500.0f, 6400.0f), orientation,
                                                 kPlayerFlags & ~uint32_t{EGL::PlacementCheckFlags::Roads}),
                  PlacementStateOK);
        ++placed;
    }
    EXPECT_GT(placed, 30);
}

// A new road deletes what gives way to buildings on the area it clears and
// leaves what blocks: 200 beyond either end, 200 to the right of its line
// and 600 to the left (seen along the road).
TEST_F(SampleRoadsTest, ANewRoadClearsItsAreaOfWhatGivesWay) {
    struct SFlowers {
        C2DVector Position;
        bool Cleared;
        uint32_t ID = 0;
    };
    SFlowers flowers[] = {{C2DVector(5000, 6990), true},  {C2DVector(5000, 7010), false},
                          {C2DVector(5000, 6210), true},  {C2DVector(5000, 6190), false},
                          {C2DVector(2810, 6400), true},  {C2DVector(2790, 6400), false},
                          {C2DVector(9190, 6400), true},  {C2DVector(9210, 6400), false}};
    for (SFlowers& f : flowers) {
        f.ID = Place("D_Flowers", f.Position.X, f.Position.Y);
        ASSERT_NE(f.ID, 0u);
    }
    const uint32_t rock = Place("D_Rock", 7000.0f, 6400.0f);
    ASSERT_NE(rock, 0u);
    ASSERT_NE(MakeRoad(3000, 6400, 9000, 6400), 0u);
    Logic().DeleteQueuedObjects();
    for (const SFlowers& f : flowers) EXPECT_EQ(Exists(f.ID), !f.Cleared) << f.Position.X << ", " << f.Position.Y;
    EXPECT_TRUE(Exists(rock));
}

// The road questions read the logic's grid: the connection search's
// sectors (a blocked square is in none, a wall of blocked squares parts
// two), and the planned road's band, which blocked squares refuse.
TEST_F(SampleRoadsTest, TheRoadWorldAnswersFromTheLogicsGrid) {
    EGL::CLandscapeBase& grid = *Logic().GetLandscape()->GetLandscapeBase();
    // A wall across the map at column 100.
    for (int32_t row = 0; row < 128; ++row) grid.SetKind3BlockingAt(100, row);
    const uint32_t rock = Place("D_Rock", 3000.0f, 3000.0f);
    ASSERT_NE(rock, 0u);
    ASSERT_NE(MakeRoad(2000, 8000, 6000, 8000), 0u);
    ASSERT_NE(MakeRoad(6000, 8000, 6000, 11000), 0u);
    const auto ask = [](C2DVector from, C2DVector to) {
        EGL::SRoadConnectionQuery query;
        query.Start = from;
        query.End = to;
        query.Radius = 300.0f;
        return EGL::DoesRoadConnectionExist(query);
    };
    const EGL::SRoadConnectionResult along = ask(C2DVector(2100, 8100), C2DVector(6100, 10900));
    EXPECT_EQ(along.Code, EGL::RoadConnectionConnected);
    EXPECT_NEAR(along.Length, std::hypot(100.0f, 100.0f) + 4000.0f + 3000.0f + std::hypot(100.0f, 100.0f), 1.0f);
    EXPECT_EQ(ask(C2DVector(3000, 3000), C2DVector(6000, 8000)).Code, EGL::RoadConnectionInvalid);
    EXPECT_EQ(ask(C2DVector(2100, 8100), C2DVector(10500, 8000)).Code, EGL::RoadConnectionNotConnected);

    EGL::CRoadRegionArray& regions = EGL::CRoadManager::Get()->GetRegions();
    float x = 0.0f;
    float y = 0.0f;
    int32_t code = -1;
    // The band is 40 wide: along y = 3050 it covers the rows 30 and 31.
    EXPECT_FALSE(regions.CheckRoadPlacement(1, false, 10600, 3050, x, y, 9400, 3050, 0.0f, code));
    EXPECT_EQ(code, PlacementStateBlocked);
    EXPECT_TRUE(regions.CheckRoadPlacement(1, false, 9800, 3050, x, y, 8000, 3050, 0.0f, code));
    EXPECT_EQ(code, PlacementStateOK);
}

}  // namespace
}  // namespace MapWorldTest
