// The roads display over a roads display of the logic with stamps per cell
// (a fake: the test sets stamps and roads cell by cell), on the recording
// device: which cells are built when, the draws of the regions and of the
// transient road, its tint, the textures per climate zone, and meshes that
// stay within 16-bit indices.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Environment/ClimateZoneMgr.h"
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Environment/tests/WeatherTestWorld.h"
#include "EDisplay/Services/Overlays/RoadRegions.h"
#include "EDisplay/Services/Overlays/tests/OverlayTestSupport.h"
#include "EGameLogic/Roads/Road.h"
#include "EGameLogic/Roads/RoadsDisplay.h"
#include "Platform/Common/Trace.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Kit/Raster/Texture.h"

namespace {

namespace Kit = Platform::Kit;

class CFakeRoad final : public EGL::IRoadDisplay {
public:
    CFakeRoad(float x0, float y0, float x1, float y1, bool trail) : m_Start(x0, y0), m_End(x1, y1), m_Trail(trail) {}
    EGL::C2DVector GetStartPoint() const override { return m_Start; }
    EGL::C2DVector GetEndPoint() const override { return m_End; }
    uint32_t GetRoadID() const override { return 1; }
    bool GetIsTrail() const override { return m_Trail; }

private:
    EGL::C2DVector m_Start, m_End;
    bool m_Trail;
};

// Roads and change stamps per cell.
class CFakeRoadsDisplay final : public EGL::IRoadsDisplay {
public:
    struct SCell {
        uint32_t Stamp = 0;
        std::vector<std::unique_ptr<CFakeRoad>> Roads;
    };
    class CIterator final : public EGL::IRoadDisplayIterator {
    public:
        explicit CIterator(const SCell* cell) : m_Cell(cell) {}
        bool Next() override { return m_Cell != nullptr && ++m_At <= m_Cell->Roads.size(); }
        const EGL::IRoadDisplay* GetCurrent() const override {
            return m_Cell != nullptr && m_At >= 1 && m_At <= m_Cell->Roads.size() ? m_Cell->Roads[m_At - 1].get()
                                                                                  : nullptr;
        }

    private:
        const SCell* m_Cell;
        size_t m_At = 0;
    };

    EGL::IRoadDisplayIterator* CreateRoadIterator(int32_t column, int32_t row) const override {
        const auto it = Cells.find({column, row});
        return new CIterator(it != Cells.end() ? &it->second : nullptr);
    }
    bool RegionHasRoads(int32_t column, int32_t row) const override {
        const auto it = Cells.find({column, row});
        return it != Cells.end() && !it->second.Roads.empty();
    }
    uint32_t GetModificationCounter(int32_t column, int32_t row) const override {
        ++StampQueries;
        const auto it = Cells.find({column, row});
        return it != Cells.end() ? it->second.Stamp : 0;
    }
    void Add(int32_t column, int32_t row, float x0, float y0, float x1, float y1, bool trail) {
        SCell& cell = Cells[{column, row}];
        cell.Roads.push_back(std::make_unique<CFakeRoad>(x0, y0, x1, y1, trail));
        ++cell.Stamp;
    }

    std::map<std::pair<int32_t, int32_t>, SCell> Cells;
    mutable int StampQueries = 0;
};


class RoadRegionsTest : public OverlayTest::CRecordingEngineTest {
protected:
    void SetUp() override {
        AddEffect("Road.fx", OverlayTest::TrivialEffect("float4 g_BaseColor;"));
        CRecordingEngineTest::SetUp();
    }
    std::unique_ptr<ED::CRoadRegions> Make(bool trails, const ED::CDisplayProps* props = nullptr) {
        ED::SRoadRegionsParams params;
        params.Roads = &m_Roads;
        params.Effects = Effects();
        params.DisplayProps = props;
        params.Height = [](float x, float) { return x / 100.0f; };
        params.ReadTexture = [this](const char* name) {
            m_TextureReads.emplace_back(name);
            return Kit::Texture::Create(nullptr);
        };
        params.DeviceLost = DeviceLost();
        params.Trails = trails;
        return std::make_unique<ED::CRoadRegions>(params);
    }
    size_t Draws() const { return Platform::Count(DeviceTrace(), "DrawIndexedPrimitive"); }

    CFakeRoadsDisplay m_Roads;
    std::vector<std::string> m_TextureReads;
};

// Each display takes the roads of its own kind: a cell holding only trails
// has an empty record in the roads display and draws nothing there.
TEST_F(RoadRegionsTest, ACellWithOnlyTheOtherKindOfRoadsIsEmpty) {
    m_Roads.Add(0, 0, 500, 500, 2500, 500, true);
    auto roads = Make(false), trails = Make(true);
    const ED::CVisibleCellSet cells = OverlayTest::VisibleCells({{0, 0}});
    roads->UpdateVisibleRegions(cells);
    trails->UpdateVisibleRegions(cells);
    const ED::SRoadRegion* empty = roads->FindRegion(0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->Segments.empty());
    EXPECT_TRUE(empty->Meshes.empty());
    const ED::SRoadRegion* held = trails->FindRegion(0, 0);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->Segments.size(), 1u);
    ASSERT_EQ(held->Meshes.size(), 1u);
    EXPECT_GT(held->Meshes[0].TriangleCount, 0u);

    Frame([&] { roads->Render(); });
    EXPECT_EQ(Draws(), 0u);
    Frame([&] { trails->Render(); });
    EXPECT_EQ(Draws(), 2u);  // the body and the border pass
}

// Only cells in view whose stamp changed are built again; a cell out of
// view waits until it is seen, and drops out of the draws meanwhile.
TEST_F(RoadRegionsTest, OnlyVisibleCellsWhoseStampChangedAreRebuilt) {
    m_Roads.Add(0, 0, 500, 500, 2500, 500, false);
    m_Roads.Add(1, 0, 3500, 500, 5500, 500, false);
    m_Roads.Add(2, 0, 6900, 500, 8900, 500, false);
    auto roads = Make(false);
    roads->UpdateVisibleRegions(OverlayTest::VisibleCells({{0, 0}, {1, 0}}));
    roads->UpdateVisibleRegions(OverlayTest::VisibleCells({{0, 0}, {1, 0}}));
    EXPECT_EQ(roads->FindRegion(0, 0)->Builds, 1u);
    EXPECT_EQ(roads->FindRegion(1, 0)->Builds, 1u);
    EXPECT_EQ(roads->FindRegion(2, 0), nullptr);

    m_Roads.Add(1, 0, 3500, 900, 5500, 900, false);  // moves the stamp of cell (1, 0)
    m_Roads.Add(2, 0, 6900, 900, 8900, 900, false);
    roads->UpdateVisibleRegions(OverlayTest::VisibleCells({{0, 0}, {1, 0}}));
    EXPECT_EQ(roads->FindRegion(0, 0)->Builds, 1u);
    EXPECT_EQ(roads->FindRegion(1, 0)->Builds, 2u);
    EXPECT_EQ(roads->FindRegion(1, 0)->Segments.size(), 2u);
    EXPECT_EQ(roads->FindRegion(2, 0), nullptr);

    roads->UpdateVisibleRegions(OverlayTest::VisibleCells({{2, 0}}));
    EXPECT_EQ(roads->FindRegion(2, 0)->Builds, 1u);
    EXPECT_EQ(roads->FindRegion(2, 0)->Segments.size(), 2u);
    EXPECT_FALSE(roads->FindRegion(0, 0)->Visible);
    EXPECT_TRUE(roads->FindRegion(2, 0)->Visible);
    Frame([&] { roads->Render(); });
    EXPECT_EQ(Draws(), 2u);  // only cell (2, 0), in two passes
}

// The transient road shows from 200 units on, over everything, white while
// it may be placed and in the invalid-position colour (alpha 0) otherwise.
TEST_F(RoadRegionsTest, TheTransientRoadShowsFrom200UnitsTintedWhenInvalid) {
    ED::CDisplayProps props;
    props.InvalidPositionColorModulate = {255, 51, 0, 255};
    auto roads = Make(false, &props);
    roads->SetTransientRoad(1000, 1000, 1199, 1000, true);
    Frame([&] { roads->Render(); });
    EXPECT_EQ(Draws(), 0u);
    EXPECT_FALSE(roads->GetTransientRoad().Drawn);

    roads->SetTransientRoad(1000, 1000, 1200, 1000, false);
    Frame([&] { roads->Render(); });
    ASSERT_EQ(Draws(), 1u);
    EXPECT_TRUE(roads->GetTransientRoad().Drawn);
    EXPECT_EQ(Device()->LastDraw().State().RenderState(Platform::Gfx::RS_ZENABLE), 0u);
    const Platform::Gfx::Vec4 invalid = EffectVector("Road", "g_BaseColor");
    EXPECT_FLOAT_EQ(invalid.x, 1.0f);
    EXPECT_FLOAT_EQ(invalid.y, 0.2f);
    EXPECT_FLOAT_EQ(invalid.z, 0.0f);
    EXPECT_FLOAT_EQ(invalid.w, 0.0f);

    roads->SetTransientRoad(1000, 1000, 1200, 1000, true);
    Frame([&] { roads->Render(); });
    const Platform::Gfx::Vec4 valid = EffectVector("Road", "g_BaseColor");
    EXPECT_FLOAT_EQ(valid.y, 1.0f);
    EXPECT_FLOAT_EQ(valid.w, 0.0f);

    roads->ClearTransientRoad();
    const size_t draws = Draws();
    Frame([&] { roads->Render(); });
    EXPECT_EQ(Draws(), draws);
}

// The six textures of the zone are read once, and once more when the zone
// changes; the trails read the zone's second sets.
TEST(RoadTextures, AClimateZoneChangeReadsTheSixTexturesOnce) {
    EDConfigTest::CDataFolder data;
    const std::string head = EDConfigTest::kXmlHead;
    data.Write("config/Climate/Green_Display.xml",
               head + "<root><RoadTextureSetRoad1><Diffuse>GreenRoad</Diffuse><Mask>GreenMask</Mask>"
                      "<Normal>GreenNormal</Normal></RoadTextureSetRoad1><RoadTextureSetRoadBorder1>"
                      "<Diffuse>GreenBorder</Diffuse></RoadTextureSetRoadBorder1><RoadTextureSetRoad2>"
                      "<Diffuse>GreenTrail</Diffuse></RoadTextureSetRoad2></root>");
    data.Write("config/Climate/Dry_Display.xml",
               head + "<root><RoadTextureSetRoad1><Diffuse>DryRoad</Diffuse></RoadTextureSetRoad1></root>");
    EnvironmentTest::SZoneManagers managers{"Green", "Dry"};
    ED::CEnvironmentSettingsMgr environment(data.Files(), data.Path());
    ED::CClimateZoneMgr zones(data.Files(), environment);
    zones.SelectZone(1);

    std::vector<std::string> reads;
    ED::SRoadRegionsParams params;
    params.ClimateZones = &zones;
    params.ReadTexture = [&reads](const char* name) {
        reads.emplace_back(name);
        return Kit::Texture::Create(nullptr);
    };
    ED::CRoadRegions roads(params);
    roads.LoadTextures();
    roads.LoadTextures();
    ASSERT_EQ(reads.size(), 6u);
    EXPECT_EQ(reads[0], "GreenRoad");
    EXPECT_EQ(reads[1], "GreenMask");
    EXPECT_EQ(reads[2], "GreenNormal");
    EXPECT_EQ(reads[3], "GreenBorder");
    EXPECT_NE(roads.GetBorderDiffuseTexture(), nullptr);
    EXPECT_EQ(reads.size(), 6u);

    zones.SelectZone(2);
    roads.LoadTextures();
    roads.GetBorderNormalTexture();
    ASSERT_EQ(reads.size(), 12u);
    EXPECT_EQ(reads[6], "DryRoad");
    EXPECT_EQ(roads.GetTextureLoads(), 2u);

    params.Trails = true;
    zones.SelectZone(1);
    reads.clear();
    ED::CRoadRegions trails(params);
    trails.LoadTextures();
    ASSERT_EQ(reads.size(), 6u);
    EXPECT_EQ(reads[0], "GreenTrail");
}

// A cell with more roads than one 16-bit mesh can index takes further
// meshes; each mesh's indices stay below its vertex count and no
// segment's triangles are split between meshes.
TEST(RoadMeshes, ACellBeyondSixteenBitIndicesIsSplitIntoMeshes) {
    std::vector<ED::CRoadSegment> segments;
    for (int k = 0; k < 6; ++k) segments.emplace_back().Set(400, 400.0f + 450.0f * k, 2800, 400.0f + 450.0f * k);
    const auto one = ED::CRoadRegions::BuildMeshData(segments, 0, 0, nullptr);
    ASSERT_EQ(one.size(), 1u);
    const size_t perSegment = one[0].Vertices.size() / segments.size();
    const auto limit = static_cast<uint32_t>(perSegment * 2 + perSegment / 2);
    const auto split = ED::CRoadRegions::BuildMeshData(segments, 0, 0, nullptr, limit);
    ASSERT_EQ(split.size(), 3u);
    size_t vertices = 0, indices = 0;
    for (const auto& mesh : split) {
        EXPECT_LE(mesh.Vertices.size(), limit);
        EXPECT_EQ(mesh.Indices.size() % 3, 0u);
        for (uint16_t index : mesh.Indices) ASSERT_LT(index, mesh.Vertices.size());
        vertices += mesh.Vertices.size();
        indices += mesh.Indices.size();
    }
    EXPECT_EQ(vertices, one[0].Vertices.size());
    EXPECT_EQ(indices, one[0].Indices.size());
}

}  // namespace
