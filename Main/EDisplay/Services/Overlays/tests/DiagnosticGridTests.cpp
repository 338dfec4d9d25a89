// The diagnostic grid over a small map of its own (blocking words, terrain
// flags, territories and heights set square by square): the regions a map
// is cut into, the colours and heights of their points, the outline and
// fill meshes, and when the grid builds again; then the grid drawn through
// the recording device.

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "EDisplay/Services/Overlays/DiagnosticGrid.h"
#include "Platform/Common/Trace.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

namespace Kit = Platform::Kit;

class CFakeDiagnosticSource final : public ED::IDiagnosticGridSource {
public:
    CFakeDiagnosticSource(int32_t width, int32_t height) : Width(width), Height(height) {}
    int32_t GetMapWidth() const override { return Width; }
    int32_t GetMapHeight() const override { return Height; }
    bool IsInsideBlockingGrid(int32_t x, int32_t y) const override {
        return x >= 0 && y >= 0 && x < BlockingSide && y < BlockingSide;
    }
    uint32_t GetBlockingWord(int32_t x, int32_t y) const override { return Find(Words, x, y, 0u); }
    uint32_t GetBlockingChangeCounter() const override { return BlockingCounter; }
    uint8_t GetTerrainFlags(int32_t x, int32_t y) const override { return Find(Flags, x, y, uint8_t{0}); }
    uint32_t GetLowResNode(int32_t x, int32_t y) const override { return Find(LowRes, x / 4, y / 4, 0u); }
    uint32_t GetTerritoryIDAt(int32_t x, int32_t y) const override { return Find(Territories, x, y, 256u); }
    uint32_t GetTerritoryColor(uint32_t id) const override { return 0xFF000000u | (id * 0x10101u); }
    uint32_t GetTerritoryChangeCounter() const override { return TerritoryCounter; }
    float GetSurfaceHeight(float x, float) const override { return x / 10.0f; }
    float GetWaterHeight(float, float y) const override { return 500.0f + y / 100.0f; }

    template <class T>
    static T Find(const std::map<std::pair<int32_t, int32_t>, T>& map, int32_t x, int32_t y, T fallback) {
        const auto it = map.find({x, y});
        return it != map.end() ? it->second : fallback;
    }

    int32_t Width, Height;
    int32_t BlockingSide = 64;
    std::map<std::pair<int32_t, int32_t>, uint32_t> Words;
    std::map<std::pair<int32_t, int32_t>, uint8_t> Flags;
    std::map<std::pair<int32_t, int32_t>, uint32_t> LowRes;
    std::map<std::pair<int32_t, int32_t>, uint32_t> Territories;
    uint32_t BlockingCounter = 7, TerritoryCounter = 3;
};

const Kit::Im3DVertex& Point(const ED::CDiagnosticGridRegion& region, int32_t column, int32_t row) {
    const int32_t w = region.GetLastColumn() - region.GetFirstColumn();
    return region.GetVertices()[static_cast<size_t>((row - region.GetFirstRow()) * (w + 1) +
                                                    (column - region.GetFirstColumn()))];
}

TEST(DiagnosticGridColors, TheFirstBitInTheTableWins) {
    struct {
        uint32_t word;
        uint8_t flags;
        uint32_t color;
    } const cases[] = {
        {0x100u | 0x400u, 0, 0xFFFF0000u},  // 0x100 comes before 0x400
        {0x400u, 0, 0xFF00FF00u},
        {0x400000u | 0x100u, 0, 0xFF00FFFFu},
        {0x10000u, 0, 0xFF228B22u},
        {0x800u | 0x2000u, 0, 0xFFFF7F7Fu},
        {0x20000u, 0, 0xFFFFB800u},
        {0x40000u, 0, 0xFFFFFF00u},
        {0x80000u, 0, 0xFFFF7F00u},
        {0x200u, 0, 0xFFFF00FFu},
        {0x800000u, 0, 0xFFC8FFC8u},
        {0x2000u, 0x2, 0xFF000000u},
        {0x01u, 0x2, 0xFFC8C8C8u},  // a low byte before the terrain flags
        {0u, 0x2 | 0x4, 0xFFC8C8FFu},
        {0u, 0x4, 0xFFFFC8C8u},
        {0x1000u, 0x1, ED::kDiagnosticGridDefaultColor},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ED::DiagnosticBlockingColor(c.word, c.flags), c.color) << std::hex << c.word << " " << int(c.flags);
    }
}

// A region colours its points by their squares, brightens its rim, and
// lies 6 units over the ground (over the water in water-type mode).
TEST(DiagnosticGridRegion, PointsTakeTheirSquaresColourAndHeight) {
    CFakeDiagnosticSource source(64, 64);
    source.BlockingSide = 48;
    source.Words[{5, 6}] = 0x100u | 0x400u;
    source.Words[{0, 9}] = 0x400u;  // on the rim
    source.Flags[{7, 7}] = 0x4;
    ED::CDiagnosticGridRegion region(source);
    ASSERT_TRUE(region.SetRect(32, 32, 0, 0));  // corners in any order
    ASSERT_TRUE(region.Build());
    ASSERT_EQ(region.GetVertices().size(), 33u * 33u);
    EXPECT_EQ(Point(region, 5, 6).argb, 0xFFFF0000u);
    EXPECT_EQ(Point(region, 0, 9).argb, 0xFF00FF00u | ED::kDiagnosticGridRimBits);
    EXPECT_EQ(Point(region, 7, 7).argb, 0xFFFFC8C8u);
    EXPECT_EQ(Point(region, 8, 8).argb, ED::kDiagnosticGridDefaultColor);
    EXPECT_EQ(Point(region, 32, 20).argb, ED::kDiagnosticGridDefaultColor | ED::kDiagnosticGridRimBits);
    EXPECT_FLOAT_EQ(Point(region, 5, 6).pos.x, 500.0f);
    EXPECT_FLOAT_EQ(Point(region, 5, 6).pos.y, 600.0f);
    EXPECT_FLOAT_EQ(Point(region, 5, 6).pos.z, 56.0f);

    float cx = 0, cy = 0, cz = 0;
    ED::CDiagnosticGridRegion centred(source);
    ASSERT_TRUE(centred.SetRect(0, 0, 31, 31));
    centred.GetCentre(cx, cy, cz);
    EXPECT_EQ((std::vector<float>{cx, cy, cz}), (std::vector<float>{15, 15, 20}));
    region.GetCentre(cx, cy, cz);
    EXPECT_EQ((std::vector<float>{cx, cy}), (std::vector<float>{16, 16}));

    ED::CDiagnosticGridRegion beyond(source);  // squares outside the blocking grid keep the default
    source.Words[{50, 50}] = 0x400u;
    ASSERT_TRUE(beyond.SetRect(32, 32, 64, 64));
    ASSERT_TRUE(beyond.Build());
    EXPECT_EQ(Point(beyond, 50, 50).argb, ED::kDiagnosticGridDefaultColor);

    source.LowRes[{1, 1}] = 5u << 8;
    ED::CDiagnosticGridRegion water(source);
    water.BlockingMode = false;
    water.WaterTypeMode = true;
    ASSERT_TRUE(water.SetRect(0, 0, 32, 32));
    ASSERT_TRUE(water.Build());
    EXPECT_EQ(Point(water, 5, 6).argb, 0xFFFF00FFu);
    EXPECT_EQ(Point(water, 0, 0).argb, 0xFF000000u);
    EXPECT_FLOAT_EQ(Point(water, 5, 6).pos.z, 500.0f + 6.0f + 6.0f);

    source.Territories[{3, 4}] = 2;
    ED::CDiagnosticGridRegion territories(source);
    territories.BlockingMode = false;
    territories.TerritoryMode = true;
    ASSERT_TRUE(territories.SetRect(0, 0, 32, 32));
    ASSERT_TRUE(territories.Build());
    EXPECT_EQ(Point(territories, 3, 4).argb, 0xFF020202u);
    EXPECT_EQ(Point(territories, 4, 4).argb, 0xFF000000u);
}

// Outlines take the four edges of every square, filled squares two
// triangles; indices run row by row over the rectangle.
TEST(DiagnosticGridRegion, OutlinesAndFilledSquaresIndexTheGrid) {
    CFakeDiagnosticSource source(64, 64);
    ED::CDiagnosticGridRegion lines(source);
    ASSERT_TRUE(lines.SetRect(10, 20, 12, 21));
    ASSERT_TRUE(lines.Build());
    ASSERT_EQ(lines.GetVertices().size(), 3u * 2u);
    EXPECT_EQ(lines.GetIndices(), (std::vector<uint16_t>{0, 1, 1, 4, 4, 3, 3, 0, 1, 2, 2, 5, 5, 4, 4, 1}));
    ED::CDiagnosticGridRegion fill(source);
    fill.LineMode = false;
    ASSERT_TRUE(fill.SetRect(10, 20, 12, 21));
    ASSERT_TRUE(fill.Build());
    EXPECT_EQ(fill.GetIndices(), (std::vector<uint16_t>{0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4}));
    EXPECT_EQ(Point(fill, 12, 21).pos.x, 1200.0f);

    ED::CDiagnosticGridRegion off(source);
    EXPECT_FALSE(off.SetRect(10, 20, 65, 21));  // beyond the map
    EXPECT_FALSE(off.Build());
    EXPECT_FALSE(off.Render());
    EXPECT_TRUE(off.GetVertices().empty());
}

// The grid cuts the map into regions of 32 squares with one more row and
// column; the last ones are empty where the map ends on a region border,
// and partial where it does not.
TEST(DiagnosticGrid, TheMapIsCutIntoRegionsOf32Squares) {
    struct {
        int32_t width, height, columns, rows;
        size_t lastColumnPoints;  // of the first row's last region
    } const cases[] = {
        {64, 64, 3, 3, 0},
        {42, 64, 2, 3, 11u * 33u},
        {31, 20, 1, 1, 32u * 21u},
    };
    for (const auto& c : cases) {
        CFakeDiagnosticSource source(c.width, c.height);
        ED::CDiagnosticGrid grid;
        grid.SetSource(&source, nullptr, nullptr);
        grid.SetMode(ED::DiagnosticGridBlocking);
        ASSERT_EQ(grid.GetColumns(), c.columns) << c.width;
        ASSERT_EQ(grid.GetRows(), c.rows) << c.width;
        ASSERT_EQ(grid.GetRegions().size(), size_t(c.columns * c.rows));
        ED::CDiagnosticGridRegion& last = *grid.GetRegions()[static_cast<size_t>(c.columns - 1)];
        EXPECT_EQ(last.Build(), c.lastColumnPoints != 0) << c.width;
        EXPECT_EQ(last.GetVertices().size(), c.lastColumnPoints) << c.width;
    }
}

class DiagnosticGridDrawn : public Kit::Testing::KitDeviceTest {
protected:
    void SetUp() override {
        KitDeviceTest::SetUp();
        m_Frame = Kit::Frame::Create();
        Kit::Matrix* m = m_Frame->GetMatrix();
        m->at = {0, 0, -1};
        m->up = {0, 1, 0};
        m->right = {-1, 0, 0};
        m->pos = {3200, 3200, 20000};
        m_Frame->UpdateObjects();
        m_Camera = Kit::Camera::Create();
        m_Camera->SetFrame(m_Frame);
        m_Camera->SetNearClipPlane(10)->SetFarClipPlane(50000)->SetViewWindow({0.5f, 0.5f});
        m_Raster = Kit::Raster::Create(64, 64, 32, Kit::RASTER_CAMERA);
        m_Depth = Kit::Raster::Create(64, 64, 24, Kit::RASTER_ZBUFFER);
        m_Camera->SetRaster(m_Raster)->SetZRaster(m_Depth);
        m_Grid.SetSource(&m_Source, &m_TerrainChanged, nullptr);
    }
    void TearDown() override {
        m_Grid.SetSource(nullptr, nullptr, nullptr);
        m_Camera->SetRaster(nullptr)->SetZRaster(nullptr);
        Kit::Raster::Destroy(m_Raster);
        Kit::Raster::Destroy(m_Depth);
        Kit::Camera::Destroy(m_Camera);
        Kit::Frame::Destroy(m_Frame);
        KitDeviceTest::TearDown();
    }
    bool Render() {
        if (m_Camera->BeginUpdate() == nullptr) return false;
        const bool on = m_Grid.Render(m_Camera);
        m_Camera->EndUpdate();
        return on;
    }

    CFakeDiagnosticSource m_Source{64, 64};
    Tw::CSignal0 m_TerrainChanged;
    ED::CDiagnosticGrid m_Grid;
    Kit::Frame* m_Frame = nullptr;
    Kit::Camera* m_Camera = nullptr;
    Kit::Raster* m_Raster = nullptr;
    Kit::Raster* m_Depth = nullptr;
};

// Showing the grid twice builds it once; a change of the territories, of
// the blocking grid or of the ground builds it again at the next frame.
TEST_F(DiagnosticGridDrawn, ItBuildsOnlyWhenSomethingItShowsChanged) {
    EXPECT_FALSE(Render());  // off
    m_Grid.SetMode(ED::DiagnosticGridBlocking);
    m_Grid.SetMode(ED::DiagnosticGridBlocking);
    EXPECT_EQ(m_Grid.GetBuilds(), 1u);
    EXPECT_TRUE(Render());
    const uint32_t first = m_Grid.GetBuilds();
    const uint64_t draws = Device()->DrawCount();
    EXPECT_TRUE(Render());
    EXPECT_EQ(m_Grid.GetBuilds(), first);
    EXPECT_EQ(Device()->DrawCount() - draws, 4u);  // the four regions with squares
    EXPECT_EQ(Device()->LastDraw().primitiveType, Platform::Gfx::PT_LINELIST);

    m_Source.TerritoryCounter++;
    EXPECT_TRUE(Render());
    EXPECT_EQ(m_Grid.GetBuilds(), first + 1);
    m_Source.BlockingCounter++;
    EXPECT_TRUE(Render());
    EXPECT_EQ(m_Grid.GetBuilds(), first + 2);
    EXPECT_TRUE(m_Grid.IsListening());
    Tw::InvokeSlots0(m_TerrainChanged);
    EXPECT_TRUE(Render());
    EXPECT_EQ(m_Grid.GetBuilds(), first + 3);

    m_Grid.SetMode(ED::DiagnosticGridOff);
    EXPECT_FALSE(Render());
    EXPECT_FALSE(m_Grid.IsListening());
    EXPECT_EQ(m_Grid.GetBuilds(), first + 3);
}

// Switching to filled squares while the grid is off changes only the
// switch; the next mode builds with it.
TEST_F(DiagnosticGridDrawn, TheFillSwitchTakesEffectWithTheNextBuild) {
    m_Grid.ToggleWireframe();
    EXPECT_FALSE(m_Grid.IsWireframe());
    EXPECT_FALSE(Render());
    EXPECT_EQ(m_Grid.GetBuilds(), 0u);
    m_Grid.SetMode(ED::DiagnosticGridTerritories);
    ASSERT_FALSE(m_Grid.GetRegions().empty());
    EXPECT_FALSE(m_Grid.GetRegions()[0]->LineMode);
    EXPECT_TRUE(m_Grid.GetRegions()[0]->TerritoryMode);
    EXPECT_TRUE(Render());
    EXPECT_EQ(Device()->LastDraw().primitiveType, Platform::Gfx::PT_TRIANGLELIST);
}

}  // namespace
