/*
 * Follows a model's outline from its coloured vertices to the squares it covers on the map.
 * Extraction chains red and green vertices into a counter-clockwise ring, placing turns and moves
 * that ring onto the terrain, and the walk turns it into a closed chain of neighbouring squares.
 * For each square the walk asks a case table for a handler, and the footprint adds the terrain
 * types found there. A recording case table stands in for the real one, so the tests can check the
 * order of lookups and calls. The first tests need only plain geometry, the later ones a clump or
 * a small terrain.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "EDisplay/Services/Landscape/Landscape.h"
#include "EDisplay/Services/Landscape/ModelOutline.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Platform/Kit/Testing/SampleModels.h"

namespace {

namespace Kit = Platform::Kit;

constexpr Kit::RGBA kRed{255, 0, 0, 255};
constexpr Kit::RGBA kGreen{0, 255, 0, 255};
constexpr Kit::RGBA kGrey{128, 128, 128, 255};

// Shoelace sum over the closed ring: positive when it runs counter-clockwise, 0 for an empty list,
// where the loop and its modulo never run.
float SignedArea(const std::vector<ED::SOutlinePoint>& points) {
    float area = 0.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto& a = points[i];
        const auto& b = points[(i + 1) % points.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area * 0.5f;
}

// A red ring of four corners around a grey centre, listed in the given order.
ED::SOutlineGeometry RedSquare(bool clockwise) {
    ED::SOutlineGeometry g;
    g.Positions = {{50, 50, 10}};
    g.Colors = {kGrey};
    const std::vector<Kit::Vec3> ccw = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    for (int i = 0; i < 4; ++i) {
        // Both orders start at the same corner; clockwise then takes the corners 3, 2, 1.
        g.Positions.push_back(ccw[clockwise ? (4 - i) % 4 : i]);
        g.Colors.push_back(kRed);
    }
    // A fan around the centre, vertex 0. The modulo closes it: the triangles are (0, 1, 2), (0, 2,
    // 3), (0, 3, 4) and (0, 4, 1).
    for (uint16_t i = 1; i <= 4; ++i) g.Triangles.push_back({{0, i, static_cast<uint16_t>(i % 4 + 1)}, 0});
    return g;
}

TEST(ModelOutlineTest, AClosedRedRingHasNoRedCountAndIsCounterClockwise) {
    for (bool clockwise : {false, true}) {
        const ED::CModelOutline record = ED::ExtractModelOutline(RedSquare(clockwise), "House");
        ASSERT_EQ(record.Points.size(), 4u) << clockwise;
        // -1 marks a ring that closes in red alone. An open chain gives the number of its red
        // points instead.
        EXPECT_EQ(record.RedCount, -1);
        EXPECT_GT(SignedArea(record.Points), 0.0f) << clockwise;
        for (const auto& p : record.Points) {
            // The geometry has no normals, so the points get one that is straight up.
            EXPECT_EQ(p.nz, 1.0f);
            EXPECT_EQ(p.flag, 0);
        }
        // The bounds cover all vertices: the height of 10 comes from the grey centre, which is no
        // outline point.
        EXPECT_FLOAT_EQ(record.Bounds.sup.z, 10.0f);
        EXPECT_FLOAT_EQ(record.Bounds.inf.x, 0.0f);
        EXPECT_EQ(record.Name, "House");
    }
}

TEST(ModelOutlineTest, AnOpenRedChainIsCompletedByTheGreenRing) {
    // Red chain (0,0)-(100,0)-(100,150); green pair (0,140), (0,10).
    for (bool greenFarFirst : {false, true}) {
        ED::SOutlineGeometry g;
        g.Positions = {{0, 0, 0}, {100, 0, 0}, {100, 150, 0}, {50, 50, 5}};
        g.Colors = {kRed, kRed, kRed, kGrey};
        const Kit::Vec3 far{0, 140, 0}, near{0, 10, 0};
        g.Positions.push_back(greenFarFirst ? far : near);
        g.Positions.push_back(greenFarFirst ? near : far);
        g.Colors.push_back(kGreen);
        g.Colors.push_back(kGreen);
        // (3, 0, 4) has length 5, so a normalised copy reads (0.6, 0, 0.8).
        g.Normals.assign(g.Positions.size(), {3, 0, 4});
        // Each triangle brings in one edge between two vertices of the same key colour: 0-1 and
        // 1-2 are red, 4-5 is green. The grey vertex 3 only completes the triangles.
        g.Triangles = {{{0, 1, 3}, 0}, {{1, 2, 3}, 0}, {{4, 5, 3}, 0}};
        const ED::CModelOutline record = ED::ExtractModelOutline(g, "Wall");
        ASSERT_EQ(record.Points.size(), 5u);
        EXPECT_EQ(record.RedCount, 3);
        // The green ring starts at its end nearer (0,0), whichever way it was
        // found; the ring (100,150) (100,0) (0,0) (0,10) (0,140) runs
        // clockwise and is turned round once.
        const std::vector<std::pair<float, float>> expected = {{0, 140}, {0, 10}, {0, 0}, {100, 0}, {100, 150}};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_FLOAT_EQ(record.Points[i].x, expected[i].first) << i;
            EXPECT_FLOAT_EQ(record.Points[i].y, expected[i].second) << i;
        }
        // Flag 1 marks the green points, which keep the model's normal; the red ones have flag 0
        // and a normal straight up.
        EXPECT_EQ(record.Points[0].flag, 1);
        EXPECT_FLOAT_EQ(record.Points[0].nx, 0.6f);  // the model's normal, normalised
        EXPECT_FLOAT_EQ(record.Points[0].nz, 0.8f);
        EXPECT_EQ(record.Points[3].flag, 0);
        EXPECT_FLOAT_EQ(record.Points[3].nz, 1.0f);
    }
}

TEST(ModelOutlineTest, NoKeyColourGivesAnEmptyOutline) {
    ED::SOutlineGeometry g = RedSquare(false);
    for (auto& c : g.Colors) c = kGrey;
    EXPECT_TRUE(ED::ExtractModelOutline(g, "Rock").Points.empty());
    // A geometry without any colours must be handled like one without key colours, and not be
    // indexed by vertex.
    g.Colors.clear();
    EXPECT_TRUE(ED::ExtractModelOutline(g, "Rock").Points.empty());
}

class ModelOutlineKitTest : public Kit::Testing::KitDataTest {};

TEST_F(ModelOutlineKitTest, TheOutlineIsReadFromTheFirstAtomicsGeometry) {
    Kit::Clump* clump = Kit::Testing::MakeGridClump(64);
    ASSERT_NE(clump, nullptr);
    Kit::Geometry* g = clump->Atomics()[0]->GetGeometry();
    g->Lock(Kit::GEO_LOCK_ALL);
    // Paints the rim of the 4 x 4 block from (2, 2) to (5, 5) red, which is 12 of the 64 vertices.
    // The checks below accept an outline that passes by up to two of them.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            g->GetPreLightColors()[y * 8 + x] =
                (x >= 2 && x <= 5 && y >= 2 && y <= 5 && (x == 2 || y == 2 || x == 5 || y == 5)) ? kRed : kGrey;
    g->Unlock();
    const ED::CModelOutline record = ED::CreateModelOutline(clump, "Grid");
    // The clump goes before the record is examined, so the record must hold its own copies of the
    // data.
    Kit::Clump::Destroy(clump);
    EXPECT_EQ(record.RedCount, -1);
    EXPECT_GE(record.Points.size(), 10u);
    EXPECT_LE(record.Points.size(), 12u);
    EXPECT_GT(SignedArea(record.Points), 0.0f);
    EXPECT_FLOAT_EQ(record.Bounds.sup.x, 700.0f);
    EXPECT_TRUE(ED::CreateModelOutline(nullptr, "None").Points.empty());
}

// A 21 x 21 node map, heights 100, terrain type 2 everywhere but low-res
// node (1, 1), which is type 3.
class OutlineMapTest : public ::testing::Test {
protected:
    OutlineMapTest() : m_HiRes(21, 21), m_LowRes(6, 6) {
        for (int32_t y = -1; y <= 21; ++y)
            for (int32_t x = -1; x <= 21; ++x) m_HiRes.SetHeight(x, y, 100);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x) m_LowRes.SetTerrainType({x, y}, 2);
        m_LowRes.SetTerrainType({1, 1}, 3);
        m_Terrain.Landscape = &m_Landscape;
        m_Terrain.LowRes = &m_LowRes;
    }

    EGL::CTerrainHiRes m_HiRes;
    EGL::CTerrainLowRes m_LowRes;
    // Built without a grid and a colour table, and declared after the terrains it points to.
    ED::CLandscape m_Landscape{nullptr, &m_HiRes, &m_LowRes};
    ED::SOutlineTerrain m_Terrain;
};

TEST_F(OutlineMapTest, PlacingNudgesGridLinesAndDropsTheMapsMargin) {
    ED::CModelOutline record;
    // Placed at (300, 400) these become (300, 400), (100, 435), (1900, 400) and (50, 400).
    for (auto [x, y] : std::vector<std::pair<float, float>>{{0, 0}, {-200, 35}, {1600, 0}, {-250, 0}})
        record.Points.push_back({x, y, 5, 0, 0, 1, 0});
    std::vector<ED::SOutlinePoint> placed;
    ED::PlaceOutline(record, 300.0f, 400.0f, 0.0f, m_Terrain, placed);
    ASSERT_EQ(placed.size(), 2u);  // x 1900 and x 50 lie in the margin
    // A coordinate on a multiple of 100 is moved off the grid line, x by 0.05 and y by 0.01. The
    // 435 below is on no line and stays. z is the point's 5 on top of the ground's 100.
    EXPECT_FLOAT_EQ(placed[0].x, 300.05f);
    EXPECT_FLOAT_EQ(placed[0].y, 400.01f);
    EXPECT_FLOAT_EQ(placed[0].z, 105.0f);
    EXPECT_FLOAT_EQ(placed[1].x, 100.05f);
    EXPECT_FLOAT_EQ(placed[1].y, 435.0f);
    // A quarter turn.
    ED::PlaceOutline(record, 1000.0f, 1000.0f, static_cast<float>(M_PI / 2), m_Terrain, placed);
    ASSERT_GE(placed.size(), 2u);
    // A quarter turn maps (x, y) to (-y, x), so (-200, 35) becomes (-35, -200) before the move.
    // The output list is filled anew and not appended to.
    EXPECT_NEAR(placed[1].x, 1000.0f - 35.0f, 1e-3);
    EXPECT_NEAR(placed[1].y, 1000.0f - 200.0f + 0.01f, 1e-3);  // on a grid line: nudged
    EXPECT_NEAR(placed[0].nz, 1.0f, 1e-6);

    record.Bounds.inf = {-50, -20, 0};
    record.Bounds.sup = {50, 20, 30};
    // The turn swaps the half extents 50 and 20, so x reaches from 980 to 1020 and y from 950 to
    // 1050. The box's lower z of 0 lands on the ground at 100.
    const Kit::BBox box = ED::GetPlacedBounds(record, 1000.0f, 1000.0f, static_cast<float>(M_PI / 2), m_Terrain);
    EXPECT_NEAR(box.inf.x, 980.0f, 1e-3);
    EXPECT_NEAR(box.sup.y, 1050.0f, 1e-3);
    EXPECT_FLOAT_EQ(box.inf.z, 100.0f);
}

// Records every square it is handed; the outside handler of the third call
// switches to the inside mode.
class CRecordingCases : public ED::IOutlineCaseTable {
public:
    CRecordingCases() {
        // The answer true keeps the walk in outside mode and false switches it to inside. m_Calls
        // is not cleared between runs, so an object used for several runs switches only in the
        // first that reaches three calls. Both handlers capture this, so a copied object would
        // still write to the original.
        m_Case.Outside = [this](ED::SOutlineHandlerArgs& a) {
            m_Calls.push_back({'o', a.Square});
            a.Squares->push_back(a.Square);
            a.Points->push_back({a.Square.x * 100.0f + 50.0f, a.Square.y * 100.0f + 50.0f, 0, 0, 0, 1, 0});
            return m_Calls.size() != 3;
        };
        m_Case.Inside = [this](ED::SOutlineHandlerArgs& a) {
            m_Calls.push_back({'i', a.Square});
            return false;
        };
        // The side pair that the walk carries to the next square after this case.
        m_Case.Next = {1, 2};
    }
    const ED::SOutlineCase* Find(const ED::SSidePair& pair, uint8_t previous, uint8_t next) const override {
        m_Lookups.emplace_back(pair, previous, next);
        // The lookup is recorded before this test, so the size is at least 1 and the default
        // Missing of 0 never matches.
        return m_Lookups.size() == Missing ? nullptr : &m_Case;
    }

    size_t Missing = 0;  // the lookup (counted from 1) that finds no entry
    ED::SOutlineCase m_Case;
    mutable std::vector<std::tuple<ED::SSidePair, uint8_t, uint8_t>> m_Lookups;
    std::vector<std::pair<char, ED::SOutlineSquare>> m_Calls;
};

std::vector<ED::SOutlinePoint> Ring(const std::vector<std::pair<float, float>>& xy) {
    std::vector<ED::SOutlinePoint> points;
    for (auto [x, y] : xy) points.push_back({x, y, 0, 0, 0, 1, 0});
    return points;
}

TEST(OutlineWalkTest, TheChainOriginCodesAndStartPairOfASquareOutline) {
    const auto placed = Ring({{650, 650}, {850, 650}, {850, 850}, {650, 850}});
    ED::COutlineWalk walk(placed, -1, 0.0f);
    // The origin lies two whole squares below the square of the smallest coordinates: 650 is in
    // square 6, and 6 - 2 = 4 gives 400. In the chain the outline therefore starts at square 2.
    EXPECT_FLOAT_EQ(walk.GetOriginX(), 400.0f);
    EXPECT_FLOAT_EQ(walk.GetOriginY(), 400.0f);
    const std::vector<ED::SOutlineSquare> chain = {{2, 2}, {3, 2}, {4, 2}, {4, 3}, {4, 4}, {3, 4}, {2, 4}, {2, 3}};
    EXPECT_EQ(walk.GetChain(), chain);
    // Grid point (2, 3) is (600, 700) on the map, left of the ring that starts at x = 650; (3, 3)
    // is (700, 700).
    EXPECT_FALSE(walk.IsGridPointInside(2, 3));
    EXPECT_TRUE(walk.IsGridPointInside(3, 3));

    CRecordingCases cases;
    std::vector<ED::SOutlinePoint> points;
    std::vector<ED::SOutlineSquare> squares;
    walk.Run(cases, points, squares, false);
    // Last square to first is -y: code 8, so k = 3 and the pair (3, 2);
    // G1 (2, 3) is outside, G2 (3, 3) inside: no exchange.
    EXPECT_EQ(walk.GetStartSidePair(), (ED::SSidePair{3, 2}));
    ASSERT_EQ(cases.m_Lookups.size(), 8u);
    // The two codes give the directions from the current square to its previous and its next one.
    // From (2, 2) the previous square (2, 3) is +y, code 2, and the next is +x, code 1.
    EXPECT_EQ(cases.m_Lookups[0], std::make_tuple(ED::SSidePair{3, 2}, uint8_t{2}, uint8_t{1}));
    // The pair is now the Next of the first case. From (3, 2) the previous square is -x, code 4.
    EXPECT_EQ(cases.m_Lookups[1], std::make_tuple(ED::SSidePair{1, 2}, uint8_t{4}, uint8_t{1}));
    // The corner (4, 4) was reached from (4, 3), so the previous code is 8, and the chain goes on
    // to (3, 4), code 4.
    EXPECT_EQ(cases.m_Lookups[4], std::make_tuple(ED::SSidePair{1, 2}, uint8_t{8}, uint8_t{4}));
    // Outside, outside, outside (answers false: inside), then inside only.
    ASSERT_EQ(cases.m_Calls.size(), 8u);
    EXPECT_EQ(cases.m_Calls[2].first, 'o');
    EXPECT_EQ(cases.m_Calls[3].first, 'i');
    EXPECT_EQ(cases.m_Calls[7].first, 'i');
    // Results go back to map coordinates.
    ASSERT_EQ(squares.size(), 3u);
    // Only the three outside calls added anything. The local square (2, 2) plus the origin's 4
    // squares is (6, 6), and the local 250 plus 400 is 650.
    EXPECT_EQ(squares[0], (ED::SOutlineSquare{6, 6}));
    EXPECT_FLOAT_EQ(points[0].x, 650.0f);
}

TEST(OutlineWalkTest, AStepWithoutTransitionAddsNothingAndKeepsTheState) {
    ED::COutlineWalk walk(Ring({{650, 650}, {850, 650}, {850, 850}, {650, 850}}), -1, 0.0f);
    CRecordingCases cases;
    cases.Missing = 1;
    std::vector<ED::SOutlinePoint> points;
    std::vector<ED::SOutlineSquare> squares;
    walk.Run(cases, points, squares, false);
    ASSERT_EQ(cases.m_Lookups.size(), 8u);
    // The first square found nothing: no call for it, and the second square
    // is looked up in the start state still.
    EXPECT_EQ(std::get<0>(cases.m_Lookups[1]), (ED::SSidePair{3, 2}));
    // Eight squares less the one without a case; the first call is for the chain's second square.
    ASSERT_EQ(cases.m_Calls.size(), 7u);
    EXPECT_EQ(cases.m_Calls[0].second, walk.GetChain()[1]);
}

TEST(OutlineWalkTest, ScanlineCrossingsCountAVertexOnTheLineTwiceAndSkipFlatEdges) {
    struct SCase {
        std::vector<std::pair<float, float>> Polygon;
        float LineY;
        std::vector<float> Crossings;
    };
    const std::vector<SCase> cases = {
        // A diamond's side vertices lie on the line: each counts for both its edges.
        {{{0, -100}, {100, 0}, {0, 100}, {-100, 0}}, 0.0f, {-100, -100, 100, 100}},
        // The square's bottom edge lies on the line: only the two sides cross, at their ends.
        {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 0.0f, {0, 100}},
        // The closing edge counts too; the list comes sorted.
        {{{100, 0}, {300, 0}, {200, 100}, {0, 100}}, 50.0f, {50, 250}},
        {{{0, 0}, {100, 0}, {100, 100}}, 150.0f, {}},
    };
    for (const SCase& c : cases) {
        std::vector<float> crossings;
        ED::CollectScanlineCrossings(Ring(c.Polygon), c.LineY, crossings);
        EXPECT_EQ(crossings, c.Crossings) << c.LineY;
    }
}

TEST(OutlineWalkTest, CornerCrossingsAreNudgedAndShortRestsStepXThenY) {
    // A diagonal through the grid corner (500, 500) (local (100, 100)): the
    // crossing is moved off the corner, and the chain never jumps diagonally.
    const auto placed = Ring({{450.05f, 450.01f}, {550.05f, 550.01f}, {450.05f, 650.01f}});
    ED::COutlineWalk walk(placed, -1, 0.0f);
    const auto& chain = walk.GetChain();
    ASSERT_GE(chain.size(), 3u);
    // Code 0 means a diagonal jump or a repeated square. The modulo also checks the step from the
    // last square back to the first.
    for (size_t i = 0; i < chain.size(); ++i)
        EXPECT_NE(ED::OutlineDirectionCode(chain[i], chain[(i + 1) % chain.size()]), 0) << i;
    // A single square gets its +x neighbour.
    ED::COutlineWalk tiny(Ring({{450.05f, 450.01f}, {460.05f, 450.01f}, {455, 460}}), -1, 0.0f);
    // A lone square would be its own previous and next, which has code 0. With a neighbour the two
    // steps have the codes 1 and 4.
    EXPECT_EQ(tiny.GetChain(), (std::vector<ED::SOutlineSquare>{{2, 2}, {3, 2}}));
}

TEST(OutlineWalkTest, DirectionCodes) {
    const ED::SOutlineSquare c{5, 5};
    // One bit for each direction: +x, +y, -x and -y are 1, 2, 4 and 8.
    EXPECT_EQ(ED::OutlineDirectionCode(c, {6, 5}), 1);
    EXPECT_EQ(ED::OutlineDirectionCode(c, {5, 6}), 2);
    EXPECT_EQ(ED::OutlineDirectionCode(c, {4, 5}), 4);
    EXPECT_EQ(ED::OutlineDirectionCode(c, {5, 4}), 8);
    EXPECT_EQ(ED::OutlineDirectionCode(c, {6, 6}), 0);
    EXPECT_EQ(ED::OutlineDirectionCode(c, c), 0);
}

TEST(OutlineWalkTest, HeightsComeFromTheNearestCornerOrEdge) {
    auto placed = Ring({{600, 600}, {1000, 600}, {1000, 1000}, {600, 1000}});
    placed[0].z = 10;
    placed[1].z = 50;
    placed[2].z = 90;
    placed[3].z = 30;
    ED::COutlineWalk closed(placed, -1, 0.0f);
    // Near a corner its height is taken as it is; interpolating along the edge would give 10.5
    // here.
    EXPECT_FLOAT_EQ(closed.HeightAt(605, 600), 10.0f);  // within 100 of a corner
    // The point is too far from both ends and projects onto the middle of the first edge: (10 +
    // 50) / 2 = 30.
    EXPECT_FLOAT_EQ(closed.HeightAt(800, 590), 30.0f);  // along the edge, interpolated
    ED::COutlineWalk open(placed, 2, 0.0f);
    EXPECT_FLOAT_EQ(open.HeightAt(800, 590), 10.0f);  // the lower end
    ED::COutlineWalk empty({}, -1, 0.0f);
    EXPECT_FLOAT_EQ(empty.HeightAt(1, 1), 0.0f);
}

TEST_F(OutlineMapTest, FootprintTypesAboveAndBelow) {
    ED::CModelOutline record;
    // Placed at (600, 600) the ring spans 450 to 750 on both axes, inside the area of low-res node
    // (1, 1), which has type 3.
    record.Points = Ring({{-150, -150}, {150, -150}, {150, 150}, {-150, 150}});
    for (auto& p : record.Points) {
        p.z = -50.0f;
        p.flag = 1;
    }
    CRecordingCases cases;
    ED::SFootprint footprint;
    ED::ComputeFootprint(record, 600.0f, 600.0f, 0.0f, m_Terrain, cases, footprint, true);
    // Every node (100 high) is above the threshold: one type for both.
    EXPECT_LT(record.HeightThreshold, 0.0f);
    ASSERT_FALSE(footprint.Squares.empty());
    EXPECT_EQ(footprint.TypeAbove, 3u);
    EXPECT_EQ(footprint.TypeBelow, 3u);
    // The point's -50 is added to the ground's 100.
    EXPECT_FLOAT_EQ(footprint.Points[0].z, 50.0f);

    const std::vector<uint32_t> remap = {0, 1, 2, 7};
    // The terrain keeps only the address, so the table must live until the last footprint below is
    // computed.
    m_Terrain.Remap = &remap;
    ED::ComputeFootprint(record, 600.0f, 600.0f, 0.0f, m_Terrain, cases, footprint, false);
    // The type found is the index into the table: 3 becomes 7.
    EXPECT_EQ(footprint.TypeAbove, 7u);

    ED::CModelOutline empty;
    ED::ComputeFootprint(empty, 450.0f, 450.0f, 0.0f, m_Terrain, cases, footprint, false);
    EXPECT_TRUE(footprint.Squares.empty());
    EXPECT_EQ(footprint.TypeAbove, 3u);  // the centre's type, not remapped
    EXPECT_EQ(footprint.TypeBelow, 3u);
}

}  // namespace
