/*
 * Drives a road manager over a map of 512 by 512 squares and checks how its region grid lists,
 * finds, snaps, splits and refuses roads. The map is 51200 units wide and has 16 regions to a
 * side, so a region spans 3200 units and its index is column + 16 * row. Roads enter through the
 * fixture's MakeRoad, which hands back an ID, and the tests look the road up again by that ID,
 * because a split or a removal destroys the object. Later tests go through the display iterator
 * and the player commands, which work on the same live manager and regions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "EGameLogic/Roads/RoadCommand.h"
#include "EGameLogic/Roads/RoadsDisplay.h"
#include "EGameLogic/Roads/tests/RoadTestSupport.h"

namespace {

using EGL::C2DVector;
using RoadTest::CRoadTest;

class RoadRegionsTest : public CRoadTest {
protected:
    // Takes region columns and rows, not map squares. A place off the map gives index -1 and then
    // a null region, which counts as not listed. After a deletion Road(id) is null, so the search
    // then looks for a null entry and not for the old pointer.
    bool Listed(int32_t column, int32_t row, uint32_t id) {
        const EGL::CRoadRegion* region = Regions().GetRegion(Regions().GetRegionIndexAt(column, row));
        return region != nullptr &&
               std::find(region->RoadVector.begin(), region->RoadVector.end(), Road(id)) != region->RoadVector.end();
    }
    // Runs the placement check for player 1 and returns its code, 0 meaning allowed.
    int32_t Check(float sx, float sy, float ex, float ey, C2DVector* out = nullptr, bool trail = false) {
        float ox = 0;
        float oy = 0;
        // Starts at -1, so a check that returned without writing a code would not pass for
        // success.
        int32_t code = -1;
        // The end comes before the fitted point and the start after it; swapping the pairs would
        // still compile. The -1 asks for the snap distance from the logic properties, which is 100
        // here.
        const bool ok = Regions().CheckRoadPlacement(1, trail, ex, ey, ox, oy, sx, sy, -1.0f, code);
        EXPECT_EQ(ok, code == 0);
        if (out != nullptr) *out = C2DVector(ox, oy);
        return code;
    }
};

TEST_F(RoadRegionsTest, ARoadIsListedWhereItsCorridorReaches) {
    EXPECT_EQ(Regions().GetRegionsX(), 16);
    // With its reach of 400 the road covers x up to 5400 and y up to 500. That is columns 0 and 1
    // (5400 / 3200 = 1.7) of row 0.
    const uint32_t id = MakeRoad(100, 100, 5000, 100);
    std::set<int32_t> listed;
    for (int32_t i = 0; i < Regions().GetRegionCount(); ++i) {
        const auto& roads = Regions().GetRegion(i)->RoadVector;
        if (std::find(roads.begin(), roads.end(), Road(id)) != roads.end()) listed.insert(i);
    }
    EXPECT_EQ(listed, (std::set<int32_t>{0, 1}));
    EXPECT_EQ(Regions().GetRegion(0)->ModificationCounter, 1u);
    // Counts changes to roads, not regions touched: one road in two regions adds one.
    EXPECT_EQ(Regions().NumberOfChanges, 1u);
    // The corridor reaches 400 beyond the end and to the side.
    const uint32_t near = MakeRoad(1000, 2900, 2900, 2900);
    // 2900 + 400 = 3300 passes the region edge at 3200 both downward and sideways, though the road
    // itself stays inside region 0.
    EXPECT_TRUE(Listed(0, 1, near));
    EXPECT_TRUE(Listed(1, 0, near));
    EXPECT_FALSE(Listed(2, 0, near));

    Manager->DeleteRoad(id);
    EXPECT_FALSE(Listed(0, 0, id));
    // Region 1 was touched three times: by each of the two roads when made and by the first one
    // when deleted.
    EXPECT_EQ(Regions().GetRegion(1)->ModificationCounter, 3u);
    EXPECT_FALSE(Regions().RegionHasRoads(2));
    EXPECT_TRUE(Regions().RegionHasRoads(0));
}

TEST_F(RoadRegionsTest, PositionsOutsideTheMapHaveNoRegion) {
    EXPECT_EQ(Regions().GetRegionIndex(C2DVector(-1, 10)), -1);
    // The upper edge is exclusive: 51200 is the first coordinate off the map.
    EXPECT_EQ(Regions().GetRegionIndex(C2DVector(51200, 10)), -1);
    EXPECT_EQ(Regions().GetRegionIndex(C2DVector(10, 51200)), -1);
    // 3300 / 3200 gives column 1 and 6500 / 3200 gives row 2, so the index is 33.
    EXPECT_EQ(Regions().GetRegionIndex(C2DVector(3300, 6500)), 1 + 2 * 16);
    // Column 16 has to be refused by itself, since 16 + 0 * 16 would be the valid index of column
    // 0, row 1.
    EXPECT_EQ(Regions().GetRegionIndexAt(16, 0), -1);
    EXPECT_EQ(Regions().GetRegion(-1), nullptr);
    EXPECT_FALSE(Regions().RegionHasRoads(-1));
    MakeRoad(100, 100, 1000, 100, 1, true);
    EXPECT_EQ(Regions().FindTrailWithEnds(1, C2DVector(-5, -5), C2DVector(100, 100)), nullptr);
    EXPECT_EQ(Regions().FindTrailContaining(1, C2DVector(-5, 100), C2DVector(100, 100)), nullptr);
    // Splitting off the map must do nothing. The second point is also far too large for a 32-bit
    // integer, so it has to be rejected before it is turned into an index.
    Regions().SplitRoadsAt(-100, -100);
    Regions().SplitRoadsAt(1e30f, 1e30f);
    EXPECT_EQ(Manager->GetNumberOfItems(), 1);
    std::vector<C2DVector> offsets;
    Regions().GetRoadCornerOffsets(-1, C2DVector(0, 0), offsets, 1.0f);
    EXPECT_TRUE(offsets.empty());
    Regions().GetRoadCornerOffsets(0, C2DVector(0, 0), offsets, 1.0f);
    // One road gives four corners, each as an offset from the reference point.
    ASSERT_EQ(offsets.size(), 4u);
    EXPECT_EQ(offsets[0], C2DVector(-100, 100));  // (0,0) - ((100,100) + 200 * (0,-1))
}

TEST_F(RoadRegionsTest, TrailsAreFoundByTheirEndsOrByTwoPointsOnThem) {
    const uint32_t trail = MakeRoad(1000, 1000, 2000, 1000, 1, true);
    MakeRoad(1000, 1200, 2000, 1200, 1, false);
    // The ends match in either order: the trail was made from 1000 to 2000 and is asked for
    // backwards.
    EXPECT_EQ(Regions().FindTrailWithEnds(1, C2DVector(2000, 1000), C2DVector(1000, 1000)), Road(trail));
    EXPECT_EQ(Regions().FindTrailWithEnds(2, C2DVector(2000, 1000), C2DVector(1000, 1000)), nullptr);
    // Finished roads are passed over even when owner and ends fit.
    EXPECT_EQ(Regions().FindTrailWithEnds(1, C2DVector(1000, 1200), C2DVector(2000, 1200)), nullptr);
    EXPECT_EQ(Regions().FindTrailContaining(1, C2DVector(1200, 1000), C2DVector(1700, 1000)), Road(trail));
    // Both points have to lie on the trail; the second is 100 beside it.
    EXPECT_EQ(Regions().FindTrailContaining(1, C2DVector(1200, 1000), C2DVector(1700, 1100)), nullptr);
}

TEST_F(RoadRegionsTest, SnappingUsesTheSnapDistanceAndTheAnchorAndTrailRules) {
    MakeRoad(1000, 1000, 3000, 1000);
    C2DVector out;
    int32_t value = 7;
    // The point is 80 from the road, within the default 100 that a negative distance selects.
    EXPECT_TRUE(Regions().SnapToRoad(1, false, C2DVector(2000, 1080), out, -1.0f, C2DVector(0, 0), value));
    EXPECT_EQ(out, C2DVector(2000, 1000));
    // The call overwrites the 7 set above, so callers can't keep a value of their own in this
    // argument.
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(Regions().SnapToRoad(1, false, C2DVector(2000, 1080), out, 50.0f, C2DVector(0, 0), value));
    // Distance 0 turns snapping off, even for a point exactly on the road.
    EXPECT_FALSE(Regions().SnapToRoad(1, false, C2DVector(2000, 1000), out, 0.0f, C2DVector(0, 0), value));
    // Player 2 does not snap to player 1's road, whereas player 0 in the next call does.
    EXPECT_FALSE(Regions().SnapToRoad(2, false, C2DVector(2000, 1080), out, -1.0f, C2DVector(0, 0), value));
    EXPECT_TRUE(Regions().SnapToRoad(0, false, C2DVector(2000, 1080), out, -1.0f, C2DVector(0, 0), value));
    // Beyond an end: the end.
    EXPECT_TRUE(Regions().SnapToRoad(1, false, C2DVector(3050, 1020), out, -1.0f, C2DVector(0, 0), value));
    EXPECT_EQ(out, C2DVector(3000, 1000));

    // An own trail leaving the anchor: its far end, however near the
    // point lies to the trail's middle.
    MakeRoad(1000, 5000, 2000, 5000, 1, true);
    // The anchor is the trail's start. The foot of the point would be (1920, 5000), but the far
    // end wins.
    EXPECT_TRUE(Regions().SnapToRoad(1, false, C2DVector(1920, 5010), out, -1.0f, C2DVector(1000, 5000), value));
    EXPECT_EQ(out, C2DVector(2000, 5000));
    // A trail snapped to: the foot.
    EXPECT_TRUE(Regions().SnapToRoad(1, true, C2DVector(1920, 5010), out, -1.0f, C2DVector(0, 0), value));
    EXPECT_EQ(out, C2DVector(1920, 5000));
    // A road snapped to a trail near its end: the end.
    EXPECT_TRUE(Regions().SnapToRoad(1, false, C2DVector(1920, 5010), out, -1.0f, C2DVector(0, 0), value));
    EXPECT_EQ(out, C2DVector(2000, 5000));

    float x = 1;
    float y = 2;
    // A failed snap leaves the output coordinates as they were, so callers may preset them with
    // the unsnapped position.
    EXPECT_FALSE(Regions().SnapPositionToRoad(1, false, 9000, 9000, x, y, -1.0f, value));
    EXPECT_EQ(x, 1.0f);
    EXPECT_TRUE(Regions().SnapPositionToRoad(1, false, 1500, 950, x, y, -1.0f, value));
    EXPECT_EQ(x, 1500.0f);
    EXPECT_EQ(y, 1000.0f);
}

TEST_F(RoadRegionsTest, SplitRoadsAtSplitsOnlyFarFromTheEnds) {
    const uint32_t id = MakeRoad(1000, 5000, 3000, 5000);
    Road(id)->CanBeSplit = true;
    // 50 from the start is too near an end to split. The next point is well inside but 40 beside
    // the road, so it doesn't count as lying on it.
    Regions().SplitRoadsAt(1050, 5000);
    Regions().SplitRoadsAt(2000, 5040);
    EXPECT_NE(Road(id), nullptr);
    Regions().SplitRoadsAt(2000, 5000);
    EXPECT_EQ(Road(id), nullptr);
    // Both pieces carry new IDs; the old ID no longer finds anything.
    EXPECT_EQ(Manager->GetNumberOfItems(), 2);

    const uint32_t fixed = MakeRoad(1000, 7000, 3000, 7000);
    Road(fixed)->CanBeSplit = false;
    Regions().SplitRoadsAt(2000, 7000);
    EXPECT_NE(Road(fixed), nullptr);
}

TEST_F(RoadRegionsTest, PlacementCodes) {
    C2DVector out;
    // Exactly the minimum length: too short, the unsnapped end.
    EXPECT_EQ(Check(10000, 10000, 10100, 10000, &out), 16);
    EXPECT_EQ(out, C2DVector(10100, 10000));
    EXPECT_EQ(Check(10000, 10000, 10101, 10000), 0);

    // Crossing another player's road; ending on it is fine.
    MakeRoad(12000, 9000, 12000, 11000, 2);
    // The road at x = 12000 lies strictly between the two ends, which makes this a crossing and
    // not a junction.
    EXPECT_EQ(Check(11000, 10000, 13000, 10000), 17);
    EXPECT_EQ(Check(11000, 10000, 12000, 10000, &out), 0);
    EXPECT_EQ(out, C2DVector(12000, 10000));

    // Territory: any point of the road.
    World.ForbiddenTerritory = [](const C2DVector& p) { return p.X > 20550.0f; };
    // The last 450 units lie past 20550. The next call ends at 20540, 10 short of it, and passes.
    EXPECT_EQ(Check(20000, 20000, 21000, 20000), 8);
    EXPECT_EQ(Check(20000, 20000, 20540, 20000), 0);
    // Must be cleared here, or the cases below, all beyond x = 20550, would answer 8.
    World.ForbiddenTerritory = nullptr;

    // Blocked band; a building's rectangle on the band.
    World.BandFree = false;
    EXPECT_EQ(Check(30000, 30000, 31000, 30000), 1);
    World.BandFree = true;
    // Corners are offsets from the centre, turned by 0.5 radians about it. The turned square
    // reaches down to about 30014 and so stands beside the road's line but on its band.
    World.Buildings.push_back({C2DVector(-100, -100), C2DVector(100, 100), C2DVector(30500, 30150), 0.5f});
    EXPECT_EQ(Check(30000, 30000, 31000, 30000), 1);
    // A building enclosing the band's first corner.
    World.Buildings = {{C2DVector(-1000, -1000), C2DVector(1000, 1000), C2DVector(30000, 30000), 0.0f}};
    EXPECT_EQ(Check(30000, 30000, 30500, 30000), 1);
    // The nearest side is at 30300, clear of the road at 30000.
    World.Buildings = {{C2DVector(-100, -100), C2DVector(100, 100), C2DVector(30500, 30400), 0.0f}};
    EXPECT_EQ(Check(30000, 30000, 31000, 30000), 0);

    // A road over an own trail with those ends upgrades it.
    MakeRoad(40000, 40000, 41000, 40000, 1, true);
    EXPECT_EQ(Check(40000, 40000, 41000, 40000), 0);
}

TEST_F(RoadRegionsTest, RoadCrossingTestKeepsToTheBoxEdges) {
    const uint32_t id = MakeRoad(1000, 1000, 1000, 3000);
    const EGL::CRoadRegion* region = Regions().GetRegion(0);
    ASSERT_NE(Road(id), nullptr);
    // The box arguments are the frame's origin, two corners relative to it, and the turn in
    // radians. This box spans x 500 to 1500 and the road runs through it at x = 1000.
    EXPECT_TRUE(region->AnyRoadCrossesBox(C2DVector(0, 0), C2DVector(500, 1500), C2DVector(1500, 1600), 0.0f));
    EXPECT_FALSE(region->AnyRoadCrossesBox(C2DVector(0, 0), C2DVector(1100, 1500), C2DVector(1500, 1600), 0.0f));
    // The same box, given in a frame turned by 90 degrees about (1000, 0).
    EXPECT_TRUE(region->AnyRoadCrossesBox(C2DVector(1000, 0), C2DVector(1500, -10), C2DVector(1600, 10),
                                          1.5707964f));
    // A box inside the road's thin quadrilateral crosses no edge.
    EXPECT_FALSE(region->AnyRoadCrossesBox(C2DVector(0, 0), C2DVector(999.9f, 1500), C2DVector(1000.1f, 1600), 0.0f));
}

TEST_F(RoadRegionsTest, TheDisplayWalksARegionsRoads) {
    const EGL::CRoadsDisplay display;
    const uint32_t a = MakeRoad(1000, 1000, 2000, 1000, 1, true);
    const uint32_t b = MakeRoad(1000, 1500, 2000, 1500);
    EXPECT_TRUE(display.RegionHasRoads(0, 0));
    EXPECT_FALSE(display.RegionHasRoads(5, 5));
    EXPECT_FALSE(display.RegionHasRoads(-1, 0));
    EXPECT_FALSE(display.RegionHasRoads(16, 0));
    // Two roads were made in this region, so its counter is 2; places off the map report 0.
    EXPECT_EQ(display.GetModificationCounter(0, 0), 2u);
    EXPECT_EQ(display.GetModificationCounter(0, 99), 0u);
    std::unique_ptr<EGL::IRoadDisplayIterator> it(display.CreateRoadIterator(0, 0));
    // An iterator starts before the first road, so Next must succeed before GetCurrent is used.
    // Roads come in the order they were made.
    EXPECT_EQ(it->GetCurrent(), nullptr);
    ASSERT_TRUE(it->Next());
    EXPECT_EQ(it->GetCurrent()->GetRoadID(), a);
    EXPECT_TRUE(it->GetCurrent()->GetIsTrail());
    ASSERT_TRUE(it->Next());
    EXPECT_EQ(it->GetCurrent()->GetStartPoint(), C2DVector(1000, 1500));
    EXPECT_EQ(it->GetCurrent()->GetRoadID(), b);
    EXPECT_FALSE(it->Next());
    EXPECT_EQ(it->GetCurrent(), nullptr);
    // Calling Next again at the end stays false and does not start over.
    EXPECT_FALSE(it->Next());
    std::unique_ptr<EGL::IRoadDisplayIterator> empty(display.CreateRoadIterator(5, 5));
    EXPECT_FALSE(empty->Next());
    EXPECT_EQ(empty->GetCurrent(), nullptr);
    // Off the map the caller still gets an iterator, one with nothing in it, and needs no null
    // check.
    std::unique_ptr<EGL::IRoadDisplayIterator> outside(display.CreateRoadIterator(-3, 2));
    EXPECT_FALSE(outside->Next());
    EXPECT_EQ(outside->GetCurrent(), nullptr);
}

TEST_F(RoadRegionsTest, TheRoadCommandLaysUpgradesAndSplitsTrails) {
    // A new road from a point near a road: snapped onto it, which is split.
    const uint32_t base = MakeRoad(1000, 1000, 5000, 1000, 1);
    // The start moves from (3000, 1050) to (3000, 1000), the middle of the base road. The two
    // halves and the new road make the three items counted below.
    EGL::SRoadBuild built = EGL::BuildPlayerRoad(1, false, C2DVector(3000, 1050), C2DVector(3000, 3000));
    EXPECT_EQ(built.Result, EGL::ERoadBuildResult::Created);
    EXPECT_EQ(built.FittedEnd, C2DVector(3000, 3000));
    EXPECT_EQ(Road(base), nullptr);
    EXPECT_EQ(Manager->GetNumberOfItems(), 3);
    // Refused: too short.
    built = EGL::BuildPlayerRoad(1, false, C2DVector(9000, 9000), C2DVector(9050, 9000));
    EXPECT_EQ(built.Result, EGL::ERoadBuildResult::Refused);

    // A trail with those ends becomes road.
    const uint32_t trail = MakeRoad(10000, 10000, 12000, 10000, 1, true);
    built = EGL::BuildPlayerRoad(1, false, C2DVector(10000, 10000), C2DVector(12000, 10000));
    EXPECT_EQ(built.Result, EGL::ERoadBuildResult::Upgraded);
    // The upgrade changes the trail in place, so its ID stays valid, unlike after a split.
    EXPECT_FALSE(Road(trail)->IsTrail);

    // Inside a longer trail: the piece between the two points.
    MakeRoad(20000, 20000, 26000, 20000, 1, true);
    // The trail is cut at 21000 and 24000: trail for 1000 units, road for 3000, trail for the last
    // 2000.
    built = EGL::BuildPlayerRoad(1, false, C2DVector(21000, 20000), C2DVector(24000, 20000));
    EXPECT_EQ(built.Result, EGL::ERoadBuildResult::Upgraded);
    int roads = 0;
    int trails = 0;
    for (const EGL::CRoad* road : Manager->GetRoads()) {
        // Roads from the earlier cases are still on the map; none of them starts at this Y.
        if (road->GetStartPoint().Y != 20000) continue;
        (road->IsTrail ? trails : roads) += 1;
        if (!road->IsTrail) {
            EXPECT_EQ(road->GetStartPoint(), C2DVector(21000, 20000));
            EXPECT_EQ(road->GetEndPoint(), C2DVector(24000, 20000));
        }
    }
    EXPECT_EQ(roads, 1);
    EXPECT_EQ(trails, 2);

    // Removal: own or no player's roads that may go.
    const uint32_t other = MakeRoad(30000, 30000, 31000, 30000, 2);
    // Refused because the road belongs to player 2. With owner 0 it is still kept until Deletable
    // is set as well.
    EGL::RemovePlayerRoad(1, other);
    EXPECT_NE(Road(other), nullptr);
    Road(other)->PlayerID = 0;
    Road(other)->Deletable = false;
    EGL::RemovePlayerRoad(1, other);
    EXPECT_NE(Road(other), nullptr);
    Road(other)->Deletable = true;
    EGL::RemovePlayerRoad(1, other);
    EXPECT_EQ(Road(other), nullptr);
}

TEST_F(RoadRegionsTest, RoadPointCodes) {
    int32_t code = -1;
    EXPECT_TRUE(Regions().CheckRoadPoint(1, 500, 500, code));
    EXPECT_EQ(code, 0);
    // Off the map the point gets code 1, the same as a blocked band in the placement check.
    EXPECT_FALSE(Regions().CheckRoadPoint(1, -500, 500, code));
    EXPECT_EQ(code, 1);
}

}  // namespace
