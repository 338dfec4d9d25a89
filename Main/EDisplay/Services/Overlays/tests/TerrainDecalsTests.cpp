// The terrain decals: how a decal's texture frame is computed and cut into
// parts per region cell (sizes, edges, rotation, mirroring, seams), parts
// following their decal, and the draws of a cell's parts over a region
// that writes its grid (a fake: flat ground at the corners' texture
// coordinates) on the recording device.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Feedback/PlayerColors.h"
#include "EDisplay/Services/Landscape/LandscapeRegionBase.h"
#include "EDisplay/Services/Overlays/TerrainDecals.h"
#include "EDisplay/Services/Overlays/tests/OverlayTestSupport.h"
#include "Platform/Common/Trace.h"

namespace {

// Writes every corner of the rectangle at height 0 with the rectangle's
// texture coordinates.
class CFlatRegion final : public ED::ILandscapeRegionBase {
public:
    void WriteSurface(const ED::SSurfaceRect& rect, ED::SSurfaceVertex*& vertices, uint16_t*& indices,
                      uint32_t baseIndex, float height) const override {
        ED::SSurfaceRect r = rect;
        if (!ED::ClampSurfaceRect(r, false)) return;
        for (int32_t row = r.FirstRow; row <= r.LastRow; ++row) {
            for (int32_t column = r.FirstColumn; column <= r.LastColumn; ++column) {
                float u = 0, v = 0;
                ED::MapSurfaceUV(r, column, row, u, v);
                *vertices++ = {100.0f * float(column), 100.0f * float(row), height, u, v};
            }
        }
        ED::WriteSurfaceSquareIndices(indices, baseIndex, r.LastColumn - r.FirstColumn, r.LastRow - r.FirstRow);
        ++Writes;
    }
    void WriteSurfaceCoarse(const ED::SSurfaceRect&, ED::SSurfaceVertex*&, uint16_t*&, uint32_t, float) const override {}
    mutable int Writes = 0;
};

ED::STerrainDecalsParams DecalMap(int32_t squares) {
    ED::STerrainDecalsParams params;
    params.MapWidth = params.MapHeight = squares;
    params.IsWaterSquare = [](int32_t x, int32_t) { return x >= 40; };
    return params;
}

std::vector<float> FrameAt(const ED::STerrainDecalPart& part, int32_t column, int32_t row) {
    float u = 0, v = 0;
    ED::MapSurfaceUV(part.Rect, column, row, u, v);
    return {u, v};
}

// A decal spans at most 32 squares (after widening to even squares) and
// must start inside the map.
TEST(TerrainDecals, OversizeOrOffMapDecalsHaveNoParts) {
    ED::CTerrainDecals decals(DecalMap(128));
    struct {
        float x0, y0, x1, y1;
        size_t parts;
    } const cases[] = {
        {1000, 1000, 1400, 1400, 1},   // 4 x 4 squares inside cell (0, 0)
        {200, 200, 3400, 3400, 4},     // squares 2 .. 34: 32 squares over four cells
        {200, 200, 3500, 600, 0},      // 33 squares wide, widened to 34
        {200, 200, 600, 3500, 0},      // 33 squares high
        {12800, 200, 13200, 600, 0},   // starts at the far edge
        {12900, 200, 13200, 600, 0},   // beyond it
        {-600, 200, -200, 600, 0},     // ends before the map
        {1000, 1000, 1000.0005f, 1400, 0},  // degenerate
        {-300, 200, 300, 600, 1},      // across the near edge: the part inside
    };
    for (const auto& c : cases) {
        std::unique_ptr<ED::CTerrainDecal> decal(
            decals.CreateRotatedDecal(ED::TerrainDecalSelection, nullptr, 0, 0, 1, 1, 1, 1, 0, 0, 1));
        decals.PlaceDecal(*decal, c.x0, c.y0, c.x1, c.y1, false, 1, 1, 0, 0);
        EXPECT_EQ(decal->GetPartCount(), c.parts) << c.x0 << "," << c.y0 << " .. " << c.x1 << "," << c.y1;
    }
    // An aligned decal of 33 squares goes too.
    ED::SGroundDecalRecord record;
    record.Width = 33, record.Height = 2;
    std::unique_ptr<ED::CTerrainDecalAligned> aligned(decals.CreateAlignedDecal(ED::TerrainDecalDoodad, 5000, 5000, record));
    EXPECT_EQ(aligned->GetPartCount(), 0u);
}

// A decal over a cell corner is cut into four parts whose texture
// coordinates meet at the split lines, in the linear and in the rotated
// (bilinear) frame; a tiny rotation keeps the linear frame.
TEST(TerrainDecals, ACellCornerCutsFourPartsThatMeetAtTheSeams) {
    ED::CTerrainDecals decals(DecalMap(128));
    for (float angle : {0.0f, 0.7f}) {
        std::unique_ptr<ED::CTerrainDecal> decal(
            decals.CreateRotatedDecal(ED::TerrainDecalSelection, nullptr, 3250, 3180, 500, 400, 1, 1, angle, 0, 1));
        ASSERT_EQ(decal->GetPartCount(), 4u) << angle;
        const ED::STerrainDecalPart* a = decal->GetPart(0);
        const ED::STerrainDecalPart* b = decal->GetPart(1);
        const ED::STerrainDecalPart* c = decal->GetPart(2);
        const ED::STerrainDecalPart* d = decal->GetPart(3);
        EXPECT_EQ(a->Rect.Bilinear, angle != 0.0f);
        EXPECT_EQ(a->Column, 0);
        EXPECT_EQ(d->Column, 1);
        EXPECT_EQ(d->Row, 1);
        EXPECT_EQ(a->Rect.LastColumn, 32);
        EXPECT_EQ(b->Rect.FirstColumn, 0);
        EXPECT_EQ(c->Rect.FirstRow, 0);
        for (int32_t row = a->Rect.FirstRow; row <= a->Rect.LastRow; ++row) {
            const std::vector<float> left = FrameAt(*a, 32, row), right = FrameAt(*b, 0, row);
            EXPECT_NEAR(left[0], right[0], 1e-5f) << angle << " row " << row;
            EXPECT_NEAR(left[1], right[1], 1e-5f) << angle << " row " << row;
        }
        for (int32_t column = b->Rect.FirstColumn; column <= b->Rect.LastColumn; ++column) {
            const std::vector<float> lower = FrameAt(*b, column, 32), upper = FrameAt(*d, column, 0);
            EXPECT_NEAR(lower[0], upper[0], 1e-5f) << angle << " column " << column;
            EXPECT_NEAR(lower[1], upper[1], 1e-5f) << angle << " column " << column;
        }
        // The decal's own rectangle (x 2750 .. 3750) runs u from 0 to 1,
        // so the squares it covers (2600 .. 3800) run from -0.15 to 1.05.
        if (angle == 0.0f) {
            EXPECT_NEAR(FrameAt(*a, 26, 30)[0], -0.15f, 1e-5f);
            EXPECT_NEAR(FrameAt(*b, 38 - 32, 0)[0], 1.05f, 1e-5f);
        }
    }
    std::unique_ptr<ED::CTerrainDecal> tiny(
        decals.CreateRotatedDecal(ED::TerrainDecalSelection, nullptr, 1000, 1000, 300, 300, 1, 1, 0.0001f, 0, 1));
    ASSERT_EQ(tiny->GetPartCount(), 1u);
    EXPECT_FALSE(tiny->GetPart(0)->Rect.Bilinear);
}

// CreateDecal holds the half sizes at 1600, CreateRotatedDecal does not
// (a building's rotated ring of 2000 has no parts); corners given in
// reverse mirror the texture; a selection decal on water is marked so.
TEST(TerrainDecals, ClampingMirroringAndWater) {
    ED::CTerrainDecals decals(DecalMap(128));
    std::unique_ptr<ED::CTerrainDecal> clamped(
        decals.CreateDecal(ED::TerrainDecalSelection, nullptr, 3200, 3200, 2000, 2000, 0, 1, 0));
    EXPECT_FLOAT_EQ(clamped->GetHalfWidth(), 1600.0f);
    EXPECT_EQ(clamped->GetPartCount(), 4u);
    std::unique_ptr<ED::CTerrainDecal> rotated(
        decals.CreateRotatedDecal(ED::TerrainDecalSelection, nullptr, 3200, 3200, 2000, 2000, 1, 1, 0.3f, 0, 1));
    EXPECT_FLOAT_EQ(rotated->GetHalfWidth(), 2000.0f);
    EXPECT_EQ(rotated->GetPartCount(), 0u);

    std::unique_ptr<ED::CTerrainDecal> forward(
        decals.CreateRotatedDecal(ED::TerrainDecalSelection, nullptr, 0, 0, 1, 1, 1, 1, 0, 0, 1));
    std::unique_ptr<ED::CTerrainDecal> mirrored(
        decals.CreateRotatedDecal(ED::TerrainDecalSelection, nullptr, 0, 0, 1, 1, 1, 1, 0, 0, 1));
    decals.PlaceDecal(*forward, 1000, 1000, 1600, 1400, false, 1, 1, 0, 0);
    decals.PlaceDecal(*mirrored, 1600, 1000, 1000, 1400, false, 1, 1, 0, 0);
    const ED::STerrainDecalPart* f = forward->GetPart(0);
    const ED::STerrainDecalPart* m = mirrored->GetPart(0);
    EXPECT_NEAR(FrameAt(*m, 10, 10)[0], FrameAt(*f, 16, 10)[0], 1e-5f);
    EXPECT_NEAR(FrameAt(*m, 16, 10)[0], FrameAt(*f, 10, 10)[0], 1e-5f);
    EXPECT_NEAR(FrameAt(*m, 10, 14)[1], FrameAt(*f, 10, 14)[1], 1e-5f);  // v unchanged

    std::unique_ptr<ED::CTerrainDecal> dry(decals.CreateDecal(ED::TerrainDecalSelection, nullptr, 1000, 1000, 250, 250, 0, 1, 0));
    std::unique_ptr<ED::CTerrainDecal> wet(decals.CreateDecal(ED::TerrainDecalSelection, nullptr, 4500, 1000, 250, 250, 0, 1, 0));
    std::unique_ptr<ED::CTerrainDecal> aid(decals.CreateDecal(ED::TerrainDecalBuildAid, nullptr, 4500, 1000, 250, 250, 0, 1, 0));
    EXPECT_FALSE(dry->GetPart(0)->OnWater);
    EXPECT_TRUE(wet->GetPart(1) == nullptr && wet->GetPart(0)->OnWater);
    EXPECT_FALSE(aid->GetPart(0)->OnWater);  // only selection rings ask
}

// Moving a decal moves its parts into the lists of its new cells; a decal
// going away takes its parts with it, also after the manager.
TEST(TerrainDecals, PartsFollowTheirDecal) {
    auto decals = std::make_unique<ED::CTerrainDecals>(DecalMap(128));
    std::unique_ptr<ED::CTerrainDecal> ring(decals->CreateDecal(ED::TerrainDecalSelection, nullptr, 1000, 1000, 250, 250, 0, 1, 0));
    std::unique_ptr<ED::CTerrainDecal> other(decals->CreateDecal(ED::TerrainDecalSelection, nullptr, 1500, 1500, 250, 250, 0, 1, 0));
    EXPECT_EQ(decals->GetCellParts(ED::TerrainDecalSelection, 0, 0).size(), 2u);
    ring->Move(5000, 5000, 10);
    EXPECT_EQ(decals->GetCellParts(ED::TerrainDecalSelection, 0, 0).size(), 1u);
    ASSERT_EQ(decals->GetCellParts(ED::TerrainDecalSelection, 1, 1).size(), 1u);
    EXPECT_FLOAT_EQ(decals->GetCellParts(ED::TerrainDecalSelection, 1, 1)[0]->HeightOffset, 10.0f);
    EXPECT_TRUE(decals->GetCellParts(ED::TerrainDecalBuildAid, 1, 1).empty());
    other.reset();
    EXPECT_TRUE(decals->GetCellParts(ED::TerrainDecalSelection, 0, 0).empty());
    decals.reset();
    EXPECT_EQ(ring->GetPartCount(), 0u);
    ring->Move(1000, 1000, 0);  // without a manager: nothing
}

// A map larger than 32 x 32 cells keeps 32 x 32 cells of lists: decals
// beyond them have no parts (and write nothing out of bounds).
TEST(TerrainDecals, AMapBeyond32CellsKeepsTheDecalsInTheFirst32) {
    ED::CTerrainDecals decals(DecalMap(1100));
    EXPECT_EQ(decals.GetRegionColumns(), 32);
    std::unique_ptr<ED::CTerrainDecal> far(
        decals.CreateDecal(ED::TerrainDecalSelection, nullptr, 105000, 105000, 250, 250, 0, 1, 0));
    EXPECT_EQ(far->GetPartCount(), 0u);
    std::unique_ptr<ED::CTerrainDecal> edge(
        decals.CreateDecal(ED::TerrainDecalSelection, nullptr, 102400, 50000, 250, 250, 0, 1, 0));
    EXPECT_EQ(edge->GetPartCount(), 1u);  // only the part in column 31
    EXPECT_EQ(edge->GetPart(0)->Column, 31);
}

TEST(TerrainDecals, DoodadBatchesHoldAtMost8192VerticesAnd8192Triangles) {
    std::vector<std::pair<int32_t, int32_t>> squares(2048, {1, 1});  // 4 vertices, 2 triangles each
    EXPECT_EQ(ED::CTerrainDecals::SplitDoodadBatches(squares), (std::vector<size_t>{0}));
    squares.push_back({1, 1});
    EXPECT_EQ(ED::CTerrainDecals::SplitDoodadBatches(squares), (std::vector<size_t>{0, 2048}));
    const std::vector<std::pair<int32_t, int32_t>> large(5, {31, 31});  // 1922 triangles each
    EXPECT_EQ(ED::CTerrainDecals::SplitDoodadBatches(large), (std::vector<size_t>{0, 4}));
    EXPECT_TRUE(ED::CTerrainDecals::SplitDoodadBatches({}).empty());
}

class TerrainDecalsDrawn : public OverlayTest::CRecordingEngineTest {
protected:
    void SetUp() override {
        AddEffect("DecalSelection.fx", OverlayTest::TrivialEffect("float4 PlayerColor : PlayerColor;\nfloat4x4 TextureTransform0 : TextureTransform0;"));
        AddEffect("DecalDoodad.fx", OverlayTest::TrivialEffect("float4 PlayerColor : PlayerColor;"));
        CRecordingEngineTest::SetUp();
        ED::STerrainDecalsParams params = DecalMap(128);
        params.Effects = Effects();
        params.TerrainRegion = [this](int32_t column, int32_t row) -> const ED::ILandscapeRegionBase* {
            return column < 2 && row < 2 ? &m_Region : nullptr;
        };
        params.PlayerColors = &m_Colors;
        m_Decals = std::make_unique<ED::CTerrainDecals>(params);
    }
    void TearDown() override {
        m_Decals.reset();
        CRecordingEngineTest::TearDown();
    }
    void DrawCell(int32_t column, int32_t row) {
        Frame([&] {
            ASSERT_TRUE(m_Decals->BeginKind(ED::TerrainDecalSelection));
            m_Decals->DrawCellParts(ED::TerrainDecalSelection, column, row);
            m_Decals->EndKind(ED::TerrainDecalSelection);
        });
    }
    static ED::SPlayerColorLists Colors() {
        ED::SPlayerColorLists lists;
        for (uint32_t k = 0; k < 9; ++k) lists.Colors.push_back(0xFF203040u + k);
        return lists;
    }

    CFlatRegion m_Region;
    ED::CPlayerColors m_Colors{Colors(), nullptr};
    std::unique_ptr<ED::CTerrainDecals> m_Decals;
};

// Each part of the cell is one draw of its squares; a decal without player
// is white whatever its alpha, one with a player takes its colour and the
// decal's alpha.
TEST_F(TerrainDecalsDrawn, EachPartIsOneDrawInItsPlayersColour) {
    std::unique_ptr<ED::CTerrainDecal> plain(
        m_Decals->CreateDecal(ED::TerrainDecalSelection, nullptr, 1000, 1000, 200, 200, 0, 0.3f, 0));
    const uint64_t before = Device()->DrawCount();
    DrawCell(0, 0);
    ASSERT_EQ(Device()->DrawCount(), before + 1);
    EXPECT_EQ(Device()->LastDraw().primitiveCount, 2u * 4u * 4u);
    EXPECT_EQ(Device()->LastDraw().numVertices, 5u * 5u);
    const Platform::Gfx::Vec4 white = EffectVector("DecalSelection", "PlayerColor");
    EXPECT_FLOAT_EQ(white.x, 1.0f);
    EXPECT_FLOAT_EQ(white.w, 1.0f);

    plain.reset();
    std::unique_ptr<ED::CTerrainDecal> owned(
        m_Decals->CreateDecal(ED::TerrainDecalSelection, nullptr, 3200, 1000, 200, 200, 3, 0.3f, 0));
    ASSERT_EQ(owned->GetPartCount(), 2u);
    DrawCell(0, 0);
    const Platform::Gfx::Vec4 colour = EffectVector("DecalSelection", "PlayerColor");
    EXPECT_FLOAT_EQ(colour.x, m_Colors.GetFloatColor(3)[0]);
    EXPECT_FLOAT_EQ(colour.z, m_Colors.GetFloatColor(3)[2]);
    EXPECT_FLOAT_EQ(colour.w, 0.3f);
    DrawCell(1, 0);
    DrawCell(5, 5);  // no region there: nothing
    EXPECT_EQ(Device()->DrawCount(), before + 3);
}

// The doodad decals of the visible cells go in one batch.
TEST_F(TerrainDecalsDrawn, DoodadDecalsOfTheVisibleCellsGoInOneBatch) {
    ED::SGroundDecalRecord record;
    record.Width = 4, record.Height = 2;
    std::vector<std::unique_ptr<ED::CTerrainDecalAligned>> decals;
    for (float x : {1000.0f, 2000.0f, 4000.0f})
        decals.emplace_back(m_Decals->CreateAlignedDecal(ED::TerrainDecalDoodad, x, 1000, record));
    ED::CVisibleCellSet cells;
    cells.BeginFrame();
    cells.Mark(0, 0, {0, 0, 31, 31}, 1);
    const uint64_t before = Device()->DrawCount();
    Frame([&] { m_Decals->RenderDoodads(cells); });
    ASSERT_EQ(Device()->DrawCount(), before + 1);
    EXPECT_EQ(Device()->LastDraw().numVertices, 2u * 15u);
    EXPECT_EQ(Device()->LastDraw().primitiveCount, 2u * 16u);
}

}  // namespace
