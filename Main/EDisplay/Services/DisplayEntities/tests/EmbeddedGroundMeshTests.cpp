// The ground mesh of embedded entities as data: the tessellator checked
// against a brute-force reference (a point is covered by exactly one
// triangle where the odd winding rule puts it inside, by none elsewhere),
// the primitive conversions, the band between the terrain and seam rings in
// both forms, the cliff repair, the transition atlas and the tile quads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "EDisplay/Services/DisplayEntities/EmbeddedGroundMesh.h"
#include "EDisplay/Services/DisplayEntities/PolygonTessellator.h"
#include "EDisplay/Services/DisplayEntities/tests/OddRuleCover.h"

namespace {

using EmbeddedTest::ExpectOddRuleCover;
using EmbeddedTest::Ring;
using EmbeddedTest::TriangleCross;

std::vector<ED::TessTriangle> Tessellate(const std::vector<Ring>& rings) {
    ED::CPolygonTessellator tess;
    ED::CTessTriangleCollector out;
    tess.BeginPolygon();
    uint16_t index = 0;
    for (const Ring& ring : rings) {
        tess.BeginContour();
        for (const auto& [x, y] : ring) tess.AddVertex(x, y, index++);
        tess.EndContour();
    }
    tess.EndPolygon(out);
    return out.Triangles();
}

Ring Reversed(Ring ring) {
    std::reverse(ring.begin(), ring.end());
    return ring;
}

Ring Circle(double cx, double cy, double r, int n, double phase = 0.3) {
    Ring ring;
    for (int i = 0; i < n; ++i) {
        const double a = phase + 2.0 * M_PI * i / n;
        ring.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return ring;
}

TEST(PolygonTessellator, CoversTheOddRuleInsideOfSimpleAndNestedPolygons) {
    const Ring square = {{0, 0}, {400, 0}, {400, 400}, {0, 400}};
    // A square ring of grid corners 100 apart (straight runs of collinear
    // vertices) around an octagon.
    Ring grid;
    for (int i = 0; i < 4; ++i) grid.emplace_back(100 * i, 0);
    for (int i = 0; i < 4; ++i) grid.emplace_back(400, 100 * i);
    for (int i = 0; i < 4; ++i) grid.emplace_back(400 - 100 * i, 400);
    for (int i = 0; i < 4; ++i) grid.emplace_back(0, 400 - 100 * i);
    const Ring comb = {{0, 0}, {500, 0}, {500, 300}, {400, 300}, {400, 50}, {300, 50}, {300, 300}, {200, 300},
                       {200, 50}, {100, 50}, {100, 300}, {0, 300}};
    const Ring lShape = {{0, 0}, {100, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {100, 300}, {0, 300}};
    struct SCase {
        const char* Name;
        std::vector<Ring> Rings;
        bool AllVerticesUsed;
    };
    const std::vector<SCase> cases = {
        {"convex", {Circle(0, 0, 100, 5)}, true},
        {"convex clockwise", {Reversed(Circle(0, 0, 100, 7))}, true},
        {"collinear runs", {grid}, true},
        {"L with collinear vertices", {lShape}, true},
        {"comb", {comb}, true},
        {"comb clockwise", {Reversed(comb)}, true},
        {"ring with a hole, both counter-clockwise", {grid, Circle(200, 200, 120, 8)}, true},
        {"ring with a hole, both clockwise", {Reversed(square), Reversed(Circle(200, 200, 150, 6))}, true},
        {"hole listed first", {Circle(200, 200, 90, 9), square}, true},
        {"two apart", {Circle(0, 0, 50, 6), Circle(300, 0, 50, 5)}, true},
        {"island in a hole", {square, Circle(200, 200, 150, 12), Circle(200, 200, 50, 6)}, true},
        {"two holes", {square, Circle(110, 200, 60, 6), Circle(290, 200, 60, 7)}, true},
    };
    for (const SCase& c : cases) {
        const std::set<uint16_t> used = ExpectOddRuleCover(c.Rings, Tessellate(c.Rings), c.Name);
        size_t count = 0;
        for (const Ring& ring : c.Rings) count += ring.size();
        // Every vertex takes part, so neighbouring meshes share them.
        if (c.AllVerticesUsed) EXPECT_EQ(used.size(), count) << c.Name;
    }
}

TEST(PolygonTessellator, NothingComesForNoArea) {
    // Collinear, repeated or too few vertices: no triangle.
    EXPECT_TRUE(Tessellate({{{0, 0}, {100, 0}, {200, 0}, {50, 0}}}).empty());
    EXPECT_TRUE(Tessellate({{{0, 0}, {0, 0}, {100, 0}}}).empty());
    EXPECT_TRUE(Tessellate({{{0, 0}, {100, 0}}}).empty());
    EXPECT_TRUE(Tessellate({}).empty());
}

TEST(PolygonTessellator, StripsFansAndListsBecomeTrianglesOfOneWinding) {
    ED::CTessTriangleCollector out;
    out.Begin(ED::kTessTriangleStrip);
    for (uint16_t i = 0; i < 6; ++i) out.Vertex(i);
    out.End();
    EXPECT_EQ(out.Triangles(), (std::vector<ED::TessTriangle>{{1, 2, 0}, {1, 3, 2}, {3, 4, 2}, {3, 5, 4}}));
    // A strip over a zig-zag of points: every triangle turns the same way.
    const std::vector<std::pair<double, double>> zig = {{0, 0}, {0, 100}, {100, 0}, {100, 100}, {200, 0}, {200, 100}};
    for (const ED::TessTriangle& t : out.Triangles()) EXPECT_LT(TriangleCross(zig[t[0]], zig[t[1]], zig[t[2]]), 0.0);
    out.Clear();
    out.Begin(ED::kTessTriangleFan);
    for (uint16_t i : {7, 8, 9, 10, 11}) out.Vertex(i);
    out.End();
    EXPECT_EQ(out.Triangles(), (std::vector<ED::TessTriangle>{{7, 8, 9}, {7, 9, 10}, {7, 10, 11}}));
    out.Clear();
    out.Begin(ED::kTessTriangles);
    for (uint16_t i = 0; i < 8; ++i) out.Vertex(i);  // two whole triangles and two left over
    out.End();
    EXPECT_EQ(out.Triangles(), (std::vector<ED::TessTriangle>{{0, 1, 2}, {3, 4, 5}}));
}

std::vector<ED::SOutlinePoint> GroundRing(const Ring& ring, float z = 0.0f) {
    std::vector<ED::SOutlinePoint> points;
    for (const auto& [x, y] : ring) {
        points.push_back({static_cast<float>(x), static_cast<float>(y), z, 0, 0, 1, 0});
    }
    return points;
}

Ring RingOf(const std::vector<ED::SOutlinePoint>& points) {
    Ring ring;
    for (const auto& p : points) ring.emplace_back(p.x, p.y);
    return ring;
}

// Tile corners around the square (100, 100) - (700, 700), counter-clockwise
// from (100, 100): straight runs along every side.
std::vector<ED::SOutlinePoint> SquareTerrainRing() {
    Ring ring;
    for (int i = 0; i < 6; ++i) ring.emplace_back(100 + 100 * i, 100);
    for (int i = 0; i < 6; ++i) ring.emplace_back(700, 100 + 100 * i);
    for (int i = 0; i < 6; ++i) ring.emplace_back(700 - 100 * i, 700);
    for (int i = 0; i < 6; ++i) ring.emplace_back(100, 700 - 100 * i);
    return GroundRing(ring);
}

TEST(SeamBand, PiecesOrOnePolygonCoverTheBandBetweenTheRings) {
    const std::vector<ED::SOutlinePoint> seam = GroundRing(Circle(400, 400, 180, 12, 0.1));
    // With straight runs: pieces of up to four terrain vertices.
    bool single = true;
    const std::vector<ED::SOutlinePoint> square = SquareTerrainRing();
    std::vector<ED::TessTriangle> band = ED::TessellateBandTriangles(square, seam, single);
    EXPECT_FALSE(single);
    std::set<uint16_t> used = ExpectOddRuleCover({RingOf(square), RingOf(seam)}, band, "band pieces");
    EXPECT_EQ(used.size(), square.size() + seam.size());
    // Without three collinear axis-aligned vertices in a row: one polygon of
    // both rings under the odd rule.
    const std::vector<ED::SOutlinePoint> octagon = GroundRing(Circle(400, 400, 330, 8, 0.2));
    band = ED::TessellateBandTriangles(octagon, seam, single);
    EXPECT_TRUE(single);
    used = ExpectOddRuleCover({RingOf(octagon), RingOf(seam)}, band, "one polygon");
    EXPECT_EQ(used.size(), octagon.size() + seam.size());
    // A ring of fewer than three vertices gives nothing.
    EXPECT_TRUE(ED::TessellateBandTriangles({octagon[0], octagon[1]}, seam, single).empty());
    EXPECT_TRUE(ED::TessellateBandTriangles(octagon, {seam[0], seam[1]}, single).empty());
}

TEST(SeamBand, AChainStopsAtARightTurnEvenWithinReach) {
    // East along y = 0, north at x = 200, then east again: a right turn at
    // (200, 100).
    const std::vector<ED::SOutlinePoint> ring = GroundRing(
        {{0, 0}, {100, 0}, {200, 0}, {200, 100}, {300, 100}, {300, 200}, {300, 300}, {0, 300}});
    // From (200, 0): (300, 100) lies within a tile's diagonal, but the chain
    // turns right before it.
    EXPECT_EQ(ED::GetBandChain(ring, 2, 1), (std::vector<size_t>{2, 3}));
    // From (100, 0): up to the turn.
    EXPECT_EQ(ED::GetBandChain(ring, 1, 1), (std::vector<size_t>{1, 2, 3}));
    // Mirrored into a left turn the chain goes on.
    std::vector<ED::SOutlinePoint> left = GroundRing({{0, 0}, {100, 0}, {200, 0}, {200, 100}, {100, 100}, {0, 100}});
    EXPECT_EQ(ED::GetBandChain(left, 2, 1), (std::vector<size_t>{2, 3, 4}));
    // At most four vertices, and the chain ends on the start vertex.
    std::vector<ED::SOutlinePoint> line = GroundRing({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {40, 50}});
    EXPECT_EQ(ED::GetBandChain(line, 1, 1), (std::vector<size_t>{1, 2, 3, 4}));
    EXPECT_EQ(ED::GetBandChain(line, 5, 1), (std::vector<size_t>{5, 0, 1}));
}

TEST(SeamBand, CliffRepairThresholds) {
    const auto seam = [](const std::vector<float>& heights) {
        std::vector<ED::SOutlinePoint> points;
        for (size_t i = 0; i < heights.size(); ++i) points.push_back({100.0f * i, 0, heights[i], 0, 0, 1, 0});
        return points;
    };
    struct SCase {
        const char* Name;
        std::vector<float> Heights;
        int32_t SeamIndex;
        bool Single;
        bool Run;
        float Threshold;
    };
    const std::vector<SCase> cases = {
        {"no seam index", {0, 0, 400, 400}, -1, false, false, 0},
        {"a cliff across the seam, flat otherwise", {0, 0, 0, 200, 200, 200}, 3, false, true, 100},
        // Steps of 10 away from the joint: R = 10, T = 5 + 100.
        {"ordinary steps", {0, 10, 20, 30, 300, 310, 320, 330, 340}, 4, false, true, 105},
        // A first step of 300 is its own mean: it counts.
        {"a large first step", {0, 300, 300, 300, 0, 200}, 3, false, true, 450},
        {"no step above 100", {0, 50, 100, 90, 60, 30}, 3, false, false, 125},
        {"one polygon", {0, 0, 200, 200}, 2, true, true, 140},
        {"one polygon, low", {0, 0, 120, 120}, 2, true, false, 84},
        // Seam index 0: the step from the ring's last vertex.
        {"seam at the first vertex", {500, 500, 500, 0}, 0, true, true, 350},
    };
    for (const SCase& c : cases) {
        const ED::SCliffRepair repair = ED::GetCliffRepair(seam(c.Heights), c.SeamIndex, c.Single);
        EXPECT_EQ(repair.Run, c.Run) << c.Name;
        if (c.Threshold > 0) EXPECT_FLOAT_EQ(repair.Threshold, c.Threshold) << c.Name;
    }
}

TEST(SeamBand, ATriangleAcrossACliffKeepsItsLowestCornerAndGetsLoweredCopies) {
    std::vector<ED::SOutlinePoint> vertices = {
        {0, 0, 10, 0.6f, 0, 0.8f, 0}, {100, 0, 300, 0.6f, 0, 0.8f, 1}, {0, 100, 80, 0, 0, 1, 0}, {100, 100, 260, 0, 0, 1, 1}};
    std::vector<ED::TessTriangle> triangles = {{0, 1, 2}, {2, 1, 3}, {0, 2, 2}};
    ED::RepairCliffTriangles(vertices, triangles, 100.0f);
    ASSERT_EQ(vertices.size(), 7u);
    // (0, 1, 2): 300 - 10 > 100 lowers corner 1; 80 - 10 stays.
    EXPECT_EQ(triangles[0], (ED::TessTriangle{0, 4, 2}));
    EXPECT_FLOAT_EQ(vertices[4].x, 100.0f);
    EXPECT_FLOAT_EQ(vertices[4].z, 10.0f);
    EXPECT_EQ(vertices[4].flag, 1);
    EXPECT_FLOAT_EQ(vertices[4].nx, 0.0f);
    EXPECT_FLOAT_EQ(vertices[4].nz, 1.0f);
    // (2, 1, 3): lowest 80; both high corners get copies of their own.
    EXPECT_EQ(triangles[1], (ED::TessTriangle{2, 5, 6}));
    EXPECT_FLOAT_EQ(vertices[5].z, 80.0f);
    EXPECT_FLOAT_EQ(vertices[6].y, 100.0f);
    // A flat triangle stays.
    EXPECT_EQ(triangles[2], (ED::TessTriangle{0, 2, 2}));
}

TEST(SeamBand, TransitionAtlasCells) {
    struct SCase {
        uint32_t Pattern;
        ED::SAtlasCell Cell;
    };
    for (const SCase& c : {SCase{0, {0.005f, 0.245f, 0.005f, 0.245f}}, SCase{15, {0.755f, 0.995f, 0.755f, 0.995f}},
                           SCase{6, {0.505f, 0.745f, 0.255f, 0.495f}}, SCase{9, {0.255f, 0.495f, 0.505f, 0.745f}}}) {
        const ED::SAtlasCell cell = ED::GetTransitionCell(c.Pattern);
        EXPECT_FLOAT_EQ(cell.U0, c.Cell.U0) << c.Pattern;
        EXPECT_FLOAT_EQ(cell.U1, c.Cell.U1) << c.Pattern;
        EXPECT_FLOAT_EQ(cell.V0, c.Cell.V0) << c.Pattern;
        EXPECT_FLOAT_EQ(cell.V1, c.Cell.V1) << c.Pattern;
    }
}

// Heights rising to the east (1 a unit), a normal per grid point, tile
// (5, 5) flagged out, corner flags 1 on the row y = 6.
class CRampGround final : public ED::IEmbeddedGroundQueries {
public:
    float GetTerrainHeight(float x, float) const override { return x; }
    Platform::Kit::Vec3 GetNormal(int32_t x, int32_t y) const override {
        return {static_cast<float>(x), static_cast<float>(y), 1.0f};
    }
    bool HasTileFlag0(int32_t x, int32_t y) const override { return x == 5 && y == 5; }
    bool HasTileFlag1(int32_t, int32_t y) const override { return y == 6; }
};

TEST(SeamBand, TheMeshHasTheBandThenAQuadPerTile) {
    ED::SEmbeddedFootprint footprint;
    footprint.Terrain = SquareTerrainRing();
    footprint.Terrain[3].flag = 1;
    footprint.Seam = GroundRing(Circle(400, 400, 180, 12, 0.1));
    footprint.SeamIndex = -1;
    footprint.Tiles = {{3, 5}, {5, 5}};
    footprint.HeightThreshold = 350.0f;
    CRampGround ground;
    ED::SGroundMesh mesh;
    ASSERT_TRUE(ED::BuildEmbeddedGroundMesh(footprint, ground, mesh));
    const size_t band = footprint.Terrain.size() + footprint.Seam.size();
    // One quad: tile (5, 5) is flagged out.
    ASSERT_EQ(mesh.Vertices.size(), band + 4);
    ASSERT_EQ(mesh.Prelit.size(), mesh.Vertices.size());
    ASSERT_EQ(mesh.TexCoords.size(), mesh.Vertices.size());
    // Band vertices: green where flagged, texture coordinates (1, 0).
    EXPECT_EQ(mesh.Prelit[3].green, 255);
    EXPECT_EQ(mesh.Prelit[3].alpha, 0);
    EXPECT_EQ(mesh.Prelit[2].green, 0);
    EXPECT_FLOAT_EQ(mesh.TexCoords[band - 1].x, 1.0f);
    EXPECT_FLOAT_EQ(mesh.TexCoords[band - 1].y, 0.0f);
    // The quad of tile (3, 5): corners (3, 5), (4, 5), (4, 6), (3, 6) at the
    // terrain's heights, magenta below the threshold (x 300) and white at or
    // above it (x 400); corners on y = 6 are flagged: pattern 2 + 1 = 3.
    const size_t q = band;
    EXPECT_FLOAT_EQ(mesh.Vertices[q].x, 300.0f);
    EXPECT_FLOAT_EQ(mesh.Vertices[q + 2].y, 600.0f);
    EXPECT_FLOAT_EQ(mesh.Vertices[q + 1].z, 400.0f);
    EXPECT_FLOAT_EQ(mesh.Vertices[q + 1].nx, 4.0f);
    EXPECT_EQ(mesh.Prelit[q].green, 0);    // magenta
    EXPECT_EQ(mesh.Prelit[q].red, 255);
    EXPECT_EQ(mesh.Prelit[q + 1].green, 255);  // white
    const ED::SAtlasCell cell = ED::GetTransitionCell(3);
    EXPECT_FLOAT_EQ(mesh.TexCoords[q].x, cell.U0);
    EXPECT_FLOAT_EQ(mesh.TexCoords[q].y, cell.V1);
    EXPECT_FLOAT_EQ(mesh.TexCoords[q + 2].x, cell.U1);
    EXPECT_FLOAT_EQ(mesh.TexCoords[q + 2].y, cell.V0);
    const auto first = static_cast<uint16_t>(q);
    ASSERT_GE(mesh.Triangles.size(), 2u);
    EXPECT_EQ(mesh.Triangles[mesh.Triangles.size() - 2],
              (ED::TessTriangle{first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 3)}));
    EXPECT_EQ(mesh.Triangles.back(), (ED::TessTriangle{static_cast<uint16_t>(first + 3),
                                                        static_cast<uint16_t>(first + 1),
                                                        static_cast<uint16_t>(first + 2)}));
}

TEST(SeamBand, AMeshBeyondSixteenBitIndicesIsNotBuilt) {
    // A thin terrain ring of 65,000 vertices 10 apart (straight runs: band
    // pieces) around a small seam of 8.
    ED::SEmbeddedFootprint footprint;
    Ring thin;
    for (int i = 0; i < 32500; ++i) thin.emplace_back(10.0 * i, 0.0);
    for (int i = 32499; i >= 0; --i) thin.emplace_back(10.0 * i, 100.0);
    footprint.Terrain = GroundRing(thin);
    footprint.Seam = GroundRing(Circle(1000, 50, 20, 8));
    CRampGround ground;
    ED::SGroundMesh mesh;
    const auto tiles = [](int count) {
        std::vector<ED::SOutlineSquare> out;
        for (int i = 0; i < count; ++i) out.push_back({i, 0});
        return out;
    };
    // 65,008 band vertices and 131 quads: 65,532 fit.
    footprint.Tiles = tiles(131);
    ASSERT_TRUE(ED::BuildEmbeddedGroundMesh(footprint, ground, mesh));
    EXPECT_EQ(mesh.Vertices.size(), 65532u);
    EXPECT_EQ(mesh.Triangles.back()[2], 65530);
    // One quad more needs 65,536: no mesh at all.
    footprint.Tiles = tiles(132);
    EXPECT_FALSE(ED::BuildEmbeddedGroundMesh(footprint, ground, mesh));
    EXPECT_TRUE(mesh.Vertices.empty());
    EXPECT_TRUE(mesh.Triangles.empty());
}

}  // namespace
