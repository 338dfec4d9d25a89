/*
 * Checks coarse paths and walk distances on maps drawn as text, one character per tile. Most tests
 * share a 64 by 64 map with a closed room and a patch of owned land, and ask for trips that are
 * short, refused, replaced by a nearby goal or dependent on the player. The last one draws a
 * winding map of its own, whose route is longer than the waypoint cache can hold.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Paths/CoarsePath.h"
#include "EGameLogic/Paths/WalkDistance.h"
#include "Pathfinding/Testing/SearchTestMaps.h"
#include "Pathfinding/Tiling/PlayerSectorPassTest.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using EGL::C2DVector;
using EGL::CCoarsePath;
using EGL::CWalkDistance;

// A tile is 100 units wide, so At(3, 4) is the position (300, 400).
C2DVector At(int32_t x, int32_t y) { return C2DVector(static_cast<float>(x) * 100.0f, static_cast<float>(y) * 100.0f); }

// A closed room (walls at 40 and 60) and player 2's territory at the bottom
// left.
std::unique_ptr<EGL::CLandscapeBase> RoomLandscape() {
    std::vector<std::string> rows(64, std::string(64, '.'));
    // One pass draws all four sides, corners included, so the room has no gap, not even a diagonal
    // one.
    for (size_t i = 40; i <= 60; ++i) rows[40][i] = rows[60][i] = rows[i][40] = rows[i][60] = '#';
    // The owned land covers columns 1 to 19 and rows 50 to 62, so the goal At(10, 55) used below
    // lies well inside it.
    for (size_t y = 50; y < 63; ++y) {
        for (size_t x = 1; x < 20; ++x) rows[y][x] = '2';
    }
    auto landscape = std::make_unique<EGL::CLandscapeBase>();
    EPathTest::MakeAsciiSystem(landscape->GetPathfindingSystem(), 64, rows);
    return landscape;
}

TEST(CoarsePath, SameTileAndClosedGoals) {
    auto landscape = RoomLandscape();
    CCoarsePath path(*landscape);
    // The only waypoint is the goal itself, so the length is the straight line from (300, 300) to
    // (500, 400), about 224 units.
    ASSERT_TRUE(path.Calculate(At(3, 3), At(5, 4), false, 1));
    EXPECT_EQ(path.WayPoints.GetCacheCount(), 1);
    EXPECT_EQ(path.WayPoints.GetGoalDistance(), 0);
    EXPECT_EQ(path.GetLength(At(3, 3)), At(3, 3).GetDistance(At(5, 4)));

    // Into the room: refused, or the reachable cell nearest to it.
    EXPECT_FALSE(path.Calculate(At(3, 3), At(50, 50), false, 1));
    C2DVector goal;
    ASSERT_TRUE(path.Calculate(At(3, 3), At(50, 50), true, 1, &goal));
    EXPECT_EQ(path.WayPoints.GetWaypoint(path.WayPoints.GetCacheCount() - 1),
              EPath::PackCell(static_cast<int32_t>(goal.X / 100), static_cast<int32_t>(goal.Y / 100)));
    // The nearest tiles outside the walls are 11 tiles from the room's centre; 26 tiles leave room
    // for the search to settle on a somewhat worse one.
    EXPECT_LT(goal.GetDistance(At(50, 50)), 2600.0f);
    EXPECT_FALSE(landscape->IsPositionBlocked(goal));

    // A start on the wall moves to the nearest cell in a player sector.
    ASSERT_TRUE(path.Calculate(At(40, 20), At(10, 10), false, 1));
    std::vector<C2DVector> positions;
    path.GetWaypointPositions(positions, 40);
    EXPECT_EQ(static_cast<int32_t>(positions.size()), path.WayPoints.GetCacheCount());
    EXPECT_EQ(positions.back(), At(10, 10));
    // The cell (10, 10) has its centre at (1000, 1000). An X of 1140 is nearest to column 11, one
    // cell away, while 1160 is nearest to column 12, two away.
    EXPECT_TRUE(CCoarsePath::IsWithinCells(At(10, 10), C2DVector(1140.0f, 860.0f), 1));
    EXPECT_FALSE(CCoarsePath::IsWithinCells(At(10, 10), C2DVector(1160.0f, 860.0f), 1));
}

TEST(CoarsePath, WithoutALandscapeNothingIsPlannedUntilOneIsSet) {
    CCoarsePath path;
    // A waypoint is planted first, so that the count of 0 shows that a refused calculation also
    // clears what an earlier one left.
    path.WayPoints.SetSingle(EPath::PackCell(5, 4), 3);
    EXPECT_FALSE(path.Calculate(At(3, 3), At(5, 4), true, 1));
    EXPECT_EQ(path.WayPoints.GetCacheCount(), 0);
    auto landscape = RoomLandscape();
    path.SetLandscape(landscape.get());
    EXPECT_TRUE(path.Calculate(At(3, 3), At(5, 4), true, 1));
}

// Turns player 1 away from elements owned by player 2 and lets every other pairing through. An
// element that cannot be found passes as well.
bool KeepPlayer1Out(const EPath::ISectorDividingElements* grid, int32_t, uint32_t element, int32_t player, void*) {
    const EPath::SSectorDividingElement* e = grid != nullptr ? grid->GetSectorDividingElement(element) : nullptr;
    return player != 1 || e == nullptr || e->GetOwner() != 2;
}

// The pass test is global, so it is removed in the destructor: this also happens when a failed
// ASSERT leaves the test early, and later tests do not inherit the rule.
struct SScopedPassTest {
    SScopedPassTest() { EPath::SetPlayerSectorPassTest(KeepPlayer1Out, nullptr); }
    ~SScopedPassTest() { EPath::SetPlayerSectorPassTest(nullptr, nullptr); }
};

TEST(CoarsePath, OwnedLandFollowsThePlayerSectors) {
    // Set before the landscape is built and rebuilt, so that the rule is in force when the player
    // sectors are made.
    const SScopedPassTest passTest;
    auto landscape = RoomLandscape();
    landscape->GetPathfindingSystem().Rebuild();
    CCoarsePath path(*landscape);
    // Kind none walks land only.
    EXPECT_FALSE(path.Calculate(At(30, 30), At(10, 55), false, 1));
    path.SetPlayer(2, 1);
    EXPECT_TRUE(path.Calculate(At(30, 30), At(10, 55), false, 1));
    // The trip and the kind are the same as for player 2, so only KeepPlayer1Out can make the
    // difference. Ignoring the player sectors then lifts the refusal.
    path.SetPlayer(1, 1);
    EXPECT_FALSE(path.Calculate(At(30, 30), At(10, 55), false, 1));
    path.SetIgnorePlayerSectors(true);
    EXPECT_TRUE(path.Calculate(At(30, 30), At(10, 55), false, 1));
}

TEST(CoarsePath, RoundTripsInXmlAndBinary) {
    auto landscape = RoomLandscape();
    CCoarsePath path(*landscape);
    path.SetPlayer(3, 2);
    path.SetIgnorePlayerSectors(true);
    path.SetKeepEveryTile(true);
    ASSERT_TRUE(path.Calculate(At(3, 3), At(30, 55), false, 1));
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        Tw::CMemoryStream stream;
        {
            // The writer is destroyed at the end of this scope, before the stream is rewound and
            // read.
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
            writer->BeginOfBlock("Path", 1, 1, 0);
            path.Serialize(writer.get());
            writer->EndOfBlock();
            writer->Finish();
        }
        stream.SetPosition(0);
        CCoarsePath read(*landscape);
        // The reader is not told the mode; it has to recognise XML or binary from the stream
        // itself.
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        reader->BeginOfBlock("Path", 1, 1, 0);
        read.Serialize(reader.get());
        reader->EndOfBlock();
        EXPECT_TRUE(read.WayPoints == path.WayPoints);
        EXPECT_EQ(read.PlayerID, 3);
        EXPECT_EQ(read.PlayerSectorType, 2);
        EXPECT_TRUE(read.IgnorePlayerSectors);
    }
}

TEST(WalkDistance, SectorsAndMaximum) {
    auto landscape = RoomLandscape();
    EXPECT_EQ(CWalkDistance(*landscape, At(5, 5), At(5, 5), 1).GetWalkDistance(), 0.0f);
    // The target is inside the closed room, so the two sectors differ and no path is planned.
    CWalkDistance inside(*landscape, 0, 0, At(5, 5), At(50, 50), 1);
    EXPECT_EQ(inside.GetWalkDistance(), CWalkDistance::kUnreachable);
    EXPECT_FALSE(inside.IsWalkDistanceReachable());
    C2DVector goal;
    // Without the sector check the path ends at the best cell outside the room, which goal
    // receives, and the query yields a distance although the target stays out of reach.
    CWalkDistance skipped(*landscape, 0, 0, At(5, 5), At(50, 50), true, 1, &goal);
    EXPECT_TRUE(skipped.IsWalkDistanceReachable());
    EXPECT_NE(goal, At(50, 50));

    // A maximum below the straight line answers at once; 0 means none.
    CWalkDistance far(*landscape, 0, 0, At(5, 5), At(30, 5), 2000.0f, 1);
    // The straight line is 25 tiles, 2500 units, and exceeds the maximum of 2000. The new target
    // is 15 tiles away; SetTo has to mark the result dirty, or the old refusal would be returned
    // again.
    EXPECT_EQ(far.GetWalkDistance(), CWalkDistance::kUnreachable);
    far.SetTo(At(20, 5));
    EXPECT_NEAR(far.GetWalkDistance(), 1500.0f, 1.0f);
    CWalkDistance unlimited(*landscape, 0, 0, At(5, 5), At(30, 5), 0.0f, 1);
    EXPECT_NEAR(unlimited.GetWalkDistance(), 2500.0f, 400.0f);
    // Across the map past the room: through the waypoints, at least the
    // straight line.
    CWalkDistance around(*landscape, 0, 0, At(5, 5), At(62, 62), 1);
    EXPECT_GE(around.GetWalkDistance(), At(5, 5).GetDistance(At(62, 62)));
    around.SetPlayer(1);
    around.SetPlayerSectorKind(1);
    EXPECT_TRUE(around.IsWalkDistanceReachable());
}

TEST(WalkDistance, CountsTheCachedWaypointsThenAStraightTail) {
    // Walls every 32 columns with gaps alternating at the top and bottom:
    // the route winds over far more than 32 tiles.
    std::vector<std::string> rows(256, std::string(256, '.'));
    // Seven walls stand at columns 32 to 224. The odd ones block rows 7 to 254 and leave rows 1 to
    // 6 open; the even ones block rows 1 to 249, so "top" means the high rows.
    for (int32_t x = 32; x < 255; x += 32) {
        const bool gapAtTop = (x / 32) % 2 == 0;
        for (int32_t y = 1; y < 255; ++y) {
            if (gapAtTop ? y < 250 : y > 6) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
        }
    }
    EGL::CLandscapeBase landscape;
    EPathTest::MakeAsciiSystem(landscape.GetPathfindingSystem(), 256, rows);
    const C2DVector from = At(10, 128);
    const C2DVector to = At(250, 128);
    CCoarsePath path(landscape);
    path.SetKeepEveryTile(true);
    ASSERT_TRUE(path.Calculate(from, to, false, 1));
    EXPECT_EQ(path.WayPoints.GetCacheCount(), 32);
    path.SetKeepEveryTile(false);
    ASSERT_TRUE(path.Calculate(from, to, false, 1));
    // The whole route has more waypoints than the cache holds, so the goal is not among the cached
    // ones and the measured distance must end with a straight tail.
    ASSERT_GT(path.WayPoints.GetWaypointsCount(), 40);
    // The ring was full; the thinned form then drops the waypoint nearest
    // the start.
    ASSERT_EQ(path.WayPoints.GetCacheCount(), 31);
    EXPECT_FALSE(path.WayPoints.IsGoalCached());
    // Index 30 is the last of the 31 cached waypoints; the tail runs from there to the target.
    const float expected =
        path.GetLength(from) + CCoarsePath::CellToWorld(path.WayPoints.GetWaypoint(30)).GetDistance(to);
    CWalkDistance walk(landscape, 0, 0, from, to, 1);
    EXPECT_FLOAT_EQ(walk.GetWalkDistance(), expected);
    // Through the first wall's gap at the far end: the straight line is
    // within the maximum, a waypoint is not.
    CWalkDistance limited(landscape, 0, 0, At(20, 128), At(40, 128), 5000.0f, 1);
    // The straight line is only 2000 units, but the gap in the wall at column 32 is at least 122
    // rows away, over 12000 units, so a waypoint on the way breaks the limit of 5000. Column 28
    // lies before the wall and needs no detour.
    EXPECT_EQ(limited.GetWalkDistance(), CWalkDistance::kUnreachable);
    limited.SetTo(At(28, 128));
    EXPECT_TRUE(limited.IsWalkDistanceReachable());
}

}  // namespace
