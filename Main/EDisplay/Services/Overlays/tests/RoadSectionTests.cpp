// The road sections over the terrain grid: the strip covers its footprint
// exactly (no cracks, no overlaps, also when cut into region cells), the
// vertices stay in their cell, and the texture coordinates lay the body and
// the caps out on the road texture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "EDisplay/Services/Overlays/RoadSection.h"

namespace {

struct SRoadMesh {
    std::vector<ED::SRoadVertex> Vertices;
    std::vector<uint32_t> Indices;
};

float RoadSlope(float x, float y) { return 0.1f * x + 0.2f * y; }

SRoadMesh BuildRoad(const ED::CRoadSegment& segment, int32_t column = -1, int32_t row = -1) {
    SRoadMesh mesh;
    ED::AppendRoadSections(segment, mesh.Vertices, mesh.Indices, column, row, RoadSlope);
    return mesh;
}

double MeshArea(const SRoadMesh& mesh) {
    double area = 0.0;
    for (size_t k = 0; k + 2 < mesh.Indices.size(); k += 3) {
        const ED::SRoadVertex& a = mesh.Vertices[mesh.Indices[k]];
        const ED::SRoadVertex& b = mesh.Vertices[mesh.Indices[k + 1]];
        const ED::SRoadVertex& c = mesh.Vertices[mesh.Indices[k + 2]];
        area += 0.5 * std::abs(double(b.X - a.X) * double(c.Y - a.Y) - double(b.Y - a.Y) * double(c.X - a.X));
    }
    return area;
}

ED::CRoadSegment Segment(float x0, float y0, float x1, float y1) {
    ED::CRoadSegment segment;
    segment.Set(x0, y0, x1, y1);
    return segment;
}

// How many of the meshes' triangles hold each sample point of the strip:
// every point with both caps, off the grid's lines and the sections'
// borders, and more than a square from the strip's sides (where the grid
// triangles that only touch a section's corner leave slivers out).
// Exactly one everywhere: no crack, no overlap.
std::vector<int> Coverage(const ED::CRoadSegment& s, const std::vector<SRoadMesh>& meshes) {
    const double length = s.GetLength() > 0.01 ? s.GetLength() : 0.0;
    const double H = ED::kRoadHalfWidth;
    std::vector<int> counts;
    for (double along = -H + 13.7; along < length + H; along += 41.3) {
        if (std::abs(along) < 1.0 || std::abs(along - length) < 1.0) continue;
        for (double across = -(H - 110.0) + 7.7; across < H - 110.0; across += 31.9) {
            const double x = s.StartX + along * s.DirectionX + across * s.SideX;
            const double y = s.StartY + along * s.DirectionY + across * s.SideY;
            const auto nearLine = [](double value) { return std::abs(value / 100.0 - std::round(value / 100.0)) < 0.01; };
            if (nearLine(x) || nearLine(y) || nearLine(x + y)) continue;
            int count = 0;
            for (const SRoadMesh& mesh : meshes) {
                for (size_t k = 0; k + 2 < mesh.Indices.size(); k += 3) {
                    const ED::SRoadVertex& a = mesh.Vertices[mesh.Indices[k]];
                    const ED::SRoadVertex& b = mesh.Vertices[mesh.Indices[k + 1]];
                    const ED::SRoadVertex& c = mesh.Vertices[mesh.Indices[k + 2]];
                    const auto side = [&](const ED::SRoadVertex& p, const ED::SRoadVertex& q) {
                        return (double(q.X) - p.X) * (y - p.Y) - (double(q.Y) - p.Y) * (x - p.X);
                    };
                    const double d0 = side(a, b), d1 = side(b, c), d2 = side(c, a);
                    if ((d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0)) ++count;
                }
            }
            counts.push_back(count);
        }
    }
    return counts;
}

bool CoveredOnce(const std::vector<int>& counts) {
    return !counts.empty() && std::all_of(counts.begin(), counts.end(), [](int c) { return c == 1; });
}

TEST(RoadSegment, AShortOrEmptySegmentLiesAlongTheXAxis) {
    struct {
        float dx, dy, directionX, directionY, sideX, sideY;
    } const cases[] = {
        {0.0f, 0.0f, 1, 0, 0, 1},
        {0.005f, 0.005f, 1, 0, 0, 1},
        {0.0f, -300.0f, 0, -1, 1, 0},
        {300.0f, 400.0f, 0.6f, 0.8f, -0.8f, 0.6f},
    };
    for (const auto& c : cases) {
        const ED::CRoadSegment s = Segment(1000, 1000, 1000 + c.dx, 1000 + c.dy);
        EXPECT_NEAR(s.DirectionX, c.directionX, 1e-6f) << c.dx << "," << c.dy;
        EXPECT_NEAR(s.DirectionY, c.directionY, 1e-6f) << c.dx << "," << c.dy;
        EXPECT_NEAR(s.SideX, c.sideX, 1e-6f) << c.dx << "," << c.dy;
        EXPECT_NEAR(s.SideY, c.sideY, 1e-6f) << c.dx << "," << c.dy;
    }
    // The empty segment's caps are squares side by side along x: 800 x 800
    // in all, on the grid's lines.
    const SRoadMesh mesh = BuildRoad(Segment(2000, 2000, 2000, 2000));
    EXPECT_NEAR(MeshArea(mesh), 800.0 * 800.0, 1.0);  // on the grid's lines: no slivers
    for (const ED::SRoadVertex& v : mesh.Vertices) {
        EXPECT_GE(v.X, 1600.0f);
        EXPECT_LE(v.X, 2400.0f);
        EXPECT_GE(v.Y, 1600.0f);
        EXPECT_LE(v.Y, 2400.0f);
    }
}

// Grid points on a section's border take whole triangles on both sides, so
// caps and body meet without gaps; clipped triangles fill the rest.  The
// strip covers exactly its footprint, on the grid's lines or across them.
TEST(RoadSections, TheStripCoversItsFootprintExactly) {
    const ED::CRoadSegment segments[] = {
        Segment(2000, 2000, 4000, 2000),     // along x, on the grid lines
        Segment(2050, 2030, 2050, 5030),     // along y, off the grid lines
        Segment(2000, 2000, 4000, 4000),     // diagonal through grid points
        Segment(1234, 2345, 5432, 3210),     // any direction
        Segment(3000, 3000, 3000.005f, 3000),  // shorter than 0.01
    };
    for (const ED::CRoadSegment& s : segments) {
        const SRoadMesh mesh = BuildRoad(s);
        EXPECT_TRUE(CoveredOnce(Coverage(s, {mesh}))) << s.StartX << "," << s.StartY;
        for (const ED::SRoadVertex& v : mesh.Vertices) EXPECT_NEAR(v.Z, RoadSlope(v.X, v.Y), 1e-2f);
    }
}

// Cut into region cells, the parts add up to the whole strip, also where
// the footprint enters a cell by less than two squares (a part one column
// or one row wide), and every vertex stays inside its cell.
TEST(RoadSections, CellPartsStayInTheirCellAndAddUpToTheWholeStrip) {
    const ED::CRoadSegment segments[] = {
        Segment(1000, 1000, 2850, 1000),   // the end cap enters column 1 by half a square
        Segment(1000, 1000, 1000, 2850),   // the end cap enters row 1 by half a square
        Segment(1500, 1600, 2760, 2900),   // diagonal across a cell corner by 1.6 squares
        Segment(2000, 3000, 5000, 3400),   // along the border between rows 0 and 1
    };
    for (const ED::CRoadSegment& s : segments) {
        std::vector<SRoadMesh> parts;
        for (int32_t row = 0; row < 3; ++row) {
            for (int32_t column = 0; column < 3; ++column) {
                const SRoadMesh& part = parts.emplace_back(BuildRoad(s, column, row));
                for (const ED::SRoadVertex& v : part.Vertices) {
                    EXPECT_GE(v.X, 3200.0f * float(column));
                    EXPECT_LE(v.X, 3200.0f * float(column + 1));
                    EXPECT_GE(v.Y, 3200.0f * float(row));
                    EXPECT_LE(v.Y, 3200.0f * float(row + 1));
                }
            }
        }
        EXPECT_TRUE(CoveredOnce(Coverage(s, parts))) << s.StartX << "," << s.StartY;
    }
}

// The body runs u from 0 at the start to 1 after 2000 units and v across it
// in the upper half; the caps lie in the lower half of the texture.
TEST(RoadSections, TheBodyAndTheCapsTakeTheirPartsOfTheTexture) {
    const ED::CRoadSegment s = Segment(2030, 2070, 4030, 2070);
    ED::CMidSectionTexCoordGenerator body(s);
    float u = 0, v = 0;
    body.GetTexCoord(2030, 2070 - 400, u, v);
    EXPECT_NEAR(u, 0.0f, 1e-6f);
    EXPECT_NEAR(v, 0.0f, 1e-6f);
    body.GetTexCoord(4030, 2070 + 400, u, v);
    EXPECT_NEAR(u, 1.0f, 1e-6f);
    EXPECT_NEAR(v, 0.5f, 1e-6f);
    ED::CStartSectionTexCoordGenerator start(s);
    start.GetTexCoord(2030, 2070, u, v);
    EXPECT_NEAR(u, 0.125f, 1e-6f);
    EXPECT_NEAR(v, 0.75f, 1e-6f);
    ED::CEndSectionTexCoordGenerator end(s);
    end.GetTexCoord(4030 + 400, 2070 - 400, u, v);
    EXPECT_NEAR(u, 0.25f, 1e-6f);
    EXPECT_NEAR(v, 0.5f, 1e-6f);

    const SRoadMesh mesh = BuildRoad(s);
    size_t bodies = 0, caps = 0;
    for (const ED::SRoadVertex& vertex : mesh.Vertices) {
        const float along = vertex.X - s.StartX;
        EXPECT_GE(vertex.V, 0.0f);
        EXPECT_LE(vertex.V, 1.0f);
        if (along > 0.5f && along < 1999.5f) {
            ++bodies;
            EXPECT_LE(vertex.V, 0.5f) << vertex.X;
            EXPECT_NEAR(vertex.U, along / 2000.0f, 1e-4f);
        } else if (along < -0.5f || along > 2000.5f) {
            ++caps;
            EXPECT_GE(vertex.V, 0.5f) << vertex.X;
            EXPECT_LE(vertex.U, 0.25f);
        }
    }
    EXPECT_GT(bodies, 100u);
    EXPECT_GT(caps, 20u);
}

// Roads the logic reads from a map may lie anywhere: far outside the map or
// not finite, they build nothing (and take no memory for the walk).
TEST(RoadSections, RoadsOutsideAnyMapBuildNothing) {
    const float nan = std::nanf("");
    const ED::CRoadSegment segments[] = {
        Segment(-5000, -5000, -3000, -5000),
        Segment(1e12f, 1e12f, 2e12f, 1e12f),
        Segment(nan, 100, 200, 300),
        Segment(100, 100, INFINITY, 100),
    };
    for (const ED::CRoadSegment& s : segments) {
        const SRoadMesh mesh = BuildRoad(s);
        EXPECT_TRUE(mesh.Vertices.empty()) << s.StartX;
        EXPECT_TRUE(mesh.Indices.empty()) << s.StartX;
    }
}

}  // namespace
