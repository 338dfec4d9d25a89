// Fine paths between nearby positions and the straightening of their
// waypoints, on small text maps.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Paths/Path.h"
#include "EGameLogic/Paths/PathStraightener.h"
#include "EGameLogic/Paths/PositionList.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Testing/SearchTestMaps.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using EGL::C2DVector;
using EGL::CPath;
using EGL::CPathStraightener;

// Squares are 100 units apart, so Cell(3, 35) is the position (300, 3500).
C2DVector Cell(int32_t x, int32_t y) { return C2DVector(static_cast<float>(x) * 100.0f, static_cast<float>(y) * 100.0f); }

// Open ground with walls drawn by the caller ('#').
std::unique_ptr<EGL::CLandscapeBase> Landscape(const std::vector<std::string>& rows) {
    auto landscape = std::make_unique<EGL::CLandscapeBase>();
    EPathTest::MakeAsciiSystem(landscape->GetPathfindingSystem(), 64, rows);
    return landscape;
}

std::vector<std::string> Open() { return std::vector<std::string>(64, std::string(64, '.')); }

// Both ends of each range are included, and the columns come first although the rows are indexed
// by y and then x.
void Wall(std::vector<std::string>& rows, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    }
}

TEST(FinePath, RunsFromTheStartToTheGoalSquareBySquare) {
    auto landscape = Landscape(Open());
    CPath path;
    path.SetLandscape(landscape.get());
    // Within one square: the start alone.
    path.FindFinePath(C2DVector(310, 290), C2DVector(330, 270), 0.0f, 1);
    ASSERT_EQ(path.WayPoints.size(), 1u);
    EXPECT_EQ(path.WayPoints.front(), C2DVector(310, 290));

    const C2DVector from(310, 290);
    const C2DVector to(1220, 710);
    path.FindFinePath(from, to, 0.0f, 1);
    ASSERT_GE(path.WayPoints.size(), 3u);
    EXPECT_EQ(path.WayPoints.front(), from);
    EXPECT_EQ(path.WayPoints.back(), to);
    // The first and last legs are left out because they join the exact start and goal positions to
    // the squares. Every leg between them is one step to a neighbouring square, at most a diagonal
    // of about 141.4 units.
    for (size_t i = 2; i + 1 < path.WayPoints.size(); ++i) {
        EXPECT_LE(path.WayPoints[i - 1].GetDistance(path.WayPoints[i]), 142.0f) << i;
    }
}

TEST(FinePath, AGoalOnBlockedGroundMovesToTheNearestOpenSquareOrNowhere) {
    std::vector<std::string> rows = Open();
    Wall(rows, 10, 60, 10, 60);
    auto landscape = Landscape(rows);
    CPath path;
    path.SetLandscape(landscape.get());
    // The goal lies one square inside the block, which begins at column 10. Ring 1 covers columns
    // 10 to 12 and is blocked throughout; ring 2 is the first to reach the open column 9.
    path.FindPath(EPath::PackCell(3, 35), EPath::PackCell(11, 35), 3, 1);
    ASSERT_FALSE(path.WayPoints.empty());
    EXPECT_EQ(path.WayPoints.front(), Cell(3, 35));
    // The first open square of the rings around the goal (ring 2, from its
    // corner at column - 2, row + 2).
    EXPECT_EQ(path.WayPoints.back(), Cell(9, 37));
    // 25 squares deep in the block: beyond 20 rings the waypoints stay.
    const auto before = path.WayPoints;
    // The nearest open columns, 9 and 61, are both 26 rings from column 35, so the search for a
    // goal gives up and the earlier path has to survive unchanged.
    path.FindPath(EPath::PackCell(3, 35), EPath::PackCell(35, 35), 3, 1);
    EXPECT_EQ(path.WayPoints, before);
}

TEST(FinePath, RoundTripsAndRefusesAnOverlongStoredList) {
    auto landscape = Landscape(Open());
    CPath path;
    path.SetLandscape(landscape.get());
    path.SetPlayer(2, 1);
    path.SetTurnRadius(3);
    path.FindFinePath(Cell(3, 3), Cell(9, 5), 0.0f, 1);
    ASSERT_GE(path.WayPoints.size(), 2u);
    // Rewinds the stream after writing, so that read can follow at once.
    const auto write = [](CPath& source, Tw::CMemoryStream& stream) {
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeXml, &stream, false));
        writer->BeginOfBlock("Path", 1, 1, 0);
        source.Serialize(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
        stream.SetPosition(0);
    };
    const auto read = [](CPath& target, Tw::CMemoryStream& stream) {
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        reader->BeginOfBlock("Path", 1, 1, 0);
        target.Serialize(reader.get(), 1);
        reader->EndOfBlock();
    };
    Tw::CMemoryStream stream;
    write(path, stream);
    // The copy has no landscape and default settings, so whatever matches below came from the
    // stream.
    CPath copy;
    read(copy, stream);
    EXPECT_EQ(copy.WayPoints, path.WayPoints);
    EXPECT_EQ(copy.PlayerID, 2);
    EXPECT_EQ(copy.PlayerSectorType, 1);
    EXPECT_EQ(copy.TurnRadius, 3u);

    CPath huge;
    // One position more than the limit, 4097. The count is checked only when reading, so the write
    // succeeds and the exception has to come from read.
    huge.WayPoints.assign(EGL::kMaxStoredPathPositions + 1, Cell(1, 1));
    Tw::CMemoryStream big;
    write(huge, big);
    CPath refused;
    EXPECT_THROW(read(refused, big), Tw::CException);
}

TEST(FinePath, TheStartDirectionFollowsTheOrientation) {
    struct SCase {
        float radians;
        int32_t direction;
    };
    // Directions: 0 (-1, +1), 1 (0, +1), 2 (+1, +1), 3 (+1, 0), ... 7 (-1, 0).
    const SCase cases[] = {{0.0f, 3}, {0.7853982f, 2}, {1.5707964f, 1}, {3.1415927f, 7}, {4.712389f, 5},
                           {-0.7853982f, 4}, {6.2f, 3}};
    // Angles turn from +X towards +Y in steps of 45 degrees while the direction numbers fall, from
    // 3 at 0 to 1 at a quarter turn. An angle of -0.785 wraps round to direction 4, and 6.2, about
    // 355 degrees, is nearest to the full turn and gives 3 again.
    for (const SCase& c : cases) EXPECT_EQ(CPath::DirectionOfOrientation(c.radians), c.direction) << c.radians;
}

class CStraightenerTest : public ::testing::Test {
protected:
    // Asks for the same player, sector type and unit size that the straighteners below are built
    // with, so that the sector they receive fits the ground they test.
    uint32_t SectorAt(int32_t x, int32_t y) const { return m_Landscape->GetPlayerSectorAt(0, 0, x, y, 1); }
    std::unique_ptr<EGL::CLandscapeBase> m_Landscape;
};

TEST_F(CStraightenerTest, AZigzagBecomesAStraightLineWithItsEndsKept) {
    m_Landscape = Landscape(Open());
    // The ends are (200, 200) and (600, 200), so the three points between them must land on Y 200,
    // spread evenly 100 units apart.
    std::vector<C2DVector> points = {Cell(2, 2), Cell(3, 3), Cell(4, 2), Cell(5, 3), Cell(6, 2)};
    CPathStraightener straightener(points, 0, 0, SectorAt(2, 2), 1, m_Landscape.get());
    ASSERT_TRUE(straightener.StraightenIfValid());
    ASSERT_EQ(points.size(), 5u);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(points[static_cast<size_t>(i)].X, 200.0f + 100.0f * static_cast<float>(i), 1e-3f);
        EXPECT_NEAR(points[static_cast<size_t>(i)].Y, 200.0f, 1e-3f);
    }
    // Too short to straighten, and a straightener without a sector.
    std::vector<C2DVector> two = {Cell(2, 2), Cell(3, 3)};
    // Calls Straighten directly, without the check of the parameters. Two waypoints are both ends
    // and leave nothing between them to move.
    CPathStraightener(two, 0, 0, SectorAt(2, 2), 1, m_Landscape.get()).Straighten();
    EXPECT_EQ(two[1], Cell(3, 3));
    std::vector<C2DVector> zigzag = {Cell(2, 2), Cell(3, 3), Cell(4, 2)};
    // Sector 0 stands for no sector, which makes the parameters unusable, and the waypoints are
    // not touched.
    CPathStraightener none(zigzag, 0, 0, 0, 1, m_Landscape.get());
    EXPECT_FALSE(none.StraightenIfValid());
    EXPECT_EQ(zigzag[1], Cell(3, 3));
    // Road mode on a path without roads changes nothing.
    CPathStraightener roads(zigzag, 0, 0, SectorAt(2, 2), 1, m_Landscape.get());
    roads.RoadMode = true;
    // The result says that the parameters were usable, not that a waypoint was moved.
    EXPECT_TRUE(roads.StraightenIfValid());
    EXPECT_EQ(zigzag[1], Cell(3, 3));
}

TEST_F(CStraightenerTest, ALineThroughAWallLeavesTheWaypointsWhereTheyAre) {
    std::vector<std::string> rows = Open();
    Wall(rows, 10, 11, 0, 20);
    m_Landscape = Landscape(rows);
    // The wall fills columns 10 and 11 up to row 20, so the line from (8, 5) to (13, 5) runs
    // through it. So does the longer half, whichever inner waypoint is the middle: (8, 5) to (12,
    // 25) meets the wall at (10, 15), and (9, 25) to (13, 5) at (11, 15).
    const std::vector<C2DVector> around = {Cell(8, 5), Cell(9, 25), Cell(12, 25), Cell(13, 5)};
    // Straightening works in place, so the original is kept for the comparison.
    std::vector<C2DVector> points = around;
    CPathStraightener straightener(points, 0, 0, SectorAt(8, 5), 1, m_Landscape.get());
    ASSERT_TRUE(straightener.StraightenIfValid());
    EXPECT_EQ(points, around);
}

// The whole range crosses a wall: each half is tried once.  The first half
// crosses it too and stays as it was (its quarters, which would pass, are
// not tried); the second half becomes straight; the ends of every range
// stay where they were.
TEST_F(CStraightenerTest, ABlockedRangeTriesItsHalvesOnce) {
    std::vector<std::string> rows = Open();
    Wall(rows, 10, 10, 15, 25);
    m_Landscape = Landscape(rows);
    const std::vector<C2DVector> before = {Cell(2, 20),  Cell(5, 28),  Cell(10, 30), Cell(15, 28), Cell(18, 20),
                                           Cell(22, 24), Cell(26, 16), Cell(30, 24), Cell(34, 20)};
    // Nine waypoints put the middle at index 4, (18, 20). The first half runs along row 20 through
    // the wall at column 10, while the second, from column 18 to 34, is clear. The quarter from
    // (2, 20) to (10, 30) would pass the wall above its last row, 25.
    std::vector<C2DVector> points = before;
    CPathStraightener straightener(points, 0, 0, SectorAt(2, 20), 1, m_Landscape.get());
    ASSERT_TRUE(straightener.StraightenIfValid());
    ASSERT_EQ(points.size(), before.size());
    // Index 4 belongs to both halves and stays fixed as an end of each.
    for (size_t i = 0; i <= 4; ++i) EXPECT_EQ(points[i], before[i]) << i;
    for (size_t i = 5; i < 8; ++i) {
        // The second half is 1600 units long in four equal steps, which puts waypoints 5, 6 and 7
        // at X 2200, 2600 and 3000.
        EXPECT_NEAR(points[i].X, 1800.0f + 400.0f * static_cast<float>(i - 4), 1e-2f) << i;
        EXPECT_NEAR(points[i].Y, 2000.0f, 1e-2f) << i;
    }
    EXPECT_EQ(points[8], before[8]);
}

}  // namespace
