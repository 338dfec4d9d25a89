// Shore waves on the CPU: coast cells traced into lines (closed loops,
// saddles, the margin beyond the region, lines ending where the water's key
// changes), the resampled lines' texture fit, the three builders with a
// seeded 15-bit generator and the record values they must survive, and the
// key-frame animation of the texture offsets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "EDisplay/Services/Utils/FreePhase.h"
#include "EDisplay/Services/Water/ShoreWaveGeometry.h"
#include "EDisplay/Services/Water/WaterShoreWaves.h"
#include "EDisplay/Services/Water/tests/WaterTestGrids.h"

namespace {

using Platform::Gfx::Vec3;

class ShoreWaveGeometryTest : public ::testing::Test, public WaterTest::CWaterTestGrids {
protected:
    // The lines region (column, row) traces.
    std::vector<ED::SCoastLine> Trace(int32_t column = 0, int32_t row = 0) {
        ED::CShoreWaveGeometry geometry(32 * column, 32 * row, &Grids, nullptr);
        auto grid = std::make_unique<ED::CoastGrid>();
        geometry.ClassifyCoast(*grid);
        std::vector<ED::SCoastLine> lines;
        ED::TraceCoastLines(
            *grid, [&](int32_t gx, int32_t gy, int32_t edge) { return geometry.CoastPoint(gx, gy, edge); },
            [&](ED::SCoastLine& line) { lines.push_back(line); });
        return lines;
    }
    // A lake at level 500 over the low-res nodes x0..x1, y0..y1.
    void Lake(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t type = 1) {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) SetWater(x, y, type, 500);
    }
};

TEST_F(ShoreWaveGeometryTest, OneSunkenNodeGivesOneClosedLineThroughFourCells) {
    Lake(2, 2, 2, 2);
    HiRes.SetHeight(10, 10, 0);
    const auto lines = Trace();
    ASSERT_EQ(lines.size(), 1u);
    const ED::SCoastLine& line = lines[0];
    EXPECT_TRUE(line.Closed);
    ASSERT_EQ(line.Points.size(), 5u);  // four cells, back at the first point
    EXPECT_FLOAT_EQ(line.Points.front().x, line.Points.back().x);
    EXPECT_FLOAT_EQ(line.Points.front().y, line.Points.back().y);
    // The points sit on the four edges out of the node, where the ground
    // crosses the level (half of 1000 over a square: 50 units out).
    for (const Vec3& p : line.Points) {
        EXPECT_FLOAT_EQ(p.z, 500.0f);
        EXPECT_FLOAT_EQ(std::abs(p.x - 1000.0f) + std::abs(p.y - 1000.0f), 50.0f) << p.x << ", " << p.y;
    }
    EXPECT_EQ(line.Key.FirstID, 1u);
    EXPECT_EQ(line.Key.Level, 500);
}

TEST_F(ShoreWaveGeometryTest, SaddleCellsLeaveTheirOtherHalfForASecondLine) {
    // The case table: a saddle passed once keeps the other pair of edges.
    EXPECT_EQ(ED::CoastCaseAfter(5, 0, 3), 2u);
    EXPECT_EQ(ED::CoastCaseAfter(5, 1, 2), 7u);
    EXPECT_EQ(ED::CoastCaseAfter(10, 0, 1), 4u);
    EXPECT_EQ(ED::CoastCaseAfter(10, 2, 3), 1u);
    EXPECT_EQ(ED::CoastCaseAfter(3, 0, 2), 0u);
    // Two sunken nodes touching diagonally: cell (10, 10) is case 10, and
    // each node keeps its own closed loop through it.
    Lake(2, 2, 2, 2);
    HiRes.SetHeight(10, 10, 0);
    HiRes.SetHeight(11, 11, 0);
    const auto lines = Trace();
    ASSERT_EQ(lines.size(), 2u);
    for (const ED::SCoastLine& line : lines) {
        EXPECT_TRUE(line.Closed);
        EXPECT_EQ(line.Points.size(), 5u);
    }
}

TEST_F(ShoreWaveGeometryTest, NoShoreWaveIdGivesNoLines) {
    Lake(2, 2, 2, 2, 2);  // River: no shore wave
    HiRes.SetHeight(10, 10, 0);
    EXPECT_TRUE(Trace().empty());
    // A type naming a shore wave without a record: no lines either.
    Props.GetWaterTypes()[2].ShoreWaveType = 9;
    EXPECT_TRUE(Trace().empty());
    ED::CShoreWaveGeometry geometry(0, 0, &Grids, nullptr);
    EXPECT_FALSE(geometry.Build());
}

TEST_F(ShoreWaveGeometryTest, LinesEndWhereTheKeyChanges) {
    // One sunken row of nodes across two water types: two open lines, one
    // per type, instead of one loop round the row.
    Lake(1, 2, 1, 2, 1);
    Lake(2, 2, 2, 2, 3);
    SetHeights(6, 10, 9, 10, 0);
    const auto lines = Trace();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].Key.FirstID, lines[1].Key.FirstID);
    for (const ED::SCoastLine& line : lines) EXPECT_FALSE(line.Closed);
}

TEST_F(ShoreWaveGeometryTest, TheMarginJoinsStripsAtRegionBorders) {
    // A straight shore along y = 1050 across the border x = 3200: both
    // regions' strips reach it, and neither keeps the other's pairs.
    Lake(0, 0, 16, 2);
    SetHeights(0, 0, 64, 10, 0);
    ED::CShoreWaveGeometry left(0, 0, &Grids, nullptr), right(32, 0, &Grids, nullptr);
    ASSERT_TRUE(left.Build());
    ASSERT_TRUE(right.Build());
    const auto span = [](const ED::SShoreWaveMesh* mesh, float& low, float& high) {
        low = 1e9f, high = -1e9f;
        for (size_t i = 0; i < mesh->Vertices.size(); i += 2) {
            low = std::min(low, mesh->Vertices[i].Position[0]);
            high = std::max(high, mesh->Vertices[i].Position[0]);
        }
    };
    float leftLow = 0, leftHigh = 0, rightLow = 0, rightHigh = 0;
    ASSERT_NE(left.GetMesh(1, 500), nullptr);
    ASSERT_NE(right.GetMesh(1, 500), nullptr);
    span(left.GetMesh(1, 500), leftLow, leftHigh);
    span(right.GetMesh(1, 500), rightLow, rightHigh);
    EXPECT_GE(leftHigh, 3200.0f);
    EXPECT_LE(leftHigh, 3300.0f);
    EXPECT_LE(rightLow, 3300.0f);
    EXPECT_GT(rightLow, 3200.0f);
    EXPECT_GE(rightHigh, 6300.0f);
}

// --- resampling and the builders ---------------------------------------------------------------------------

std::vector<Vec3> SwtLine(float x0, float x1, float step, float y = 1600.0f) {
    std::vector<Vec3> points;
    for (float x = x0; x <= x1 + 0.01f; x += step) points.push_back({x, y, 500.0f});
    return points;
}

ED::SShoreWaveBuildContext SwtContext(Platform::Rand15& random, std::vector<ED::PhaseList>& phases) {
    ED::SShoreWaveBuildContext context;
    context.Rect = {0.0f, 3200.0f, 0.0f, 3200.0f};
    context.Random = &random;
    context.Phases = &phases;
    return context;
}

TEST(ShoreWaveStrips, StraightCoastGivesTwoTrianglesPerKeptPair) {
    ED::CShoreWave record;
    Platform::Rand15 random(1);
    std::vector<ED::PhaseList> phases;
    const auto context = SwtContext(random, phases);
    // 11 points inside the region: 11 pairs, 10 quads.
    ED::SShoreWaveMesh inside;
    ED::BuildShoreWaveMesh(SwtLine(1000, 2000, 100), false, record, inside, context);
    EXPECT_EQ(inside.Vertices.size(), 22u);
    EXPECT_EQ(inside.Indices.Indices.size(), 60u);
    // The outer vertex stands MeshScale off the coast, across it.
    EXPECT_FLOAT_EQ(std::abs(inside.Vertices[1].Position[1] - 1600.0f), 300.0f);
    // From 2000 to 5000: 13 pairs inside and the one just beyond stay.
    ED::SShoreWaveMesh crossing;
    ED::BuildShoreWaveMesh(SwtLine(2000, 5000, 100), false, record, crossing, context);
    EXPECT_EQ(crossing.Vertices.size(), 28u);
    EXPECT_EQ(crossing.Indices.Indices.size(), 78u);
    for (const ED::SShoreWaveVertex& v : crossing.Vertices) EXPECT_LE(v.Position[0], 3300.0f);
}

TEST(ShoreWaveStrips, ClosedLineTextureFit) {
    ED::CShoreWave record;  // TexScale 300
    // A closed square of side 25 (length 100 < 150): no whole repeat.
    const std::vector<Vec3> small = {{0, 0, 0}, {25, 0, 0}, {25, 25, 0}, {0, 25, 0}, {0, 0, 0}};
    ED::SResampledLine line;
    ED::ResampleCoastLine(small, true, record, line);
    EXPECT_EQ(line.F1, 0.0f);
    // Side 200 (length 800): 2.67 repeats round to 3.
    const std::vector<Vec3> large = {{0, 0, 0}, {200, 0, 0}, {200, 200, 0}, {0, 200, 0}, {0, 0, 0}};
    ED::ResampleCoastLine(large, true, record, line);
    EXPECT_NEAR(line.F1, 3.0f / (800.0f / 300.0f), 1e-5f);
    // Open lines are not fitted; a zero scale fits nothing.
    ED::ResampleCoastLine(large, false, record, line);
    EXPECT_EQ(line.F1, 1.0f);
    record.TexScale = 0.0f;
    ED::ResampleCoastLine(large, true, record, line);
    EXPECT_EQ(line.F1, 0.0f);
    // Points closer than 15 along the line are dropped.
    ED::ResampleCoastLine(SwtLine(0, 100, 5), false, record, line);
    EXPECT_EQ(line.Points.size(), 8u);
}

TEST(ShoreWaveStrips, WaveQuadsPerPoint) {
    ED::CShoreWave record;
    record.MeshType = 1;
    record.IgnoreCount = 0;
    record.NumberOfRects = 2;
    const auto line = SwtLine(500, 2500, 100);  // 21 points: 18 quad places
    for (uint32_t seed : {1u, 7u, 1234u}) {
        Platform::Rand15 random(seed);
        std::vector<ED::PhaseList> phases;
        ED::SShoreWaveMesh mesh;
        ED::BuildShoreWaveMesh(line, false, record, mesh, SwtContext(random, phases));
        const size_t quads = mesh.Vertices.size() / 4;
        EXPECT_GE(quads, 18u * 2u) << seed;
        EXPECT_LE(quads, 18u * 3u) << seed;
        EXPECT_EQ(mesh.Indices.Indices.size(), 6 * quads);
        // The same seed gives the same mesh.
        Platform::Rand15 again(seed);
        ED::SShoreWaveMesh second;
        ED::BuildShoreWaveMesh(line, false, record, second, SwtContext(again, phases));
        EXPECT_EQ(second.Vertices.size(), mesh.Vertices.size());
    }
}

TEST(ShoreWaveStrips, ContinuousStripsDropSharpCorners) {
    ED::CShoreWave record;
    record.MeshType = 2;
    record.WaveMinLength = 6;
    record.WaveRandomAdditionalLength = 0;
    record.IgnoreCount = 0;
    record.WaveRandomIgnoreCount = 0;
    ED::GetPhaseRandom().Seed(3);
    Platform::Rand15 random(3);
    std::vector<ED::PhaseList> phases;
    ED::SShoreWaveMesh straight;
    ED::BuildShoreWaveMesh(SwtLine(500, 1500, 100), false, record, straight, SwtContext(random, phases));
    EXPECT_GT(straight.Vertices.size(), 0u);
    EXPECT_EQ(straight.Vertices.size() % 12, 0u);  // waves of 6 points
    // A hairpin at every third point: no wave of six points avoids one.
    std::vector<Vec3> zigzag;
    for (int k = 0; k < 12; ++k) zigzag.push_back({1000.0f + 100.0f * static_cast<float>(k % 3), 1000.0f + 10.0f * static_cast<float>(k), 500.0f});
    ED::SShoreWaveMesh sharp;
    ED::BuildShoreWaveMesh(zigzag, false, record, sharp, SwtContext(random, phases));
    EXPECT_TRUE(sharp.Vertices.empty());
}

TEST(ShoreWaveStrips, RecordValuesThatWouldDivideByZeroOrLoop) {
    // No random part, negative skipping, waves shorter than two points and
    // a single quad place: every builder ends with a sound mesh.
    const auto line = SwtLine(500, 2500, 100);
    struct Case {
        int32_t meshType, minLength, additional, ignore, randomIgnore, rects;
    };
    for (const Case& c : {Case{2, 5, 0, -3, 0, 0}, Case{2, 1, 0, 0, 0, 0}, Case{2, 0, -4, -1, -1, 0},
                          Case{1, 15, 20, -2, 5, 3}, Case{1, 15, 20, 0, 0, -5}, Case{0, 15, 0, -9, 0, 0}}) {
        ED::CShoreWave record;
        record.MeshType = c.meshType;
        record.WaveMinLength = c.minLength;
        record.WaveRandomAdditionalLength = c.additional;
        record.IgnoreCount = c.ignore;
        record.WaveRandomIgnoreCount = c.randomIgnore;
        record.NumberOfRects = c.rects;
        Platform::Rand15 random(5);
        std::vector<ED::PhaseList> phases;
        ED::SShoreWaveMesh mesh;
        ED::BuildShoreWaveMesh(line, false, record, mesh, SwtContext(random, phases));
        EXPECT_EQ(mesh.Indices.Indices.size() % 6, 0u) << c.meshType << "/" << c.minLength;
        for (uint16_t index : mesh.Indices.Indices) ASSERT_LT(index, mesh.Vertices.size());
        if (c.meshType == 2 && c.minLength < 2) EXPECT_TRUE(mesh.Vertices.empty());
        if (c.meshType == 2 && c.minLength == 5) EXPECT_EQ(mesh.Vertices.size() % 10, 0u);
    }
}

TEST(ShoreWaveStrips, MeshesStayWithinSixteenBitIndices) {
    // A very long coast of many quads per point fills a mesh to its limit
    // and no further.
    ED::CShoreWave record;
    record.MeshType = 1;
    record.NumberOfRects = 400;
    const auto line = SwtLine(100, 3100, 20);
    Platform::Rand15 random(2);
    std::vector<ED::PhaseList> phases;
    ED::SShoreWaveMesh mesh;
    ED::BuildShoreWaveMesh(line, false, record, mesh, SwtContext(random, phases));
    ED::BuildShoreWaveMesh(line, false, record, mesh, SwtContext(random, phases));
    EXPECT_GT(mesh.Vertices.size(), ED::kShoreWaveMeshVertexLimit / 2);
    EXPECT_LE(mesh.Vertices.size(), ED::kShoreWaveMeshVertexLimit);
}

// --- the key-frame animation --------------------------------------------------------------------------------

TEST(ShoreWaveOffsets, KeyFramesBlendAtTheFrameTime) {
    ED::CShoreWave record;
    record.ShoreWaveAnimDuration = 2.0f;
    record.KeyFrames = {{0.0f, 0.0f, 1.0f}, {0.2f, 0.4f, 2.0f}, {0.6f, 1.0f, 0.0f}};
    float out[8];
    // t 1.0: frame 1.5 of 3; the first value blends frames 1 and 2 by
    // half, the second (one and a half frames on) frames 2 and 0.
    ED::ComputeShoreWaveOffsets(record, 1.0f, out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 0.4f);
    EXPECT_FLOAT_EQ(out[2], 0.7f);
    EXPECT_FLOAT_EQ(out[3], 1.0f);
    EXPECT_FLOAT_EQ(out[5], 0.3f);
    EXPECT_FLOAT_EQ(out[6], 0.5f);
    EXPECT_FLOAT_EQ(out[7], 1.0f / 0.5f);
    // At a key frame whose scale is 0 the scale holds at 0.1.
    ED::ComputeShoreWaveOffsets(record, 4.0f / 3.0f, out);
    EXPECT_NEAR(out[1], 0.6f, 1e-5f);
    EXPECT_NEAR(out[3], 10.0f, 1e-3f);
    // A duration of 0 counts as 1; no key frames give zeros.
    record.ShoreWaveAnimDuration = 0.0f;
    ED::ComputeShoreWaveOffsets(record, 0.5f, out);
    EXPECT_FLOAT_EQ(out[1], 0.4f);
    record.KeyFrames.clear();
    ED::ComputeShoreWaveOffsets(record, 0.5f, out);
    EXPECT_EQ(std::count(out, out + 8, 0.0f), 8);
}

}  // namespace
